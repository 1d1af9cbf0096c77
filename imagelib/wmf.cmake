# Metafile reader and rasteriser: vWmf over the project's own WMF/EMF player
# drawing with QPainter into a QImage (Qt 6 Gui only).
find_package(Qt6 REQUIRED COMPONENTS Gui)

add_library(imagelib_wmf STATIC
  ${CMAKE_CURRENT_LIST_DIR}/vwmf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mfplay_dc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mfplay_dib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mfplay_emf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mfplay_wmf.cpp
)
target_include_directories(imagelib_wmf PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(imagelib_wmf PUBLIC suite_codec Qt6::Gui)
set_target_properties(imagelib_wmf PROPERTIES AUTOMOC OFF)

suite_add_test(imagelib_wmf_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/wmf_test.cpp
  LIBS imagelib_wmf)

# Bounding boxes against wmf2gd and emf2svg-conv (tools/packages.d/wmf.txt).
suite_add_test(imagelib_wmf_oracle_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/wmf_oracle_test.cpp
  LIBS imagelib_wmf)

# The player in a program without a QGuiApplication.
suite_add_test(imagelib_wmf_noapp_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/wmf_noapp_test.cpp
  LIBS imagelib_wmf)
