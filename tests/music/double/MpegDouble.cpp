// A stand-in decoder library for the player component's tests: the nineteen exports, each one
// left out when MISSING_<name> is defined, with controls the test reaches through the same
// loaded library. Every export logs its call; LastError answers the code set for the last call.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

// Default visibility keeps each export findable by name even when the rest of the library is built
// with hidden symbols.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using OpenCb = void (*)(void*, uint8_t*, void**);
using CloseCb = void (*)(void*, void*);
using RestartCb = void (*)(void*, void*, uint8_t*);
using ReadCb = void (*)(void*, void*, void*, int32_t, int32_t*, uint8_t*);
using SeekCb = void (*)(void*, void*, int32_t, int32_t, int32_t*);
using SizeCb = void (*)(void*, void*, int32_t*);

// Holds "name(args);" for every logged call in call order, until DoubleReset clears it.
std::string Log;
// Export name to the code LastError gives after that export's next call; names not in the map give
// 0.
std::map<std::string, int32_t> FailCodes;
int32_t Last = 0;
int32_t InitResult = 1;
int32_t PlayResult = 0;
int32_t Mode = 0, Pos = 0, Length = 0;
// The flag pointer from the latest Play, which DoubleEnd sets to 1; while it is null, DoubleEnd
// does nothing.
uint8_t* Ended = nullptr;

// Last is overwritten on every logged call, so LastError reflects only the most recent export
// called; LastError itself does not come through here.
void Call(const std::string& name, const std::string& args = "") {
    Log += name + "(" + args + ");";
    auto it = FailCodes.find(name);
    Last = it == FailCodes.end() ? 0 : it->second;
}

} // namespace

// Controls.
EXPORT void DoubleReset() {
    // Back to the defaults: init answers 1, Play answers 0, and mode, position and length are 0.
    Log.clear();
    FailCodes.clear();
    Last = 0;
    InitResult = 1;
    PlayResult = 0;
    Mode = Pos = Length = 0;
    Ended = nullptr;
}
EXPORT void DoubleFail(const char* name, int32_t code) {
    FailCodes[name] = code;
}
// The answers of init, Play, GetPlayerMode, GetCurrentPos and GetLength, in that argument order.
EXPORT void DoubleSet(int32_t initResult, int32_t playResult, int32_t mode, int32_t pos,
                      int32_t length) {
    InitResult = initResult;
    PlayResult = playResult;
    Mode = mode;
    Pos = pos;
    Length = length;
}
EXPORT void DoubleEnd() {
    if (Ended)
        *Ended = 1;
}
EXPORT const char* DoubleLog() {
    return Log.c_str();
}

#ifndef MISSING_init
EXPORT int32_t init() {
    Call("init");
    return InitResult;
}
#endif
#ifndef MISSING_deinit
EXPORT void deinit() {
    Call("deinit");
}
#endif
#ifndef MISSING_Open
// In stream mode the double drives every callback once, logging what came back.
EXPORT int32_t Open(const char* name, int32_t stream, OpenCb open, CloseCb close, RestartCb restart,
                    ReadCb read, SeekCb seek, SizeCb size, void* user) {
    // A null name is logged as "null", followed by the stream flag.
    std::string args = std::string(name ? name : "null") + "," + std::to_string(stream);
    if (stream) {
        uint8_t ns = 0;
        // ctx starts at 1 and ns at 0, so the log shows whether the open callback replaced them.
        void* ctx = reinterpret_cast<void*>(1);
        open(user, &ns, &ctx);
        args += ",ns=" + std::to_string(ns) + ",ctx=" + std::to_string(uintptr_t(ctx));
        int32_t sz = 0;
        size(user, ctx, &sz);
        char buf[4] = {};
        int32_t got = 0;
        // The flags start at 7 so that a callback that never writes its flag shows 7 in the log.
        uint8_t ok = 7;
        read(user, ctx, buf, 4, &got, &ok);
        int32_t where = 0;
        // Asks for offset 10 from origin 2 and logs the position the callback writes back.
        seek(user, ctx, 10, 2, &where);
        uint8_t rok = 7;
        restart(user, ctx, &rok);
        close(user, ctx);
        // Only a count from 1 to 4 copies that many bytes of buf into the log; any other count
        // logs no bytes, for example got = 6 logs "read=6::".
        args += ",size=" + std::to_string(sz) + ",read=" + std::to_string(got) + ":" +
                std::string(buf, size_t(got > 0 && got <= 4 ? got : 0)) + ":" + std::to_string(ok) +
                ",seek=" + std::to_string(where) + ",restart=" + std::to_string(rok);
    } else {
        // Without stream mode no callback is called; the log only tells whether any callback or
        // the user pointer was non-null.
        args += std::string(",") +
                (open || close || restart || read || seek || size || user ? "callbacks" : "nulls");
    }
    Call("Open", args);
    // Open always answers 0, so a failure shows only through LastError.
    return 0;
}
#endif
#ifndef MISSING_Pause
EXPORT void Pause(int32_t resume) {
    Call("Pause", std::to_string(resume));
}
#endif
#ifndef MISSING_Restart
EXPORT void Restart() {
    Call("Restart");
}
#endif
#ifndef MISSING_Stop
EXPORT void Stop() {
    Call("Stop");
}
#endif
#ifndef MISSING_SetPriority
EXPORT void SetPriority(int32_t p) {
    Call("SetPriority", std::to_string(p));
}
#endif
#ifndef MISSING_SetOutputDevice
EXPORT void SetOutputDevice(int32_t device, const char* name) {
    Call("SetOutputDevice", std::to_string(device) + "," + (name ? name : "null"));
}
#endif
#ifndef MISSING_Play
EXPORT int32_t Play(int32_t start, int32_t end, uint8_t* ended) {
    // Keeps the ended pointer so a later DoubleEnd can set it.
    Ended = ended;
    Call("Play", std::to_string(start) + "," + std::to_string(end));
    return PlayResult;
}
#endif
#ifndef MISSING_Close
EXPORT void Close() {
    Call("Close");
}
#endif
#ifndef MISSING_GetFrequency
EXPORT int32_t GetFrequency() {
    Call("GetFrequency");
    return 44100;
}
#endif
#ifndef MISSING_GetBitrate
EXPORT int32_t GetBitrate() {
    Call("GetBitrate");
    return 128;
}
#endif
#ifndef MISSING_GetLayer
EXPORT int32_t GetLayer() {
    Call("GetLayer");
    return 3;
}
#endif
#ifndef MISSING_GetPlayerMode
EXPORT int32_t GetPlayerMode() {
    Call("GetPlayerMode");
    return Mode;
}
#endif
#ifndef MISSING_GetCurrentPos
EXPORT int32_t GetCurrentPos() {
    Call("GetCurrentPos");
    return Pos;
}
#endif
#ifndef MISSING_GetLength
EXPORT int32_t GetLength() {
    Call("GetLength");
    return Length;
}
#endif
#ifndef MISSING_ResetPlayerMode
EXPORT void ResetPlayerMode() {
    Call("ResetPlayerMode");
}
#endif
#ifndef MISSING_Seek
EXPORT int32_t Seek(int32_t pos) {
    Call("Seek", std::to_string(pos));
    return 0;
}
#endif
#ifndef MISSING_LastError
// Not logged, and it leaves Last as it is, so it can be read more than once.
EXPORT int32_t LastError() {
    return Last;
}
#endif
