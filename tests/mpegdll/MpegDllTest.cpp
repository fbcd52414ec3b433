// The decoder library through its C interface, loaded the way the player component loads it.
#include "platform/DynamicLibrary.h"
#include "support/ChordFixture.h"
#include "support/TempFolder.h"
#include "support/Tones.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

// Keeps the path of IMAGESAVER_BINARY up to and including its last '/', so "/build/bin/saver"
// gives "/build/bin/". With no '/' at all, find_last_of returns npos, npos + 1 wraps to 0, and the
// result is "", so the library is then looked up by its bare name.
std::string LibraryFolder() {
    std::string bin = IMAGESAVER_BINARY;
    return bin.substr(0, bin.find_last_of('/') + 1);
}

// Loaded once, from beside the program, as the player component loads it.
const chordfixture::Library& TheLib() {
    // A function-local static, so the library is loaded on the first call and then shared by every
    // MpegDllTest fixture. Library state outlives a single test, which is why TearDown closes the
    // stream each time.
    static const chordfixture::Library lib = chordfixture::Load(LibraryFolder() + "mpegdll.dll");
    return lib;
}

// libmpg123's own decode of a file as 16-bit samples at the stream's rate and channels.
std::string ReferenceDecode(const std::string& path, long& rate, int& channels) {
    // Clearing every output format and then enabling only signed 16-bit, mono or stereo, at each
    // rate the decoder supports makes the decoder keep the stream's own rate and channels. The
    // output is 16-bit PCM, the same form the library writes.
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(mh);
    const long* rates;
    size_t n;
    mpg123_rates(&rates, &n);
    for (size_t i = 0; i < n; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    std::string pcm;
    int enc = 0;
    // If the open or the format query fails, the result is empty and rate and channels are left as
    // the caller set them, so callers assert on those values before comparing samples.
    if (mpg123_open(mh, path.c_str()) == MPG123_OK &&
        mpg123_getformat(mh, &rate, &channels, &enc) == MPG123_OK) {
        unsigned char buf[8192];
        size_t done = 0;
        int rc;
        // Bytes from each call are appended before rc is checked, so a final partial buffer that
        // comes back with the end code still counts. The loop also continues across a format
        // change.
        do {
            rc = mpg123_read(mh, buf, sizeof buf, &done);
            pcm.append(reinterpret_cast<char*>(buf), done);
        } while (rc == MPG123_OK || rc == MPG123_NEW_FORMAT);
    }
    // Runs on every path, including a failed open, so the handle is never left behind.
    mpg123_close(mh);
    mpg123_delete(mh);
    return pcm;
}

// Reads `bytes` bytes at offset `at` as a little-endian unsigned number, starting from the highest
// byte. For example, 44 AC 00 00 gives 0x0000AC44 = 44100. There is no bounds check, so callers
// check the file size first.
uint32_t Le(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | uint8_t(s[at + size_t(i)]);
    return v;
}

// Polls every 5 ms and gives false once capMs has passed. done() is tested before the deadline on
// each pass, so a condition that becomes true exactly at the deadline still succeeds.
bool WaitFor(const std::function<bool()>& done, int capMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(capMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A memory stream served through the six callbacks.
struct MemoryStream {
    // The whole stream is held in memory. Pos is the read cursor, and the seek callback keeps it
    // within 0..Data.size().
    std::string Data;
    size_t Pos = 0;
    bool Nonseekable = false;
    // Counts of how often the library called the open, close and restart callbacks; the stream
    // test checks these counts.
    int Opens = 0, Closes = 0, Restarts = 0;
};

// user is the last argument given to Open. Handing the same pointer back as the context is how the
// other callbacks find this stream. Each open rewinds to the start.
void StreamOpen(void* user, uint8_t* nonseekable, void** context) {
    auto* s = static_cast<MemoryStream*>(user);
    ++s->Opens;
    s->Pos = 0;
    *nonseekable = s->Nonseekable;
    *context = s;
}
void StreamClose(void*, void* context) {
    ++static_cast<MemoryStream*>(context)->Closes;
}
// Rewinds to the start and reports success.
void StreamRestart(void*, void* context, uint8_t* res) {
    auto* s = static_cast<MemoryStream*>(context);
    ++s->Restarts;
    s->Pos = 0;
    *res = 1;
}
// Copies at most toRead bytes and fewer near the end. At the end it copies 0 bytes but still
// reports success, so the library sees the end of data as a read of zero.
void StreamRead(void*, void* context, void* buffer, int32_t toRead, int32_t* read, uint8_t* res) {
    auto* s = static_cast<MemoryStream*>(context);
    size_t n = std::min(size_t(toRead), s->Data.size() - s->Pos);
    std::memcpy(buffer, s->Data.data() + s->Pos, n);
    s->Pos += n;
    *read = int32_t(n);
    *res = 1;
}
// Method 0 counts from the start, 1 from Pos, and any other value from the end. For example, with
// 1000 bytes and Pos 400, seeking -100 with method 1 moves to 300 and reports 300. A non-seekable
// stream, or a target outside 0..size, answers -1 and leaves Pos unchanged.
void StreamSeek(void*, void* context, int32_t numBytes, int32_t method, int32_t* res) {
    auto* s = static_cast<MemoryStream*>(context);
    int64_t base = method == 0 ? 0 : method == 1 ? int64_t(s->Pos) : int64_t(s->Data.size());
    int64_t to = base + numBytes;
    if (s->Nonseekable || to < 0 || to > int64_t(s->Data.size())) {
        *res = -1;
        return;
    }
    s->Pos = size_t(to);
    *res = int32_t(to);
}
void StreamSize(void*, void* context, int32_t* res) {
    *res = int32_t(static_cast<MemoryStream*>(context)->Data.size());
}

// SetUp writes a fresh 1.5 s, 440 Hz MP3 into the temporary folder. TearDown closes the stream so
// the shared library starts the next test with nothing open.
class MpegDllTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the low byte of init's result is taken as success.
        ASSERT_TRUE(L.init() & 0xFF);
        Tone = Dir.Path("tone.mp3");
        ASSERT_TRUE(testsupport::MakeTone(Tone, 440, 1.5));
    }
    void TearDown() override { L.Close(); }

    // Plays the open stream into a PCM file and waits for the end flag.
    std::string PlayToFile(const std::string& name, int32_t start = 0, int32_t end = 0) {
        // The caller must already have opened a stream. Ended is cleared before Play so a flag
        // left from an earlier play cannot end the wait at once.
        std::string out = Dir.Path(name);
        L.SetOutputDevice(MPEG_OUTPUT_PCMFILE, out.c_str());
        EXPECT_EQ(L.LastError(), MPEG_ERR_NONE);
        Ended = 0;
        EXPECT_EQ(L.Play(start, end, &Ended), 0);
        EXPECT_EQ(L.LastError(), MPEG_ERR_NONE);
        EXPECT_TRUE(WaitFor([&] { return EndedNow(); }, 10000));
        EXPECT_EQ(L.GetPlayerMode(), MPEG_MODE_ENDED);
        return chordfixture::ReadAll(out);
    }
    // The library's playback thread writes Ended. Reading it through atomic_ref makes the poll an
    // atomic load; const_cast is needed only because this method is const.
    bool EndedNow() const {
        return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(Ended)).load() != 0;
    }

    const chordfixture::Library& L = TheLib();
    testsupport::TempFolder Dir;
    std::string Tone;
    // alignas(4) meets atomic_ref's alignment requirement for the byte it wraps.
    alignas(4) uint8_t Ended = 0;
};

