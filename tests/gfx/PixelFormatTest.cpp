// Widening three-byte pixels to the four-byte form the screen takes, on the vector path and,
// with IMAGESAVER_DISABLE=ssse3, on the plain one.
#include <gtest/gtest.h>

#include "gfx/PixelFormat.h"

#include <vector>

namespace {

TEST(WidenToBgrx, EveryPixelKeepsItsBytesAndNothingBesideTheRowIsTouched) {
    // Lengths around the vector width, and rows starting at odd places, as a strip of a
    // frame does.
    for (size_t pixels : {0u, 1u, 5u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, 1921u}) {
        for (size_t offset : {0u, 1u, 7u}) {
            std::vector<uint8_t> src(offset + pixels * 3);
            for (size_t i = 0; i < src.size(); ++i)
                src[i] = uint8_t(i * 37 + 11);
            // Guard bytes on both sides of the output, and garbage where the fourth byte goes.
            std::vector<uint8_t> out(offset + pixels * 4 + 8, 0xA5);
            gfx::WidenToBgrx(src.data() + offset, out.data() + offset, pixels);
            for (size_t i = 0; i < offset; ++i)
                ASSERT_EQ(out[i], 0xA5) << pixels << " pixels, before the row";
            for (size_t p = 0; p < pixels; ++p) {
                const uint8_t* s = src.data() + offset + p * 3;
                const uint8_t* d = out.data() + offset + p * 4;
                ASSERT_TRUE(d[0] == s[0] && d[1] == s[1] && d[2] == s[2] && d[3] == 0)
                    << "pixel " << p << " of " << pixels << ", offset " << offset;
            }
            for (size_t i = offset + pixels * 4; i < out.size(); ++i)
                ASSERT_EQ(out[i], 0xA5) << pixels << " pixels, after the row";
        }
    }
}

} // namespace
