/*
 * Implements the dialog rules that need no window: spin-range clamping, the mapping between a
 * settings record and the control states, tab choice, the link labels and the readme text.
 * ControlsFromSettings fills the controls when the dialog shows, and StoreControls writes them
 * back on OK. Both clamp interval and speed through the same ranges, so an out-of-range stored
 * value is corrected on the next save. Every function here is pure except StoreControls, which
 * writes into the record it is given.
 */
#include "dialog/ImageConfigFormPLogic.h"

#include "platform/StrToInt.h"
#include "platform/TextDecode.h"
#include "settings/FileHelpers.h"

#include <algorithm>

namespace dialog {

const char* const MakerWebsite = "https://imagesaver.example.org/";
const char* const MakerWebsiteCaption = "imagesaver.example.org";

// Clamping in 64 bits keeps a wide value from wrapping before it is clamped; for example, 5000 in
// IntervalRange gives 1000.
int32_t ClampToRange(int64_t value, TSpinRange range) {
    return int32_t(std::clamp<int64_t>(value, range.Min, range.Max));
}

int32_t SpinTextValue(std::string_view text, TSpinRange range) {
    int32_t value = 0;
    // Text that does not parse gives the lower bound; for example, "abc" in SpeedRange gives 1,
    // while "9" parses and is clamped to 5.
    if (!platform::TryStrToInt(text, value))
        return range.Min;
    return ClampToRange(value, range);
}

bool ExitEventsEnabled(bool showCursorChecked, bool escKeyChecked) {
    return !showCursorChecked && !escKeyChecked;
}

TOptionControls ControlsFromSettings(const settings::TSaverSetting& s,
                                     const TOptionControls& design) {
    TOptionControls c = design;
    c.StretchChecked = s.StetchImage;
    c.RandomizeChecked = s.RandomImage;
    c.BackColor = s.BackgroundColor;
    c.Interval = ClampToRange(s.ImageInterval, IntervalRange);
    c.Speed = ClampToRange(s.EffectSpeed, SpeedRange);
    c.PlayMusicVisible = s.MusicList && !s.MusicList->empty();
    // A zero Position hides the caption box, and its tick then keeps the design value.
    c.CaptionVisible = s.Position != 0;
    if (c.CaptionVisible)
        c.CaptionChecked = !s.ForceHide;
    if (c.PlayMusicVisible)
        c.PlayMusicChecked = s.PlayMusic;
    c.MouseMoveChecked = s.MouseMove;
    c.MousePressChecked = s.MousePress;
    c.KeyboardChecked = s.KeyboardPress;
    c.ShowCursorChecked = s.ShowCursor;
    c.EscKeyChecked = s.OnlyEscKeyExit;
    return c;
}

void StoreControls(const TOptionControls& c, settings::TSaverSetting& s) {
    s.MouseMove = c.MouseMoveChecked;
    s.MousePress = c.MousePressChecked;
    s.KeyboardPress = c.KeyboardChecked;
    s.ShowCursor = c.ShowCursorChecked;
    s.OnlyEscKeyExit = c.EscKeyChecked;
    s.BackgroundColor = c.BackColor;
    s.ImageInterval = ClampToRange(c.Interval, IntervalRange);
    s.StetchImage = c.StretchChecked;
    s.RandomImage = c.RandomizeChecked;
    s.EffectSpeed = ClampToRange(c.Speed, SpeedRange);
    s.PlayMusic = c.PlayMusicChecked;
    // The record keeps the inverse of the tick, so an unticked or hidden-unticked box stores the
    // caption as hidden.
    s.ForceHide = !c.CaptionChecked;
}

TPages PagesFor(bool noUserSetting, bool readmeHasText) {
    TPages p;
    // The readme page is active even when its tab is hidden because there is no readme text.
    if (noUserSetting) {
        p.OptionsTab = p.ExitTab = false;
        p.ReadmeTab = readmeHasText;
        p.Active = pgReadme;
    }
    return p;
}

namespace {

// The first n characters (not bytes) of UTF-8 text.
std::string FirstChars(std::string_view text, size_t n) {
    size_t i = 0;
    for (size_t count = 0; i < text.size() && count < n; ++count) {
        ++i;
        // Skips UTF-8 continuation bytes (10xxxxxx), so each outer step covers one whole
        // character; for example, "aé" with n = 1 gives "a".
        while (i < text.size() && (uint8_t(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return std::string(text.substr(0, i));
}

} // namespace

TLinkLabels MakeLinkLabels(const std::string& author, const std::string& website,
                           const std::string& email, int authorTop, int websiteTop) {
    TLinkLabels l;
    l.AuthorCaption = author;
    l.AuthorTop = authorTop;
    l.WebsiteCaption = website;
    l.WebsiteHint = website;
    // The scheme is left out of the shown text; the hint keeps the whole address.
    if (settings::PosText("http://", l.WebsiteCaption) == 1)
        l.WebsiteCaption = FirstChars(std::string_view(l.WebsiteCaption).substr(7), 100);
    // With both a mail and a web address, the author label becomes the mail link. With mail only,
    // the web label shows the mail address. With neither, the author label moves up to the web
    // label's place.
    if (!email.empty() && !website.empty()) {
        l.AuthorIsLink = true;
        l.AuthorHint = "mailto:" + email;
    } else if (!email.empty()) {
        l.WebsiteHint = "mailto:" + email;
        l.WebsiteCaption = email;
    } else if (website.empty()) {
        l.AuthorTop = websiteTop;
    }
    return l;
}

std::string ReadmeText(std::string_view bytes) {
    std::string text = platform::DecodeText(bytes);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // CR and CRLF both become one "\n"; for example, "a\r\nb\rc" becomes "a\nb\nc".
        if (c == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c != '\0') {
            out += c;
        }
    }
    return out;
}

} // namespace dialog