TEST_F(MpegDllTest, PcmFileHoldsTheReferenceDecodeAsWaveOrRaw) {
    long rate = 0;
    int channels = 0;
    std::string ref = ReferenceDecode(Tone, rate, channels);
    ASSERT_EQ(rate, 44100);
    ASSERT_EQ(channels, 2);
    // 44100 × 4 bytes is one second of 16-bit stereo, so the tone must decode to more than that.
    ASSERT_GT(ref.size(), 44100u * 4);
    // The two ".wav" spellings must give a WAVE header, so the extension is matched without regard
    // to case. "out.wav.raw" must give raw samples, so only the final extension counts.
    for (std::string name : {"out.wav", "OUT.Wav", "out.pcm", "out.wav.raw"}) {
        SCOPED_TRACE(name);
        // The stream is reopened each pass because every pass ends with Close.
        ASSERT_EQ(
            L.Open(Tone.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
        ASSERT_EQ(L.LastError(), MPEG_ERR_NONE);
        EXPECT_NEAR(L.GetLength(), 1500, 30);
        std::string file = PlayToFile(name);
        bool wav = name == "out.wav" || name == "OUT.Wav";
        if (wav) {
            ASSERT_GE(file.size(), 44u);
            EXPECT_EQ(file.substr(0, 4), "RIFF");
            EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
            EXPECT_EQ(Le(file, 20, 2), 1u);     // PCM
            EXPECT_EQ(Le(file, 22, 2), 2u);     // channels
            EXPECT_EQ(Le(file, 24, 4), 44100u); // rate
            EXPECT_EQ(Le(file, 34, 2), 16u);    // bits
            EXPECT_EQ(file.substr(36, 4), "data");
            EXPECT_EQ(Le(file, 40, 4), ref.size());
            // The RIFF size is the data size plus 36, which is the 44-byte header less the 8 bytes
            // of "RIFF" and the size field itself. One second of data, 176400 bytes, gives 176436.
            EXPECT_EQ(Le(file, 4, 4), ref.size() + 36);
            // Comparing with == inside EXPECT_TRUE keeps megabytes of samples out of the failure
            // message.
            EXPECT_TRUE(file.substr(44) == ref) << "samples differ from the reference decode";
        } else {
            EXPECT_TRUE(file == ref) << "raw samples differ from the reference decode";
        }
        L.Close();
    }
}

TEST_F(MpegDllTest, StreamModeDecodesTheSameSamples) {
    long rate = 0;
    int channels = 0;
    std::string ref = ReferenceDecode(Tone, rate, channels);
    // The seekable pass and the non-seekable pass must decode to identical bytes.
    for (bool nonseekable : {false, true}) {
        SCOPED_TRACE(nonseekable ? "non-seekable" : "seekable");
        MemoryStream s;
        s.Data = chordfixture::ReadAll(Tone);
        s.Nonseekable = nonseekable;
        ASSERT_EQ(L.Open(nullptr, 1, StreamOpen, StreamClose, StreamRestart, StreamRead, StreamSeek,
                         StreamSize, &s),
                  0);
        ASSERT_EQ(L.LastError(), MPEG_ERR_NONE);
        EXPECT_EQ(s.Opens, 1);
        std::string file = PlayToFile("stream.raw");
        EXPECT_TRUE(file == ref) << "stream samples differ from the reference decode";
        // Played again from the start: a stream that cannot seek is restarted by its owner.
        Ended = 0;
        L.Restart();
        ASSERT_EQ(L.LastError(), MPEG_ERR_NONE);
        ASSERT_TRUE(WaitFor([&] { return EndedNow(); }, 10000));
        // A seekable stream is rewound by seeking, so the restart callback is used only when
        // seeking is refused.
        EXPECT_EQ(s.Restarts, nonseekable ? 1 : 0);
        // The restarted play rewrites the output file, so it again holds exactly one pass, not
        // two.
        EXPECT_TRUE(chordfixture::ReadAll(Dir.Path("stream.raw")) == ref);
        L.Close();
        EXPECT_EQ(s.Closes, 1);
    }
}

TEST_F(MpegDllTest, RangeAndRestartPlayExactlyTheAskedPart) {
    ASSERT_EQ(
        L.Open(Tone.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    std::string part = PlayToFile("part.raw", 500, 1000);
    // 500 ms at 44100 Hz is 22050 frames; at 4 bytes a frame that is 88200 bytes. The position
    // then stops at the range end, 1000.
    EXPECT_EQ(part.size(), 22050u * 4); // 500 ms of 44.1 kHz stereo
    EXPECT_EQ(L.GetCurrentPos(), 1000);
    Ended = 0;
    // A restart replays the same range, so the file again holds 88200 bytes.
    L.Restart();
    EXPECT_EQ(L.LastError(), MPEG_ERR_NONE);
    ASSERT_TRUE(WaitFor([&] { return EndedNow(); }, 10000));
    EXPECT_EQ(chordfixture::ReadAll(Dir.Path("part.raw")).size(), 22050u * 4);
}

// Real-time play on the sound system (or the silent clock where there is none), with the
// caller polling as the component does: under ThreadSanitizer this is the playback thread
// against its poll.
TEST_F(MpegDllTest, PlaybackThreadPositionsGrowWithinTheLengthUntilTheEnd) {
    ASSERT_EQ(
        L.Open(Tone.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    int32_t length = L.GetLength();
    // The same order of calls the component makes: priority, then output device, then Play.
    L.SetPriority(-1);
    L.SetOutputDevice(MPEG_OUTPUT_SOUND, "");
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(L.Play(0, 0, &Ended), 0);
    ASSERT_EQ(L.LastError(), MPEG_ERR_NONE);
    int32_t last = -1;
    bool sawPlaying = false;
    while (!EndedNow()) {
        int32_t pos = L.GetCurrentPos();
        EXPECT_GE(pos, last);
        // While playing, positions never go backwards and never pass the length.
        EXPECT_LE(pos, length);
        last = pos;
        // At least one poll must see the playing mode, so the mode cannot jump straight to ended.
        sawPlaying |= L.GetPlayerMode() == MPEG_MODE_PLAYING;
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(sawPlaying);
    EXPECT_EQ(L.GetPlayerMode(), MPEG_MODE_ENDED);
    EXPECT_EQ(L.GetCurrentPos(), length);
    // Paced in real time: not over before the sound would be.
    EXPECT_GE(took, std::chrono::milliseconds(length - 100));
}

TEST_F(MpegDllTest, PauseHoldsAndStopEndsWithoutTheFlag) {
    ASSERT_EQ(
        L.Open(Tone.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    L.SetOutputDevice(MPEG_OUTPUT_SOUND, "");
    ASSERT_EQ(L.Play(0, 0, &Ended), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    L.Pause(0);
    EXPECT_EQ(L.GetPlayerMode(), MPEG_MODE_PAUSED);
    // The wait lets the playback thread settle after the pause before the held position is
    // sampled.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int32_t held = L.GetCurrentPos();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(L.GetCurrentPos(), held);
    L.Pause(1);
    EXPECT_EQ(L.GetPlayerMode(), MPEG_MODE_PLAYING);
    auto before = std::chrono::steady_clock::now();
    // Stop must return within 500 ms, leave the stream open, and never raise the end flag.
    L.Stop();
    EXPECT_EQ(L.LastError(), MPEG_ERR_NONE);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    EXPECT_EQ(L.GetPlayerMode(), MPEG_MODE_OPEN);
    EXPECT_EQ(Ended, 0);
}

TEST_F(MpegDllTest, BadInputFailsWithACode) {
    std::string mp3 = chordfixture::ReadAll(Tone);
    std::string junk(20000, '\0');
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 7919) % 251 == 0xFF ? 0 : (i * 7919) % 251);
    struct Case {
        const char* Name;
        std::string Content; // none: the file is missing
        bool Exists;
    };
    const Case cases[] = {
        {"missing.mp3", "", false},
        {"empty.mp3", "", true},
        {"junk.mp3", junk, true},
        {"text.mp3", std::string(5000, 'a'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string path = Dir.Path(c.Name);
        if (c.Exists)
            Dir.Write(c.Name, c.Content);
        // The return value is not checked; LastError carries the failure code.
        L.Open(path.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(L.LastError(), MPEG_ERR_STREAM);
        EXPECT_EQ(L.GetPlayerMode(), MPEG_MODE_NONE);
        // After a failed open the mode is none, so Play is refused with a mode error rather than a
        // stream error.
        EXPECT_NE(L.Play(0, 0, &Ended), 0);
        EXPECT_EQ(L.LastError(), MPEG_ERR_MODE);
    }
    // A file that breaks off ends playback early, with the flag.
    Dir.Write("cut.mp3", mp3.substr(0, mp3.size() / 3));
    std::string cut = Dir.Path("cut.mp3");
    ASSERT_EQ(L.Open(cut.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    std::string pcm = PlayToFile("cut.raw");
    EXPECT_GT(pcm.size(), 0u);
    EXPECT_LT(pcm.size(), 44100u * 4);
    // An output file that cannot be made.
    ASSERT_EQ(
        L.Open(Tone.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    L.SetOutputDevice(MPEG_OUTPUT_PCMFILE, Dir.Path("no/such/folder/out.wav").c_str());
    // The missing folder makes output creation fail at Play, and the following Stop clears the
    // error.
    EXPECT_NE(L.Play(0, 0, &Ended), 0);
    EXPECT_EQ(L.LastError(), MPEG_ERR_OUTPUT);
    L.Stop();
    EXPECT_EQ(L.LastError(), MPEG_ERR_NONE);
}

// The record the Windows build of the library is held to (tests/mpegdll/win/) is what this
// library writes.
TEST(MpegDllRecord, TheChordDecodesToTheRecordedBytes) {
    // Loads its own handle rather than using the fixture's, then checks each recorded output by
    // size and FNV-1a hash.
    chordfixture::Library lib = chordfixture::Load(LibraryFolder() + "mpegdll.dll");
    testsupport::TempFolder dir;
    for (const chordfixture::Recorded& r : chordfixture::Outputs) {
        SCOPED_TRACE(r.OutName);
        std::string pcm;
        ASSERT_NO_THROW(pcm = chordfixture::DecodeChord(lib, r, dir.Path(r.OutName)));
        EXPECT_EQ(pcm.size(), r.Size);
        EXPECT_EQ(chordfixture::Fnv1a(pcm), r.Hash);
    }
}

} // namespace
