# suite_engine_library(<name> SOURCES <files...> [PUBLIC_INCLUDE <dirs...>]
#                      [PRIVATE_INCLUDE <dirs...>] [LINK <engine targets...>]
#                      [EXCEPTIONS])
#
# Makes two static libraries from one source list:
#   <name>        for the programs and the tests (the build's own flags,
#                 sanitized in the asan preset);
#   <name>_small  for the stand-alone programs: size-optimised, unused
#                 sections dropped, no RTTI, no exceptions or unwind tables
#                 (unless EXCEPTIONS), never sanitized.
# LINK names other engine libraries; <name> links them and <name>_small links
# their _small flavour. Both link suite_float_rules.
function(suite_engine_library name)
  cmake_parse_arguments(E "EXCEPTIONS" "" "SOURCES;PUBLIC_INCLUDE;PRIVATE_INCLUDE;LINK" ${ARGN})

  add_library(${name} STATIC ${E_SOURCES})
  target_include_directories(${name} PUBLIC ${E_PUBLIC_INCLUDE} PRIVATE ${E_PRIVATE_INCLUDE})
  target_link_libraries(${name} PUBLIC suite_float_rules ${E_LINK})

  add_library(${name}_small STATIC ${E_SOURCES})
  target_include_directories(${name}_small PUBLIC ${E_PUBLIC_INCLUDE} PRIVATE ${E_PRIVATE_INCLUDE})
  list(TRANSFORM E_LINK APPEND _small OUTPUT_VARIABLE small_links)
  target_link_libraries(${name}_small PUBLIC suite_float_rules suite_small_program ${small_links})
  suite_strip_sanitizers(${name}_small)
  if(NOT E_EXCEPTIONS)
    target_compile_options(${name}_small PRIVATE
      -fno-asynchronous-unwind-tables -fno-unwind-tables $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>)
  endif()
endfunction()

# Drops the sanitizer options a target took from its folder (the asan and
# fuzz presets add them to every target).
function(suite_strip_sanitizers tgt)
  foreach(prop COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(opts ${tgt} ${prop})
    if(opts)
      list(FILTER opts EXCLUDE REGEX "sanitize|omit-frame-pointer")
      set_property(TARGET ${tgt} PROPERTY ${prop} ${opts})
    endif()
  endforeach()
endfunction()
