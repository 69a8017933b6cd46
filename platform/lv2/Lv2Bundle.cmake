# qv_add_lv2_bundle(TARGET NAME name DATA_TOOL tool SOURCES ... LIBS ...)
# Builds the bundle NAME.lv2 beside the target's other outputs: NAME.so (the
# sources with the VST entry and the LV2 glue, only the two descriptors
# exported) and its data (manifest.ttl, NAME.ttl, presets.ttl), which DATA_TOOL writes at build time together with
# the glue's port table (DATA_TOOL BUNDLE_DIR PORT_TABLE.cpp). cmake --install
# puts the bundle under lib/lv2, where LV2 hosts look, unless NO_INSTALL.
function(qv_add_lv2_bundle target)
  set(exports ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/exports.map)
  cmake_parse_arguments(P "NO_INSTALL" "NAME;DATA_TOOL" "SOURCES;LIBS" ${ARGN})
  set(bundle ${CMAKE_CURRENT_BINARY_DIR}/${P_NAME}.lv2)
  set(table ${CMAKE_CURRENT_BINARY_DIR}/${P_NAME}_lv2_ports.cpp)
  add_custom_command(
    OUTPUT ${bundle}/manifest.ttl ${bundle}/${P_NAME}.ttl ${bundle}/presets.ttl ${table}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle}
    COMMAND ${P_DATA_TOOL} ${bundle} ${table}
    DEPENDS ${P_DATA_TOOL}
    COMMENT "LV2 data of ${P_NAME}.lv2")
  add_library(${target} MODULE ${P_SOURCES} ${table} ${bundle}/manifest.ttl
    $<TARGET_OBJECTS:qv_vst_entry> $<TARGET_OBJECTS:qv_lv2_entry>)
  target_link_libraries(${target} PRIVATE ${P_LIBS} qv_lv2 qv_vst)
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME ${P_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${bundle}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${exports})
  target_link_options(${target} PRIVATE -Wl,--version-script=${exports} -Wl,--no-undefined)
  if(NOT P_NO_INSTALL)
    install(TARGETS ${target} LIBRARY DESTINATION lib/lv2/${P_NAME}.lv2)
  endif()
  if(NOT P_NO_INSTALL)
    install(FILES ${bundle}/manifest.ttl ${bundle}/${P_NAME}.ttl ${bundle}/presets.ttl DESTINATION lib/lv2/${P_NAME}.lv2)
  endif()
endfunction()
