#include "gfx/CodecUtil.h"
#include "gfx/Codecs.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <gif_lib.h>

namespace gfx {

namespace {

struct GifSource {
    const uint8_t* Data;
    size_t Size;
    size_t Pos;
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    size_t count = std::min(size_t(std::max(length, 0)), source->Size - source->Pos);
    std::memcpy(out, source->Data + source->Pos, count);
    source->Pos += count;
    return int(count);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

std::string GifErrorText(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "GIF error " + std::to_string(code);
}

[[noreturn]] void FailGif(const GifFileType* gif) {
    codec::Fail(GifErrorText(gif->Error));
}

// Interlaced rows arrive in four passes: every 8th row from 0, every 8th from 4, every 4th
// from 2, every 2nd from 1.
constexpr int InterlaceStart[4] = {0, 4, 2, 1};
constexpr int InterlaceStep[4] = {8, 8, 4, 2};

// The first image is taken as an opaque bitmap: a transparent index keeps its palette colour
// (only icons show the caller's colour through their transparent parts). The caller's colour
// fills just the parts of the logical screen the image does not cover.
Bitmap ComposeFirstImage(GifFileType* gif, TColor background, size_t bytesLeft) {
    const GifImageDesc& image = gif->Image;
    const int64_t frameWidth = image.Width, frameHeight = image.Height;
    CheckPictureSize(frameWidth, frameHeight);
    // Every pixel of the frame comes out of an LZW code, which takes at least one bit and stands
    // for at most 4096 pixels, and a frame whose data ends early is refused while decoding. One
    // that names more pixels than its remaining bytes could ever give is refused before its
    // canvas is allocated. The logical screen has no such bound: the background fills it for
    // free, so a small file may rightly describe a large screen.
    constexpr int64_t MaxPixelsPerByte = 8 * 4096;
    if (frameWidth * frameHeight > int64_t(bytesLeft) * MaxPixelsPerByte)
        codec::Fail("file too short for the picture size it names");

    // A zero or absurd logical screen cannot be the intended canvas; the frame's own extent is.
    const int64_t screenWidth = gif->SWidth, screenHeight = gif->SHeight;
    const bool screenUsable =
        screenWidth > 0 && screenHeight > 0 && screenWidth * screenHeight <= MaxPicturePixels;
    int left = image.Left, top = image.Top;
    int64_t canvasWidth = screenWidth, canvasHeight = screenHeight;
    if (!screenUsable) {
        left = top = 0;
        canvasWidth = frameWidth;
        canvasHeight = frameHeight;
    }
    if (canvasWidth <= 0 || canvasHeight <= 0)
        codec::Fail("GIF image has no pixels");

    // Local table, else global, else a grey ramp; indices past the table stay black.
    uint8_t palette[256 * BytesPerPixel] = {};
    const ColorMapObject* map = image.ColorMap ? image.ColorMap : gif->SColorMap;
    if (map != nullptr && map->Colors != nullptr) {
        int count = std::clamp(map->ColorCount, 0, 256);
        for (int i = 0; i < count; ++i) {
            palette[i * BytesPerPixel] = map->Colors[i].Blue;
            palette[i * BytesPerPixel + 1] = map->Colors[i].Green;
            palette[i * BytesPerPixel + 2] = map->Colors[i].Red;
        }
    } else {
        for (int i = 0; i < 256; ++i)
            std::memset(palette + i * BytesPerPixel, i, BytesPerPixel);
    }

    Bitmap canvas(int(canvasWidth), int(canvasHeight), background);
    std::vector<GifPixelType> line(size_t(std::max<int64_t>(frameWidth, 1)));
    const int visibleTo = int(std::clamp<int64_t>(canvasWidth - left, 0, frameWidth));

    auto placeRow = [&](int row) {
        if (DGifGetLine(gif, line.data(), int(frameWidth)) == GIF_ERROR)
            FailGif(gif);
        const int64_t y = int64_t(top) + row;
        if (y >= canvasHeight || visibleTo == 0)
            return;
        uint8_t* dst = canvas.ScanLine(int(y)) + size_t(left) * BytesPerPixel;
        for (int x = 0; x < visibleTo; ++x)
            std::memcpy(dst + size_t(x) * BytesPerPixel,
                        palette + size_t(line[size_t(x)]) * BytesPerPixel, BytesPerPixel);
    };

    if (frameWidth > 0) {
        if (image.Interlace) {
            for (int pass = 0; pass < 4; ++pass)
                for (int64_t row = InterlaceStart[pass]; row < frameHeight;
                     row += InterlaceStep[pass])
                    placeRow(int(row));
        } else {
            for (int64_t row = 0; row < frameHeight; ++row)
                placeRow(int(row));
        }
    }
    return canvas;
}

} // namespace

Bitmap LoadGif(const std::string& path, TColor background) {
    std::vector<uint8_t> bytes = codec::ReadPictureFile(path);
    return codec::WithFileName(path, [&] {
        GifSource source{bytes.data(), bytes.size(), 0};
        int error = 0;
        std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, ReadGifBytes, &error));
        if (!gif)
            codec::Fail(GifErrorText(error));

        // Extensions before the first image (its graphic control block among them) change
        // nothing in a still picture: they are skipped.
        for (;;) {
            GifRecordType type;
            if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
                FailGif(gif.get());
            switch (type) {
            case EXTENSION_RECORD_TYPE: {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                    FailGif(gif.get());
                while (block != nullptr)
                    if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                        FailGif(gif.get());
                break;
            }
            case IMAGE_DESC_RECORD_TYPE:
                if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
                    FailGif(gif.get());
                return ComposeFirstImage(gif.get(), background, bytes.size() - source.Pos);
            case TERMINATE_RECORD_TYPE:
                codec::Fail("GIF file holds no image");
            default:
                codec::Fail("unexpected GIF record");
            }
        }
    });
}

} // namespace gfx
