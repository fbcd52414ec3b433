// Colour profiles embedded in pictures: every format's profile is found and the pixels come out
// as lcms2 itself converts the decoded pixels; pictures without a profile, or in sRGB, keep
// their decoded bytes; a damaged profile leaves the picture as decoded and says so in the trace.

#include "support/CodecFixtures.h"
#include "support/ColorProfiles.h"
#include "support/TempFolder.h"

#include "gfx/Codecs.h"
#include "gfx/ColorProfile.h"
#include "gfx/Draw.h"
#include "gfx/Heif.h"
#include "gfx/PngRead.h"
#include "gfx/Tiff.h"
#include "gfx/Webp.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <libheif/heif.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <tuple>

using namespace codectest;
using namespace testsupport::icc;

namespace {

// Each writer encodes a 16 x 16 picture, and the decoders and DecodedInks read it back at this
// size; RgbSamples takes its colour from the column, so W must not exceed its 16 colours.
constexpr int W = 16, H = 16;

// A gray profile with the D50 white point and a pure power curve of 1.6, serialised by Save; the
// curve is freed once the profile has been built from it.
Bytes Gray() {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.6);
    Bytes bytes = Save(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return bytes;
}
// lcms2's built-in sRGB profile as bytes; pictures tagged with it must come out of a managed
// decode unchanged.
Bytes Srgb() {
    return Save(cmsCreate_sRGBProfile());
}

// A CMYK press profile as a table: inks multiply the paper's light, with a little dot gain.
Bytes Cmyk() {
    // These two profiles exist only to build toLab, which the sampler gets as its cargo to turn
    // each computed RGB into Lab; both are closed once the table is filled.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile(), lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab =
        cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    // The profile is filled in by hand: a version 4 output profile with CMYK on the device side
    // and Lab as the connection space.
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(p, 4.3);
    cmsSetDeviceClass(p, cmsSigOutputClass);
    cmsSetColorSpace(p, cmsSigCmykData);
    cmsSetPCS(p, cmsSigLabData);
    cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    // Four channels in (C, M, Y, K) and three out (L, a, b).
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    // Seven grid points on each of the four ink axes: 7^4 = 2401 nodes, each holding three 16-bit
    // outputs.
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 7, 4, 3, nullptr);
    cmsStageSampleCLut16bit(
        clut,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
            double ink[4];
            for (int i = 0; i < 4; ++i)
                ink[i] = std::pow(in[i] / 65535.0, 0.8);
            // Black darkens all three channels alike; full black still lets a tenth of the light
            // through.
            const double k = 1 - 0.9 * ink[3];
            // Each ink absorbs its own channel: full cyan alone gives (0.05, 1, 1), a light blue
            // green.
            double rgb[3] = {(1 - 0.95 * ink[0]) * k, (1 - 0.9 * ink[1]) * k,
                             (1 - 0.85 * ink[2]) * k};
            cmsCIELab sample;
            cmsDoTransform(cargo, rgb, &sample, 1);
            // The Lab value is stored in lcms2's 16-bit Lab encoding, which is what a 16-bit table
            // expects.
            cmsFloat2LabEncoded(out, &sample);
            // Returning TRUE lets the sampler go on to the next grid node.
            return TRUE;
        },
        toLab, 0);
    // The table stands between curves (none here): the shape the file format wants.
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(pipeline, cmsAT_END, clut);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    // The local pipeline is freed right after the tag is written, so the profile keeps what
    // cmsWriteTag stored and does not refer to the local pipeline.
    cmsWriteTag(p, cmsSigAToB0Tag, pipeline);
    cmsPipelineFree(pipeline);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    return Save(p);
}

// ---------------------------------------------------------------------------------------------
// Pictures: saturated primaries, skin, sky, foliage and deep shadows, each in a few shades.

