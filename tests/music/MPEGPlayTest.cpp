// The MPEG player component against a stand-in decoder library of our own.
#include "music/MPEGPlay.h"
#include "platform/ui/Timer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace music;

namespace {

// The folder where each subfolder holds a build of the test decoder library: "complete" has every
// export, while each "missing_" folder lacks the one export its name ends in.
const std::string DoubleDir = MPEG_DOUBLE_DIR;

// The controls of the complete stand-in, reached through the same loaded library.
struct Double {
    // Control exports of the test library. Reset empties the call log, Set fixes the init and Play
    // results along with mode, position and length, Fail makes the named export report a code, End
    // raises the end flag, and Log returns the calls made so far as "Name(args);" text.
    void (*Reset)();
    void (*Fail)(const char*, int32_t);
    void (*Set)(int32_t initResult, int32_t playResult, int32_t mode, int32_t pos, int32_t length);
    void (*End)();
    const char* (*Log)();

    static Double& Get() {
        // Loaded once per process from the same file the component loads, so these controls act on
        // the copy the component calls into.
        static Double d = [] {
            Double x{};
            auto h = platform::LoadDynamicLibrary(DoubleDir + "complete/mpegdll.dll");
            if (!h)
                throw std::runtime_error("no stand-in library in " + DoubleDir);
            x.Reset =
                reinterpret_cast<decltype(x.Reset)>(platform::GetLibrarySymbol(h, "DoubleReset"));
            x.Fail =
                reinterpret_cast<decltype(x.Fail)>(platform::GetLibrarySymbol(h, "DoubleFail"));
            x.Set = reinterpret_cast<decltype(x.Set)>(platform::GetLibrarySymbol(h, "DoubleSet"));
            x.End = reinterpret_cast<decltype(x.End)>(platform::GetLibrarySymbol(h, "DoubleEnd"));
            x.Log = reinterpret_cast<decltype(x.Log)>(platform::GetLibrarySymbol(h, "DoubleLog"));
            return x;
        }();
        return d;
    }
};

// Runs fn and checks that it raises TMPEGError with the message and code.
void ExpectMpegError(const std::function<void()>& fn, const std::string& message, int code) {
    // An exception of any other type escapes and fails the test through gtest itself.
    try {
        fn();
        ADD_FAILURE() << "no TMPEGError, expected \"" << message << "\"";
    } catch (const TMPEGError& e) {
        EXPECT_EQ(std::string(e.what()), message);
        EXPECT_EQ(int(e.ErrorCode), code);
    }
}

class MPEGPlayTest : public ::testing::Test {
protected:
    // Points the component at the complete library, with polling on at an interval of 1000.
    void SetUp() override {
        D.Reset();
        D.Set(1, 0, 0, 0, 5000);
        P.PathToDLL = DoubleDir + "complete";
        P.UseTimer = true;
        P.SetTimerFreq(1000);
    }
    void Load() {
        // Resetting after the load drops the load's own calls from the log, so each test's Log
        // starts with its own steps. Set then restores init result 1 and length 5000.
        P.LoadDecoderLibrary();
        D.Reset();
        D.Set(1, 0, 0, 0, 5000);
    }
    void OpenAndPlay() {
        Load();
        P.SetStreamName("/music/a.mp3");
        P.OpenStream();
        P.PlayStream();
    }
    std::string Log() const { return D.Log(); }

