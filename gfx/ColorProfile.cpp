#include "gfx/ColorProfile.h"

#include "base/Trace.h"
#include "gfx/ColorProfileAvx2.h"
#include "gfx/Simd.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace gfx {

namespace {

struct ProfileClose {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileClose>;

struct CurveFree {
    void operator()(cmsToneCurve* c) const { cmsFreeToneCurve(c); }
};
using Curve = std::unique_ptr<cmsToneCurve, CurveFree>;

struct TransformDelete {
    void operator()(void* t) const { cmsDeleteTransform(t); }
};

uint64_t Fnv1a(const uint8_t* data, size_t size, uint64_t h = 1469598103934665603ULL) {
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 1099511628211ULL;
    return h;
}

uint64_t HashOf(const std::vector<uint8_t>& bytes) {
    // The size too, so a profile cut short never shares a key with the whole one.
    return Fnv1a(bytes.data(), bytes.size(), Fnv1a(nullptr, 0) ^ bytes.size());
}

// Key values that no hash of real bytes is expected to take.
constexpr uint64_t SrgbKey = 1, GenericCmykKey = 2;

std::vector<uint8_t> SaveProfile(cmsHPROFILE p) {
    cmsUInt32Number size = 0;
    if (!p || !cmsSaveProfileToMem(p, nullptr, &size) || size == 0)
        return {};
    std::vector<uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(p, bytes.data(), &size))
        return {};
    bytes.resize(size);
    return bytes;
}

// sRGB's own curve, as an ICC parametric curve of type 4.
Curve SrgbCurve() {
    const double params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return Curve(cmsBuildParametricToneCurve(nullptr, 4, params));
}

// A matrix-and-curves RGB profile from chromaticities (white, red, green, blue as x, y).
std::vector<uint8_t> RgbProfile(const double xy[8], cmsToneCurve* curve) {
    if (!curve)
        return {};
    const cmsCIExyY white = {xy[0], xy[1], 1.0};
    const cmsCIExyYTRIPLE primaries = {
        {xy[2], xy[3], 1.0}, {xy[4], xy[5], 1.0}, {xy[6], xy[7], 1.0}};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    Profile p(cmsCreateRGBProfile(&white, &primaries, curves));
    return SaveProfile(p.get());
}

constexpr double SrgbXy[8] = {0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};

// A standard CMYK press profile: four process inks on white paper, each filtering the light
// the paper reflects, their solids about the colours of common press inks. What a CMYK
// picture with no profile of its own is printed with, near enough for a screen.
std::vector<uint8_t> MakeGenericCmykProfile() {
    // Linear-light sRGB transmittance of each solid ink: cyan, magenta, yellow, black.
    static constexpr double Inks[4][3] = {
        {0.0, 0.42, 0.86}, {0.84, 0.0, 0.26}, {1.0, 0.89, 0.0}, {0.017, 0.014, 0.015}};
    const double linearXy[8] = {0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
    Curve linear(cmsBuildGamma(nullptr, 1.0));
    std::vector<uint8_t> linearBytes = RgbProfile(linearXy, linear.get());
    Profile linearRgb(
        cmsOpenProfileFromMem(linearBytes.data(), cmsUInt32Number(linearBytes.size())));
    Profile lab(cmsCreateLab4Profile(nullptr));
    if (!linearRgb || !lab)
        return {};
    std::unique_ptr<void, TransformDelete> toLab(
        cmsCreateTransform(linearRgb.get(), TYPE_RGB_DBL, lab.get(), TYPE_Lab_DBL,
                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE));
    if (!toLab)
        return {};
    Profile p(cmsCreateProfilePlaceholder(nullptr));
    cmsSetProfileVersion(p.get(), 4.3);
    cmsSetDeviceClass(p.get(), cmsSigOutputClass);
    cmsSetColorSpace(p.get(), cmsSigCmykData);
    cmsSetPCS(p.get(), cmsSigLabData);
    cmsSetHeaderRenderingIntent(p.get(), INTENT_PERCEPTUAL);
    cmsWriteTag(p.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    if (!pipeline || !clut) {
        if (pipeline)
            cmsPipelineFree(pipeline);
        if (clut)
            cmsStageFree(clut);
        return {};
    }
    void* transform = toLab.get();
    cmsStageSampleCLut16bit(
        clut,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
            double rgb[3] = {1, 1, 1};
            for (int ink = 0; ink < 4; ++ink) {
                const double amount = in[ink] / 65535.0;
                for (int c = 0; c < 3; ++c)
                    rgb[c] *= 1 - amount * (1 - Inks[ink][c]);
            }
            cmsCIELab sample;
            cmsDoTransform(cargo, rgb, &sample, 1);
            cmsFloat2LabEncoded(out, &sample);
            return TRUE;
        },
        transform, 0);
    // The table stands between curves (none here): the shape the file format wants.
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(pipeline, cmsAT_END, clut);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    const bool written = cmsWriteTag(p.get(), cmsSigAToB0Tag, pipeline);
    cmsPipelineFree(pipeline);
    return written ? SaveProfile(p.get()) : std::vector<uint8_t>{};
}

cmsUInt32Number LcmsFormat(PixelLayout layout, cmsUInt32Number space) {
    const bool gray = space == cmsSigGrayData;
    switch (layout) {
    case PixelLayout::Bgr:
        // A gray picture's B, G and R are equal: its first byte is its gray.
        return gray ? COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | EXTRA_SH(2) | BYTES_SH(1)
                    : TYPE_BGR_8;
    case PixelLayout::Rgba:
        return gray ? COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | EXTRA_SH(3) | BYTES_SH(1)
                    : TYPE_RGBA_8;
    case PixelLayout::Cmyk:
        return TYPE_CMYK_8;
    case PixelLayout::CmykInverted:
        return TYPE_CMYK_8_REV;
    }
    return 0;
}

size_t BytesPerPixelOf(PixelLayout layout) {
    return size_t(layout == PixelLayout::Bgr ? BytesPerPixel : BytesPerQuadPixel);
}

bool LayoutFits(PixelLayout layout, cmsUInt32Number space, bool gray) {
    const bool cmyk = layout == PixelLayout::Cmyk || layout == PixelLayout::CmykInverted;
    if (space == cmsSigCmykData)
        return cmyk;
    if (space == cmsSigRgbData)
        return !cmyk;
    if (space == cmsSigGrayData)
        return !cmyk && gray;
    return false;
}

double Determinant(const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

} // namespace

// A conversion from one profile to another for one pair of pixel layouts. Between two
// matrix-and-curves RGB profiles (the camera and phone profiles: Adobe RGB, Display P3,
// ProPhoto) it runs on tables of its own: lcms2 evaluates the same curves and matrix, at a
// fraction of the speed. Everything else goes through lcms2's transform.
class ColorTransform {
public:
    // The source is the screen's colours already: nothing to do.
    bool Identity = false;

    std::unique_ptr<void, TransformDelete> Lcms;

    bool Tables = false;
    float In[3][256] = {};
    float Matrix[3][3] = {};
    // Indexed by the square root of the linear value: display curves are steepest near black,
    // where evenly spaced steps would skip whole levels.
    static constexpr int OutSteps = 4096;
    std::vector<uint8_t> Out[3];

    PixelLayout Src = PixelLayout::Bgr, Dst = PixelLayout::Bgr;

    void Rows(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width,
              int y0, int y1) const {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* s = src + size_t(y) * srcStride;
            uint8_t* d = dst + size_t(y) * dstStride;
            if (!Tables) {
                cmsDoTransform(Lcms.get(), s, d, cmsUInt32Number(width));
                continue;
            }
            TableRow(s, d, width);
        }
    }

private:
    // In blocks: the table reads of a block first, then its arithmetic four pixels at a time,
    // then the writes. A block is read whole before any of it is written, so src may be dst.
    void TableRow(const uint8_t* s, uint8_t* d, int width) const {
        // Channel positions of R, G, B in each layout.
        const int sr = Src == PixelLayout::Bgr ? 2 : 0, sb = 2 - sr;
        const int dr = Dst == PixelLayout::Bgr ? 2 : 0, db = 2 - dr;
        const size_t sStep = BytesPerPixelOf(Src), dStep = BytesPerPixelOf(Dst);
        constexpr int Block = 256;
        alignas(32) float linear[3][Block];
        alignas(32) int32_t index[3][Block];
        for (int x0 = 0; x0 < width; x0 += Block) {
            const int n = std::min(Block, width - x0);
            const uint8_t* p = s + size_t(x0) * sStep;
            for (int i = 0; i < n; ++i, p += sStep) {
                linear[0][i] = In[0][p[sr]];
                linear[1][i] = In[1][p[1]];
                linear[2][i] = In[2][p[sb]];
            }
            // The last group of eight is filled up with black.
            for (int i = n; i % 8; ++i)
                linear[0][i] = linear[1][i] = linear[2][i] = 0;
            Indexes(linear, index, n);
            uint8_t* q = d + size_t(x0) * dStep;
            for (int i = 0; i < n; ++i, q += dStep) {
                q[dr] = Out[0][size_t(index[0][i])];
                q[1] = Out[1][size_t(index[1][i])];
                q[db] = Out[2][size_t(index[2][i])];
            }
        }
    }

    // The output tables' indexes of n linear R, G, B values: through the matrix, clipped to
    // the target's gamut, and square-rooted.
    void Indexes(const float (*linear)[256], int32_t (*index)[256], int n) const {
#if defined(__SSE2__)
        // The same operations in the same order eight at a time: the same results.
        if (UseAvx2()) {
            avx2::ColorIndexes(Matrix, float(OutSteps), linear, index, n);
            return;
        }
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
        const __m128 steps = _mm_set1_ps(float(OutSteps)), half = _mm_set1_ps(0.5f);
        for (int i = 0; i < n; i += 4) {
            const __m128 r = _mm_load_ps(linear[0] + i), g = _mm_load_ps(linear[1] + i),
                         b = _mm_load_ps(linear[2] + i);
            for (int c = 0; c < 3; ++c) {
                __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(Matrix[c][0]), r),
                                                 _mm_mul_ps(_mm_set1_ps(Matrix[c][1]), g)),
                                      _mm_mul_ps(_mm_set1_ps(Matrix[c][2]), b));
                v = _mm_min_ps(_mm_max_ps(v, zero), one);
                v = _mm_add_ps(_mm_mul_ps(_mm_sqrt_ps(v), steps), half);
                _mm_store_si128(reinterpret_cast<__m128i*>(index[c] + i), _mm_cvttps_epi32(v));
            }
        }
