/*
 * Feeds the picture decoders broken files and expects every failure to come out as an exception,
 * never as a crash or an empty picture. Fixtures builds one valid file for each decoder path:
 * JPEG, an interlaced GIF, several BMP encodings, and ICO with DIB and PNG entries. One test cuts
 * each fixture at every length, another overwrites every byte in turn, and a third hand-edits
 * headers into impossible ones. Each decoder is wrapped as a Loader with one signature so the same
 * loops drive all four, and ScratchDir turns each byte buffer into a file for the loader to read.
 */
#include "support/CodecFixtures.h"

#include "gfx/Codecs.h"

#include <functional>

using namespace codectest;

namespace {

using Loader = std::function<gfx::Bitmap(const std::string&)>;

// The GIF and ICO decoders take a second colour argument; Black is passed to both.
const Loader Jpeg = [](const std::string& p) { return gfx::LoadJpeg(p); };
const Loader Gif = [](const std::string& p) { return gfx::LoadGif(p, Black); };
const Loader Bmp = [](const std::string& p) { return gfx::LoadBmp(p); };
const Loader Ico = [](const std::string& p) { return gfx::LoadIco(p, Black); };

// One valid file and the decoder that must read it; a name is kept for SCOPED_TRACE.
struct Fixture {
    const char* Name;
    Loader Load;
    Bytes Data;
    // Every cut shorter than this must fail. A GIF whose first image is complete loads even
    // without its trailer byte, so there the last cut is allowed to succeed.
    size_t FailBelow;
};

// Gives every sample a different, repeatable value, wrapping modulo 256 through uint8_t; for
// example x = 1, y = 2, c = 1 gives 13 + 14 + 50 = 77.
Bytes Ramp(int w, int h, int components) {
    Bytes b;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c)
                b.push_back(uint8_t(x * 13 + y * 7 + c * 50));
    return b;
}

// An ICO DIB's height counts the colour rows and the AND-mask rows together, so it is doubled and
// the mask bytes go after the pixels. The layout is taken by value, so the caller's copy keeps its
// height.
Bytes IconDib(BmpLayout layout, const Bytes& andMask) {
    layout.Height *= 2;
    layout.Pixels.insert(layout.Pixels.end(), andMask.begin(), andMask.end());
    return MakeDib(layout);
}

