// The transition run loop: progress sequences, event order, style 0 and styles beyond the
// table, manual driving, stopping, and the animation thread handing every frame to the main
// thread.

#include "support/TestPictures.h"

#include "picture/AnimateThread.h"
#include "picture/Skivoscreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using pic::TCustomSkivoscreen;

constexpr int W = 24, H = 16;

// Logs what reaches the window, so invalidation and repaints line up with the events.
class TLogHost : public pic::TSkivoscreenHost {
public:
    explicit TLogHost(std::vector<std::string>& log) : FLog(log) {}
    TCustomSkivoscreen* Control = nullptr;
    void InvalidateArea(const gfx::Rect&) override { FLog.push_back("invalidate"); }
    void UpdateNow() override {
        FLog.push_back("repaint");
        Control->PaintHandler();
    }
    void Present(const gfx::Bitmap&, const gfx::Rect&) override {}

private:
    std::vector<std::string>& FLog;
};

// A control showing picture A, about to pass to picture B through a wipe.
struct TRig {
    pic::TSkivoscreen C;
    gfx::Bitmap A = testpics::Pattern(W, H, 1);
    gfx::Bitmap B = testpics::Pattern(W, H, 2);
    std::vector<int> Frames;   // progress of every OnAfterNewFrame
    std::vector<int> Progress; // progress of every OnProgress
    int Before = 0, Complete = 0;
    bool OffMainThread = false;

    TRig() {
        platform::SetMainThread();
        C.SetAutoSize(false);
        C.SetBounds(0, 0, W, H);
        C.Color = gfx::RGB(10, 20, 30);
        C.Threaded = false;
        C.Delay = 0;
        C.Picture().SetBitmap(A);
        C.Style = 0;
        C.StartTransition();
        EXPECT_EQ(C.ScreenBitmap, A);
        // Not running: switching Manual puts Progress back to the start without a frame.
        C.SetManual(true);
        C.SetManual(false);
        EXPECT_EQ(C.Progress(), 0);
        C.Picture().SetBitmap(B);
        C.Style = 5;
        auto self = std::this_thread::get_id();
        C.OnBeforeNewFrame = [this, self](TCustomSkivoscreen*, gfx::Bitmap&, gfx::Bitmap&) {
            ++Before;
            OffMainThread |= std::this_thread::get_id() != self;
        };
        C.OnAfterNewFrame = [this, self](TCustomSkivoscreen* s, gfx::Bitmap&, gfx::Bitmap&) {
            Frames.push_back(s->Progress());
            OffMainThread |= std::this_thread::get_id() != self;
        };
        C.OnProgress = [this](TCustomSkivoscreen* s) { Progress.push_back(s->Progress()); };
        C.OnComplete = [this](TCustomSkivoscreen* s) {
            ++Complete;
            // The work bitmaps are gone before the control says it is done.
            EXPECT_FALSE(s->Running());
            EXPECT_EQ(s->OldBitmap(), nullptr);
            EXPECT_EQ(s->PictureBitmap(), nullptr);
        };
    }

    // Runs to the end, threaded or not.
    void Run() {
        C.StartTransition();
        if (C.Threaded) {
            ASSERT_TRUE(testpics::PumpUntil([&] { return !C.Running(); }));
        }
    }
};

std::vector<int> Range(int from, int to, int step) {
    std::vector<int> v;
    for (int p = from; step > 0 ? p <= to : p >= to; p += step)
        v.push_back(p);
    return v;
}

