// Loading picture files into the control and preparing them for the screen: fitted, placed
// on a backdrop or at random, captioned, and padded over the previous picture.

#include "gfx/BlurredCover.h"
#include "gfx/Codecs.h"
#include "gfx/ColorProfile.h"
#include "gfx/Draw.h"
#include "gfx/Heif.h"
#include "gfx/PngRead.h"
#include "gfx/Tiff.h"
#include "gfx/Webp.h"
#include "picture/Skivoscreen.h"

#include "base/Trace.h"
#include "platform/Random.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace pic {

namespace {

// From the last dot of the file name itself; a dot in a folder name is no extension.
std::string Extension(const std::string& fileName) {
    size_t dot = fileName.find_last_of('.');
    size_t delimiter = fileName.find_last_of("/\\");
    if (dot == std::string::npos || (delimiter != std::string::npos && dot < delimiter))
        return {};
    return fileName.substr(dot);
}

// Equal without regard to the case of ASCII letters, as the table's extensions are.
bool SameLetters(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<gfx::PictureFormat> FormatOf(const std::string& FileName,
                                           const TLoadOptions& options) {
    const std::string ext = Extension(FileName);
    for (const gfx::PictureExtension& row : gfx::PictureExtensions)
        if (SameLetters(ext, row.Extension))
            return !row.MoreFormats || options.MoreFormats ? std::optional(row.Format)
                                                           : std::nullopt;
    return std::nullopt;
}

// One for the process: the show, its worker thread and the long options meet the same few
// profiles again and again.
gfx::ColorTransformCache& ColorTransforms() {
    static gfx::ColorTransformCache cache;
    return cache;
}

} // namespace

bool DecodesExtension(const std::string& FileName, const TLoadOptions& options) {
    return FormatOf(FileName, options).has_value();
}

namespace {

// fitTo, when set, lets a decoder fit the picture as it decodes (Fitted says it did).
TDecodedPicture DecodeFile(const std::string& FileName, const TLoadOptions& options,
                           gfx::TColor color, int boxW, int boxH,
                           const std::function<bool(int, int, int&, int&)>& fitTo) {
    TDecodedPicture result;
    gfx::ColorOptions colors;
    colors.Manage = options.ColorManagement;
    colors.Target = options.DisplayProfile;
    colors.Cache = &ColorTransforms();
    const std::optional<gfx::PictureFormat> format = FormatOf(FileName, options);
    if (!format) {
        std::string ext = Extension(FileName);
        std::string shown = ext.empty() ? ext : ext.substr(1);
        throw std::runtime_error("Unknown picture file extension (." + shown + ")");
    }
    switch (*format) {
    case gfx::PictureFormat::Jpeg: {
        gfx::JpegDecodeOptions jpeg;
        jpeg.Orient = options.AutoOrient;
        jpeg.Color = &colors;
        if (options.FastJpegDecode) {
            jpeg.BoxWidth = boxW;
            jpeg.BoxHeight = boxH;
        }
        jpeg.FitTo = fitTo;
        gfx::JpegDecoded decoded = gfx::LoadJpegEx(FileName, jpeg);
        result.Picture = std::move(decoded.Picture);
        result.FullWidth = decoded.FullWidth;
        result.FullHeight = decoded.FullHeight;
        result.Fitted = decoded.Fitted;
        break;
    }
    case gfx::PictureFormat::Bmp:
        result.Picture = gfx::LoadBmp(FileName);
        break;
    case gfx::PictureFormat::Gif:
        // The decoder fills what the first image leaves of the logical screen with Color,
        // which is all that flattening onto a bitmap filled with Color would add.
        result.Picture = gfx::LoadGif(FileName, color);
        break;
    case gfx::PictureFormat::Ico:
        result.Picture = gfx::LoadIco(FileName, color);
        break;
    case gfx::PictureFormat::Png:
        result.Picture = gfx::LoadPngProfiled(FileName, color, colors);
        break;
    case gfx::PictureFormat::Webp:
        result.Picture = gfx::LoadWebpProfiled(FileName, color, colors);
        break;
    case gfx::PictureFormat::Heif:
        result.Picture = gfx::LoadHeifProfiled(FileName, color, colors);
        break;
    case gfx::PictureFormat::Tiff:
        result.Picture = gfx::LoadTiffProfiled(FileName, color, colors);
        break;
    }
    return result;
}

// The size the picture is fitted to; false when fitting leaves it as it is.
bool FitsTo(const TDecodedPicture& picture, int w, int h, bool enlarge, int& nw, int& nh) {
    const bool full = picture.FullWidth > 0 && picture.FullHeight > 0;
    const int pw = full ? picture.FullWidth : picture.Picture.Width();
    const int ph = full ? picture.FullHeight : picture.Picture.Height();
    return FittedSize(pw, ph, w, h, enlarge, nw, nh) &&
           (nw != picture.Picture.Width() || nh != picture.Picture.Height());
}

} // namespace

TDecodedPicture DecodePictureFile(const std::string& FileName, const TLoadOptions& options,
                                  gfx::TColor color, int boxW, int boxH) {
    return DecodeFile(FileName, options, color, boxW, boxH, nullptr);
}

TDecodedPicture DecodeFittedPicture(const std::string& FileName, const TLoadOptions& options,
                                    gfx::TColor color, int w, int h, bool enlarge) {
    TDecodedPicture decoded =
        DecodeFile(FileName, options, color, w, h, [&](int fullW, int fullH, int& nw, int& nh) {
            return FittedSize(fullW, fullH, w, h, enlarge, nw, nh);
        });
    int nw = 0, nh = 0;
    if (!decoded.Fitted && FitsTo(decoded, w, h, enlarge, nw, nh)) {
        gfx::Bitmap fitted(nw, nh, color);
        gfx::DrawScaled(fitted, fitted.Bounds(), decoded.Picture);
        decoded.Picture = std::move(fitted);
    }
    decoded.Fitted = true;
    decoded.FullWidth = decoded.FullHeight = 0;
    return decoded;
}

void TCustomSkivoscreen::LoadPictureInto(TPicture& Target, const std::string& FileName) {
    LoadPictureScaled(Target, FileName, 0, 0);
}

// boxW x boxH, when set, is the size the picture will be fitted into right after.
void TCustomSkivoscreen::LoadPictureScaled(TPicture& Target, const std::string& FileName, int boxW,
                                           int boxH) {
    // Decode into a bitmap of our own first: a failure must leave Target as it was.
    TDecodedPicture decoded = DecodePictureFile(FileName, LoadOptions, Color, boxW, boxH);
    if (&Target == &FPicture) {
        FSourceWidth = decoded.FullWidth;
        FSourceHeight = decoded.FullHeight;
    }
    Target.SetBitmap(std::move(decoded.Picture));
}

TPrefetchKey TCustomSkivoscreen::PrefetchKeyFor(const std::string& FileName) const {
    return {FileName, LoadOptions, Color, FWidth, FHeight, EnlargeSmall};
}

TDecodedPicture TCustomSkivoscreen::DecodeForShow(const std::string& FileName) {
    if (PreparePictures && FitToControl) {
        // A picture prepared ahead arrives decoded and fitted.
        if (Prefetcher) {
            if (std::optional<TPreparedPicture> prepared =
                    Prefetcher->Take(PrefetchKeyFor(FileName))) {
                TDecodedPicture result;
                result.Picture = std::move(prepared->Picture);
                result.Fitted = true;
                return result;
            }
        }
        return DecodeFittedPicture(FileName, LoadOptions, Color, FWidth, FHeight, EnlargeSmall);
    }
    return DecodePictureFile(FileName, LoadOptions, Color, 0, 0);
}

bool TCustomSkivoscreen::LoadPictureFile(const std::string& FileName) {
    TDecodedPicture decoded;
    try {
        decoded = DecodeForShow(FileName);
    } catch (...) {
        // A picture that cannot be shown leaves the previous one; the show carries on.
        base::TraceSwallowed("picture " + FileName);
        return false;
    }
    ShowDecodedPicture(std::move(decoded), FileName);
    return true;
}

void TCustomSkivoscreen::ShowDecodedPicture(TDecodedPicture decoded, const std::string& name) {
    try {
        const bool fitted = decoded.Fitted;
        FSourceWidth = decoded.FullWidth;
        FSourceHeight = decoded.FullHeight;
        FPicture.SetBitmap(std::move(decoded.Picture));
        PictureArea = {0, 0, FPicture.Width(), FPicture.Height()};
        FUncaptioned.Clear();
        if (!PreparePictures)
            return;
        if (FitToControl && !fitted)
            FitPictureToControl(EnlargeSmall);
        ContentRect = {0, 0, FPicture.Width(), FPicture.Height()};
        PictureArea = ContentRect;
        ComposeOnBackdrop();
        BurnInCaption();
        // Padding keeps a copy of its own, and without a previous picture it pads only to
        // the client, as a previous picture of the same size would have it.
        if (!FPreviousPicture && BackdropMode != TBackdropMode::None) {
            FPreviousPicture = std::make_unique<TPicture>();
            FPreviousPicture->Assign(&FPicture);
        }
        PadPicture();
    } catch (...) {
        // A step of the preparation that failed still leaves the new picture to show.
        base::TraceSwallowed("picture " + name);
    }
}

bool FittedSize(int pw, int ph, int w, int h, bool enlarge, int& nw, int& nh) {
    if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0)
        return false;
    if (!enlarge && pw <= w && ph <= h)
        return false;
    // The ratio is rounded to a double but the size divided by it in extended precision, so
    // a ratio that rounded upward costs a pixel (1200 x 1600 on 1024 x 768 gives 575 wide).
    static_assert(std::numeric_limits<long double>::digits >= 64,
                  "fitting needs a long double with a 64-bit mantissa");
    if ((long double)pw / w > (long double)ph / h) {
        double r = double(pw) / w;
        nw = w;
        nh = int((long double)ph / (long double)r);
    } else {
        double r = double(ph) / h;
        nw = int((long double)pw / (long double)r);
        nh = h;
    }
    // A very narrow or flat picture would otherwise vanish to nothing.
    nw = std::max(nw, 1);
    nh = std::max(nh, 1);
    return true;
}

