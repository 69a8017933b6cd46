# Installing and packaging, in one place.
#   cmake --install BUILD --prefix P    P/lib/vst/quorvala.so and P/bin/qvhost
#                                       (the LV2 bundle's own rule adds P/lib/lv2/quorvala.lv2,
#                                       the CLAP module's P/lib/clap/quorvala.clap)
#   cpack -G DEB (in BUILD)             a Debian package of the same under /usr
# The package's library dependencies are read from the binaries by
# dpkg-shlibdeps; the editor's font is a dependency no binary shows.
install(TARGETS quorvala LIBRARY DESTINATION lib/vst)
install(TARGETS qvhost RUNTIME DESTINATION bin)

set(CPACK_PACKAGE_NAME quorvala)
set(CPACK_PACKAGE_VENDOR Tervane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Drawn-curve dynamics processor and loudness meter (VST 2.4 and LV2), with the qvhost command-line host")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER Tervane)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation)
include(CPack)