    // The library state is process-wide, while P is fresh in every test.
    Double& D = Double::Get();
    TMPEGPlayer P;
};

// An empty folder gives the bare name and a folder without a trailing separator gets '/'. A
// trailing '/' or '\\' is kept as it is, and a bare drive such as "C:" gets no separator.
TEST(MPEGPlayPathTest, LibraryPathJoinsTheFolderByTheRule) {
    struct Case {
        const char* PathToDLL;
        const char* Expected;
    } cases[] = {
        {"", "mpegdll.dll"},
        {"/opt/saver", "/opt/saver/mpegdll.dll"},
        {"/opt/saver/", "/opt/saver/mpegdll.dll"},
        {"C:", "C:mpegdll.dll"},
        {"D:\\Saver\\", "D:\\Saver\\mpegdll.dll"},
    };
    for (const Case& c : cases) {
        TMPEGPlayer p;
        p.PathToDLL = c.PathToDLL;
        EXPECT_EQ(p.LibraryFileName(), c.Expected) << c.PathToDLL;
    }
    // On this platform a ".dll" name becomes "lib" + stem + ".so", and the stem keeps its case.
    EXPECT_EQ(platform::PlatformLibraryPath("/opt/saver/mpegdll.dll"), "/opt/saver/libmpegdll.so");
    EXPECT_EQ(platform::PlatformLibraryPath("MPEGDLL.DLL"), "libMPEGDLL.so");
}

TEST(MPEGPlayLoadTest, EveryLoadFailureLeavesTheComponentUnloaded) {
    Double& d = Double::Get();
    struct Case {
        std::string Folder;
        int32_t InitResult, InitError;
        std::string Message;
        int Code;
    };
    // The init result 0x100 fails because only its low byte is read. An init failure with error 0
    // falls back to "not loaded", while errors 1 and 5 take their table messages.
    std::vector<Case> cases = {
        {DoubleDir + "no-such-folder", 1, 0, "Can't load MPEG library", 0},
        {DoubleDir + "complete", 0, 5, "Output device failure", 5},
        {DoubleDir + "complete", 0, 1, "Internal decoder error", 1},
        {DoubleDir + "complete", 0, 0, "MPEG library not loaded", 0},
        {DoubleDir + "complete", 0x100, 0, "MPEG library not loaded", 0}, // low byte 0: False
    };
    // One more case for each export named here: a library lacking any one of them fails to load as
    // "not loaded".
    for (const char* e :
         {"init", "deinit", "Open", "Pause", "Restart", "Stop", "SetPriority", "SetOutputDevice",
          "Play", "Close", "GetFrequency", "GetBitrate", "GetLayer", "GetPlayerMode",
          "GetCurrentPos", "GetLength", "ResetPlayerMode", "Seek", "LastError"})
        cases.push_back({DoubleDir + "missing_" + e, 1, 0, "MPEG library not loaded", 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Folder + " init=" + std::to_string(c.InitResult));
        d.Reset();
        // Set comes before Fail because init's result and its error code both come from the
        // library.
        d.Set(c.InitResult, 0, 0, 0, 0);
        d.Fail("init", c.InitError);
        TMPEGPlayer p;
        p.PathToDLL = c.Folder;
        ExpectMpegError([&] { p.LoadDecoderLibrary(); }, c.Message, c.Code);
        // After any load failure the component is unloaded and has no poll timer.
        EXPECT_FALSE(p.Loaded());
        EXPECT_EQ(p.PollTimer(), nullptr);
        // Every guarded operation now says the library is not loaded.
        p.SetStreamName("/music/a.mp3");
        ExpectMpegError([&] { p.OpenStream(); }, "MPEG library not loaded", 0);
        ExpectMpegError([&] { p.PlayStream(); }, "MPEG library not loaded", 0);
        ExpectMpegError([&] { p.CloseStream(); }, "MPEG library not loaded", 0);
        ExpectMpegError([&] { p.PlayerMode(); }, "MPEG library not loaded", 0);
        ExpectMpegError([&] { p.RestartStream(); }, "MPEG library not loaded", 0);
        ExpectMpegError([&] { p.SetPaused(false); }, "MPEG library not loaded", 0);
        // The state check comes before the guard here.
        ExpectMpegError([&] { p.StopStream(); }, "Incorrect mode", 2);
    }
}

// BelowNormal reaches the library as -1, and StartPos and EndPos go to Play as 10 and 900.
TEST_F(MPEGPlayTest, OpenAndPlayPassTheCallsInOrder) {
    P.SetPlayerPriority(TPlayPriority::BelowNormal);
    P.StartPos = 10;
    P.EndPos = 900;
    Load();
    EXPECT_EQ(P.PollTimer()->Interval(), 1000u);
    // The timer is created at load with the interval from SetTimerFreq, but it runs only once a
    // play starts.
    EXPECT_FALSE(P.PollTimer()->Enabled());
    P.SetStreamName("/music/a.mp3");
    P.OpenStream();
    EXPECT_TRUE(P.Opened());
    // Opening counts as the first play, and the length from GetLength is cached then.
    EXPECT_EQ(P.PlayedXTimes(), 1);
    EXPECT_EQ(P.CachedLength(), 5000);
    P.PlayStream();
    EXPECT_EQ(Log(), "Open(/music/a.mp3,0,nulls);GetLength();SetPriority(-1);"
                     "SetOutputDevice(0,);Play(10,900);GetCurrentPos();");
    EXPECT_TRUE(P.Playing());
    EXPECT_EQ(P.PlayedXTimes(), 2);
    EXPECT_TRUE(P.PollTimer()->Enabled());
    // Playing already: nothing happens.
    D.Reset();
    P.PlayStream();
    EXPECT_EQ(Log(), "");
    // Pause, and PlayStream resumes.
    P.SetPaused(true);
    EXPECT_TRUE(P.Paused());
    P.PlayStream();
    EXPECT_FALSE(P.Paused());
    // While paused, PlayStream resumes with Pause(1) and never calls Play again.
    EXPECT_EQ(Log(), "Pause(0);Pause(1);");
}

TEST_F(MPEGPlayTest, PollReportsPositionsAndTheEndOnce) {
    OpenAndPlay();
    std::vector<std::pair<int32_t, int32_t>> updates;
    int ends = 0;
    P.OnPosUpdate = [&](int32_t pos, int32_t len) { updates.emplace_back(pos, len); };
    P.OnPlayEnd = [&](TMPEGPlayer* sender) {
        EXPECT_EQ(sender, &P);
        ++ends;
    };
    D.Set(1, 0, 3, 1200, 5000);
    P.TimerTick(nullptr);
    // Passing position 6000 against length 5000 shows that a position over the length is passed to
    // the handler as 0.
    D.Set(1, 0, 3, 6000, 5000); // above the length: reported as 0
    P.TimerTick(nullptr);
    EXPECT_EQ(updates, (std::vector<std::pair<int32_t, int32_t>>{{1200, 5000}, {0, 5000}}));
    EXPECT_EQ(ends, 0);
    D.End();
    P.TimerTick(nullptr);
    // The end is reported once, to a handler that gets the player itself. The playing and ended
    // flags are cleared and the timer is stopped, so a further tick reports nothing.
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(P.Playing());
    EXPECT_FALSE(P.PlayEnded());
    EXPECT_FALSE(P.PollTimer()->Enabled());
    P.TimerTick(nullptr);
    EXPECT_EQ(ends, 1);
    // The stream stays open; playing again restarts it.
    const size_t mark = Log().size();
    P.PlayStream();
    // After an end, the stream is still open, so PlayStream uses Restart instead of Play and
    // counts a third play.
    EXPECT_EQ(Log().substr(mark), "Restart();GetCurrentPos();");
    EXPECT_EQ(P.PlayedXTimes(), 3);
    EXPECT_TRUE(P.Playing());
    // Without a handler the end flag stays set, and stopping is a wrong mode.
    P.OnPlayEnd = nullptr;
    D.End();
    P.TimerTick(nullptr);
    EXPECT_TRUE(P.PlayEnded());
    ExpectMpegError([&] { P.StopStream(); }, "Incorrect mode", 2);
    // A restart clears it.
    P.RestartStream();
    EXPECT_FALSE(P.PlayEnded());
}

TEST_F(MPEGPlayTest, LibraryErrorsRaiseTheTableMessageAndKeepTheFlags) {
    // Indexed by error code: code 0 is "not loaded", and codes 1 to 5 are the library's own
    // errors.
    const char* messages[] = {
        "MPEG library not loaded", "Internal decoder error",       "Incorrect mode",
        "Input stream error",      "Input stream is non-seekable", "Output device failure"};
    struct Case {
        const char* Export;
        std::function<void(TMPEGPlayer&)> Prepare, Act;
        bool Opened, Playing; // the flags afterwards
        int PlayedXTimes;
    };
    auto open = [](TMPEGPlayer& p) {
        p.SetStreamName("/music/a.mp3");
        p.OpenStream();
    };
    auto play = [&](TMPEGPlayer& p) {
        open(p);
        p.PlayStream();
    };
    // Each row gives the failing export, the setup before it, the call that hits it, and the flags
    // expected afterwards. A failed Play or Restart leaves the count at 1. A failed Pause or Stop
    // leaves the stream playing. A failed Close still clears every flag.
    const Case cases[] = {
        {"Open", nullptr, open, false, false, 0},
        {"GetLength", nullptr, open, true, false, 1},
        {"SetPriority", open, [](TMPEGPlayer& p) { p.PlayStream(); }, true, false, 1},
        {"SetOutputDevice", open, [](TMPEGPlayer& p) { p.PlayStream(); }, true, false, 1},
        {"Play", open, [](TMPEGPlayer& p) { p.PlayStream(); }, true, false, 1},
        {"Pause", play, [](TMPEGPlayer& p) { p.SetPaused(true); }, true, true, 2},
        {"Stop", play, [](TMPEGPlayer& p) { p.StopStream(); }, true, true, 2},
        {"Restart", open, [](TMPEGPlayer& p) { p.RestartStream(); }, true, false, 1},
        {"Close", play, [](TMPEGPlayer& p) { p.CloseStream(); }, false, false, 0},
        {"GetPlayerMode", open, [](TMPEGPlayer& p) { p.PlayerMode(); }, true, false, 1},
        {"GetCurrentPos", open, [](TMPEGPlayer& p) { p.CurrentPosition(); }, true, false, 1},
    };
    for (int code = 1; code <= 5; ++code) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Export) + " code " + std::to_string(code));
            // A fresh player per case, so flags cannot carry over from the previous case.
            TMPEGPlayer p;
            p.PathToDLL = DoubleDir + "complete";
            p.LoadDecoderLibrary();
            D.Reset();
            D.Set(1, 0, 0, 0, 5000);
            if (c.Prepare)
                c.Prepare(p);
            D.Fail(c.Export, code);
            ExpectMpegError([&] { c.Act(p); }, messages[code], code);
            EXPECT_EQ(p.Opened(), c.Opened);
            EXPECT_EQ(p.Playing(), c.Playing);
            EXPECT_FALSE(p.Paused());
            EXPECT_EQ(p.PlayedXTimes(), c.PlayedXTimes);
        }
    }
    // A code outside the table still raises, with its own low byte.
    Load();
    // 300 lies outside the table, and ErrorCode keeps only its low byte: 300 & 0xFF = 44.
    D.Fail("GetPlayerMode", 300);
    try {
        P.PlayerMode();
        ADD_FAILURE();
    } catch (const TMPEGError& e) {
        EXPECT_EQ(int(e.ErrorCode), 300 & 0xFF);
    }
}

