#pragma once
// The slideshow: TRunSkivoscreen turns a form into a show (pictures on a timer, in order or
// shuffled, through randomly chosen effects, with captions and backdrop), and
// TFullscreenForm is the window of a show run: it covers the screen and ends exactly on the
// input its exit settings name.

#include "picture/Skivoscreen.h"
#include "platform/Random.h"
#include "platform/ui/Application.h"
#include "platform/ui/Timer.h"
#include "show/ShowForm.h"
#include "show/ShuffleRound.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace show {

class TRunSkivoscreen {
public:
    // Builds the show in owner (none: a headless control, for tests) and arms the timer:
    // the first picture comes about 100 ms later. Never throws; a failure leaves the driver
    // as far as construction got.
    TRunSkivoscreen(TShowForm* owner, bool preview);
    ~TRunSkivoscreen();
    TRunSkivoscreen(const TRunSkivoscreen&) = delete;
    TRunSkivoscreen& operator=(const TRunSkivoscreen&) = delete;

    void ApplySettings();
    void ShowTimerTick();
    // Takes the next entry of PictureList into CurrentPicture and loads it; true when the
    // control now holds that picture.
    bool SelectNextPicture();
    // Takes entries until one loads, each path at most once; false when none of them does
    // (or PictureLimit is reached), the control then keeps what it had.
    bool SelectShowablePicture();
    // When no picture has loaded yet: puts the backdrop picture of the settings, if any, in
    // the control to be shown in their place; false when there is none to show.
    bool ShowBackdropAlone();
    void ComposeCaption();
    void StartNextTransition();
    void TransitionComplete();
    bool AllPicturesEqual() const;
    // The index of PictureList the next picture comes from (the list is not empty); -1 when
    // every path has failed during this round of tries.
    int ChooseIndex();
    // With the Prefetch setting: chooses the next picture now and prepares it on a worker
    // while the current one stands.
    void PlanNextPicture();
    // Once the control has its final place in a shown window: chooses the first picture and
    // prepares it at once, whatever the Prefetch setting, and lets the first tick come as soon
    // as it is ready instead of at the fixed 100 ms. The window opening and the decoding then
    // overlap, and nothing waits on a timer that no longer has a reason to wait.
    void PrepareFirstPicture();
    // True when the picture loaded; throws when the scrambled file cannot be read.
    bool LoadScrambledPicture(const std::string& fileName);
    // The control takes this part of its form (client coordinates) instead of all of it.
    void PlaceOn(const gfx::Rect& area);
    // The slow pan and zoom of the standing picture, from one transition's end to the next
    // one's start; only in the full-screen show with its setting on.
    void StartMotion();
    void StopMotion();
    void MotionTimerTick();

    std::unique_ptr<pic::TSkivoscreen> Viewer;
    platform::ui::TTimer ShowTimer;
    platform::ui::TTimer MotionTimer;
    std::string CurrentPicture;
    // The picture shown beside CurrentPicture as a pair; empty when it came alone.
    std::string CurrentPartner;
    int32_t SequenceIndex = -1;
    bool Preview = false;
    // Entries taken from the list so far, loaded or not; once PicturesTaken reaches
    // PictureLimit no more are taken (-1: no limit).
    int64_t PicturesTaken = 0;
    int64_t PictureLimit = -1;
    // Whether another show of the same window has this path on screen; a random choice
    // passes over such paths while others are left.
    std::function<bool(const std::string& path)> ShownElsewhere;
    // The path of the picture the control holds: the last one that loaded.
    const std::string& ShownPicture() const { return FShownPicture; }
    // How many partners of pairs came prepared ahead.
    int PreparedPartners() const { return FPartnerPrefetcher.Hits(); }
    // Whether the control holds path: the last picture that loaded, or its partner.
    bool Shows(const std::string& path) const {
        return path == FShownPicture || (!FShownPartner.empty() && path == FShownPartner);
    }

private:
    // Whether path may be chosen now: not failed in this round of tries and, when asked,
    // neither the picture just shown nor one shown elsewhere.
    bool Eligible(const std::string& path, bool avoidPrevious, bool avoidElsewhere) const;
    int ChooseRandomIndex();
    bool PictureLimitReached() const { return PictureLimit >= 0 && PicturesTaken >= PictureLimit; }
    // Whether a portrait chosen now would look for a partner.
    bool PairingPossible() const;
    // Loads CurrentPicture, with a partner beside it when both are portraits.
    bool LoadPossiblePair(const std::string& before, const std::string& beforePartner);
    // The picture after CurrentPicture when it is a portrait to pair with it; otherwise
    // nothing, and a picture that is fine alone comes next.
    std::optional<pic::TDecodedPicture> TakePartner(const std::string& before,
                                                    const std::string& beforePartner);
    // The partner for first: the next choice, which counts before and beforePartner (the
    // pictures shown last) as just shown too. -1: none.
    int ChoosePartnerIndex(const std::string& first, const std::string& before,
                           const std::string& beforePartner);
    // One of a pair prepared ahead for the whole area, fitted into its half as if it had not
    // been.
    void RefitForHalf(pic::TDecodedPicture& picture, const std::string& path);
    // Decoded for the control, through a scratch copy when the files are scrambled.
    pic::TDecodedPicture DecodeChosen(const std::string& path);
    // The caption's part naming one picture.
    std::string CaptionName(const std::string& path) const;
    void RequestPlanned(bool urgent);
    // The worker preparing the first picture has finished.
    void FirstPictureReady();