Bytes RgbSamples() {
    static const uint8_t Colours[][3] = {
        {255, 0, 0},    {0, 255, 0},     {0, 0, 255},     {255, 255, 0},
        {0, 255, 255},  {255, 0, 255},   {224, 172, 140}, {198, 134, 66},
        {90, 150, 220}, {60, 120, 40},   {20, 10, 5},     {3, 3, 3},
        {128, 64, 32},  {250, 240, 230}, {40, 200, 120},  {180, 30, 60}};
    Bytes rgb;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The column picks the colour and the row its shade, so each of the 16 colours fills
            // one column.
            const uint8_t* c = Colours[x];
            // Shades fall by 12 per row, from 255 on row 0 to 75 on row 15: skin (224, 172, 140)
            // on the last row becomes (65, 50, 41).
            const int shade = 255 - y * 12;
            for (int i = 0; i < 3; ++i)
                rgb.push_back(uint8_t(c[i] * shade / 255));
        }
    return rgb;
}

// Pixel i gets gray level i; W * H is 256, so every level from 0 to 255 appears exactly once.
Bytes GraySamples() {
    Bytes gray;
    for (int i = 0; i < W * H; ++i)
        gray.push_back(uint8_t(i));
    return gray;
}

// Adds an opaque alpha byte to each RGB triple, because the HEIC writer fills an interleaved RGBA
// plane.
Bytes RgbaOf(const Bytes& rgb) {
    Bytes rgba;
    for (size_t i = 0; i < rgb.size(); i += 3)
        rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    return rgba;
}

Bytes Jpeg(const Bytes& samples, int components, const Bytes& icc) {
    JpegInput in;
    in.Width = W;
    in.Height = H;
    in.Components = components;
    in.Space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    in.Samples = samples;
    return WithJpegProfile(MakeJpeg(in), icc);
}

// Encodes into memory through a write callback that appends to out; the optional chunks hook runs
// after IHDR and iCCP are set but before png_write_info, so whatever it sets is written in the
// header.
Bytes Png(const Bytes& samples, int components, const Bytes& icc,
          const std::function<void(png_structp, png_infop)>& chunks = {}) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, W, H, 8, components == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // An empty icc writes no iCCP chunk, which gives the untagged pictures.
    if (!icc.empty())
        png_set_iCCP(png, info, "picture", 0, icc.data(), png_uint_32(icc.size()));
    if (chunks)
        chunks(png, info);
    png_write_info(png, info);
    for (int y = 0; y < H; ++y)
        png_write_row(png, samples.data() + size_t(y) * W * size_t(components));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A lossless WebP in the extended container, with an ICCP chunk before the picture's.
Bytes Webp(const Bytes& samples, int, const Bytes& icc) {
    uint8_t* encoded = nullptr;
    // The component count is ignored: the samples are always read as RGB with a W * 3 stride,
    // which is why gray cases do not list WebP.
    const size_t size = WebPEncodeLosslessRGB(samples.data(), W, H, W * 3, &encoded);
    const Bytes simple(encoded, encoded + size);
    WebPFree(encoded);
    ByteWriter w;
    // The RIFF size is written as 0 here and patched at the end, once the file's length is known.
    w.Raw({'R', 'I', 'F', 'F'}).U32(0).Raw({'W', 'E', 'B', 'P'});
    // The VP8X payload is 10 bytes: a flags byte, whose 0x20 marks an ICC profile in the WebP
    // container, then three reserved bytes.
    w.Raw({'V', 'P', '8', 'X'}).U32(10).U8(0x20).U8(0).U8(0).U8(0);
    // Canvas width and height minus one, each stored as a 24-bit little-endian value: a 16-bit
    // part and then a zero high byte.
    w.U16(W - 1).U8(0).U16(H - 1).U8(0);
    w.Raw({'I', 'C', 'C', 'P'}).U32(uint32_t(icc.size())).Raw(icc);
    // RIFF chunks are padded to an even length; the size field keeps the unpadded count.
    if (icc.size() & 1)
        w.U8(0);
    // The first 12 bytes of the simple file ("RIFF", its size and "WEBP") are dropped, and its
    // picture chunk is appended as is.
    w.Raw(Bytes(simple.begin() + 12, simple.end()));
    // The RIFF size counts everything after the "RIFF" tag and the size field itself, hence the 8.
    w.Put32(4, uint32_t(w.Out.size() - 8));
    return w.Out;
}

