#pragma once
// The rules of the settings dialog that need no window: what the controls show for a settings
// record, what OK stores from them, which exit boxes may be used, which pages have tabs, and
// how the author and link labels are made from the saver's author, web and mail addresses.
// The form applies them to its widgets; tests check them without a display.

#include "settings/SaverSetting.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dialog {

// An integer spin edit's range. Typed text is read with the platform's integer syntax; a text
// that is not a number counts as the lower bound, and every value is clamped into the range.
struct TSpinRange {
    int32_t Min, Max;
};
constexpr TSpinRange IntervalRange{1, 1000};
constexpr TSpinRange SpeedRange{1, 5};

int32_t ClampToRange(int64_t value, TSpinRange range);
int32_t SpinTextValue(std::string_view text, TSpinRange range);

// The three exit-event boxes are usable only while neither "show the cursor" nor "only Escape"
// is ticked; their ticks stay as they are either way.
bool ExitEventsEnabled(bool showCursorChecked, bool escKeyChecked);

// What the editing controls hold: filled from the record when the dialog shows, read back by
// OK.
struct TOptionControls {
    bool StretchChecked = false;   // else OriginalRadio
    bool RandomizeChecked = false; // else NormalizeRadio
    int32_t BackColor = 0;
    int32_t Interval = 3;
    int32_t Speed = 4;
    bool PlayMusicVisible = true, PlayMusicChecked = false;
    bool CaptionVisible = true, CaptionChecked = false;
    bool MouseMoveChecked = false, MousePressChecked = false, KeyboardChecked = false,
         ShowCursorChecked = false, EscKeyChecked = false;
};

// The controls as the record sets them (a hidden box keeps the tick it had, unticked at
// first): music only when there is music, the caption box only when a caption is placed.
TOptionControls ControlsFromSettings(const settings::TSaverSetting& s,
                                     const TOptionControls& design = {});
// The twelve fields OK stores. A hidden box stores its tick all the same, so hidden music is
// stored off and a hidden caption box stores the caption as hidden.
void StoreControls(const TOptionControls& c, settings::TSaverSetting& s);

// Pages: which tabs show and which page is active.
enum TPage { pgOptions = 0, pgExitConditions = 1, pgReadme = 2 };
struct TPages {
    bool OptionsTab = true, ExitTab = true, ReadmeTab = true;
    TPage Active = pgOptions;
};
TPages PagesFor(bool noUserSetting, bool readmeHasText);

// The header's author and link labels. A hint is the address a click opens.
struct TLinkLabels {
    std::string AuthorCaption, AuthorHint;
    bool AuthorIsLink = false; // looks and acts like the web link
    int AuthorTop = 0;
    std::string WebsiteCaption, WebsiteHint;
};
TLinkLabels MakeLinkLabels(const std::string& author, const std::string& website,
                           const std::string& email, int authorTop, int websiteTop);

// The readme as the memo shows it: bytes decoded by the settings text rules, line ends made
// "\n", bytes that cannot be shown (NUL) dropped.
std::string ReadmeText(std::string_view bytes);

// The maker's own web address (the "Powered by" link) and how it is shown.
extern const char* const MakerWebsite;
extern const char* const MakerWebsiteCaption;

} // namespace dialog