#else
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                float v = Matrix[c][0] * linear[0][i] + Matrix[c][1] * linear[1][i] +
                          Matrix[c][2] * linear[2][i];
                v = std::clamp(v, 0.0f, 1.0f);
                index[c][i] = int32_t(std::sqrt(v) * float(OutSteps) + 0.5f);
            }
#endif
    }
};

namespace {

// The curves and matrix of a matrix-and-curves RGB profile that has no tables for the
// perceptual intent in the given direction; false for any other.
bool ReadMatrixShaper(cmsHPROFILE p, int direction, double m[3][3], cmsToneCurve* curves[3]) {
    if (cmsGetColorSpace(p) != cmsSigRgbData || !cmsIsMatrixShaper(p) ||
        cmsIsCLUT(p, INTENT_PERCEPTUAL, cmsUInt32Number(direction)))
        return false;
    const cmsTagSignature colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                          cmsSigBlueColorantTag};
    const cmsTagSignature trcs[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
        auto* xyz = static_cast<cmsCIEXYZ*>(cmsReadTag(p, colorants[c]));
        curves[c] = static_cast<cmsToneCurve*>(cmsReadTag(p, trcs[c]));
        if (!xyz || !curves[c])
            return false;
        m[0][c] = xyz->X;
        m[1][c] = xyz->Y;
        m[2][c] = xyz->Z;
    }
    return std::abs(Determinant(m)) > 1e-6;
}

