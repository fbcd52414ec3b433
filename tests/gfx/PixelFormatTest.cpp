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

// A rectangle of a frame into a wider image, as presenting does; large ones are split between
// two threads at half height, so an odd row count and a rectangle of both kinds are checked.
TEST(WidenRowsToBgrx, EveryRowLandsInItsPlaceAndTheImageBesideIsUntouched) {
    struct TCase {
        int Width, Rows;
    };
    for (const TCase& c : {TCase{3, 5}, TCase{1999, 1001}}) {
        const size_t srcStride = size_t(c.Width) * 3 + 6, dstStride = size_t(c.Width) * 4 + 12;
        std::vector<uint8_t> src(srcStride * size_t(c.Rows));
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = uint8_t(i * 37 + i / 4093);
        std::vector<uint8_t> out(dstStride * size_t(c.Rows), 0xA5);
        gfx::WidenRowsToBgrx(src.data(), srcStride, out.data(), dstStride, c.Width, c.Rows);
        for (int y = 0; y < c.Rows; ++y) {
            const uint8_t* s = src.data() + size_t(y) * srcStride;
            const uint8_t* d = out.data() + size_t(y) * dstStride;
            for (int x = 0; x < c.Width; ++x, s += 3, d += 4)
                ASSERT_TRUE(d[0] == s[0] && d[1] == s[1] && d[2] == s[2] && d[3] == 0)
                    << c.Width << " x " << c.Rows << ": pixel " << x << " of row " << y;
            for (size_t i = size_t(c.Width) * 4; i < dstStride; ++i, ++d)
                ASSERT_EQ(*d, 0xA5) << c.Width << " x " << c.Rows << ": beside row " << y;
        }
    }
}

} // namespace
