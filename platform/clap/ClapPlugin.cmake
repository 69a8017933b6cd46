# qv_add_clap_plugin(TARGET NAME name SOURCES ... LIBS ...)
# Builds NAME.clap beside the target's other outputs: the sources with the
# VST entry and the CLAP glue, only clap_entry exported. cmake --install puts
# it under lib/clap, where CLAP hosts look, unless NO_INSTALL.
function(qv_add_clap_plugin target)
  set(exports ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/exports.map)
  cmake_parse_arguments(P "NO_INSTALL" "NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${P_SOURCES} $<TARGET_OBJECTS:qv_vst_entry> $<TARGET_OBJECTS:qv_clap_entry>)
  target_link_libraries(${target} PRIVATE ${P_LIBS} qv_clap qv_vst)
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".clap" OUTPUT_NAME ${P_NAME}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${exports})
  target_link_options(${target} PRIVATE -Wl,--version-script=${exports} -Wl,--no-undefined)
  if(NOT P_NO_INSTALL)
    install(TARGETS ${target} LIBRARY DESTINATION lib/clap)
  endif()
endfunction()