gfx::Bitmap FitDecodedPicture(const TDecodedPicture& picture, int w, int h, bool enlarge,
                              gfx::TColor color) {
    int nw = 0, nh = 0;
    if (!FitsTo(picture, w, h, enlarge, nw, nh))
        return picture.Picture;
    gfx::Bitmap fitted(nw, nh, color);
    gfx::DrawScaled(fitted, fitted.Bounds(), picture.Picture);
    return fitted;
}

void TCustomSkivoscreen::FitPictureToControl(bool Enlarge) {
    int pw = FPicture.Width(), ph = FPicture.Height();
    // A picture decoded at a reduced scale is measured by its full size, so its fitted size
    // is the same as if it had been decoded whole.
    if (FSourceWidth > 0 && FSourceHeight > 0) {
        pw = FSourceWidth;
        ph = FSourceHeight;
    }
    int nw = 0, nh = 0;
    if (!FittedSize(pw, ph, FWidth, FHeight, Enlarge, nw, nh))
        return;
    gfx::Bitmap fitted(nw, nh, Color);
    gfx::DrawScaled(fitted, fitted.Bounds(), FPicture.Bitmap());
    FPicture.SetBitmap(std::move(fitted));
}

void TCustomSkivoscreen::ComposeOnBackdrop() {
    int w = FWidth, h = FHeight;
    int pw = FPicture.Width(), ph = FPicture.Height();
    bool random = RandomPlacement && (pw < w || ph < h);
    bool backdrop = BackdropMode != TBackdropMode::None;
    if (!random && !backdrop)
        return;
    gfx::Bitmap composed(w, h, Color);
    // A backdrop that could not be loaded leaves the plain colour.
    if (BackdropMode == TBackdropMode::BlurredPicture) {
        composed = gfx::BlurredCover(FPicture.Bitmap(), w, h);
    } else if (backdrop && BackdropPicture && BackdropPicture->HasGraphic()) {
        if (BackdropMode == TBackdropMode::Tiled)
            gfx::TileFill(composed, composed.Bounds(), BackdropPicture->Bitmap(), 0, 0);
        else
            gfx::DrawScaled(composed, composed.Bounds(), BackdropPicture->Bitmap());
    }
    int x = (w - pw) / 2, y = (h - ph) / 2;
    if (random) {
        // Along an axis where the picture is larger than the control there is no room to
        // move it; it stays centred there.
        if (pw <= w)
            x = platform::Random(w - pw);
        if (ph <= h)
            y = platform::Random(h - ph);
    }
    gfx::DrawBitmap(composed, x, y, FPicture.Bitmap());
    PictureArea = PictureArea.Offset(x, y);
    FPicture.SetBitmap(std::move(composed));
}

