// mpegdll.dll, loaded by its bare name from the program's folder as the player component loads
// it, writes the same PCM files as the Linux library for the same MP3.
#include "support/ChordFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

std::string Hex(uint64_t v) {
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
}

TEST(MpegDllWindows, DecodesTheChordToTheLinuxLibrarysBytes) {
    chordfixture::Library lib = chordfixture::Load("mpegdll.dll");
    testsupport::TempFolder dir;
    for (const chordfixture::Recorded& r : chordfixture::Outputs) {
        SCOPED_TRACE(r.OutName);
        std::string pcm;
        ASSERT_NO_THROW(pcm = chordfixture::DecodeChord(lib, r, dir.Path(r.OutName)));
        EXPECT_EQ(pcm.size(), r.Size);
        EXPECT_EQ(Hex(chordfixture::Fnv1a(pcm)), Hex(r.Hash));
    }
    lib.deinit();
}

TEST(MpegDllWindows, NamesOutsideTheCodePageWork) {
    chordfixture::Library lib = chordfixture::Load("mpegdll.dll");
    testsupport::TempFolder dir;
    auto named = [&](const std::string& name) {
        std::string path = dir.Path(name);
        return std::make_pair(path, std::filesystem::path(std::u8string(path.begin(), path.end())));
    };
    // "Akkord Ω✓.mp3" in, "Ausgabe Ω✓.pcm" out.
    auto [mp3, mp3Path] = named("Akkord \xCE\xA9\xE2\x9C\x93.mp3");
    std::filesystem::copy_file(chordfixture::Mp3Path(), mp3Path);
    auto [out, outPath] = named("Ausgabe \xCE\xA9\xE2\x9C\x93.pcm");
    const chordfixture::Recorded& raw = chordfixture::Outputs[0];
    std::string pcm;
    ASSERT_NO_THROW(pcm = chordfixture::DecodeChord(lib, raw, out, mp3));
    EXPECT_TRUE(std::filesystem::exists(outPath));
    EXPECT_EQ(pcm.size(), raw.Size);
    EXPECT_EQ(Hex(chordfixture::Fnv1a(pcm)), Hex(raw.Hash));
    lib.deinit();
}

// The wave mapper (or, with no sound device, the silent clock) plays to the end flag. Wine's
// null sound device keeps time too loosely to check the pace here; the Linux tests do.
TEST(MpegDllWindows, PlaysInRealTimeToTheEndFlag) {
    chordfixture::Library lib = chordfixture::Load("mpegdll.dll");
    ASSERT_TRUE(lib.init() & 0xFF);
    lib.Open(chordfixture::Mp3Path().c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr,
             nullptr, nullptr);
    ASSERT_EQ(lib.LastError(), 0);
    EXPECT_EQ(lib.GetFrequency(), 32000);
    EXPECT_EQ(lib.GetLength(), 500);
    lib.SetOutputDevice(0, "");
    alignas(4) uint8_t ended = 0;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(lib.Play(0, 0, &ended), 0);
    EXPECT_EQ(lib.GetPlayerMode(), 3);
    while (std::atomic_ref<uint8_t>(ended).load() == 0) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(lib.GetPlayerMode(), 4);
    EXPECT_EQ(lib.GetCurrentPos(), 500);
    lib.Close();
    lib.deinit();
}

} // namespace