bool MakeTables(ColorTransform& t, cmsHPROFILE src, cmsHPROFILE dst) {
    double a[3][3], b[3][3];
    cmsToneCurve *in[3], *out[3];
    if (!ReadMatrixShaper(src, LCMS_USED_AS_INPUT, a, in) ||
        !ReadMatrixShaper(dst, LCMS_USED_AS_OUTPUT, b, out))
        return false;
    double inv[3][3];
    const double det = Determinant(b);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            inv[i][j] = (b[i1][j1] * b[i2][j2] - b[i1][j2] * b[i2][j1]) / det;
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += inv[i][k] * a[k][j];
            t.Matrix[i][j] = float(s);
        }
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v)
            t.In[c][v] = cmsEvalToneCurveFloat(in[c], float(v) / 255.0f);
        Curve reverse(cmsReverseToneCurve(out[c]));
        if (!reverse)
            return false;
        t.Out[c].resize(ColorTransform::OutSteps + 1);
        for (int i = 0; i <= ColorTransform::OutSteps; ++i) {
            const float root = float(i) / ColorTransform::OutSteps;
            const float y = cmsEvalToneCurveFloat(reverse.get(), root * root);
            t.Out[c][size_t(i)] = uint8_t(std::clamp(std::lround(y * 255.0f), 0L, 255L));
        }
    }
    t.Tables = true;
    return true;
}