// libtiff is given a path, so the file is written in a temporary folder and read back; the whole
// picture is a single strip.
Bytes Tiff(const Bytes& samples, int components, const Bytes& icc) {
    testsupport::TempFolder dir;
    const std::string path = dir.Path("p.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(W));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(H));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, components);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 components == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(H));
    if (!icc.empty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
    // TIFFWriteScanline takes a non-const buffer, so the const is cast away from the samples.
    for (int y = 0; y < H; ++y)
        TIFFWriteScanline(tif, const_cast<uint8_t*>(samples.data()) + size_t(y) * W * components,
                          uint32_t(y), 0);
    TIFFClose(tif);
    return ReadAll(path);
}

// nclx, when given, describes the colours instead of an ICC profile.
Bytes Heic(const Bytes& samples, int, const Bytes& icc,
           std::optional<std::pair<int, int>> nclx = std::nullopt) {
    // The component count is ignored and the samples are taken as RGB triples, so HEIC is not used
    // for gray cases.
    const Bytes rgba = RgbaOf(samples);
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder);
    // The encoding is lossy, so tests compare managed decodes against the file's own unmanaged
    // decode rather than against the samples.
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* image = nullptr;
    heif_image_create(W, H, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &image);
    heif_image_add_plane(image, heif_channel_interleaved, W, H, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Rows are copied one at a time because the plane's stride may be wider than W * 4.
    for (int y = 0; y < H; ++y)
        std::memcpy(plane + size_t(y) * size_t(stride), rgba.data() + size_t(y) * W * 4, W * 4);
    if (!icc.empty())
        heif_image_set_raw_color_profile(image, "prof", icc.data(), icc.size());
    heif_encoding_options* options = heif_encoding_options_alloc();
    // The nclx description is allocated in every case and freed after encoding, whether or not it
    // was used.
    heif_color_profile_nclx* n = heif_nclx_color_profile_alloc();
    if (nclx) {
        n->color_primaries = heif_color_primaries(nclx->first);
        n->transfer_characteristics = heif_transfer_characteristics(nclx->second);
        // The matrix is BT.601 and the range full; only primaries and transfer come from the
        // caller.
        n->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
        n->full_range_flag = 1;
        heif_image_set_nclx_color_profile(image, n);
        // The file's colour box is written from the options, not from the image.
        options->output_nclx_profile = n;
        options->macOS_compatibility_workaround_no_nclx_profile = 0;
    }
    heif_context_encode_image(ctx, image, encoder, options, nullptr);
    heif_encoding_options_free(options);
    heif_nclx_color_profile_free(n);
    testsupport::TempFolder dir;
    const std::string path = dir.Path("p.heic");
    // The context is written to a file and read back as bytes, like the TIFF writer does.
    heif_context_write_to_file(ctx, path.c_str());
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(ctx);
    return ReadAll(path);
}

// ---------------------------------------------------------------------------------------------

enum class Format { Jpeg, Png, Webp, Tiff, Heic };

const char* NameOf(Format f) {
    // Indexed by the enum's value, so this array must stay in the same order as Format.
    static const char* const Names[] = {"JPEG", "PNG", "WebP", "TIFF", "HEIC"};
    return Names[int(f)];
}

using Writer = std::function<Bytes(const Bytes&, int, const Bytes&)>;

// Png and Heic take extra defaulted parameters, so they are wrapped in lambdas to fit the
// three-argument Writer; the other writers already match it.
Writer WriterOf(Format f) {
    switch (f) {
    case Format::Jpeg:
        return Jpeg;
    case Format::Png:
        return [](const Bytes& s, int c, const Bytes& icc) { return Png(s, c, icc); };
    case Format::Webp:
        return Webp;
    case Format::Tiff:
        return Tiff;
    case Format::Heic:
        return [](const Bytes& s, int c, const Bytes& icc) { return Heic(s, c, icc); };
    }
    return {};
}

// The JPEG loader works on a path, so its bytes go through a temporary file; the other formats
// decode from memory. Tests pass {} as the colour options to get the plain decoded picture.
gfx::Bitmap Decode(Format f, const Bytes& bytes, const gfx::ColorOptions& color) {
    switch (f) {
    case Format::Jpeg: {
        testsupport::TempFolder dir;
        const std::string path = dir.Path("p.jpg");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        gfx::JpegDecodeOptions options;
        options.Color = &color;
        return gfx::LoadJpegEx(path, options).Picture;
    }
    case Format::Png:
        return gfx::DecodePngProfiled(bytes.data(), bytes.size(), 0, color);
    case Format::Webp:
        return gfx::DecodeWebpProfiled(bytes.data(), bytes.size(), 0, color);
    case Format::Tiff:
        return gfx::DecodeTiffProfiled(bytes.data(), bytes.size(), 0, color);
    case Format::Heic:
        return gfx::DecodeHeifProfiled(bytes.data(), bytes.size(), 0, color);
    }
    return {};
}

// Turns management on; a null cache and an empty target are passed through as given, and an empty
// target is the sRGB case that LcmsConverted mirrors.
gfx::ColorOptions Managed(gfx::ColorTransformCache* cache = nullptr, Bytes target = {}) {
    gfx::ColorOptions o;
    o.Manage = true;
    o.Cache = cache;
    o.Target = std::move(target);
    return o;
}

// lcms2's own conversion of the decoded pixels (B, G, R; gray pictures by their gray).
gfx::Bitmap LcmsConverted(const gfx::Bitmap& raw, const Bytes& icc, bool gray,
                          const Bytes& target = {}) {
    cmsHPROFILE in = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
    cmsHPROFILE out = target.empty()
                          ? cmsCreate_sRGBProfile()
                          : cmsOpenProfileFromMem(target.data(), cmsUInt32Number(target.size()));
    // Gray pictures are read through TYPE_GRAY_8; every output is written as B, G, R bytes, like
    // the bitmaps, with the perceptual intent.
    cmsHTRANSFORM t = cmsCreateTransform(in, gray ? TYPE_GRAY_8 : TYPE_BGR_8, out, TYPE_BGR_8,
                                         INTENT_PERCEPTUAL, 0);
    EXPECT_NE(t, nullptr);
    gfx::Bitmap result(raw.Width(), raw.Height());
    for (int y = 0; y < raw.Height(); ++y) {
        // The row is copied because the gray case repacks it in place before the transform reads
        // it.
        Bytes row(raw.ScanLine(y), raw.ScanLine(y) + raw.Stride());
        if (gray)
            for (int x = 0; x < raw.Width(); ++x)
                row[size_t(x)] = row[size_t(x) * 3];
        cmsDoTransform(t, row.data(), result.ScanLine(y), cmsUInt32Number(raw.Width()));
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    return result;
}

// Returns the largest per-byte difference; sizes are checked by expectations, and the loop stops
// at the shorter buffer so a size mismatch cannot read past either.
int MaxDifference(const gfx::Bitmap& a, const gfx::Bitmap& b) {
    EXPECT_EQ(a.Width(), b.Width());
    EXPECT_EQ(a.Height(), b.Height());
    int most = 0;
    for (size_t i = 0; i < a.ByteSize() && i < b.ByteSize(); ++i)
        most = std::max(most, std::abs(int(a.Bits()[i]) - int(b.Bits()[i])));
    return most;
}

// One profile under test: Make builds its bytes, Gray selects one-channel samples and a gray
// transform, and Formats lists the writers it goes through.
struct ProfileCase {
    const char* Name;
    std::function<Bytes()> Make;
    bool Gray;
    std::vector<Format> Formats;
    // A display profile to convert to instead of sRGB.
    std::function<Bytes()> Target = {};
};

TEST(ColorProfileTest, EachFormatsProfileConvertsAsLcmsDoes) {
    const std::vector<Format> all = {Format::Jpeg, Format::Png, Format::Webp, Format::Tiff,
                                     Format::Heic};
    const ProfileCase cases[] = {
        {"Adobe RGB", AdobeRgb, false, all},
        {"ProPhoto RGB", ProPhoto, false, all},
        {"Display P3", DisplayP3, false, all},
        {"gray", Gray, true, {Format::Jpeg, Format::Png, Format::Tiff}},
        {"ProPhoto RGB on an Adobe RGB display",
         ProPhoto,
         false,
         {Format::Jpeg, Format::Png},
         AdobeRgb},
    };
    for (const ProfileCase& c : cases) {
        const Bytes icc = c.Make();
        // No Target means an empty target, which both the decoder options and LcmsConverted take
        // as sRGB.
        const Bytes target = c.Target ? c.Target() : Bytes{};
        for (Format f : c.Formats) {
            SCOPED_TRACE(std::string(c.Name) + " in " + NameOf(f));
            const Bytes file =
                WriterOf(f)(c.Gray ? GraySamples() : RgbSamples(), c.Gray ? 1 : 3, icc);
            // The expected result is built from this unmanaged decode rather than from the
            // samples, so lossy JPEG and HEIC encoding does not count as error.
            const gfx::Bitmap raw = Decode(f, file, {});
            const gfx::Bitmap managed = Decode(f, file, Managed(nullptr, target));
            const gfx::Bitmap expected = LcmsConverted(raw, icc, c.Gray, target);
            // The tolerance allows 2 steps per byte between the decoder's conversion and lcms2's.
            EXPECT_LE(MaxDifference(managed, expected), 2);
            // The profile made a visible difference, so the comparison above means something.
            EXPECT_GT(MaxDifference(managed, raw), 8);
        }
    }
}

// A PNG without iCCP but with gAMA and cHRM must convert as its ProPhoto profile would, and an
// HEIC whose nclx colour box gives primaries and transfer must convert as Display P3 would.
TEST(ColorProfileTest, PngChunksAndHeifColourDescriptionsStandForProfiles) {
    const Bytes samples = RgbSamples();
    // gAMA and cHRM: ProPhoto's primaries and gamma.
    const Bytes chunks = Png(samples, 3, {}, [](png_structp png, png_infop info) {
        // libpng takes the file gamma, the reciprocal of the 1.8 display gamma.
        png_set_gAMA(png, info, 1 / 1.8);
        png_set_cHRM(png, info, D50.x, D50.y, ProPhotoPrimaries.Red.x, ProPhotoPrimaries.Red.y,
                     ProPhotoPrimaries.Green.x, ProPhotoPrimaries.Green.y, ProPhotoPrimaries.Blue.x,
                     ProPhotoPrimaries.Blue.y);
    });
    const gfx::Bitmap raw = Decode(Format::Png, chunks, {});
    EXPECT_LE(MaxDifference(Decode(Format::Png, chunks, Managed()),
                            LcmsConverted(raw, ProPhoto(), false)),
              2);
    // nclx: Display P3's primaries with sRGB's curve.
    const Bytes heic = Heic(samples, 3, {}, std::make_pair(12, 13));
    const gfx::Bitmap heicRaw = Decode(Format::Heic, heic, {});
    const gfx::Bitmap heicManaged = Decode(Format::Heic, heic, Managed());
    EXPECT_LE(MaxDifference(heicManaged, LcmsConverted(heicRaw, DisplayP3(), false)), 2);
    EXPECT_GT(MaxDifference(heicManaged, heicRaw), 8);
}

// Untagged and sRGB-described pictures must decode to exactly the same bytes with management on,
// whether the display is sRGB or has its own Adobe RGB profile.
TEST(ColorProfileTest, UntaggedAndSrgbPicturesKeepTheirDecodedBytes) {
    const Bytes samples = RgbSamples();
    const Bytes srgb = Srgb();
    const Bytes display = AdobeRgb();
    struct Case {
        std::string Name;
        Format Kind;
        Bytes File;
    };
    const std::vector<Case> cases = {
        {"untagged JPEG", Format::Jpeg, Jpeg(samples, 3, {})},
        {"untagged gray JPEG", Format::Jpeg, Jpeg(GraySamples(), 1, {})},
        {"untagged PNG", Format::Png, Png(samples, 3, {})},
        {"untagged HEIC", Format::Heic, Heic(samples, 3, {})},
        {"sRGB JPEG", Format::Jpeg, Jpeg(samples, 3, srgb)},
        {"sRGB PNG", Format::Png, Png(samples, 3, srgb)},
        {"sRGB WebP", Format::Webp, Webp(samples, 3, srgb)},
        {"sRGB TIFF", Format::Tiff, Tiff(samples, 3, srgb)},
        {"sRGB HEIC", Format::Heic, Heic(samples, 3, srgb)},
        {"PNG sRGB chunk", Format::Png,
         Png(samples, 3, {},
             [](png_structp png, png_infop info) {
                 png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
             })},
        {"HEIC described as sRGB", Format::Heic, Heic(samples, 3, {}, std::make_pair(1, 13))},
    };
    // Each case is decoded for an sRGB display and for an Adobe RGB display, and must equal the
    // unmanaged decode both times.
    for (const Case& c : cases)
        for (bool toDisplay : {false, true}) {
            SCOPED_TRACE(c.Name + (toDisplay ? " on a display with a profile" : ""));
            EXPECT_EQ(Decode(c.Kind, c.File, Managed(nullptr, toDisplay ? display : Bytes{})),
                      Decode(c.Kind, c.File, {}));
        }
}

// The CMYK inks a JPEG holds, decoded by libjpeg without any conversion.
Bytes DecodedInks(const Bytes& jpeg) {
    // Reads the samples stored in the JPEG as they are, asking libjpeg for CMYK output so nothing
    // is converted, into a buffer sized for a W x H picture with 4 bytes per pixel.
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&cinfo);
    Bytes inks(size_t(W) * H * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Rows are read one at a time, each at its own offset in the W * 4 byte stride.
        JSAMPROW row = inks.data() + size_t(cinfo.output_scanline) * W * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return inks;
}

// A CMYK JPEG with a profile must convert through it, whether its samples are stored inverted with
// the Adobe marker or plainly; without a profile, a standard one is used.
TEST(ColorProfileTest, CmykJpegsGoThroughTheirProfile) {
    const Bytes icc = Cmyk();
    Bytes inks;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            inks.insert(inks.end(), {uint8_t(x * 17), uint8_t(y * 17), uint8_t((x + y) * 8),
                                     uint8_t(x == y ? 200 : 0)});
    Bytes inverted = inks;
    for (uint8_t& v : inverted)
        v = uint8_t(255 - v);
    JpegInput in;
    in.Width = W;
    in.Height = H;
    in.Components = 4;
    in.Space = JCS_CMYK;
    // Adobe's way: inverted samples and the Adobe marker; and plain samples without it.
    in.Samples = inverted;
    const Bytes adobe = WithJpegProfile(MakeJpeg(in), icc);
    in.Samples = inks;
    const Bytes plain = WithJpegProfile(MakeJpeg(in), icc, true);
    for (const auto& [name, file, format] :
         {std::tuple{"Adobe", adobe, TYPE_CMYK_8_REV}, std::tuple{"plain", plain, TYPE_CMYK_8}}) {
        SCOPED_TRACE(name);
        cmsHPROFILE p = cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size()));
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHTRANSFORM t = cmsCreateTransform(p, format, srgb, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
        // The expected pixels come from this file's own decoded samples, so JPEG loss is not
        // counted.
        const Bytes decoded = DecodedInks(file);
        gfx::Bitmap expected(W, H);
        // All W * H pixels are converted in one call, from the packed ink buffer into the bitmap's
        // bytes.
        cmsDoTransform(t, decoded.data(), expected.Bits(), W * H);
        cmsDeleteTransform(t);
        cmsCloseProfile(p);
        cmsCloseProfile(srgb);
        const gfx::Bitmap managed = Decode(Format::Jpeg, file, Managed());
        EXPECT_LE(MaxDifference(managed, expected), 2);
        EXPECT_GT(MaxDifference(managed, Decode(Format::Jpeg, file, {})), 8);
    }
    // Without a profile a standard one stands in: no ink is white paper, full cyan a blue
    // green, all inks together near black.
    Bytes three(size_t(W) * H * 4, 0);
    three[4] = 255; // the second pixel's cyan
    // Bytes 8 to 11 are the four inks of the third pixel.
    std::fill_n(three.begin() + 8, 4, uint8_t(255));
    for (uint8_t& v : three)
        v = uint8_t(255 - v);
    in.Samples = three;
    const gfx::Bitmap standard = Decode(Format::Jpeg, MakeJpeg(in), Managed());
    const TColor paper = standard.Pixel(0, 0), cyan = standard.Pixel(1, 0),
                 black = standard.Pixel(2, 0);
    // Paper must average above 235 per channel.
    EXPECT_GT(gfx::GetRValue(paper) + gfx::GetGValue(paper) + gfx::GetBValue(paper), 3 * 235);
    // Cyan must be blue green: its blue must exceed its red by more than 60.
    EXPECT_LT(gfx::GetRValue(cyan) + 60, gfx::GetBValue(cyan));
    // All inks together must average below 40 per channel.
    EXPECT_LT(gfx::GetRValue(black) + gfx::GetGValue(black) + gfx::GetBValue(black), 3 * 40);
}

// Made counts the transforms the cache has built: two decodes of the Adobe RGB picture make one,
// those of the Display P3 picture one more, and the Adobe RGB picture aimed at a ProPhoto display
// a third.
TEST(ColorProfileTest, TransformsAreMadeOncePerPairOfProfiles) {
    gfx::ColorTransformCache cache;
    const Bytes adobe = Jpeg(RgbSamples(), 3, AdobeRgb());
    const Bytes p3 = Png(RgbSamples(), 3, DisplayP3());
    const gfx::Bitmap first = Decode(Format::Jpeg, adobe, Managed(&cache));
    // A decode through the cached transform must give the same pixels as the first.
    EXPECT_EQ(Decode(Format::Jpeg, adobe, Managed(&cache)), first);
    EXPECT_EQ(cache.Made(), 1);
    Decode(Format::Png, p3, Managed(&cache));
    Decode(Format::Png, p3, Managed(&cache));
    EXPECT_EQ(cache.Made(), 2);
    // Another display is another pair.
    Decode(Format::Jpeg, adobe, Managed(&cache, ProPhoto()));
    EXPECT_EQ(cache.Made(), 3);
}

TEST(ColorProfileTest, PicturesLargerThanAMegapixelConvertAsSmallOnesDo) {
    // A second thread takes part of the rows of a large picture (in a JPEG, band by band while
    // the decoder is still at work): every row must come out as on one thread.
    const Bytes icc = ProPhoto();
    // The picture is 1200 x 1100 pixels, about 1.3 megapixels.
    constexpr int Big = 1200;
    gfx::Bitmap picture(Big, Big - 100);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < Big; ++x)
            picture.SetPixel(x, y, gfx::RGB(uint8_t(x * 255 / Big), uint8_t(y), uint8_t(x ^ y)));
    gfx::Bitmap whole = picture;
    // Converts in place: source and destination are the same bits with the same stride, laid out
    // as B, G, R.
    ASSERT_TRUE(gfx::ConvertColors(Managed(), gfx::SourceColor::FromIcc(icc), false,
                                   gfx::PixelLayout::Bgr, whole.Bits(), whole.Stride(),
                                   gfx::PixelLayout::Bgr, whole.Bits(), whole.Stride(),
                                   whole.Width(), whole.Height()));
    EXPECT_LE(MaxDifference(whole, LcmsConverted(picture, icc, false)), 2);

    Bytes rgb;
    // The picture is repacked as R, G, B triples for the JPEG writer.
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < Big; ++x) {
            const gfx::TColor c = picture.Pixel(x, y);
            rgb.insert(rgb.end(), {gfx::GetRValue(c), gfx::GetGValue(c), gfx::GetBValue(c)});
        }
    JpegInput in;
    in.Width = picture.Width();
    in.Height = picture.Height();
    in.Samples = rgb;
    const Bytes jpeg = WithJpegProfile(MakeJpeg(in), icc);
    const gfx::Bitmap decoded = Decode(Format::Jpeg, jpeg, Managed());
    // The expected pixels are lcms2's conversion of the unmanaged decode of the same file, so JPEG
    // loss is not counted.
    EXPECT_LE(MaxDifference(decoded, LcmsConverted(Decode(Format::Jpeg, jpeg, {}), icc, false)), 2);

    // Fitted while it decodes, the rows are converted before they are fitted, as the whole
    // picture's are.
    testsupport::TempFolder dir;
    const std::string path = dir.Path("p.jpg");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    const gfx::ColorOptions managed = Managed();
    gfx::JpegDecodeOptions options;
    options.Color = &managed;
    // The callback sets the size to 700 x 641 whatever size it is given, and returns true to ask
    // for fitting.
    options.FitTo = [](int, int, int& w, int& h) {
        w = 700;
        h = 641;
        return true;
    };
    const gfx::JpegDecoded fitted = gfx::LoadJpegEx(path, options);
    ASSERT_TRUE(fitted.Fitted);
    gfx::Bitmap expected(700, 641);
    // The expected fitted picture is the managed full-size decode scaled with DrawScaled, and the
    // comparison is exact.
    gfx::DrawScaled(expected, expected.Bounds(), decoded);
    EXPECT_TRUE(fitted.Picture == expected);
}

