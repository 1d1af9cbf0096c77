// image_ptr.h - an owning pointer for the codec layer's pictures.
//
// image_ptr<dDirectImage> img(wmf.create_image()); frees with dDestroyImage.
// Target suite_test_codec; the rest of the test support stays free of the
// codec layer.
#pragma once

#include <memory>

#include "dimage.h"

namespace suite_test {

struct image_deleter {
  void operator()(dImage* image) const { dDestroyImage(image); }
};

template <class T = dImage>
using image_ptr = std::unique_ptr<T, image_deleter>;

}  // namespace suite_test