    TShowForm* FOwner = nullptr;
    TShuffleRound FShuffle{platform::Random};
    // The picture the next tick shows, chosen early so it can be prepared ahead; -1: none.
    int FPlannedIndex = -1;
    // A picture taken as a partner but not paired: it comes next, alone or first of a pair.
    int FPendingIndex = -1;
    // While a partner is chosen: what a random choice also counts as just shown.
    std::vector<std::string> FPairing;
    pic::TPrefetcher FPrefetcher;
    // The partner the planned picture would take, prepared on a worker of its own; -1: none.
    int FPlannedPartner = -1;
    pic::TPrefetcher FPartnerPrefetcher;
    // The first picture is being prepared: the timer only looks whether it is ready, and the
    // worker says so the moment it is.
    bool FFirstPending = false;
    // What the worker's word reaches: this show while it lives, null after.
    std::shared_ptr<TRunSkivoscreen*> FSelf = std::make_shared<TRunSkivoscreen*>(this);
    uint32_t FMotionStart = 0;
    uint32_t FMotionLength = 0;
    std::string FShownPicture;
    std::string FShownPartner;
    // While SelectShowablePicture tries: the paths that failed, and the picture shown before.
    bool FTrying = false;
    std::set<std::string> FFailed;
    std::string FShownBefore;
    std::string FPartnerBefore;
    // The last choice found nothing left to try.
    bool FNoCandidate = false;
};

// Lets each of these shows (of one window) see what the others have on screen.
void ShareShownPictures(const std::vector<TRunSkivoscreen*>& runners);

// The background music of a show. The show only starts and stops it; until a player is
// wired in (Music stays null) the show is silent.
class TShowMusic {
public:
    virtual ~TShowMusic() = default;
    virtual void StopMusic() = 0;
    virtual void SetMusicList(const std::vector<std::string>& files, bool randomOrder,
                              bool loopList) = 0;
    // An empty name plays the next file of the list.
    virtual void PlayMusicFile(const std::string& fileName) = 0;
    virtual void ClearMusicList() = 0;
};

// Starts a show's music: when PlayMusic is on and the saver has music files, the play list
// takes them (folders expanded as the settings say) and plays the first. Music that fails
// falls silent; nothing is thrown. A null music does nothing.
void StartShowMusic(TShowMusic* music);
// Ends it: the list is emptied before the players stop, so a completion that arrives after
// the stop finds nothing to start.
void StopShowMusic(TShowMusic* music);

// The show's password check: the owner window and whether to show the cursor during the
// dialog; true lets the show close.
using TVerifyPassword = std::function<bool(uint32_t ownerWindow, bool toggleCursor)>;

// The mouse-move tolerance: moves still allowed before one ends the show.
extern int32_t MouseMoveCount;

class TFullscreenForm : public TShowForm {
public:
    explicit TFullscreenForm(TVerifyPassword verifyPassword, TShowMusic* music = nullptr);
    ~TFullscreenForm() override;

    void FormCreate();
    void FormShow() override;
    void FormClose() override;
    void RequestClose();
    void MouseTimerTimer();
    void SetSaverRunning(bool ending, bool cursorFlag);
    void ApplicationEvents1Message(platform::ui::TMsg& msg, bool& handled);
    void StartMusic();
    // Every show of the form: Runner first, then MonitorRunners.
    std::vector<TRunSkivoscreen*> Runners() const;

    // The show of the first monitor (of the whole screen with one monitor or a spanning
    // show), and one show for each further monitor.
    std::unique_ptr<TRunSkivoscreen> Runner;
    std::vector<std::unique_ptr<TRunSkivoscreen>> MonitorRunners;
    platform::ui::TTimer MouseTimer;
    platform::ui::TApplicationEvents ApplicationEvents1;

private:
    void CreateMonitorShows();

    TVerifyPassword FVerifyPassword;
    TShowMusic* FMusic;
};

} // namespace show