// A damaged profile: the picture is shown as decoded and the trace says why. The trace file is
// chosen once per process, so the damaged pictures are decoded in a child.
TEST(ColorProfileDeathTest, DamagedProfilesLeaveThePictureAsDecodedAndATraceLine) {
    // In the threadsafe style the child runs the test binary again from the start, which is why
    // the trace path is passed through the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from the top: it takes the parent's file from the
    // environment instead of naming one of its own.
    std::optional<testsupport::TempFolder> dir;
    std::string trace;
    if (const char* inherited = std::getenv("COLOR_TRACE_TEST_FILE")) {
        trace = inherited;
    } else {
        dir.emplace();
        trace = dir->Path("trace.txt");
        ::setenv("COLOR_TRACE_TEST_FILE", trace.c_str(), 1);
    }
    const Bytes icc = AdobeRgb();
    const Bytes samples = RgbSamples();
    // The truncated profile keeps only its first half.
    Bytes truncated(icc.begin(), icc.begin() + long(icc.size() / 2));
    Bytes garbage = icc;
    // Every third byte, starting at byte 0, is flipped, so the profile's header is damaged too.
    for (size_t i = 0; i < garbage.size(); i += 3)
        garbage[i] ^= 0xA5;
    Bytes missingPiece = Jpeg(samples, 3, icc);
    // The second of the APP2 pieces (written last first) renamed to an APP3 segment.
    for (size_t i = 2, seen = 0; i + 1 < missingPiece.size(); ++i)
        if (missingPiece[i] == 0xFF && missingPiece[i + 1] == 0xE2 && ++seen == 2) {
            missingPiece[i + 1] = 0xE3;
            break;
        }
    // Five damaged files, so exactly five trace lines are expected.
    const std::vector<std::pair<Format, Bytes>> files = {
        {Format::Jpeg, Jpeg(samples, 3, truncated)},
        {Format::Jpeg, Jpeg(samples, 3, garbage)},
        {Format::Jpeg, missingPiece},
        {Format::Webp, Webp(samples, 3, truncated)},
        {Format::Tiff, Tiff(samples, 3, garbage)},
    };
    // The child names the trace file before its first decode. It exits with 0 only if every
    // managed decode equals the plain one; after the first mismatch, the remaining files are not
    // decoded.
    EXPECT_EXIT(
        {
            ::setenv("IMAGESAVER_TRACE", trace.c_str(), 1);
            bool same = true;
            for (const auto& [format, file] : files)
                same = same && Decode(format, file, Managed()) == Decode(format, file, {});
            std::exit(same ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // Unmanaged decodes must add no such line, since the count must equal the number of damaged
    // files.
    std::ifstream in(trace);
    std::string line;
    int lines = 0;
    while (std::getline(in, line))
        lines += line.find("color: profile not used") != std::string::npos;
    EXPECT_EQ(lines, int(files.size()));
    ::unsetenv("COLOR_TRACE_TEST_FILE");
}

} // namespace
