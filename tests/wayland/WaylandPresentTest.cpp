// Presenting to a real Wayland compositor (sway, headless) from inside this process, the way
// a transition does: frame after frame on the main thread, with no turn of the toolkit's loop
// in between.
#include "support/SwaySupport.h"

#include "platform/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

#include <cstdlib>

using namespace xtest;
using namespace waylandtest;

namespace {

// The compositor answers each frame with a callback before it takes the next; a frame drawn
// meanwhile waits in the back buffer. Those callbacks have to be heard between two frames,
// not only when the loop runs again after the transition.
TEST(WaylandPresentTest, FramesDrawnBackToBackReachTheCompositor) {
    TSway sway;
    if (!sway.Problem().empty())
        GTEST_SKIP() << sway.Problem();
    // The window layer picks its side once per process, from this environment.
    setenv("WAYLAND_DISPLAY", sway.Socket().c_str(), 1);
    setenv("IMAGESAVER_BACKEND", "wayland", 1);
    platform::SetMainThread();
    ASSERT_TRUE(platform::ui::TApplication::Initialize());
    platform::ui::TForm form;
    form.BorderStyle = platform::ui::bsNone;
    form.WindowState = platform::ui::wsMaximized;
    form.Show();
    ASSERT_TRUE(form.Visible());
    const gfx::Bitmap frames[2] = {gfx::Bitmap(form.ClientWidth(), form.ClientHeight(), 0x0000FF),
                                   gfx::Bitmap(form.ClientWidth(), form.ClientHeight(), 0xFF0000)};
    const uint64_t before = form.PresentedFrames();
    int drawn = 0;
    EXPECT_TRUE(WaitFor([&] {
        const gfx::Bitmap& frame = frames[drawn++ % 2];
        form.PresentBitmap(frame, frame.Bounds(), 0, 0);
        return form.PresentedFrames() - before >= 4;
    })) << "only "
        << form.PresentedFrames() - before << " of " << drawn << " frames went out";
    form.Close();
}

} // namespace
