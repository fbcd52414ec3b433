// Fuzz target: the MPEG decoder library opening and playing arbitrary bytes into a PCM file.
// Open or Play may refuse with a code; otherwise playback must end by itself and set its flag.
// A crash, a sanitizer report or playback that never ends is a fault.

#include "FuzzSupport.h"
#include "mpegdll/mpegdll.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzsupport::MemoryFile input("mp3");
    static const std::string output = fuzzsupport::ScratchFolder() + "/out.raw";
    static const bool ready = init() != 0;
    if (!ready)
        std::abort();

    const std::string& path = input.Hold(data, size);
    SetOutputDevice(MPEG_OUTPUT_PCMFILE, output.c_str());
    if (Open(path.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == 0) {
        uint8_t ended = 0;
        if (Play(0, 0, &ended) == 0) {
            // A file output is written as fast as it decodes; anything this slow is a hang.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!std::atomic_ref<uint8_t>(ended).load(std::memory_order_acquire)) {
                if (std::chrono::steady_clock::now() > deadline)
                    std::abort();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            if (GetCurrentPos() < 0 || GetLength() < 0)
                std::abort();
        }
        Stop();
        Close();
    }
    return 0;
}