std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(TransitionRunLoop, ProgressSequencesEndOnTheRightPicture) {
    struct Case {
        unsigned Step;
        bool Reverse;
        std::vector<int> Expected;
    };
    const Case cases[] = {
        {4, false, Range(4, 100, 4)},
        {3, false, Concat(Range(3, 99, 3), {100})},
        {3, true, Concat(Range(97, 1, -3), {0})},
        {100, false, {100}},
        {100, true, {0}},
    };
    for (bool threaded : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "step " << c.Step << " reverse " << c.Reverse
                                            << " threaded " << threaded);
            TRig rig;
            rig.C.Threaded = threaded;
            rig.C.SetStep(c.Step);
            rig.C.Reverse = c.Reverse;
            if (c.Reverse) {
                // Start from 100 without a frame.
                rig.C.SetManual(true);
                rig.C.SetManual(false);
            }
            rig.Run();
            EXPECT_EQ(rig.Frames, c.Expected);
            EXPECT_EQ(rig.Progress, c.Expected);
            EXPECT_EQ(rig.Complete, 1);
            EXPECT_FALSE(rig.C.Running());
            EXPECT_EQ(rig.C.AnimateThread(), nullptr);
            EXPECT_FALSE(rig.OffMainThread);
            // Forward ends on the new picture; reversed, the old content is back.
            EXPECT_EQ(rig.C.ScreenBitmap, c.Reverse ? rig.A : rig.B);
        }
}

TEST(TransitionRunLoop, StartingAtTheOtherEndRendersTheStartFrameFirst) {
    TRig rig;
    rig.C.SetStep(50);
    rig.Run(); // ends at 100
    rig.Frames.clear();
    rig.C.Picture().SetBitmap(rig.A);
    rig.Run();
    EXPECT_EQ(rig.Frames, (std::vector<int>{0, 50, 100}));
    EXPECT_EQ(rig.C.ScreenBitmap, rig.A);
}

