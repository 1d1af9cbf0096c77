# MIF container reader: the PNG stream of one image of a MIF file (GUI-free).
add_library(imagelib_mif STATIC ${CMAKE_CURRENT_LIST_DIR}/mif.cpp)
target_include_directories(imagelib_mif PUBLIC ${CMAKE_CURRENT_LIST_DIR})

suite_add_test(imagelib_mif_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/mif_test.cpp
  LIBS imagelib_mif suite_codec)