void TCustomSkivoscreen::BurnInCaption() {
    if (CaptionText.empty() || CaptionPosition == TCaptionPosition::None)
        return;
    int w = FWidth, h = FHeight;
    gfx::Bitmap captioned(w, h, Color);
    gfx::DrawBitmap(captioned, (w - FPicture.Width()) / 2, (h - FPicture.Height()) / 2,
                    FPicture.Bitmap());
    PictureArea = PictureArea.Offset((w - FPicture.Width()) / 2, (h - FPicture.Height()) / 2);
    // Kept so that a moving picture can leave the caption where it stands.
    FUncaptioned = captioned;
    DrawCaption(captioned);
    FPicture.SetBitmap(std::move(captioned));
}

void TCustomSkivoscreen::PadPicture() {
    if (BackdropMode != TBackdropMode::None)
        return;
    int pw = FPicture.Width(), ph = FPicture.Height();
    gfx::Rect r = PadToClient ? ClientRect()
                  : FPreviousPicture
                      ? gfx::Rect{0, 0, FPreviousPicture->Width(), FPreviousPicture->Height()}
                      : gfx::Rect{};
    bool needed = PadToClient || r.Width() > pw || r.Height() > ph;
    gfx::Bitmap padded;
    if (needed) {
        padded = gfx::Bitmap(std::max(pw, r.Width()) + 3, std::max(ph, r.Height()) + 3, Color);
        int ox = (padded.Width() - pw) / 2 + 1, oy = (padded.Height() - ph) / 2 + 1;
        gfx::DrawBitmap(padded, ox, oy, FPicture.Bitmap());
        PictureArea = PictureArea.Offset(ox, oy);
    }
    auto previous = std::make_unique<TPicture>();
    previous->Assign(&FPicture);
    FPreviousPicture = std::move(previous);
    if (needed)
        FPicture.SetBitmap(std::move(padded));
}

} // namespace pic
