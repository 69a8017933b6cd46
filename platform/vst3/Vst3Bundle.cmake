# qv_add_vst3_bundle(TARGET NAME name SOURCES ... LIBS ...)
# Builds the bundle NAME.vst3 beside the target's other outputs, with its
# module NAME.vst3/Contents/x86_64-linux/NAME.so: the sources with the VST
# entry and the VST 3 glue, only the module's three symbols exported.
# cmake --install puts the bundle under lib/vst3, where VST 3 hosts look,
# unless NO_INSTALL.
function(qv_add_vst3_bundle target)
  set(exports ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/exports.map)
  cmake_parse_arguments(P "NO_INSTALL" "NAME" "SOURCES;LIBS" ${ARGN})
  set(bundle ${CMAKE_CURRENT_BINARY_DIR}/${P_NAME}.vst3)
  add_library(${target} MODULE ${P_SOURCES} $<TARGET_OBJECTS:qv_vst_entry> $<TARGET_OBJECTS:qv_vst3_entry>)
  target_link_libraries(${target} PRIVATE qv_vst3 ${P_LIBS} qv_vst)
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME ${P_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${bundle}/Contents/x86_64-linux
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${exports})
  target_link_options(${target} PRIVATE -Wl,--version-script=${exports} -Wl,--no-undefined)
  if(NOT P_NO_INSTALL)
    install(TARGETS ${target} LIBRARY DESTINATION lib/vst3/${P_NAME}.vst3/Contents/x86_64-linux)
  endif()
endfunction()