std::vector<Fixture> Fixtures() {
    std::vector<Fixture> f;
    // For a 100-byte GIF, cuts of 0 to 98 bytes must fail and the 99-byte cut, which lacks only
    // the trailer, may load.
    auto add = [&](const char* name, const Loader& load, Bytes data, bool gif = false) {
        size_t failBelow = gif ? data.size() - 1 : data.size();
        f.push_back({name, load, std::move(data), failBelow});
    };
    add("jpeg 4:2:0", Jpeg,
        MakeJpeg({.Width = 19,
                  .Height = 11,
                  .HSampling = 2,
                  .VSampling = 2,
                  .Samples = Ramp(19, 11, 3)}));
    add("jpeg progressive", Jpeg,
        MakeJpeg({.Width = 12, .Height = 9, .Progressive = true, .Samples = Ramp(12, 9, 3)}));
    add("jpeg grey", Jpeg,
        MakeJpeg({.Width = 8,
                  .Height = 8,
                  .Components = 1,
                  .Space = JCS_GRAYSCALE,
                  .Samples = Ramp(8, 8, 1)}));
    // The frame has 63 indices; i * 7 % 4 cycles 0, 3, 2, 1, so every entry of the four-colour
    // table is used.
    GifFrame frame{1, 1, 7, 9, true, {Olive, Teal, Red, Blue}, 2, {}};
    for (int i = 0; i < 63; ++i)
        frame.Indices.push_back(uint8_t(i * 7 % 4));
    add("gif interlaced", Gif, MakeGif({9, 11, {Red, Green}, {frame}}), true);
    add("bmp 8 bpp", Bmp,
        MakeBmp({.Width = 3,
                 .Height = 2,
                 .BitCount = 8,
                 .Palette = {Red, Green, Blue},
                 .Pixels = {0, 1, 2, 0, 2, 1, 0, 0}}));
    add("bmp 24 bpp", Bmp, MakeBmp({.Width = 2, .Height = 2, .Pixels = Bytes(16, 0x40)}));
    add("bmp OS/2", Bmp,
        MakeBmp({.HeaderSize = 12,
                 .Width = 2,
                 .Height = 1,
                 .BitCount = 4,
                 .Palette = {Red, Green},
                 .Pixels = {0x10, 0, 0, 0}}));
    add("bmp 16 bpp bit fields", Bmp,
        MakeBmp({.Width = 2,
                 .Height = 1,
                 .BitCount = 16,
                 .Compression = 3,
                 .Masks = {0xF800, 0x07E0, 0x001F},
                 .Pixels = {1, 2, 3, 4}}));
    add("bmp RLE8", Bmp,
        MakeBmp(
            {.Width = 4,
             .Height = 3,
             .BitCount = 8,
             .Compression = 1,
             .Palette = {White, Red, Green, Blue},
             .Pixels = {0, 3, 1, 2, 3, 0, 2, 1, 0, 0, 0, 2, 1, 0, 1, 2, 0, 2, 1, 1, 1, 3, 0, 1}}));
    add("bmp RLE4", Bmp,
        MakeBmp({.Width = 8,
                 .Height = 1,
                 .BitCount = 4,
                 .Compression = 2,
                 .Palette = {White, Red, Green, Blue},
                 .Pixels = {3, 0x12, 0, 5, 0x23, 0x12, 0x30, 0, 0, 1}}));
    add("ico two DIB entries", Ico,
        MakeIco({{IconDib({.Width = 2,
                           .Height = 2,
                           .BitCount = 4,
                           .Palette = {Red, Blue},
                           .Pixels = {0x10, 0, 0, 0, 0x01, 0, 0, 0}},
                          {0x80, 0, 0, 0, 0, 0, 0, 0}),
                  2, 2, 4},
                 {IconDib({.Width = 1, .Height = 1, .BitCount = 32, .Pixels = {1, 2, 3, 128}},
                          {0, 0, 0, 0}),
                  1, 1, 32}}));
    add("ico PNG entry", Ico, MakeIco({{MakePngRgba(2, 2, Ramp(2, 2, 4)), 2, 2, 32}}));
    return f;
}

// Takes the bytes by value, so the fixture it patches is left as it was.
Bytes With32(Bytes b, size_t pos, uint32_t v) {
    ByteWriter w{std::move(b)};
    w.Put32(pos, v);
    return w.Out;
}

// Returns the offset of the first 0xFF byte that is followed by the marker byte, and throws when
// there is none, so a fixture without the marker fails loudly.
size_t FindMarker(const Bytes& jpeg, uint8_t marker) {
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker)
            return i;
    throw std::runtime_error("marker not found");
}

} // namespace

// The lengths run from 0, the empty file, up to FailBelow - 1, and each cut is written from the
// start of the fixture.
TEST(CodecBadInput, EveryTruncationIsAnError) {
    ScratchDir dir;
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.Name);
        // The whole fixture loads, so a failure below is the cut's doing.
        ASSERT_NO_THROW(f.Load(dir.Write("whole", f.Data)));
        for (size_t length = 0; length < f.FailBelow; ++length)
            EXPECT_THROW(f.Load(dir.Write("cut", f.Data, length)), std::runtime_error)
                << "cut to " << length << " of " << f.Data.size() << " bytes";
    }
}

