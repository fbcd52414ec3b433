/*
 * Prepares one picture away from the show's thread. Request joins any earlier worker, records the
 * key, and starts a new worker that stamps the file, decodes and fits it, and stores the result
 * under FLock. Take, for an equal key, joins that worker and hands the result out once, and only
 * while the file's stamp still matches.
 */
#include "picture/Prefetch.h"

#include "platform/ThreadPriority.h"

#include <filesystem>

namespace pic {

TFileStamp StampOf(const std::string& fileName) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A missing or non-regular file, or any filesystem error, gives the default stamp, whose Size
    // of -1 makes Exists false.
    if (!fs::is_regular_file(fileName, ec))
        return {};
    auto size = fs::file_size(fileName, ec);
    if (ec)
        return {};
    auto time = fs::last_write_time(fileName, ec);
    if (ec)
        return {};
    return {
        int64_t(size),
        int64_t(
            std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count())};
}

TPreparedPicture PreparePicture(const TPrefetchKey& key) {
    TDecodedPicture decoded = DecodeFittedPicture(key.FileName, key.Options, key.Color,
                                                  key.BoxWidth, key.BoxHeight, key.Enlarge);
    TPreparedPicture result;
    result.Picture = std::move(decoded.Picture);
    return result;
}

TPrefetcher::~TPrefetcher() {
    Join();
}

void TPrefetcher::Join() {
    if (FWorker.joinable())
        FWorker.join();
}

void TPrefetcher::Request(const TPrefetchKey& key, bool urgent, std::function<void()> done) {
    // The old worker must be finished before FResult is reset, or it could store its result over
    // the new request's; assigning to a still joinable FWorker would also terminate the program.
    Join();
    {
        std::lock_guard<std::mutex> lock(FLock);
        FKey = key;
        FResult.reset();
        FDone = false;
    }
    FWorker = std::thread([this, key, urgent, done = std::move(done)] {
        // The show's frames come first; threads the fit starts inherit this.
        if (!urgent)
            platform::SetCurrentThreadPriority(platform::TThreadPriorityLevel::Lowest);
        // The stamp is taken before decoding, so a file rewritten in the meantime fails the
        // comparison in Take.
        TFileStamp stamp = StampOf(key.FileName);
        std::optional<TPreparedPicture> result;
        try {
            if (stamp.Exists())
                result = PreparePicture(key);
        } catch (...) {
            // The tick loads the file itself and meets the error where the show expects it.
        }
        {
            std::lock_guard<std::mutex> lock(FLock);
            FStamp = stamp;
            FResult = std::move(result);
            FDone = true;
        }
        if (done)
            done();
    });
}

std::optional<TPreparedPicture> TPrefetcher::Take(const TPrefetchKey& key) {
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (!(FKey == key))
            return std::nullopt;
    }
    Join();
    std::lock_guard<std::mutex> lock(FLock);
    std::optional<TPreparedPicture> result = std::move(FResult);
    FResult.reset();
    // Clearing the key makes a second Take for the same key return nothing at once.
    FKey = {};
    if (!result || !(StampOf(key.FileName) == FStamp))
        return std::nullopt;
    ++FHits;
    return result;
}

bool TPrefetcher::Idle() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FDone;
}

} // namespace pic
