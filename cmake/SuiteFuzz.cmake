# suite_add_fuzz(<name> SOURCES <files...> LIBS <targets...> MAX_LEN <bytes>
#                [SEEDS <folder>] [SEED_DEPENDS <targets...>])
#
# A libFuzzer target, made only in the fuzz preset (clang, every library
# instrumented), with the CTest case <name>_run: a bounded number of inputs
# with a fixed seed over the seed corpus in the source folder's corpus/, or
# in SEEDS (a folder the build makes, with SEED_DEPENDS the targets that
# make it). New inputs go to a corpus folder in the build tree; the source
# tree is only read. List the target in the fuzz build preset's targets too.
function(suite_add_fuzz name)
  if(NOT SUITE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "MAX_LEN;SEEDS" "SOURCES;LIBS;SEED_DEPENDS" ${ARGN})
  if(NOT F_SEEDS)
    set(F_SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(F_SEED_DEPENDS)
    add_dependencies(${name} ${F_SEED_DEPENDS})
  endif()
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/corpus)
  add_test(NAME ${name}_run
    COMMAND ${name} -seed=1 -runs=20000 -max_len=${F_MAX_LEN}
            ${CMAKE_CURRENT_BINARY_DIR}/corpus ${F_SEEDS}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
