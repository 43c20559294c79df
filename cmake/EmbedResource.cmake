# suite_embed_builtin_constants(target input): compiles `input` (the built-in constants file)
# into `target`, scrambled with the key of tavrel/frame/builtin_constants_key.h.
function(suite_embed_builtin_constants target input)
  if(NOT TARGET scramble_resource)
    add_executable(scramble_resource ${PROJECT_SOURCE_DIR}/tools/scramble_resource.cpp)
    target_include_directories(scramble_resource PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(scramble_resource PRIVATE project_warnings)
    set_target_properties(scramble_resource PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
  endif()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/builtin_constants_resource.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND scramble_resource ${input} ${output}
    DEPENDS scramble_resource ${input}
    COMMENT "Embedding the built-in constants file"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
