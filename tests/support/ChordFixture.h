#pragma once
// A committed MP3 (half a second of a two-tone chord, 32 kHz stereo) and the PCM files the
// Linux build of the decoder library writes for it, recorded as size and FNV-1a hash. The
// Linux tests keep the record true; the Windows build of the library is held to the same bytes.

#include "mpegdll/mpegdll.h"
#include "platform/DynamicLibrary.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>

namespace chordfixture {

inline std::string Mp3Path() {
    return std::string(IMAGESAVER_SOURCE_DIR) + "/tests/mpegdll/fixtures/chord.mp3";
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline uint64_t Fnv1a(const std::string& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

struct Recorded {
    const char* OutName; // the output file's name: ".wav" asks for a RIFF header
    bool FromStream;     // the MP3 served through the stream callbacks instead of by name
    size_t Size;
    uint64_t Hash;
};

inline constexpr Recorded Outputs[] = {
    {"chord.pcm", false, 64000, 0x328c9a70f5e60c53ull},
    {"chord.wav", false, 64044, 0x79d9d5626203cd4full},
    {"stream.pcm", true, 64000, 0x328c9a70f5e60c53ull},
};

// The library's entry points, typed from its own header (calling convention included).
struct Library {
#define CHORD_ENTRY_POINT(name) decltype(&::name) name;
    MPEGDLL_ENTRY_POINTS(CHORD_ENTRY_POINT)
#undef CHORD_ENTRY_POINT
};

// Loads the library as the player component does and resolves all nineteen entry points by
// their plain names; throws naming the first one missing.
inline Library Load(const std::string& name) {
    platform::TLibraryHandle h = platform::LoadDynamicLibrary(name);
    if (!h)
        throw std::runtime_error("cannot load " + name);
    Library l{};
    auto get = [&](auto& fn, const char* export_) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
            platform::GetLibrarySymbol(h, export_));
        if (!fn)
            throw std::runtime_error(std::string("missing export ") + export_);
    };
#define CHORD_RESOLVE(name) get(l.name, #name);
    MPEGDLL_ENTRY_POINTS(CHORD_RESOLVE)
#undef CHORD_RESOLVE
    return l;
}

// The MP3 in memory, served through the stream callbacks.
struct MemoryStream {
    std::string Data;
    size_t Pos = 0;
};

inline void MPEGDLL_CALL StreamOpen(void* user, uint8_t* nonseekable, void** context) {
    static_cast<MemoryStream*>(user)->Pos = 0;
    *nonseekable = 0;
    *context = user;
}
inline void MPEGDLL_CALL StreamClose(void*, void*) {}
inline void MPEGDLL_CALL StreamRestart(void*, void* context, uint8_t* res) {
    static_cast<MemoryStream*>(context)->Pos = 0;
    *res = 1;
}
inline void MPEGDLL_CALL StreamRead(void*, void* context, void* buffer, int32_t toRead,
                                    int32_t* read, uint8_t* res) {
    auto* s = static_cast<MemoryStream*>(context);
    size_t n = std::min(size_t(toRead), s->Data.size() - s->Pos);
    std::memcpy(buffer, s->Data.data() + s->Pos, n);
    s->Pos += n;
    *read = int32_t(n);
    *res = 1;
}
inline void MPEGDLL_CALL StreamSeek(void*, void* context, int32_t numBytes, int32_t method,
                                    int32_t* res) {
    auto* s = static_cast<MemoryStream*>(context);
    int64_t base = method == 0 ? 0 : method == 1 ? int64_t(s->Pos) : int64_t(s->Data.size());
    int64_t to = base + numBytes;
    if (to < 0 || to > int64_t(s->Data.size())) {
        *res = -1;
        return;
    }
    s->Pos = size_t(to);
    *res = int32_t(to);
}
inline void MPEGDLL_CALL StreamSize(void*, void* context, int32_t* res) {
    *res = int32_t(static_cast<MemoryStream*>(context)->Data.size());
}

// Plays the chord (or a copy of it named mp3) into the PCM file out and returns what the library
// wrote; throws with the library's error code when a step fails or the end flag never comes.
inline std::string DecodeChord(const Library& l, const Recorded& r, const std::string& out,
                               const std::string& mp3 = Mp3Path()) {
    auto check = [&](const char* step) {
        if (int32_t code = l.LastError())
            throw std::runtime_error(std::string(step) + " failed with code " +
                                     std::to_string(code));
    };
    if (!(l.init() & 0xFF))
        throw std::runtime_error("init failed");
    MemoryStream stream{ReadAll(Mp3Path())};
    if (r.FromStream)
        l.Open(nullptr, 1, StreamOpen, StreamClose, StreamRestart, StreamRead, StreamSeek,
               StreamSize, &stream);
    else
        l.Open(mp3.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    check("Open");
    l.SetOutputDevice(MPEG_OUTPUT_PCMFILE, out.c_str());
    check("SetOutputDevice");
    alignas(4) uint8_t ended = 0;
    l.Play(0, 0, &ended);
    check("Play");
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::atomic_ref<uint8_t>(ended).load() == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            l.Close();
            throw std::runtime_error("the end flag never came");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    l.Close();
    std::ifstream in(std::filesystem::path(std::u8string(out.begin(), out.end())),
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace chordfixture