// Whether an RGB profile converts to sRGB with no pixel moving by more than a level: then it
// is sRGB under another name (each maker writes its own copy of it).
bool IsSrgb(cmsHPROFILE p) {
    if (cmsGetColorSpace(p) != cmsSigRgbData)
        return false;
    Profile srgb(cmsCreate_sRGBProfile());
    std::unique_ptr<void, TransformDelete> t(cmsCreateTransform(
        p, TYPE_RGB_8, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE));
    if (!t)
        return false;
    std::vector<uint8_t> in;
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15)
                in.insert(in.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
    for (int v = 0; v < 256; ++v)
        in.insert(in.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
    std::vector<uint8_t> out(in.size());
    cmsDoTransform(t.get(), in.data(), out.data(), cmsUInt32Number(in.size() / BytesPerPixel));
    for (size_t i = 0; i < in.size(); ++i)
        if (std::abs(int(in[i]) - int(out[i])) > 1)
            return false;
    return true;
}

void TraceUnusable(const std::string& why) {
    base::Trace("color", "profile not used: " + why);
}

} // namespace

ColorTransformCache::ColorTransformCache() = default;
ColorTransformCache::~ColorTransformCache() = default;

const std::shared_ptr<const ColorTransform>* ColorTransformCache::Find(const Key& key) {
    for (auto it = FEntries.begin(); it != FEntries.end(); ++it)
        if (it->first == key) {
            FEntries.splice(FEntries.begin(), FEntries, it);
            return &FEntries.front().second;
        }
    return nullptr;
}

void ColorTransformCache::Keep(const Key& key, std::shared_ptr<const ColorTransform> transform) {
    ++FMade;
    FEntries.emplace_front(key, std::move(transform));
    if (FEntries.size() > Capacity)
        FEntries.pop_back();
}

namespace {

std::shared_ptr<const ColorTransform> MakeTransform(const SourceColor& source,
                                                    const std::vector<uint8_t>& target,
                                                    PixelLayout srcLayout, PixelLayout dstLayout,
                                                    bool gray) {
    auto t = std::make_shared<ColorTransform>();
    t->Src = srcLayout;
    t->Dst = dstLayout;
    const std::vector<uint8_t> generic = source.Tag == SourceColor::Kind::GenericCmyk
                                             ? MakeGenericCmykProfile()
                                             : std::vector<uint8_t>{};
    const std::vector<uint8_t>& icc =
        source.Tag == SourceColor::Kind::GenericCmyk ? generic : source.Icc;
    Profile src(cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size())));
    if (!src) {
        TraceUnusable("unreadable ICC profile (" + std::to_string(icc.size()) + " bytes)");
        return nullptr;
    }
    // A plain number: a damaged profile names colour spaces the enumeration does not have.
    const cmsUInt32Number space = cmsGetColorSpace(src.get());
    if (!LayoutFits(srcLayout, space, gray)) {
        TraceUnusable("the profile's colour space does not fit the picture's pixels");
        return nullptr;
    }
    // Pictures in sRGB stay exactly as decoded, whatever the screen is.
    if (IsSrgb(src.get())) {
        t->Identity = true;
        return t;
    }
    Profile dst;
    if (!target.empty()) {
        dst.reset(cmsOpenProfileFromMem(target.data(), cmsUInt32Number(target.size())));
        if (dst && cmsGetColorSpace(dst.get()) != cmsSigRgbData)
            dst.reset();
        if (!dst)
            base::Trace("color", "the display's profile is unusable; converting to sRGB");
    }
    if (!dst)
        dst.reset(cmsCreate_sRGBProfile());
    if (MakeTables(*t, src.get(), dst.get()))
        return t;
    t->Lcms.reset(cmsCreateTransform(src.get(), LcmsFormat(srcLayout, space), dst.get(),
                                     LcmsFormat(dstLayout, cmsSigRgbData), INTENT_PERCEPTUAL,
                                     // Shared between threads: no one-pixel cache of its own.
                                     cmsFLAGS_NOCACHE));
    if (!t->Lcms) {
        TraceUnusable("no transform can be made from it");
        return nullptr;
    }
    return t;
}

} // namespace

ColorConversion PrepareColors(const ColorOptions& options, const SourceColor& source, bool gray,
                              PixelLayout srcLayout, PixelLayout dstLayout) {
    ColorConversion conversion;
    if (!options.Manage || source.Tag == SourceColor::Kind::Untagged ||
        source.Tag == SourceColor::Kind::Srgb)
        return conversion;
    const uint64_t sourceKey =
        source.Tag == SourceColor::Kind::GenericCmyk ? GenericCmykKey : HashOf(source.Icc);
    const uint64_t targetKey = options.Target.empty() ? SrgbKey : HashOf(options.Target);
    const int layouts = int(srcLayout) * 16 + int(dstLayout) * 2 + (gray ? 1 : 0);
    auto make = [&] { return MakeTransform(source, options.Target, srcLayout, dstLayout, gray); };
    std::shared_ptr<const ColorTransform> t =
        options.Cache ? options.Cache->Get({sourceKey, targetKey, layouts}, make) : make();
    if (t && !t->Identity)
        conversion.FTransform = std::move(t);
    return conversion;
}