TEST(TransitionRunLoop, OldContentIsWhatTheScreenShowsWhereTheNewPictureGoes) {
    const gfx::TColor color = gfx::RGB(9, 8, 7);
    const gfx::Bitmap a = testpics::Pattern(4, 4, 5);
    struct Pixel {
        int X, Y;
        gfx::TColor Expected; // 1 means "pixel (X - Dx, Y - Dy) of A"
        int Dx = 0, Dy = 0;
    };
    struct Case {
        const char* Name;
        bool Center, Stretch;
        int NewSize;
        std::vector<Pixel> Pixels;
    };
    // An 8 x 8 control shows the 4 x 4 picture A, then a transition to a NewSize square starts.
    const Case cases[] = {
        {"top-left", false, false, 6, {{0, 0, 1}, {3, 3, 1}, {4, 0, color}, {5, 5, color}}},
        {"centred",
         true,
         false,
         6,
         {{0, 0, color}, {1, 1, 1, 1, 1}, {4, 4, 1, 1, 1}, {5, 5, color}}},
        // Larger than the control: the part beyond it keeps the colour.
        {"centred, larger",
         true,
         false,
         10,
         {{0, 0, color},
          {1, 1, color},
          {3, 3, 1, 3, 3},
          {6, 6, 1, 3, 3},
          {7, 7, color},
          {9, 9, color}}},
        // Stretched A fills the control; scaled back down it is A again.
        {"stretched", false, true, 4, {{0, 0, 1}, {1, 2, 1}, {3, 3, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        pic::TSkivoscreen control;
        control.SetAutoSize(false);
        control.SetBounds(0, 0, 8, 8);
        control.Color = color;
        control.Threaded = false;
        control.SetCenter(c.Center);
        control.SetStretch(c.Stretch);
        control.Style = 0;
        control.Picture().SetBitmap(a);
        control.StartTransition();
        control.SetManual(true);
        control.Picture().SetBitmap(testpics::Pattern(c.NewSize, c.NewSize, 6));
        control.StartTransition();
        const gfx::Bitmap& old = *control.OldBitmap();
        ASSERT_EQ(old.Width(), c.NewSize);
        for (const Pixel& p : c.Pixels)
            EXPECT_EQ(old.Pixel(p.X, p.Y),
                      p.Expected == 1 ? a.Pixel(p.X - p.Dx, p.Y - p.Dy) : p.Expected)
                << p.X << "," << p.Y;
        control.StopTransition();
    }
}

TEST(TransitionRunLoop, EventsComeInFrameOrder) {
    struct Case {
        bool Reverse;
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        {false, {"before", "invalidate", "after", "repaint", "progress", "complete"}},
        // Less progress than before: the whole frame is invalidated first.
        {true, {"invalidate", "before", "invalidate", "after", "repaint", "progress", "complete"}},
    };
    for (const Case& c : cases) {
        TRig rig;
        std::vector<std::string> log;
        TLogHost host(log);
        host.Control = &rig.C;
        rig.C.SetHost(&host);
        // A pixel style: its frames always invalidate the whole picture.
        rig.C.Style = 118;
        rig.C.SetStep(100);
        rig.C.Reverse = c.Reverse;
        if (c.Reverse) {
            // From 100 a reversed run would start without a frame: begin a forward one by
            // hand, then let it run backwards from there.
            rig.C.SetManual(true);
            rig.C.StartTransition();
            rig.C.SetProgress(100);
            rig.C.Reverse = true;
        }
        rig.C.OnBeforeNewFrame = [&](TCustomSkivoscreen*, gfx::Bitmap&, gfx::Bitmap&) {
            log.push_back("before");
        };
        rig.C.OnAfterNewFrame = [&](TCustomSkivoscreen*, gfx::Bitmap&, gfx::Bitmap&) {
            log.push_back("after");
        };
        rig.C.OnProgress = [&](TCustomSkivoscreen*) { log.push_back("progress"); };
        rig.C.OnComplete = [&](TCustomSkivoscreen*) { log.push_back("complete"); };
        log.clear();
        if (c.Reverse)
            rig.C.SetManual(false);
        else
            rig.Run();
        EXPECT_EQ(log, c.Expected) << "reverse " << c.Reverse;
        rig.C.SetHost(nullptr);
    }
}

TEST(TransitionRunLoop, PlainCutIsOneFrameInEitherDirection) {
    struct Case {
        bool Reverse;
        bool FromOtherEnd; // Progress sits at the end the run goes to
    };
    for (Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "reverse " << c.Reverse << " other end " << c.FromOtherEnd);
        TRig rig;
        rig.C.Style = 0;
        // Forward runs start from 0 and reversed ones from 100, unless Progress already sits
        // at the end the run goes to.
        rig.C.Reverse = c.Reverse != c.FromOtherEnd;
        rig.C.SetManual(true);
        rig.C.SetManual(false);
        rig.C.Reverse = c.Reverse;
        rig.Run();
        EXPECT_EQ(rig.Frames.size(), 1u);
        EXPECT_EQ(rig.Complete, 1);
        EXPECT_EQ(rig.C.ScreenBitmap, rig.B);
    }
}

TEST(TransitionRunLoop, StyleBeyondTheTableOnlyCopiesTheOldContent) {
    TRig rig;
    std::vector<std::string> log;
    TLogHost host(log);
    host.Control = &rig.C;
    rig.C.SetHost(&host);
    rig.C.Style = 200;
    bool oldEveryFrame = true;
    rig.C.OnBeforeNewFrame = [&](TCustomSkivoscreen*, gfx::Bitmap&, gfx::Bitmap& screen) {
        ++rig.Before;
        oldEveryFrame &= screen == rig.A;
    };
    rig.Run();
    EXPECT_EQ(rig.Before, 25);
    EXPECT_TRUE(oldEveryFrame);
    EXPECT_TRUE(rig.Frames.empty());
    EXPECT_EQ(rig.Progress, Range(4, 100, 4));
    EXPECT_EQ(rig.Complete, 1);
    EXPECT_EQ(rig.C.ScreenBitmap, rig.A);
    EXPECT_TRUE(log.empty()) << log.front();
    rig.C.SetHost(nullptr);
}

// A window's screen: what the control presented, area by area.
class TScreenHost : public pic::TSkivoscreenHost {
public:
    TCustomSkivoscreen* Control = nullptr;
    gfx::Bitmap Screen{W, H, 0};
    int Presents = 0, FromFrame = 0; // presents, and those straight from ScreenBitmap
    bool Painting = true;            // off: paint requests wait, as behind a busy window
    void InvalidateArea(const gfx::Rect&) override {}
    void UpdateNow() override {
        if (Painting)
            Control->PaintHandler();
    }
    void Present(const gfx::Bitmap& buffer, const gfx::Rect& area) override {
        ++Presents;
        FromFrame += &buffer == &Control->ScreenBitmap;
        for (int y = area.Top; y < area.Bottom; ++y)
            for (int x = area.Left; x < area.Right; ++x)
                Screen.SetPixel(x, y, buffer.Pixel(x, y));
    }
};

class TReadableControl : public pic::TSkivoscreen {
public:
    using TSkivoscreen::ComposeDirty;
};

// A frame that is the whole control goes to the window as it is, with PaintBuffer brought up
// to date only when read; anything else is composed first. Either way the window shows what
// the same run without a window composes, and each transition starts from what it showed.
TEST(TransitionPresent, WindowShowsWhatTheControlComposes) {
    struct Case {
        const char* Name;
        int PictureW, PictureH; // centred in the W x H control
        bool Direct;
    };
    const Case cases[] = {{"frame", W, H, true}, {"centred", W - 6, H - 4, false}};
    platform::SetMainThread();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const gfx::Bitmap pictures[] = {testpics::Pattern(c.PictureW, c.PictureH, 1),
                                        testpics::Pattern(c.PictureW, c.PictureH, 2),
                                        testpics::Pattern(c.PictureW, c.PictureH, 3)};
        TReadableControl shown, headless;
        TScreenHost host;
        host.Control = &shown;
        shown.SetHost(&host);
        std::vector<const uint8_t*> oldStorage;
        for (TReadableControl* ctl : {&shown, &headless}) {
            ctl->SetAutoSize(false);
            ctl->SetBounds(0, 0, W, H);
            ctl->SetCenter(true);
            ctl->Color = gfx::RGB(10, 20, 30);
            ctl->Threaded = false;
            ctl->Delay = 0;
            ctl->SetStep(25);
        }
        shown.Refresh(); // the window's first paint, with no picture yet
        host.Presents = 0;
        shown.OnAfterNewFrame = [&](TCustomSkivoscreen* s, gfx::Bitmap&, gfx::Bitmap&) {
            if (s->Progress() == 25)
                oldStorage.push_back(s->OldBitmap()->Bits());
        };
        for (int i = 0; i < 3; ++i) {
            gfx::Bitmap before = host.Screen;
            for (TReadableControl* ctl : {&shown, &headless}) {
                ctl->Style = i == 1 ? 5 : 118;
                ctl->Picture().SetBitmap(pictures[i]);
                ctl->SetManual(true);
                ctl->StartTransition();
            }
            if (i > 0 && c.Direct) {
                EXPECT_EQ(*shown.OldBitmap(), before) << "transition " << i;
            }
            for (TReadableControl* ctl : {&shown, &headless})
                ctl->SetManual(false);
            headless.ComposeDirty();
            EXPECT_EQ(host.Screen, headless.PaintBuffer) << "transition " << i;
        }
        EXPECT_EQ(host.FromFrame, c.Direct ? host.Presents : 0);
        shown.ComposeDirty();
        EXPECT_EQ(shown.PaintBuffer, host.Screen);
        // Later transitions take the storage the first one left.
        ASSERT_EQ(oldStorage.size(), 3u);
        EXPECT_EQ(oldStorage[1], oldStorage[0]);
        EXPECT_EQ(oldStorage[2], oldStorage[0]);
        shown.SetHost(nullptr);
    }
}

// The window asks for more than the control marked (a first paint, an expose): it gets all
// of it, whether the frame goes out as it is or composed.
TEST(TransitionPresent, AnExposedWindowGetsAllItAsks) {
    platform::SetMainThread();
    for (int inset : {0, 6}) { // the frame itself, or a picture in the middle of the control
        SCOPED_TRACE(inset);
        TReadableControl shown;
        TScreenHost host;
        host.Control = &shown;
        shown.SetHost(&host);
        shown.SetAutoSize(false);
        shown.SetBounds(0, 0, W, H);
        shown.SetCenter(true);
        shown.Threaded = false;
        shown.Delay = 0;
        shown.Picture().SetBitmap(testpics::Pattern(W - inset, H - inset, 1));
        shown.Refresh();
        shown.Style = 1; // a wipe: each step marks a strip
        shown.Picture().SetBitmap(testpics::Pattern(W - inset, H - inset, 2));
        shown.SetManual(true);
        shown.StartTransition();
        shown.SetProgress(10);
        // The window lost what it showed (to a colour the control never draws); the next paint
        // comes with a strip marked.
        host.Screen = gfx::Bitmap(W, H, gfx::RGB(1, 2, 3));
        host.Painting = false;
        shown.SetProgress(20);
        host.Painting = true;
        shown.PaintHandler({0, 0, W, H});
        shown.ComposeDirty();
        EXPECT_EQ(host.Screen, shown.PaintBuffer);
        shown.StopTransition();
        shown.SetHost(nullptr);
    }
}

TEST(TransitionManual, SetProgressRendersOnlyChanges) {
    TRig rig;
    rig.C.SetManual(true);
    rig.C.StartTransition();
    EXPECT_TRUE(rig.C.Running());
    EXPECT_TRUE(rig.Frames.empty());
    rig.C.SetProgress(50);
    rig.C.SetProgress(50);
    rig.C.SetProgress(300); // beyond 100 means 100
    rig.C.SetProgress(100);
    EXPECT_EQ(rig.Frames, (std::vector<int>{50, 100}));
    EXPECT_EQ(rig.Progress, (std::vector<int>{50, 100}));
    EXPECT_EQ(rig.C.ScreenBitmap, rig.B);
    // Done by hand is not done: only StopTransition ends it, without OnComplete.
    EXPECT_TRUE(rig.C.Running());
    rig.C.StopTransition();
    EXPECT_FALSE(rig.C.Running());
    EXPECT_EQ(rig.Complete, 0);
    EXPECT_EQ(rig.C.OldBitmap(), nullptr);
    rig.C.SetProgress(70); // not running: nothing
    EXPECT_EQ(rig.Frames.size(), 2u);
}

TEST(TransitionManual, ManualMidRunThenAutomaticAgain) {
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "threaded" : "message loop");
        TRig rig;
        rig.C.Threaded = threaded;
        rig.C.Delay = 1;
        rig.C.OnProgress = [&](TCustomSkivoscreen* s) {
            rig.Progress.push_back(s->Progress());
            if (s->Progress() == 20)
                s->SetManual(true);
        };
        rig.C.StartTransition();
        ASSERT_TRUE(testpics::PumpUntil([&] { return rig.C.AnimateThread() == nullptr; }));
        EXPECT_TRUE(rig.C.Running());
        EXPECT_EQ(rig.C.Progress(), 20);
        rig.C.SetProgress(50);
        EXPECT_EQ(rig.Progress.back(), 50);
        EXPECT_EQ(rig.Complete, 0);
        rig.C.SetManual(false);
        ASSERT_TRUE(testpics::PumpUntil([&] { return !rig.C.Running(); }));
        EXPECT_EQ(rig.Frames,
                  Concat(Concat(Concat(Range(4, 20, 4), {50}), Range(54, 98, 4)), {100}));
        EXPECT_EQ(rig.Complete, 1);
        EXPECT_EQ(rig.C.ScreenBitmap, rig.B);
        EXPECT_FALSE(rig.OffMainThread);
    }
}

