// TRunSkivoscreen: the slideshow driver.
#include "show/FullscreenFormP.h"

#include "base/Trace.h"
#include "gfx/Draw.h"
#include "picture/PortraitPair.h"
#include "platform/MainThread.h"
#include "platform/Random.h"
#include "platform/Tick.h"
#include "platform/ui/DisplayProfile.h"
#include "settings/ExtraSettings.h"
#include "settings/FileHelpers.h"
#include "settings/SaverSetting.h"
#include "show/CaptionDate.h"
#include "show/ScrambledPicture.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

namespace show {

namespace {

// What a random choice avoids, strictest first: the picture just shown and the pictures other
// shows have on screen. Each rule is let go only when nothing is left under it, the one
// against showing a picture twice at once first.
struct TRule {
    bool AvoidPrevious, AvoidElsewhere;
};
constexpr TRule Rules[] = {{true, true}, {true, false}, {false, false}};

// The first tick when no picture is being prepared ahead: time for the window to open and be
// painted before the first picture's decoding holds the thread.
constexpr uint32_t FirstTickDelayMs = 100;
// How often the first tick looks whether the picture prepared ahead is ready; short, since
// the show starts the moment it is.
constexpr uint32_t FirstPicturePollMs = 5;

const settings::TStringList& Pictures() {
    static const settings::TStringList none;
    const auto& list = settings::SaverSetting.PictureList;
    return list ? *list : none;
}

} // namespace

TRunSkivoscreen::TRunSkivoscreen(TShowForm* owner, bool preview) : Preview(preview) {
    try {
        Viewer = std::make_unique<pic::TSkivoscreen>();
        Viewer->Color = 0; // black
        Viewer->Align = pic::alClient;
        Viewer->SetAutoSize(false);
        Viewer->SetBgMode(pic::bmNone);
        Viewer->SetCenter(true);
        Viewer->SetStretch(false);
        Viewer->SetStretchFine(false);
        if (owner) {
            owner->InsertControl(Viewer.get());
            FOwner = owner;
        }
        ApplySettings();
        Viewer->FitToControl = true;
        if (Preview)
            Viewer->PadToClient = true;
        Viewer->OnComplete = [this](pic::TCustomSkivoscreen*) { TransitionComplete(); };
        CurrentPicture.clear();
        SequenceIndex = -1;
        ShowTimer.OnTimer = [this](platform::ui::TTimer*) { ShowTimerTick(); };
        ShowTimer.SetInterval(FirstTickDelayMs);
        ShowTimer.SetEnabled(true);
        MotionTimer.OnTimer = [this](platform::ui::TTimer*) { MotionTimerTick(); };
        MotionTimer.SetInterval(16);
    } catch (...) {
        base::TraceSwallowed("show start");
        // The show stays as far as it got; the window and its exit rules still work.
    }
}

TRunSkivoscreen::~TRunSkivoscreen() {
    *FSelf = nullptr;
    ShowTimer.SetEnabled(false);
    MotionTimer.SetEnabled(false);
    if (Viewer)
        Viewer->Prefetcher = nullptr;
    if (FOwner && Viewer)
        FOwner->RemoveControl(Viewer.get());
}

void TRunSkivoscreen::ApplySettings() {
    const settings::TSaverSetting& s = settings::SaverSetting;
    settings::UseMediaPlayerForMp3 = s.MediaPlayerMp3;
    Viewer->EnlargeSmall = s.StetchImage;
    Viewer->Color = gfx::TColor(s.BackgroundColor);
    struct TSpeed {
        unsigned Step;
        uint16_t Delay;
    };
    static constexpr TSpeed Speeds[] = {{10, 1}, {6, 20}, {4, 30}, {2, 30}, {1, 30}};
    if (s.EffectSpeed >= 1 && s.EffectSpeed <= 5) {
        Viewer->SetStep(Speeds[s.EffectSpeed - 1].Step);
        Viewer->Delay = Speeds[s.EffectSpeed - 1].Delay;
    }
    Viewer->CaptionPosition = pic::TCaptionPosition(s.Position);
    Viewer->CaptionLeft = s.X;
    Viewer->CaptionTop = s.Y;
    gfx::Font font;
    font.Name = s.FontName;
    font.Size = s.FontSize;
    font.Color = gfx::TColor(s.FontColor);
    font.Bold = s.FontBold;
    font.Italic = s.FontItalic;
    font.Underline = s.FontUnderline;
    font.StrikeOut = s.FontStrikeout;
    Viewer->CaptionFont = font;
    Viewer->BackdropMode = pic::TBackdropMode::None;
    Viewer->LoadOptions.AutoOrient = settings::ExtraSetting.AutoOrient;
    Viewer->LoadOptions.FastJpegDecode = settings::ExtraSetting.FastJpegDecode;
    Viewer->LoadOptions.MoreFormats = settings::ExtraSetting.MoreFormats;
    Viewer->LoadOptions.ColorManagement = settings::ExtraSetting.ColorManagement;
    Viewer->LoadOptions.DisplayProfile =
        FOwner ? platform::ui::DisplayColorProfile({}) : std::vector<uint8_t>{};
    if (!Preview && settings::ExtraSetting.BlurredBars) {
        Viewer->BackdropMode = pic::TBackdropMode::BlurredPicture;
        return;
    }
    if (Preview || s.Back_Mode_UseColor || !settings::FileExists(s.Back_Image_Filename))
        return;
    try {
        if (!Viewer->BackdropPicture)
            Viewer->BackdropPicture = std::make_unique<pic::TPicture>();
        Viewer->LoadPictureInto(*Viewer->BackdropPicture, s.Back_Image_Filename);
        Viewer->BackdropMode =
            s.Back_Image_UseTiled ? pic::TBackdropMode::Tiled : pic::TBackdropMode::Stretched;
    } catch (...) {
        base::TraceSwallowed("backdrop " + s.Back_Image_Filename);
        Viewer->BackdropMode = pic::TBackdropMode::None;
    }
}

void TRunSkivoscreen::ShowTimerTick() {
    if (FFirstPending) {
        // The timer stays armed at its short interval until the worker is done, so the window
        // keeps answering input and painting meanwhile.
        if (!FPrefetcher.Idle())
            return;
        FFirstPending = false;
    }
    ShowTimer.SetEnabled(false);
    // Seconds to milliseconds; an interval below 0 never fires, like 0, and one beyond the
    // timer's range waits as long as it can.
    int64_t ms = int64_t(settings::SaverSetting.ImageInterval) * 1000;
    ms = std::clamp<int64_t>(ms, 0, std::numeric_limits<uint32_t>::max());
    ShowTimer.SetInterval(uint32_t(ms));
    if (SelectShowablePicture() || ShowBackdropAlone())
        StartNextTransition();
    else if (!Pictures().empty())
        // Nothing loaded and no transition will re-arm the timer: the show tries again one
        // interval later rather than standing for ever (and rather than trying at once,
        // which would only burn the processor on a list that cannot be read).
        ShowTimer.SetEnabled(true);
}

bool TRunSkivoscreen::ShowBackdropAlone() {
    // Until a picture loads the control shows only its colour; the backdrop picture stands
    // in for the pictures then. Once shown it stays, as any picture does.
    if (!Viewer || Viewer->Picture().HasGraphic() || !Viewer->BackdropPicture ||
        !Viewer->BackdropPicture->HasGraphic())
        return false;
    const pic::TBackdropMode mode = Viewer->BackdropMode;
    if (mode != pic::TBackdropMode::Tiled && mode != pic::TBackdropMode::Stretched)
        return false;
    gfx::Bitmap backdrop(Viewer->Width(), Viewer->Height(), Viewer->Color);
    if (mode == pic::TBackdropMode::Tiled)
        gfx::TileFill(backdrop, backdrop.Bounds(), Viewer->BackdropPicture->Bitmap(), 0, 0);
    else
        gfx::DrawScaled(backdrop, backdrop.Bounds(), Viewer->BackdropPicture->Bitmap());
    pic::TPicture picture;
    picture.SetBitmap(std::move(backdrop));
    Viewer->SetPicture(&picture);
    return true;
}

bool TRunSkivoscreen::AllPicturesEqual() const {
    const settings::TStringList& list = Pictures();
    return std::all_of(list.begin(), list.end(),
                       [&](const std::string& p) { return p == list.front(); });
}

bool TRunSkivoscreen::Eligible(const std::string& path, bool avoidPrevious,
                               bool avoidElsewhere) const {
    if (FTrying && FFailed.count(path))
        return false;
    if (avoidPrevious) {
        const std::string& previous = FTrying ? FShownBefore : CurrentPicture;
        const std::string& partner = FTrying ? FPartnerBefore : CurrentPartner;
        if (path == previous || (!partner.empty() && path == partner) ||
            std::find(FPairing.begin(), FPairing.end(), path) != FPairing.end())
            return false;
    }
    return !(avoidElsewhere && ShownElsewhere && ShownElsewhere(path));
}

int TRunSkivoscreen::ChooseRandomIndex() {
    const settings::TStringList& list = Pictures();
    const int count = int(list.size());
    for (const TRule& rule : Rules) {
        if (std::none_of(list.begin(), list.end(), [&](const std::string& p) {
                return Eligible(p, rule.AvoidPrevious, rule.AvoidElsewhere);
            }))
            continue;
        int index = 0;
        do
            index = platform::Random(count);
        while (!Eligible(list[size_t(index)], rule.AvoidPrevious, rule.AvoidElsewhere));
        return index;
    }
    return -1;
}

int TRunSkivoscreen::ChooseIndex() {
    const settings::TStringList& list = Pictures();
    int count = int(list.size());
    // A partner left unpaired keeps its place, unless a random choice would refuse it now.
    if (FPendingIndex >= 0) {
        const int pending = std::exchange(FPendingIndex, -1);
        const bool random = settings::SaverSetting.RandomImage;
        if (pending < count && Eligible(list[size_t(pending)], random, random))
            return pending;
    }
    int index = 0;
    if (AllPicturesEqual()) {
        index = 0;
    } else if (settings::SaverSetting.RandomImage && settings::ExtraSetting.ShuffleRounds) {
        if (!ShownElsewhere && !FTrying)
            return FShuffle.Next(list);
        index = -1;
        for (const TRule& rule : Rules) {
            index = FShuffle.Next(list, [&](int i) {
                return !Eligible(list[size_t(i)], rule.AvoidPrevious, rule.AvoidElsewhere);
            });
            if (index >= 0)
                break;
        }
    } else if (settings::SaverSetting.RandomImage) {
        index = ChooseRandomIndex();
    } else {
        ++SequenceIndex;
        if (SequenceIndex > count - 1)
            SequenceIndex = 0;
        index = SequenceIndex;
    }
    return index;
}

void TRunSkivoscreen::PlanNextPicture() {
    FPlannedIndex = -1;
    FPlannedPartner = -1;
    if (settings::ExtraSetting.Prefetch)
        RequestPlanned(false);
}

void TRunSkivoscreen::PrepareFirstPicture() {
    FPlannedIndex = -1;
    FPlannedPartner = -1;
    if (!ShowTimer.Enabled() || PicturesTaken > 0)
        return;
    RequestPlanned(true);
    if (FPlannedIndex < 0)
        return;
    FFirstPending = true;
    ShowTimer.SetInterval(FirstPicturePollMs);
    ShowTimer.SetEnabled(true);
}

void TRunSkivoscreen::FirstPictureReady() {
    if (FFirstPending && ShowTimer.Enabled())
        ShowTimerTick();
}

void TRunSkivoscreen::RequestPlanned(bool urgent) {
    const settings::TStringList& list = Pictures();
    if (list.empty() || !Viewer || settings::SaverSetting.ImageEncrypt)
        return;
    try {
        FPlannedIndex = ChooseIndex();
        if (FPlannedIndex < 0)
            return;
        Viewer->Prefetcher = &FPrefetcher;
        const std::string& next = list[size_t(FPlannedIndex)];
        std::function<void()> done;
        // The screen waits for the first picture: the tick comes as soon as it is ready,
        // not at the timer's next look.
        if (urgent)
            done = [self = std::weak_ptr<TRunSkivoscreen*>(FSelf)] {
                platform::Queue([self] {
                    if (const auto show = self.lock(); show && *show)
                        (*show)->FirstPictureReady();
                });
            };
        FPrefetcher.Request(Viewer->PrefetchKeyFor(next), urgent, std::move(done));
        // Its partner, should it be a portrait, is chosen now too and prepared beside it; one
        // that is not needed comes next.
        if (PairingPossible()) {
            FPlannedPartner = ChoosePartnerIndex(next, CurrentPicture, CurrentPartner);
            if (FPlannedPartner >= 0)
                FPartnerPrefetcher.Request(Viewer->PrefetchKeyFor(list[size_t(FPlannedPartner)]));
        }
    } catch (...) {
        base::TraceSwallowed("prefetch of the next picture");
        // Without a worker the next tick loads the picture itself.
        FPlannedIndex = -1;
    }
}

bool TRunSkivoscreen::SelectNextPicture() {
    bool loaded = false;
    FNoCandidate = false;
    std::string before, beforePartner;
    try {
        const settings::TStringList& list = Pictures();
        int count = int(list.size());
        if (count >= 1) {
            int index = FPlannedIndex >= 0 && FPlannedIndex < count ? FPlannedIndex : -1;
            FPlannedIndex = -1;
            // A planned picture that another show has taken up since is chosen afresh.
            if (index >= 0 && !Eligible(list[size_t(index)], false, true))
                index = -1;
            if (index < 0)
                index = ChooseIndex();
            if (index < 0) {
                FNoCandidate = true;
                return false;
            }
            ++PicturesTaken;
            before = std::exchange(CurrentPicture, list[size_t(index)]);
            beforePartner = std::exchange(CurrentPartner, std::string());
        }
        if (FTrying && FFailed.count(CurrentPicture))
            return false; // listed twice, and it failed already
        if (settings::FileExists(CurrentPicture)) {
            if (PairingPossible()) {
                loaded = LoadPossiblePair(before, beforePartner);
            } else {
                ComposeCaption();
                if (settings::SaverSetting.ImageEncrypt)
                    loaded = LoadScrambledPicture(CurrentPicture);
                else
                    loaded = Viewer->LoadPictureFile(CurrentPicture);
            }
        } else if (base::TraceEnabled()) {
            base::Trace("picture " + CurrentPicture, "no such file");
        }
    } catch (...) {
        // The control keeps the picture it had.
        base::TraceSwallowed("picture " + CurrentPicture);
    }
    // A partner planned for a picture that came alone or failed keeps its turn.
    if (FPlannedPartner >= 0)
        FPendingIndex = std::exchange(FPlannedPartner, -1);
    if (loaded) {
        FShownPicture = CurrentPicture;
        FShownPartner = CurrentPartner;
    } else if (FTrying)
        FFailed.insert(CurrentPicture);
    return loaded;
}

bool TRunSkivoscreen::SelectShowablePicture() {
    const int count = int(Pictures().size());
    FTrying = true;
    FFailed.clear();
    // The picture on screen, which a failed round of tries before may have left behind as
    // the current one.
    FShownBefore = FShownPicture.empty() ? CurrentPicture : FShownPicture;
    FPartnerBefore = FShownPicture.empty() ? CurrentPartner : FShownPartner;
    bool loaded = false;
    // Every path gets one try: in order each entry once, at random each path at most once,
    // since a path that failed is never drawn again.
    for (int i = 0; i < count && !loaded && !FNoCandidate; ++i) {
        if (PictureLimit >= 0 && PicturesTaken >= PictureLimit)
            break;
        loaded = SelectNextPicture();
    }
    FTrying = false;
    FNoCandidate = false;
    FFailed.clear();
    return loaded;
}

void TRunSkivoscreen::ComposeCaption() {
    const settings::TSaverSetting& s = settings::SaverSetting;
    Viewer->CaptionText.clear();
    if (s.ForceHide || s.Position == 0 || Preview)
        return;
    std::string text = CaptionName(CurrentPicture);
    if (!CurrentPartner.empty()) {
        const std::string second = CaptionName(CurrentPartner);
        if (!text.empty() && !second.empty())
            text += " + ";
        text += second;
    }
    if (s.IncludeAdditionalText)
        text = s.AddtionalText + text;
    Viewer->CaptionText = text;
    if (!text.empty())
        Viewer->Refresh();
}

std::string TRunSkivoscreen::CaptionName(const std::string& path) const {
    const settings::TSaverSetting& s = settings::SaverSetting;
    std::string text;
    if (s.IncludeFilename) {
        text = settings::FileNameNoExt(path);
        if (s.Filepath)
            text = ExtractFilePath(path) + text;
        if (s.FileExt)
            text += ExtractFileExt(path);
    }
    if (settings::ExtraSetting.CaptionDate)
        AppendPictureDate(text, path);
    return text;
}

bool TRunSkivoscreen::PairingPossible() const {
    return settings::ExtraSetting.PairPortraits && Viewer && Viewer->PreparePictures &&
           Viewer->FitToControl && pic::LandscapeArea(Viewer->Width(), Viewer->Height()) &&
           !AllPicturesEqual();
}

pic::TDecodedPicture TRunSkivoscreen::DecodeChosen(const std::string& path) {
    if (!settings::SaverSetting.ImageEncrypt)
        return Viewer->DecodeForShow(path);
    const std::string scratch = settings::SaverSetting.TempImageFile + ExtractFileExt(path);
    UnscrambleFile(path, scratch);
    pic::TDecodedPicture decoded;
    try {
        decoded = Viewer->DecodeForShow(scratch);
    } catch (...) {
        std::remove(settings::ToNativePath(scratch).c_str());
        throw;
    }
    std::remove(settings::ToNativePath(scratch).c_str());
    return decoded;
}

bool TRunSkivoscreen::LoadPossiblePair(const std::string& before,
                                       const std::string& beforePartner) {
    pic::TDecodedPicture first;
    try {
        first = DecodeChosen(CurrentPicture);
    } catch (...) {
        base::TraceSwallowed("picture " + CurrentPicture);
        return false;
    }
    std::optional<pic::TDecodedPicture> second;
    if (pic::IsPortrait(first) && !PictureLimitReached())
        second = TakePartner(before, beforePartner);
    ComposeCaption();
    if (!second) {
        Viewer->ShowDecodedPicture(std::move(first), CurrentPicture);
        return true;
    }
    RefitForHalf(first, CurrentPicture);
    pic::TDecodedPicture pair;
    pair.Picture = pic::ComposePair(first, *second, Viewer->Width(), Viewer->Height(),
                                    Viewer->EnlargeSmall, Viewer->Color);
    // Each half is fitted already; the pair fits the area as it is.
    pair.Fitted = true;
    Viewer->ShowDecodedPicture(std::move(pair), CurrentPicture + " + " + CurrentPartner);
    return true;
}

int TRunSkivoscreen::ChoosePartnerIndex(const std::string& first, const std::string& before,
                                        const std::string& beforePartner) {
    FPairing = {first, before, beforePartner};
    int index = -1;
    try {
        index = ChooseIndex();
    } catch (...) {
        base::TraceSwallowed("choice of a partner picture");
        index = -1;
    }
    FPairing.clear();
    return index;
}

void TRunSkivoscreen::RefitForHalf(pic::TDecodedPicture& picture, const std::string& path) {
    // A picture prepared ahead was fitted to the whole area. Where its half needs it smaller,
    // it is fitted again from the file rather than from that copy, which would blur it twice.
    if (!picture.Fitted || picture.Picture.Width() <= pic::PairHalfWidth(Viewer->Width()))
        return;
    try {
        picture = pic::DecodePictureFile(path, Viewer->LoadOptions, Viewer->Color, Viewer->Width(),
                                         Viewer->Height());
    } catch (...) {
        base::TraceSwallowed("refit of " + path);
        // Changed on disk since: the prepared copy still serves.
    }
}

std::optional<pic::TDecodedPicture> TRunSkivoscreen::TakePartner(const std::string& before,
                                                                 const std::string& beforePartner) {
    const settings::TStringList& list = Pictures();
    int index = std::exchange(FPlannedPartner, -1);
    const bool planned = index >= 0;
    if (!planned)
        index = ChoosePartnerIndex(CurrentPicture, before, beforePartner);
    if (index < 0 || index >= int(list.size()))
        return std::nullopt;
    const std::string& path = list[size_t(index)];
    // Never beside itself; a missing file, or one another show has taken up since it was
    // planned, is passed over when its turn comes.
    if (path == CurrentPicture || !settings::FileExists(path) ||
        (planned && !Eligible(path, false, true))) {
        FPendingIndex = index;
        return std::nullopt;
    }
    std::optional<pic::TDecodedPicture> second;
    try {
        std::optional<pic::TPreparedPicture> prepared;
        if (!settings::SaverSetting.ImageEncrypt)
            prepared = FPartnerPrefetcher.Take(Viewer->PrefetchKeyFor(path));
        if (prepared) {
            second.emplace();
            second->Picture = std::move(prepared->Picture);
            second->Fitted = true;
        } else {
            second = DecodeChosen(path);
        }
    } catch (...) {
        // Tried and failed like any picture: it has had its turn, and the first stands alone.
        ++PicturesTaken;
        if (FTrying)
            FFailed.insert(path);
        base::TraceSwallowed("picture " + path);
        return std::nullopt;
    }
    if (!pic::IsPortrait(*second)) {
        FPendingIndex = index;
        return std::nullopt;
    }
    RefitForHalf(*second, path);
    ++PicturesTaken;
    CurrentPartner = path;
    return second;
}

void TRunSkivoscreen::StartNextTransition() {
    if (Pictures().empty())
        return;
    try {
        const settings::TSaverSetting& s = settings::SaverSetting;
        StopMotion();
        if (Viewer->Running()) {
            Viewer->StopTransition();
            SelectShowablePicture();
        }
        int effect = 0;
        bool anyEnabled = false;
        for (int n = 1; n <= 127; ++n)
            anyEnabled = anyEnabled || s.Transitions.test(size_t(n));
        if (anyEnabled) {
            do
                effect = 1 + platform::Random(127);
            while (!s.Transitions.test(size_t(effect)));
        }
        Viewer->RandomPlacement = s.RandomPosition;
        Viewer->Style = pic::TShowStyle(effect);
        if (s.AllowReverseTransition)
            Viewer->Reverse = platform::Random(3) == 0;
        if (s.ClearOldImage) {
            Viewer->ClearOldPicture();
            Viewer->Update();
        }
        Viewer->StartTransition();
    } catch (...) {
        base::TraceSwallowed("transition start");
        // No transition this tick: the timer stays off and the show keeps its frame.
    }
}

void TRunSkivoscreen::TransitionComplete() {
    ShowTimer.SetEnabled(true);
    StartMotion();
    // The worker starts once the frames are done, so it never competes with them.
    PlanNextPicture();
}

void TRunSkivoscreen::StartMotion() {
    StopMotion();
    if (Preview || !settings::ExtraSetting.PanZoom || !Viewer)
        return;
    // The motion spans the time the picture stands; a show that never moves on zooms over a
    // minute and then holds.
    int64_t ms = int64_t(settings::SaverSetting.ImageInterval) * 1000;
    if (ms <= 0)
        ms = 60000;
    FMotionLength = uint32_t(std::min<int64_t>(ms, std::numeric_limits<uint32_t>::max()));
    if (!Viewer->BeginMotion(pic::PanZoomTowardCorner(uint32_t(platform::Random(4)))))
        return;
    FMotionStart = platform::GetTickCount();
    MotionTimer.SetEnabled(true);
}

void TRunSkivoscreen::StopMotion() {
    MotionTimer.SetEnabled(false);
    if (Viewer)
        Viewer->EndMotion();
}

void TRunSkivoscreen::MotionTimerTick() {
    if (!Viewer || !Viewer->InMotion() || Viewer->Running()) {
        MotionTimer.SetEnabled(false);
        return;
    }
    const uint32_t elapsed = platform::GetTickCount() - FMotionStart;
    const double progress = std::min(1.0, double(elapsed) / double(FMotionLength));
    try {
        Viewer->MotionFrame(progress);
    } catch (...) {
        base::TraceSwallowed("motion frame");
        // A frame that fails leaves the picture standing still.
        StopMotion();
        return;
    }
    if (progress >= 1.0)
        MotionTimer.SetEnabled(false);
}

void TRunSkivoscreen::PlaceOn(const gfx::Rect& area) {
    if (!Viewer)
        return;
    Viewer->Align = pic::alNone;
    Viewer->SetBounds(area.Left, area.Top, area.Width(), area.Height());
    Viewer->Invalidate();
}

bool TRunSkivoscreen::LoadScrambledPicture(const std::string& fileName) {
    std::string scratch = settings::SaverSetting.TempImageFile + ExtractFileExt(fileName);
    UnscrambleFile(fileName, scratch);
    bool loaded = false;
    try {
        loaded = Viewer->LoadPictureFile(scratch);
    } catch (...) {
        std::remove(settings::ToNativePath(scratch).c_str());
        throw;
    }
    // A scratch file that cannot be deleted is overwritten by the next load.
    std::remove(settings::ToNativePath(scratch).c_str());
    return loaded;
}

void ShareShownPictures(const std::vector<TRunSkivoscreen*>& runners) {
    for (TRunSkivoscreen* runner : runners) {
        runner->ShownElsewhere = [runners, runner](const std::string& path) {
            return std::any_of(runners.begin(), runners.end(), [&](const TRunSkivoscreen* r) {
                return r != runner && r->Shows(path);
            });
        };
    }
}

} // namespace show