TEST_F(MPEGPlayTest, PlayRefusedWithoutACodeAndOtherFailuresOfTheTable) {
    Load();
    // No stream name: nothing is opened and the library is not asked.
    ExpectMpegError([&] { P.OpenStream(); }, "Can't play non-specified stream", 254);
    EXPECT_FALSE(P.Opened());
    EXPECT_EQ(Log(), "");
    // Play answers non-zero while LastError says nothing.
    D.Set(1, 1, 0, 0, 5000);
    P.SetStreamName("/music/a.mp3");
    P.OpenStream();
    // With no code to look up, the failure falls back to code 0 and its "not loaded" message, and
    // the play count stays at 1.
    ExpectMpegError([&] { P.PlayStream(); }, "MPEG library not loaded", 0);
    EXPECT_FALSE(P.Playing());
    EXPECT_EQ(P.PlayedXTimes(), 1);
    // Wrong states.
    ExpectMpegError([&] { P.StopStream(); }, "Incorrect mode", 2);
    ExpectMpegError([&] { P.SetPaused(true); }, "Incorrect mode", 2);
    // Unpausing a stream that is not paused does nothing and raises nothing.
    P.SetPaused(false); // nothing to do, nothing raised
    P.CloseStream();
    ExpectMpegError([&] { P.RestartStream(); }, "Incorrect mode", 2);
    // Names that do not fit the library's buffers are refused, not cut.
    P.SetStreamName(std::string(512, 'a'));
    ExpectMpegError([&] { P.OpenStream(); }, "Input stream error", 3);
    // Restores Play's result to 0 so the output-name case below fails only on the name.
    D.Set(1, 0, 0, 0, 5000);
    P.SetStreamName("/music/a.mp3");
    P.OpenStream();
    P.OutFilename = std::string(260, 'b');
    ExpectMpegError([&] { P.PlayStream(); }, "Output device failure", 5);
}