void ColorConversion::Rows(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride,
                           int width, int y0, int y1) const {
    if (FTransform)
        FTransform->Rows(src, srcStride, dst, dstStride, width, y0, y1);
}

bool ConvertColors(const ColorOptions& options, const SourceColor& source, bool gray,
                   PixelLayout srcLayout, const uint8_t* src, size_t srcStride,
                   PixelLayout dstLayout, uint8_t* dst, size_t dstStride, int width, int height) {
    if (width <= 0 || height <= 0 ||
        (src == dst && BytesPerPixelOf(srcLayout) != BytesPerPixelOf(dstLayout)))
        return false;
    const ColorConversion c = PrepareColors(options, source, gray, srcLayout, dstLayout);
    if (!c)
        return false;
    // Below a megapixel a second thread costs more to start than it saves.
    if (int64_t(width) * height >= 1'000'000 && height >= 2 &&
        std::thread::hardware_concurrency() >= 2) {
        const int half = height / 2;
        std::thread helper;
        try {
            helper =
                std::thread([&] { c.Rows(src, srcStride, dst, dstStride, width, half, height); });
        } catch (const std::system_error&) {
            base::TraceSwallowed("colour conversion helper thread");
            // No thread to be had: this one does all rows.
        }
        if (helper.joinable()) {
            c.Rows(src, srcStride, dst, dstStride, width, 0, half);
            helper.join();
            return true;
        }
    }
    c.Rows(src, srcStride, dst, dstStride, width, 0, height);
    return true;
}

SourceColor ColorFromChromaticities(const double xy[8], double fileGamma) {
    if (!(fileGamma > 0.05 && fileGamma < 20))
        return {};
    for (int i = 0; i < 8; ++i)
        if (!(xy[i] > 0 && xy[i] < 1))
            return {};
    bool srgbPrimaries = true;
    for (int i = 0; i < 8; ++i)
        srgbPrimaries = srgbPrimaries && std::abs(xy[i] - SrgbXy[i]) < 0.01;
    // Writers describe sRGB as gamma 1/2.2 with its primaries.
    if (srgbPrimaries && std::abs(fileGamma - 1 / 2.2) < 0.01)
        return {SourceColor::Kind::Srgb, {}};
    Curve curve(cmsBuildGamma(nullptr, 1 / fileGamma));
    return SourceColor::FromIcc(RgbProfile(xy, curve.get()));
}

SourceColor ColorFromNclx(int primaries, int transfer) {
    static constexpr struct {
        int Code;
        double Xy[8];
    } Primaries[] = {
        {1, {0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06}},        // BT.709, sRGB
        {9, {0.3127, 0.3290, 0.708, 0.292, 0.170, 0.797, 0.131, 0.046}},  // BT.2020
        {11, {0.314, 0.351, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060}},   // DCI-P3
        {12, {0.3127, 0.3290, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060}}, // Display P3
    };
    const auto* found = std::find_if(std::begin(Primaries), std::end(Primaries),
                                     [&](const auto& p) { return p.Code == primaries; });
    // 2 is "unspecified": the picture's own colours are the best guess.
    if (primaries == 2 || found == std::end(Primaries))
        return {};
    Curve curve;
    switch (transfer) {
    case 1:
    case 6:
    case 14:
    case 15: {
        // Video's curve as the camera applied it.
        const double params[5] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
        curve.reset(cmsBuildParametricToneCurve(nullptr, 4, params));
        break;
    }
    case 2:
    case 13:
        curve = SrgbCurve();
        break;
    case 4:
        curve.reset(cmsBuildGamma(nullptr, 2.2));
        break;
    case 5:
        curve.reset(cmsBuildGamma(nullptr, 2.8));
        break;
    case 8:
        curve.reset(cmsBuildGamma(nullptr, 1.0));
        break;
    default:
        // High dynamic range curves (PQ, HLG) need tone mapping, not a profile.
        return {};
    }
    if (primaries == 1 && (transfer == 1 || transfer == 2 || transfer == 6 || transfer == 13 ||
                           transfer == 14 || transfer == 15))
        return {SourceColor::Kind::Srgb, {}};
    return SourceColor::FromIcc(RgbProfile(found->Xy, curve.get()));
}

} // namespace gfx
