// TRunSkivoscreen: the slideshow driver.
#include "show/FullscreenFormP.h"

#include "base/Trace.h"
#include "gfx/Draw.h"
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
constexpr std::pair<bool, bool> Rules[] = {{true, true}, {true, false}, {false, false}};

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
        ShowTimer.SetInterval(100);
        ShowTimer.SetEnabled(true);
        MotionTimer.OnTimer = [this](platform::ui::TTimer*) { MotionTimerTick(); };
        MotionTimer.SetInterval(16);
    } catch (...) {
        // The show stays as far as it got; the window and its exit rules still work.
    }
}

TRunSkivoscreen::~TRunSkivoscreen() {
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
    if (avoidPrevious && path == (FTrying ? FShownBefore : CurrentPicture))
        return false;
    return !(avoidElsewhere && ShownElsewhere && ShownElsewhere(path));
}

int TRunSkivoscreen::ChooseRandomIndex() {
    const settings::TStringList& list = Pictures();
    const int count = int(list.size());
    for (auto [avoidPrevious, avoidElsewhere] : Rules) {
        if (std::none_of(list.begin(), list.end(), [&](const std::string& p) {
                return Eligible(p, avoidPrevious, avoidElsewhere);
            }))
            continue;
        int index = 0;
        do
            index = platform::Random(count);
        while (!Eligible(list[size_t(index)], avoidPrevious, avoidElsewhere));
        return index;
    }
    return -1;
}

int TRunSkivoscreen::ChooseIndex() {
    const settings::TStringList& list = Pictures();
    int count = int(list.size());
    int index = 0;
    if (AllPicturesEqual()) {
        index = 0;
    } else if (settings::SaverSetting.RandomImage && settings::ExtraSetting.ShuffleRounds) {
        if (!ShownElsewhere && !FTrying)
            return FShuffle.Next(list);
        index = -1;
        for (auto [avoidPrevious, avoidElsewhere] : Rules) {
            index = FShuffle.Next(list, [&](int i) {
                return !Eligible(list[size_t(i)], avoidPrevious, avoidElsewhere);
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
    if (settings::ExtraSetting.Prefetch)
        RequestPlanned(false);
}

void TRunSkivoscreen::PrepareFirstPicture() {
    FPlannedIndex = -1;
    if (!ShowTimer.Enabled() || PicturesTaken > 0)
        return;
    RequestPlanned(true);
    if (FPlannedIndex < 0)
        return;
    FFirstPending = true;
    ShowTimer.SetInterval(5);
    ShowTimer.SetEnabled(true);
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
        FPrefetcher.Request(Viewer->PrefetchKeyFor(list[size_t(FPlannedIndex)]), urgent);
    } catch (...) {
        // Without a worker the next tick loads the picture itself.
        FPlannedIndex = -1;
    }
}

bool TRunSkivoscreen::SelectNextPicture() {
    bool loaded = false;
    FNoCandidate = false;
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
            CurrentPicture = list[size_t(index)];
        }
        if (FTrying && FFailed.count(CurrentPicture))
            return false; // listed twice, and it failed already
        if (settings::FileExists(CurrentPicture)) {
            ComposeCaption();
            if (settings::SaverSetting.ImageEncrypt)
                loaded = LoadScrambledPicture(CurrentPicture);
            else
                loaded = Viewer->LoadPictureFile(CurrentPicture);
        } else if (base::TraceEnabled()) {
            base::Trace("picture " + CurrentPicture, "no such file");
        }
    } catch (...) {
        // The control keeps the picture it had.
        if (base::TraceEnabled())
            base::TraceCurrentException("picture " + CurrentPicture);
    }
    if (loaded)
        FShownPicture = CurrentPicture;
    else if (FTrying)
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
    std::string text;
    if (s.IncludeFilename) {
        text = settings::FileNameNoExt(CurrentPicture);
        if (s.Filepath)
            text = ExtractFilePath(CurrentPicture) + text;
        if (s.FileExt)
            text += ExtractFileExt(CurrentPicture);
    }
    if (settings::ExtraSetting.CaptionDate)
        AppendPictureDate(text, CurrentPicture);
    if (s.IncludeAdditionalText)
        text = s.AddtionalText + text;
    Viewer->CaptionText = text;
    if (!text.empty())
        Viewer->Refresh();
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
                return r != runner && r->ShownPicture() == path;
            });
        };
    }
}

} // namespace show
