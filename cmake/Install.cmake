# Installing and packaging, in one place.
#   cmake --install BUILD --prefix P    P/lib/vst/quorvala.so, P/bin/qvhost, its manual page
#                                       and the copyright and changelog under P/share/doc
#                                       (the LV2 bundle's own rule adds P/lib/lv2/quorvala.lv2,
#                                       the VST 3 bundle's P/lib/vst3/quorvala.vst3,
#                                       the CLAP module's P/lib/clap/quorvala.clap)
#   cpack -G DEB (in BUILD)             a Debian package of the same under /usr
# The package's library dependencies are read from the binaries by
# dpkg-shlibdeps; the editor's font is a dependency no binary shows.
install(TARGETS quorvala LIBRARY DESTINATION lib/vst)
install(TARGETS qvhost RUNTIME DESTINATION bin)
install(FILES ${QV_QVHOST_MANUAL} DESTINATION share/man/man1)

# Debian's documents of the package, compressed as Debian compresses them.
set(qv_changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${qv_changelog}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/cmake/package/changelog ${CMAKE_BINARY_DIR}/changelog
  COMMAND ${QV_GZIP} -9nf ${CMAKE_BINARY_DIR}/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/package/changelog VERBATIM)
add_custom_target(qv_changelog ALL DEPENDS ${qv_changelog})
install(FILES cmake/package/copyright ${qv_changelog} DESTINATION share/doc/quorvala)

set(CPACK_PACKAGE_NAME quorvala)
set(CPACK_PACKAGE_VENDOR Tervane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Drawn-curve dynamics processor and loudness meter (VST, LV2, CLAP)")
file(READ ${CMAKE_SOURCE_DIR}/cmake/package/description CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The vendor has no public address yet: one under the reserved .example domain.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tervane <packages@tervane.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DebWithoutScripts.cmake)
include(CPack)
