// A marked image written as JPEG through the project's codec layer (the way
// the embedding wizard writes its JPEG output) and decoded again still
// reads as its label.
#include "rwm.h"
#include "rwm_test_util.h"

#include "dimage.h"
#include "dimagefile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The owner key used for both embedding and detection in this test.
const uint8_t KEY[8] = {0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78};

// Each row marks an image, copies it into the codec layer's image, writes a JPEG, reads it back
// and detects the label.
TEST(RwmJpegPath, MarkSurvivesTheCodecLayersJpegWriter)
{
    std::string dir = rwt::temp_dir();
    struct row { const char* name; int planes, w, h, quality; };
    const row rows[] = {{"colour q90", 3, 320, 288, 90}, {"grey q90", 1, 288, 300, 90}, {"colour q75", 3, 400, 256, 75}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<uint8_t> px = rwt::make_image(r.w, r.h, r.planes, 70u + unsigned(r.w));
        uint8_t lab[2] = {0x31, 0x41};
        ASSERT_EQ(0, rwm_embed_pixels(px.data(), r.planes, r.w, r.h, KEY, lab));
        dDirectImage img;
        ASSERT_EQ(0, img.set_dimension(r.w, r.h));
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) {
                // A grey source has one plane, so its single value is copied into all three colour
                // channels.
                const uint8_t* p = &px[(size_t(y) * r.w + x) * r.planes];
                ARGB& a = img.at(x, y);
                a.red = p[0];
                a.green = p[r.planes == 3 ? 1 : 0];
                a.blue = p[r.planes == 3 ? 2 : 0];
                a.alpha = 255;
            }
        std::string path = dir + "/marked.jpg";
        {
            dJPGImageFile out;
            // the image file layer's JPEG writer: quality shift 10 (IJG 90), 2x2 sampling
            out.set_sample_factor(2, 2);
            if (r.quality == 90) out.set_quality_shift(10);
            else out.set_quality(r.quality);
            // Both the shift form and the direct quality setting must report the quality of the
            // row.
            ASSERT_EQ(r.quality, out.quality());
            ASSERT_EQ(0, out.set_image(&img, true));
            // write returns the number of bytes written, so zero or less is a failure.
            ASSERT_GT(out.write(path.c_str()), 0);  // bytes written
        }
        dJPGImageFile in;
        ASSERT_GT(in.read(path.c_str()), 0);
        ASSERT_NE(nullptr, in.image);
        // Detection reads pixels straight from the decoded image, so it has to be a dDirectImage.
        const dDirectImage* d = dynamic_cast<const dDirectImage*>(in.image);
        ASSERT_NE(nullptr, d);
        // Detection always runs on three planes here, even for a grey source.
        std::vector<uint8_t> rgb(size_t(d->width) * d->height * 3);
        for (int y = 0; y < d->height; ++y)
            for (int x = 0; x < d->width; ++x) {
                const ARGB& a = d->at(x, y);
                uint8_t* o = &rgb[(size_t(y) * d->width + x) * 3];
                o[0] = a.red;
                o[1] = a.green;
                o[2] = a.blue;
            }
        uint8_t out[2] = {0, 0};
        // The decoded width and height are used, not the row's values.
        ASSERT_EQ(0, rwm_detect_pixels(rgb.data(), 3, d->width, d->height, KEY, out));
        EXPECT_EQ(lab[0], out[0]);
        EXPECT_EQ(lab[1], out[1]);
        ::unlink(path.c_str());
    }
    ::rmdir(dir.c_str());
}

}  // namespace