TEST_F(MPEGPlayTest, PropertySettersFollowTheirRules) {
    // OutputDevice needs OutFilename first.
    P.SetOutputDevice(TOutputDevice::pcmfile);
    // The pcmfile choice is ignored while OutFilename is empty, and the device stays at code 0.
    // Setting a name afterwards does not apply the earlier choice.
    EXPECT_EQ(P.DeviceCode(), 0);
    EXPECT_EQ(P.OutputDevice(), TOutputDevice::wavemapper);
    P.OutFilename = "/tmp/out.wav";
    EXPECT_EQ(P.DeviceCode(), 0); // set in the wrong order: still the wave mapper
    P.SetOutputDevice(TOutputDevice::pcmfile);
    EXPECT_EQ(P.DeviceCode(), 2);
    EXPECT_EQ(P.OutputDevice(), TOutputDevice::pcmfile);
    P.SetOutputDevice(TOutputDevice::wavemapper);
    EXPECT_EQ(P.DeviceCode(), 0);
    // Priorities and their numbers; the library hears a change once loaded.
    const std::pair<TPlayPriority, int32_t> priorities[] = {
        {TPlayPriority::Idle, -15},       {TPlayPriority::Lowest, -2},
        {TPlayPriority::BelowNormal, -1}, {TPlayPriority::Normal, 0},
        {TPlayPriority::AboveNormal, 1},  {TPlayPriority::Highest, 2},
        {TPlayPriority::TimeCritical, 15}};
    // Each priority maps to a fixed number that round-trips through PlayerPriority.
    for (auto [priority, number] : priorities) {
        P.SetPlayerPriority(priority);
        EXPECT_EQ(P.PriorityValue(), number);
        EXPECT_EQ(P.PlayerPriority(), priority);
    }
    // Before load, priority changes are only stored and the library hears nothing. After load each
    // change is sent at once.
    EXPECT_EQ(Log(), "");
    Load();
    P.SetPlayerPriority(TPlayPriority::Highest);
    EXPECT_EQ(Log(), "SetPriority(2);");
    // TimerFreq 0 clears UseTimer; the running timer keeps the interval it was made with.
    P.SetTimerFreq(0);
    EXPECT_FALSE(P.UseTimer);
    EXPECT_EQ(P.PollTimer()->Interval(), 1000u);
    // Defaults: no timer, frequency 0, Normal priority, and the wave mapper.
    TMPEGPlayer fresh;
    EXPECT_FALSE(fresh.UseTimer);
    EXPECT_EQ(fresh.TimerFreq(), 0);
    EXPECT_EQ(fresh.PlayerPriority(), TPlayPriority::Normal);
    EXPECT_EQ(fresh.OutputDevice(), TOutputDevice::wavemapper);
    // Without the timer at load, a play never polls.
    TMPEGPlayer quiet;
    quiet.PathToDLL = DoubleDir + "complete";
    // A non-zero frequency does not switch UseTimer on. UseTimer is still off at load, so the
    // timer gets interval 0 and a play never enables it.
    quiet.SetTimerFreq(500);
    quiet.LoadDecoderLibrary();
    EXPECT_EQ(quiet.PollTimer()->Interval(), 0u);
    quiet.SetStreamName("/music/a.mp3");
    quiet.OpenStream();
    quiet.PlayStream();
    EXPECT_FALSE(quiet.PollTimer()->Enabled());
}

