#pragma once
// Colour profiles of pictures: what a decoder found about the colours of a file's pixels, and
// their conversion (lcms2, perceptual intent) to the colours the screen shows: sRGB, or the
// display's own profile when the desktop publishes one. Pictures without a profile, and those
// whose profile is sRGB, keep their decoded pixels exactly.

#include "gfx/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace gfx {

// The colours a picture's decoded pixels are in.
struct SourceColor {
    enum class Kind {
        Untagged, // nothing said: taken as the screen's own colours
        Srgb,     // said to be sRGB
        Icc,      // an ICC profile, in Icc
        // CMYK without a profile: a standard press profile made here stands in.
        GenericCmyk,
    };
    Kind Tag = Kind::Untagged;
    std::vector<uint8_t> Icc;

    static SourceColor FromIcc(std::vector<uint8_t> icc) {
        return {icc.empty() ? Kind::Untagged : Kind::Icc, std::move(icc)};
    }
};

class ColorTransform;

// Transforms made from pairs of profiles, kept for the next picture with the same pair (a
// photo collection has few distinct profiles, and making a transform costs milliseconds).
// Safe to share between threads.
class ColorTransformCache {
public:
    ColorTransformCache();
    ~ColorTransformCache();
    ColorTransformCache(const ColorTransformCache&) = delete;
    ColorTransformCache& operator=(const ColorTransformCache&) = delete;

    struct Key {
        uint64_t Source = 0, Target = 0;
        int Layouts = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    // The transform kept for key, or the one make() returns, kept from now on (a null one
    // too: a profile that cannot be used is not tried again).
    template <class F> std::shared_ptr<const ColorTransform> Get(const Key& key, F&& make) {
        {
            std::lock_guard lock(FLock);
            if (auto found = Find(key))
                return *found;
        }
        // Made outside the lock; two threads making the same one at once both keep theirs.
        std::shared_ptr<const ColorTransform> made = make();
        std::lock_guard lock(FLock);
        Keep(key, made);
        return made;
    }
    // How many transforms have been made so far (for tests of the keeping).
    int Made() const {
        std::lock_guard lock(FLock);
        return FMade;
    }

private:
    const std::shared_ptr<const ColorTransform>* Find(const Key& key);
    void Keep(const Key& key, std::shared_ptr<const ColorTransform> transform);

    static constexpr size_t Capacity = 16;
    mutable std::mutex FLock;
    std::list<std::pair<Key, std::shared_ptr<const ColorTransform>>> FEntries; // newest first
    int FMade = 0;
};

// What the loader asks of the decoders.
struct ColorOptions {
    // Off: every picture keeps its decoded pixels (CMYK ones the plain ink formula).
    bool Manage = false;
    // The display's ICC profile; empty for sRGB.
    std::vector<uint8_t> Target = {};
    // Where transforms are kept between pictures; null makes one per picture.
    ColorTransformCache* Cache = nullptr;
};

// How pixels lie in memory, one byte per channel.
enum class PixelLayout {
    Bgr,          // as Bitmap holds them
    Rgba,         // straight alpha, kept as it is
    Cmyk,         // 0 is no ink
    CmykInverted, // 255 is no ink, as Adobe's writers store it
};

// The conversion ConvertColors makes, ready for rows that arrive a band at a time (from a
// decoder that is still at work); empty when there is nothing to convert (untagged or sRGB) or
// the profile cannot be used, the latter with a trace line saying why.
class ColorConversion {
public:
    explicit operator bool() const { return FTransform != nullptr; }
    // Converts rows y0 to y1 - 1, as ConvertColors does all of them.
    void Rows(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width,
              int y0, int y1) const;

private:
    friend ColorConversion PrepareColors(const ColorOptions&, const SourceColor&, bool, PixelLayout,
                                         PixelLayout);
    std::shared_ptr<const ColorTransform> FTransform;
};

ColorConversion PrepareColors(const ColorOptions& options, const SourceColor& source, bool gray,
                              PixelLayout srcLayout, PixelLayout dstLayout);

// Converts width x height pixels from source's colours to the screen's: rows of src, srcStride
// bytes apart, into rows of dst (src may be dst when both layouts have the same size). gray
// says the picture has no colour (its R, G and B are equal), which a gray profile needs.
// Returns false, leaving dst untouched, when there is nothing to convert (untagged or sRGB)
// or the profile cannot be used; the latter writes a trace line saying why. Large pictures
// are converted on two threads.
bool ConvertColors(const ColorOptions& options, const SourceColor& source, bool gray,
                   PixelLayout srcLayout, const uint8_t* src, size_t srcStride,
                   PixelLayout dstLayout, uint8_t* dst, size_t dstStride, int width, int height);

// The ICC profile a PNG's gAMA and cHRM chunks describe: white point and primaries as x, y
// pairs (white, red, green, blue) and the file gamma (0.45455 for a 2.2 display gamma).
// Values close to sRGB's give Srgb; absurd ones give Untagged.
SourceColor ColorFromChromaticities(const double xy[8], double fileGamma);

// The ICC profile a HEIF nclx colour description stands for (ITU-T H.273 code points for
// colour primaries and transfer characteristics). sRGB's primaries with an ordinary video or
// sRGB curve give Srgb; code points without a profile equivalent here give Untagged.
SourceColor ColorFromNclx(int primaries, int transfer);

} // namespace gfx