TEST(TransitionManual, ManualOffAgainBeforeTheThreadNoticesKeepsOneRun) {
    TRig rig;
    rig.C.Threaded = true;
    rig.C.Delay = 1;
    rig.C.OnProgress = [&](TCustomSkivoscreen* s) {
        rig.Progress.push_back(s->Progress());
        if (s->Progress() == 20) {
            s->SetManual(true);
            s->SetManual(false);
        }
    };
    rig.C.StartTransition();
    ASSERT_TRUE(testpics::PumpUntil([&] { return !rig.C.Running(); }));
    EXPECT_EQ(rig.Frames, Range(4, 100, 4));
    EXPECT_EQ(rig.Complete, 1);
    EXPECT_EQ(rig.C.AnimateThread(), nullptr);
}

TEST(TransitionStop, StopDuringThreadedRunWaitsForTheThread) {
    TRig rig;
    rig.C.Threaded = true;
    rig.C.Delay = 1;
    rig.C.StartTransition();
    EXPECT_NE(rig.C.AnimateThread(), nullptr);
    ASSERT_TRUE(testpics::PumpUntil([&] { return rig.C.Progress() >= 12; }));
    rig.C.StopTransition();
    EXPECT_EQ(rig.C.AnimateThread(), nullptr);
    EXPECT_FALSE(rig.C.Running());
    EXPECT_FALSE(rig.C.Stopping());
    EXPECT_EQ(rig.C.OldBitmap(), nullptr);
    EXPECT_EQ(rig.Complete, 0);
    EXPECT_FALSE(rig.OffMainThread);
    // The last frame stays on screen, part way through.
    ASSERT_FALSE(rig.Frames.empty());
    EXPECT_LT(rig.Frames.back(), 100);
    size_t frames = rig.Frames.size();
    platform::WaitForMessages(20);
    EXPECT_EQ(rig.Frames.size(), frames);
    rig.C.StopTransition(); // nothing running: ignored
    EXPECT_EQ(rig.Complete, 0);
}

