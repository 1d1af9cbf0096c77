# suite_add_fuzz(<name> SOURCES <files...> LIBS <targets...> MAX_LEN <bytes>)
#
# A libFuzzer target, made only in the fuzz preset (clang, every library
# instrumented), with the CTest case <name>_run: a bounded number of inputs
# with a fixed seed over the seed corpus in the source folder's corpus/. New
# inputs go to a corpus folder in the build tree; the source tree is only read.
# List the target in the fuzz build preset's targets too.
function(suite_add_fuzz name)
  if(NOT SUITE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "MAX_LEN" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/corpus)
  add_test(NAME ${name}_run
    COMMAND ${name} -seed=1 -runs=20000 -max_len=${F_MAX_LEN}
            ${CMAKE_CURRENT_BINARY_DIR}/corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
