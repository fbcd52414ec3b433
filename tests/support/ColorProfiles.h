#pragma once
// Colour profiles made with lcms2 from their published primaries, white points and curves, and
// JPEG files that carry one, for the tests of colour management.

#include "gfx/Bitmap.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace testsupport::icc {

using Bytes = std::vector<uint8_t>;

inline Bytes Save(cmsHPROFILE p) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}

inline Bytes RgbProfile(cmsCIExyY white, cmsCIExyYTRIPLE primaries, cmsToneCurve* curve) {
    cmsToneCurve* curves[3] = {curve, curve, curve};
    Bytes bytes = Save(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

inline cmsToneCurve* SrgbCurve() {
    const double params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, params);
}

constexpr cmsCIExyY D65 = {0.3127, 0.3290, 1}, D50 = {0.3457, 0.3585, 1};
constexpr cmsCIExyYTRIPLE P3Primaries = {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
constexpr cmsCIExyYTRIPLE ProPhotoPrimaries = {
    {0.7347, 0.2653, 1}, {0.1596, 0.8404, 1}, {0.0366, 0.0001, 1}};

inline Bytes AdobeRgb() {
    return RgbProfile(D65, {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}},
                      cmsBuildGamma(nullptr, 563.0 / 256));
}
inline Bytes ProPhoto() {
    return RgbProfile(D50, ProPhotoPrimaries, cmsBuildGamma(nullptr, 1.8));
}
inline Bytes DisplayP3() {
    return RgbProfile(D65, P3Primaries, SrgbCurve());
}
// The JPEG's segments with APP14 left out when asked, and the profile inserted after SOI as
// APP2 segments of at most pieceSize bytes, written last piece first (readers must order them
// by their sequence numbers).
inline Bytes WithJpegProfile(const Bytes& jpeg, const Bytes& icc, bool dropAdobe = false,
                             size_t pieceSize = 300) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    if (!icc.empty()) {
        const size_t count = (icc.size() + pieceSize - 1) / pieceSize;
        for (size_t i = count; i-- > 0;) {
            const size_t from = i * pieceSize, n = std::min(pieceSize, icc.size() - from);
            const size_t length = 2 + 12 + 2 + n;
            out.insert(out.end(), {0xFF, 0xE2, uint8_t(length >> 8), uint8_t(length)});
            const char signature[] = "ICC_PROFILE";
            out.insert(out.end(), signature, signature + 12);
            out.insert(out.end(), {uint8_t(i + 1), uint8_t(count)});
            out.insert(out.end(), icc.begin() + long(from), icc.begin() + long(from + n));
        }
    }
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xDA) {
        const size_t length = size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
        if (!(dropAdobe && jpeg[pos + 1] == 0xEE))
            out.insert(out.end(), jpeg.begin() + long(pos), jpeg.begin() + long(pos + 2 + length));
        pos += 2 + length;
    }
    out.insert(out.end(), jpeg.begin() + long(pos), jpeg.end());
    return out;
}

// The colour lcms2 itself gives raw, a colour of a picture in source, on a display with the
// profile target (empty: sRGB), perceptual as the program converts.
inline gfx::TColor LcmsConverted(gfx::TColor raw, const Bytes& source, const Bytes& target = {}) {
    cmsHPROFILE in = cmsOpenProfileFromMem(source.data(), cmsUInt32Number(source.size()));
    cmsHPROFILE out = target.empty()
                          ? cmsCreate_sRGBProfile()
                          : cmsOpenProfileFromMem(target.data(), cmsUInt32Number(target.size()));
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    const uint8_t rgb[3] = {gfx::GetRValue(raw), gfx::GetGValue(raw), gfx::GetBValue(raw)};
    uint8_t result[3];
    cmsDoTransform(t, rgb, result, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    return gfx::RGB(result[0], result[1], result[2]);
}

} // namespace testsupport::icc
