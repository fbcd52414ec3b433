#pragma once
// The next picture prepared on a worker thread while the current one stands: decoded, turned
// upright and fitted, so that the show's tick only composes and starts the transition. The
// result is used only for the same file, unchanged on disk, prepared the same way.

#include "gfx/Bitmap.h"
#include "picture/LoadOptions.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace pic {

struct TPrefetchKey {
    std::string FileName;
    TLoadOptions Options;
    gfx::TColor Color = 0;
    int BoxWidth = 0, BoxHeight = 0; // the control's size
    bool Enlarge = false;

    friend bool operator==(const TPrefetchKey& a, const TPrefetchKey& b) {
        return a.FileName == b.FileName && a.Options == b.Options && a.Color == b.Color &&
               a.BoxWidth == b.BoxWidth && a.BoxHeight == b.BoxHeight && a.Enlarge == b.Enlarge;
    }
};

struct TPreparedPicture {
    // Fitted to the box as FitPictureToControl would (unchanged when fitting leaves it).
    gfx::Bitmap Picture;
};

// What identifies a file's content cheaply: its size and modification time.
struct TFileStamp {
    int64_t Size = -1;
    int64_t ModifiedNs = 0;
    bool Exists() const { return Size >= 0; }
    friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};
TFileStamp StampOf(const std::string& fileName);

// The work itself, on the calling thread; throws as decoding does.
TPreparedPicture PreparePicture(const TPrefetchKey& key);

class TPrefetcher {
public:
    TPrefetcher() = default;
    ~TPrefetcher();
    TPrefetcher(const TPrefetcher&) = delete;
    TPrefetcher& operator=(const TPrefetcher&) = delete;

    // Starts preparing key's file on a worker thread, dropping any earlier request. The worker
    // runs at low priority unless urgent: a picture the screen is waiting for comes first.
    // done, when set, is called on the worker once it has finished, success or not.
    void Request(const TPrefetchKey& key, bool urgent = false, std::function<void()> done = {});
    // The prepared picture when the last request had this key, succeeded, and the file has
    // the size and time it had when the worker read it. A worker still busy with it is
    // waited for (it has a head start on loading afresh). Each result is handed out once.
    std::optional<TPreparedPicture> Take(const TPrefetchKey& key);
    // The worker has finished (or nothing was requested).
    bool Idle() const;
    // How many prepared pictures Take has handed out.
    int Hits() const { return FHits; }

private:
    void Join();

    std::thread FWorker;
    mutable std::mutex FLock;
    bool FDone = true;
    TPrefetchKey FKey;
    TFileStamp FStamp;
    std::optional<TPreparedPicture> FResult;
    int FHits = 0;
};

} // namespace pic
