// The show converts a photo's colours to each monitor's own profile, as the root window
// publishes them, and leaves them alone when the setting is off.
// GoogleTest before the X headers, whose macros (None, Bool, ...) would break it.
#include <gtest/gtest.h>

#include "gfx/Codecs.h"
#include "support/ColorProfiles.h"
#include "support/JpegWriter.h"
#include "support/XTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace xtest;
using namespace testsupport::icc;

namespace {

constexpr int MonitorW = 640, MonitorH = 480;

bool Near(gfx::TColor a, gfx::TColor b) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 2)
            return false;
    return true;
}

class E2EColorProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two monitors side by side (the server's own output off, as in the monitors test),
        // the first with an Adobe RGB profile, the second with a Display P3 one.
        std::string xrandr = "DISPLAY=" + X.Name() + " xrandr ";
        ASSERT_EQ(std::system((xrandr + "--setmonitor Left 640/169x480/127+0+0 none && " + xrandr +
                               "--setmonitor Right 640/169x480/127+640+0 none")
                                  .c_str()),
                  0);
        [[maybe_unused]] int off =
            std::system((xrandr + "--output screen --off >/dev/null 2>&1").c_str());
        Display* d = XOpenDisplay(X.Name().c_str());
        ASSERT_NE(d, nullptr);
        for (const auto& [name, bytes] :
             {std::pair{"_ICC_PROFILE", AdobeRgb()}, std::pair{"_ICC_PROFILE_1", DisplayP3()}})
            XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, name, False), XA_CARDINAL, 8,
                            PropModeReplace, bytes.data(), int(bytes.size()));
        XCloseDisplay(d);
        // A flat orange in ProPhoto RGB: shown as plain numbers it would be far too dull.
        const std::string plain = Saver.Path("plain.jpg");
        testsupport::WriteJpeg(plain, gfx::Bitmap(200, 100, gfx::RGB(170, 110, 60)), 95, true);
        std::ifstream in(plain, std::ios::binary);
        const Bytes tagged =
            WithJpegProfile(Bytes(std::istreambuf_iterator<char>(in), {}), ProPhoto());
        std::ofstream(Saver.Path("photo.jpg"), std::ios::binary)
            .write(reinterpret_cast<const char*>(tagged.data()), std::streamsize(tagged.size()));
        Raw = gfx::LoadJpeg(Saver.Path("photo.jpg")).Pixel(100, 50);
    }

    void WriteSettings(const std::string& extra) {
        const std::string photo = Saver.Path("photo.jpg") + "=1\n";
        Saver.WriteSettings("[Set]\nImageInterval=60\nEffectSpeed=1\nRandomImage=0\nPlayMusic=0\n"
                            "[Caption]\nPosition=0\n" +
                            OnlyEffects({}) + "[Pictures]\n" + photo + photo + extra);
    }

    TXvfb X{2 * MonitorW, MonitorH};
    TSaverFolder Saver;
    gfx::TColor Raw = 0;
};

TEST_F(E2EColorProfileTest, EachMonitorShowsThePhotoInItsOwnProfile) {
    struct Case {
        const char* Name;
        const char* Extra;
        gfx::TColor Left, Right;
    };
    const Case cases[] = {
        {"on by default", "", LcmsConverted(Raw, ProPhoto(), AdobeRgb()),
         LcmsConverted(Raw, ProPhoto(), DisplayP3())},
        {"off", "[Extra]\nColorManagement=0\n", Raw, Raw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteSettings(c.Extra);
        TProcess show({Saver.Program(), "/s"}, Saver.Env(X));
        const int y = MonitorH / 2;
        EXPECT_TRUE(WaitFor([&] {
            return Near(X.PixelAt(MonitorW / 2, y), c.Left) &&
                   Near(X.PixelAt(MonitorW + MonitorW / 2, y), c.Right);
        })) << std::hex
            << "left " << X.PixelAt(MonitorW / 2, y) << " (want " << c.Left << "), right "
            << X.PixelAt(MonitorW + MonitorW / 2, y) << " (want " << c.Right << "), as decoded "
            << Raw;
        X.XDo("key a");
        EXPECT_EQ(show.WaitExit(), 0);
    }
}

} // namespace