// XOR with 0x81 flips the top and bottom bits, so the third value always differs from the
// original; 0x00 or 0xFF may match it. Only runtime_error is caught, so any other exception ends
// the test as a failure.
TEST(CodecBadInput, DamagedBytesNeverCrash) {
    // Every byte of every fixture overwritten in turn; run under the sanitizers this finds
    // reads past buffers. A decode may fail or succeed, but a success is a real picture.
    ScratchDir dir;
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.Name);
        for (size_t i = 0; i < f.Data.size(); ++i)
            for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(f.Data[i] ^ 0x81)}) {
                Bytes damaged = f.Data;
                damaged[i] = value;
                try {
                    gfx::Bitmap bmp = f.Load(dir.Write("damaged", damaged));
                    EXPECT_FALSE(bmp.Empty()) << "byte " << i << " set to " << int(value);
                } catch (const std::runtime_error&) {
                }
            }
    }
}

TEST(CodecBadInput, HostileHeadersAreRefused) {
    const Bytes baseJpeg = MakeJpeg({.Width = 8, .Height = 8, .Samples = Ramp(8, 8, 3)});
    Bytes hugeJpeg = baseJpeg;
    // In a SOF segment the two length bytes and the precision byte come before height and width,
    // so sof + 5 and sof + 7 are their high bytes, and 0xFF there makes both at least 65280.
    size_t sof = FindMarker(hugeJpeg, 0xC0);
    hugeJpeg[sof + 5] = hugeJpeg[sof + 7] = 0xFF; // 65xxx x 65xxx
    Bytes hugeProgressive =
        MakeJpeg({.Width = 8, .Height = 8, .Progressive = true, .Samples = Ramp(8, 8, 3)});
    size_t sof2 = FindMarker(hugeProgressive, 0xC2);
    hugeProgressive[sof2 + 5] = hugeProgressive[sof2 + 6] = 0x3F; // 16191 x 8
    hugeProgressive[sof2 + 7] = hugeProgressive[sof2 + 8] = 0x3F; // x 16191: near the limit

    // Every GIF case begins with the same six-byte signature and then the hand-written body.
    const Bytes gifHeader = {'G', 'I', 'F', '8', '9', 'a'};
    auto gif = [&](Bytes body) {
        Bytes b = gifHeader;
        b.insert(b.end(), body.begin(), body.end());
        return b;
    };
    // 65535 x 65535 screen and frame, no global table; LZW code size 2, no data.
    Bytes gifHuge = gif(
        {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 0, 0x3B});
    Bytes gifNoImage = gif({4, 0, 4, 0, 0, 0, 0, 0x3B});
    // A 2 x 1 frame whose code stream is clear then end: too few pixels.
    Bytes gifShortStream =
        gif({2, 0, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 1, 0x2C, 0, 0x3B});

    auto bmp = [](BmpLayout s) { return MakeBmp(s); };
    Bytes bmpOffsetPastEnd =
        With32(bmp({.Width = 1, .Height = 1, .Pixels = {1, 2, 3, 0}}), 10, 1000);
    Bytes bmpOffsetInHeader =
        With32(bmp({.Width = 1, .Height = 1, .Pixels = {1, 2, 3, 0}}), 10, 20);
    Bytes bmpHeaderSize4G =
        With32(bmp({.Width = 1, .Height = 1, .Pixels = {1, 2, 3, 0}}), 14, 0xFFFFFFF0u);
    // The ICO header is 6 bytes and an entry's image offset sits 12 bytes into its entry, so this
    // moves the first image to offset 5000, past the end of the file.
    Bytes icoPastEnd = With32(MakeIco({{Bytes(40, 0), 1, 1, 1}}), 6 + 12, 5000);
    Bytes hugePng = MakePngRgba(2, 2, Ramp(2, 2, 4));
    hugePng[16] = hugePng[20] = 0x01; // 16 M x 16 M in the header
    // Colour rows present, AND mask missing.
    Bytes icoNoMask = MakeIco(
        {{MakeDib({.Width = 1, .Height = 2, .BitCount = 24, .Pixels = {1, 2, 3, 0}}), 1, 1, 24}});

    // TooLarge cases must throw gfx::PictureTooLarge itself, so a decoder that reports a huge size
    // as plain corruption fails the check.
    struct Case {
        const char* Name;
        Loader Load;
        Bytes Data;
        bool TooLarge; // refused by the pixel limit rather than as corrupt
    } cases[] = {
        {"jpeg 65k x 65k", Jpeg, hugeJpeg, true},
        {"progressive jpeg near the limit, no data", Jpeg, hugeProgressive, false},
        {"not a jpeg", Jpeg, {0xFF, 0xD8, 0xFF, 0xD9}, false},
        {"gif 65535 x 65535 screen and frame", Gif, gifHuge, true},
        {"gif without an image", Gif, gifNoImage, false},
        {"gif code stream ends early", Gif, gifShortStream, false},
        {"not a gif", Gif, {'G', 'I', 'F', '8', '7'}, false},
        {"bmp claiming 2^31 pixels", Bmp,
         bmp({.Width = 65536, .Height = 32768, .Pixels = {0, 0, 0, 0}}), true},
        {"bmp top-down with the most negative height", Bmp,
         bmp({.Width = 1, .Height = INT32_MIN, .Pixels = {0, 0, 0, 0}}), true},
        {"bmp negative palette size", Bmp,
         bmp({.Width = 1,
              .Height = 1,
              .BitCount = 8,
              .Palette = {Red},
              .ColorsUsed = 0xFFFFFFFF, // -1 as stored
              .Pixels = {0, 0, 0, 0}}),
         false},
        {"bmp palette larger than 256", Bmp,
         bmp({.Width = 1,
              .Height = 1,
              .BitCount = 8,
              .Palette = {Red},
              .ColorsUsed = 257,
              .Pixels = {0, 0, 0, 0}}),
         false},
        {"bmp 7 bits per pixel", Bmp,
         bmp({.Width = 1, .Height = 1, .BitCount = 7, .Pixels = {0, 0, 0, 0}}), false},
        {"bmp JPEG compression", Bmp,
         bmp({.Width = 1, .Height = 1, .Compression = 4, .Pixels = {0, 0, 0, 0}}), false},
        {"bmp RLE8 at 24 bits", Bmp,
         bmp({.Width = 1, .Height = 1, .Compression = 1, .Pixels = {0, 1}}), false},
        {"bmp zero width", Bmp, bmp({.Width = 0, .Height = 1, .Pixels = {0, 0, 0, 0}}), false},
        {"bmp header size 4 GB", Bmp, bmpHeaderSize4G, false},
        {"bmp pixel offset past the end", Bmp, bmpOffsetPastEnd, false},
        {"bmp pixel offset inside the header", Bmp, bmpOffsetInHeader, false},
        {"not a bmp", Bmp, {'B', 'A', 0, 0}, false},
        {"ico without images", Ico, {0, 0, 1, 0, 0, 0}, false},
        {"ico entry past the end", Ico, icoPastEnd, false},
        {"ico PNG entry 16M x 16M", Ico, MakeIco({{hugePng, 0, 0, 32}}), true},
        {"ico without its AND mask", Ico, icoNoMask, false},
    };
    // Every case is written to the same file name, each one overwriting the last.
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string path = dir.Write("hostile", c.Data);
        if (c.TooLarge)
            EXPECT_THROW(c.Load(path), gfx::PictureTooLarge);
        else
            EXPECT_THROW(c.Load(path), std::runtime_error);
    }
}

// Covers a folder with a picture's extension, a zero-byte file and a path that does not exist,
// passed to each of the four loaders.
TEST(CodecBadInput, FoldersEmptyAndMissingFilesAreErrors) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.Path("folder.jpg"));
    const std::string paths[] = {dir.Path("folder.jpg"), dir.Write("empty", {}),
                                 dir.Path("missing")};
    for (const Loader& load : {Jpeg, Gif, Bmp, Ico})
        for (const std::string& path : paths)
            EXPECT_THROW(load(path), std::runtime_error) << path;
}
