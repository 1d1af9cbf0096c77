# suite_add_test(<name> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>]
#                [TIMEOUT <seconds>])
#
# Builds one GoogleTest program and registers each of its test cases with
# CTest. Test programs run in their module's folder of the build tree, so
# nothing they write lands in the sources; they find their fixtures through
# SUITE_SRC_DIR (the module's test source folder) and the build through
# SUITE_BIN_DIR. Every test program links the suite's test support.
# Each test case may run TIMEOUT seconds (default 120: most cases take well
# under a second, the slowest outside the long programs under a minute on a
# loaded machine; three times as long in the sanitized build): a hung case
# fails in minutes instead of holding the run.
function(suite_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(SUITE_SANITIZE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main suite_test_support ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Test programs get their environment through a launcher: a list given as
  # the ENVIRONMENT property does not survive test discovery intact.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "${CMAKE_COMMAND};-E;env;SUITE_BIN_DIR=${CMAKE_BINARY_DIR};SUITE_SRC_DIR=${CMAKE_CURRENT_SOURCE_DIR};QT_QPA_PLATFORM=offscreen;${T_ENV}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()

# How every test on a virtual X server starts it. -noreset: by default the
# server resets when its last client leaves, and a program that connects
# during that reset is turned away ("could not connect to display"); a
# test's short-lived probes (xdotool, xprop) leave it with no client at
# any moment, so one of several programs starting together could lose the
# race.
set(SUITE_XVFB_RUN xvfb-run -a -s "-screen 0 1024x768x24 -noreset")

# The environment every test on the X server of xvfb-run adds to its own.
# No session bus is there, and without an address libdbus starts one
# through dbus-launch: a child forked from a program's D-Bus thread, which
# in the sanitized build can wait for ever on an allocator lock another
# thread held at the fork, so the program never shows its window. Nothing
# connects to the address "disabled:".
set(SUITE_XVFB_ENV DBUS_SESSION_BUS_ADDRESS=disabled:)

# suite_add_window_xvfb_test(<program> <window title>)
#
# The real program's one top-level window on a virtual X server, and a
# second start with a list that hands it over and exits 0
# (tests/support/window_xvfb_test.sh; screenshots under
# build/tests/artifacts/). Sets <program>_window_env in the caller to the
# environment of the program's tests on the X server. One X server at a
# time (the other tests run beside it): xvfb-run -a picks its display by a
# racy probe.
function(suite_add_window_xvfb_test program title)
  set(env SUITE_BIN_DIR=${CMAKE_BINARY_DIR} QT_QPA_PLATFORM=xcb ${SUITE_XVFB_ENV})
  if(SUITE_SANITIZE)
    list(APPEND env ASAN_OPTIONS=detect_leaks=0)
  endif()
  add_test(NAME ${program}_window_xvfb_test
    COMMAND ${SUITE_XVFB_RUN}
      ${CMAKE_COMMAND} -E env ${env}
      sh ${PROJECT_SOURCE_DIR}/tests/support/window_xvfb_test.sh $<TARGET_FILE:${program}> ${title} ${program}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${program}_window_xvfb_test PROPERTIES TIMEOUT 120 RESOURCE_LOCK xvfb)
  set(${program}_window_env ${env} PARENT_SCOPE)
endfunction()
