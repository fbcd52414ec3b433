// The guards of a bitmap's storage: rows outside it stop debug builds at once, and the storage a
// larger earlier size left behind is out of bounds for AddressSanitizer.

#include "base/Sanitizers.h"
#include "gfx/Bitmap.h"

#include <gtest/gtest.h>

namespace {

// A shrunk bitmap keeps its storage; copying, growing and comparing it touch only its pixels.
TEST(BitmapGuard, ShrunkBitmapCopiesAndGrowsAgain) {
    gfx::Bitmap b(8, 8, gfx::RGB(1, 2, 3));
    b.SetSize(2, 2);
    b.Fill(gfx::RGB(4, 5, 6));
    gfx::Bitmap copy = b;
    EXPECT_EQ(copy, b);
    gfx::Bitmap assigned(16, 16);
    assigned = b;
    EXPECT_EQ(assigned, b);
    b.Resize(8, 9, gfx::RGB(7, 8, 9));
    EXPECT_EQ(b.Pixel(1, 1), gfx::RGB(4, 5, 6));
    EXPECT_EQ(b.Pixel(7, 8), gfx::RGB(7, 8, 9));
}

#ifdef IMAGESAVER_VERIFY_ON
TEST(BitmapGuardDeathTest, RowOutsideTheBitmapStops) {
    gfx::Bitmap b(4, 3);
    EXPECT_DEATH(b.ScanLine(3), "row inside the bitmap");
    EXPECT_DEATH(b.ScanLine(-1), "row inside the bitmap");
}
#endif

#ifdef IMAGESAVER_ASAN
TEST(BitmapGuardDeathTest, StaleStorageOfAShrunkBitmapIsPoisoned) {
    gfx::Bitmap b(8, 8, 0);
    b.SetSize(4, 2);
    volatile uint8_t* bits = b.Bits();
    EXPECT_DEATH(bits[b.ByteSize() + 8] = 1, "use-after-poison");
}
#endif

} // namespace