TEST(TransitionStop, StopFromAFrameEventOfTheMessageLoop) {
    TRig rig;
    rig.C.OnProgress = [&](TCustomSkivoscreen* s) {
        rig.Progress.push_back(s->Progress());
        if (s->Progress() == 40)
            s->StopTransition();
    };
    rig.C.StartTransition();
    EXPECT_FALSE(rig.C.Running());
    EXPECT_EQ(rig.Frames, Range(4, 40, 4));
    EXPECT_EQ(rig.Complete, 0);
}

TEST(TransitionThread, DestroyingTheControlEndsTheThreadWithoutOnComplete) {
    int complete = 0;
    {
        auto c = std::make_unique<pic::TSkivoscreen>();
        c->SetAutoSize(false);
        c->SetBounds(0, 0, W, H);
        c->Picture().SetBitmap(testpics::Pattern(W, H, 3));
        c->Delay = 1;
        c->Style = 5;
        c->OnComplete = [&](TCustomSkivoscreen*) { ++complete; };
        c->StartTransition();
        ASSERT_TRUE(testpics::PumpUntil([&] { return c->Progress() >= 8; }));
        c.reset();
    }
    platform::WaitForMessages(10);
    EXPECT_EQ(complete, 0);
}

TEST(TransitionFailure, FrameErrorsEndTheRun) {
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "threaded" : "message loop");
        TRig rig;
        rig.C.Threaded = threaded;
        rig.C.OnBeforeNewFrame = [&](TCustomSkivoscreen* s, gfx::Bitmap&, gfx::Bitmap&) {
            if (s->Progress() == 12)
                throw std::runtime_error("frame failed");
        };
        if (!threaded) {
            // Without a thread the caller of StartTransition hears of it.
            EXPECT_THROW(rig.C.StartTransition(), std::runtime_error);
            EXPECT_EQ(rig.Complete, 0);
        } else {
            // The thread has nobody to tell; the run ends as if done so the show goes on.
            rig.C.StartTransition();
            ASSERT_TRUE(testpics::PumpUntil([&] { return !rig.C.Running(); }));
            EXPECT_EQ(rig.Complete, 1);
        }
        EXPECT_FALSE(rig.C.Running());
        EXPECT_EQ(rig.C.OldBitmap(), nullptr);
        EXPECT_EQ(rig.C.PictureBitmap(), nullptr);
        EXPECT_EQ(rig.C.AnimateThread(), nullptr);
    }
}

TEST(TransitionThread, SynchronizeRunsOnTheMainThreadAndPassesErrorsBack) {
    platform::SetMainThread();
    auto main = std::this_thread::get_id();
    std::thread::id ranOn;
    bool caught = false;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        platform::Synchronize([&] { ranOn = std::this_thread::get_id(); });
        try {
            platform::Synchronize([] { throw std::runtime_error("no"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
        finished = true;
    });
    ASSERT_TRUE(testpics::PumpUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(ranOn, main);
    EXPECT_TRUE(caught);
}

} // namespace
