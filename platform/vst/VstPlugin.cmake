# qv_add_vst_plugin(TARGET OUTPUT_NAME NAME SOURCES ... LIBS ...)
# Builds NAME.so, a VST 2.4 plug-in module: the sources, the entry point of
# platform/vst, the effect base, hidden visibility and only the two entry
# symbols exported (the version script also hides what static libraries bring).
function(qv_add_vst_plugin target)
  set(exports ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/exports.map)
  cmake_parse_arguments(P "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${P_SOURCES} $<TARGET_OBJECTS:qv_vst_entry>)
  target_link_libraries(${target} PRIVATE ${P_LIBS} qv_vst)
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME ${P_OUTPUT_NAME}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${exports})
  target_link_options(${target} PRIVATE -Wl,--version-script=${exports} -Wl,--no-undefined)
endfunction()