TEST_F(MPEGPlayTest, ReopeningClosesTheOpenStreamFirst) {
    OpenAndPlay();
    D.Reset();
    D.Set(1, 0, 0, 0, 5000);
    P.SetStreamName("/music/b.mp3");
    // Giving a new name closes the open stream at once, clearing the opened flag and the play
    // count.
    EXPECT_FALSE(P.Opened());
    EXPECT_EQ(P.PlayedXTimes(), 0);
    P.OpenStream();
    P.OpenStream();
    // Every OpenStream closes the open stream before it opens the named one.
    EXPECT_EQ(Log(), "Close();Open(/music/b.mp3,0,nulls);GetLength();Close();"
                     "Open(/music/b.mp3,0,nulls);GetLength();");
    // AutoPlay starts at once.
    P.AutoPlay = true;
    D.Reset();
    P.OpenStream();
    EXPECT_TRUE(P.Playing());
    EXPECT_EQ(P.PlayedXTimes(), 2);
}

TEST_F(MPEGPlayTest, StreamCallbacksForwardToTheEventsOrAnswerTheDefaults) {
    Load();
    P.FromStream = true;
    P.OpenStream();
    // With no handlers, the callbacks answer fixed defaults: seekable, null context, size -1, no
    // bytes read, a failed seek, and a failed restart.
    EXPECT_EQ(Log(), "Open(null,1,ns=0,ctx=0,size=-1,read=0::0,seek=-1,restart=0);GetLength();");
    int closed = 0;
    void* const ctx = reinterpret_cast<void*>(42);
    P.OnOpenStream = [&](bool& nonseekable, void*& context) {
        nonseekable = true;
        context = ctx;
    };
    P.OnGetStreamSize = [&](void* c, int32_t& res) { res = c == ctx ? 1234 : -7; };
    P.OnReadStream = [&](void* c, void* buf, int32_t want, int32_t& got, bool& res) {
        EXPECT_EQ(c, ctx);
        EXPECT_EQ(want, 4);
        std::memcpy(buf, "ID3x", 3);
        got = 3;
        res = true;
    };
    P.OnSeekStream = [&](void* c, int32_t numbytes, int32_t method, int32_t& res) {
        EXPECT_EQ(c, ctx);
        res = numbytes * 100 + method;
    };
    P.OnRestartStream = [&](void*, bool& res) { res = true; };
    P.OnCloseStream = [&](void* c) { closed += c == ctx; };
    D.Reset();
    P.OpenStream();
    // The read handler gets a request for 4 bytes and returns 3 of them. The seek value 1002 is 10
    // × 100 + 2, so the library asked to seek 10 bytes with method 2.
    EXPECT_EQ(Log(), "Close();Open(null,1,ns=1,ctx=42,size=1234,read=3:ID3:1,seek=1002,"
                     "restart=1);GetLength();");
    // The close handler is reached once with the context the open handler supplied.
    EXPECT_EQ(closed, 1);
}

} // namespace
