#include "gfx/CodecUtil.h"
#include "gfx/Codecs.h"
#include "gfx/ColorProfile.h"

#include "base/Trace.h"

#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include <jerror.h>

namespace gfx {

namespace {

// libjpeg's own working memory (a progressive file keeps every coefficient of the image) may
// not grow past this, whatever the header claims.
constexpr long MaxJpegWorkingMemory = 512L << 20;
// Real progressive files have about ten scans; thousands of tiny ones only burn time.
constexpr int MaxJpegScans = 1000;

struct JpegErrorManager {
    jpeg_error_mgr Manager;
    jpeg_progress_mgr Progress;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

JpegErrorManager& ErrorsOf(j_common_ptr cinfo) {
    return *reinterpret_cast<JpegErrorManager*>(cinfo->err);
}

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    JpegErrorManager& errors = ErrorsOf(cinfo);
    // Running out of the memory allowance surfaces as a missing temporary-file store.
    if (cinfo->err->msg_code == JERR_NO_BACKING_STORE)
        std::snprintf(errors.Message, JMSG_LENGTH_MAX, "picture needs too much memory to decode");
    else
        cinfo->err->format_message(cinfo, errors.Message);
    std::longjmp(errors.Jump, 1);
}

void JpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0)
        return;
    // A truncated file would otherwise decode as grey rows and count as success; other
    // warnings (stray bytes between markers and the like) leave a usable picture.
    if (cinfo->err->msg_code == JWRN_JPEG_EOF)
        JpegErrorExit(cinfo);
    cinfo->err->num_warnings++;
}

void JpegProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor)
        return;
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > MaxJpegScans) {
        std::snprintf(ErrorsOf(cinfo).Message, JMSG_LENGTH_MAX, "too many progressive scans");
        std::longjmp(ErrorsOf(cinfo).Jump, 1);
    }
}

// The steps that may jump back on a libjpeg error live in functions of their own that hold
// no C++ objects, so a longjmp never skips a destructor nor clobbers a local.
bool CreateJpeg(jpeg_decompress_struct* cinfo) {
    if (setjmp(ErrorsOf(reinterpret_cast<j_common_ptr>(cinfo)).Jump))
        return false;
    jpeg_create_decompress(cinfo);
    return true;
}

bool ReadJpegHeader(jpeg_decompress_struct* cinfo, const uint8_t* data, size_t size) {
    if (setjmp(ErrorsOf(reinterpret_cast<j_common_ptr>(cinfo)).Jump))
        return false;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    // The EXIF block says which way up the picture goes.
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    // The colour profile, in pieces of up to 64 kB.
    jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(cinfo, TRUE);
    return true;
}

bool SetUpJpegOutput(jpeg_decompress_struct* cinfo, unsigned scaleNum) {
    if (setjmp(ErrorsOf(reinterpret_cast<j_common_ptr>(cinfo)).Jump))
        return false;
    cinfo->scale_num = scaleNum;
    cinfo->scale_denom = 8;
    cinfo->dct_method = JDCT_ISLOW;
    cinfo->do_fancy_upsampling = TRUE;
    cinfo->quantize_colors = FALSE;
    // libjpeg has no CMYK to RGB conversion; those are converted below.
    bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_calc_output_dimensions(cinfo);
    return true;
}

// For a progressive file this reads every scan, so damaged or missing data is found before
// the bitmap is allocated.
bool StartJpeg(jpeg_decompress_struct* cinfo) {
    if (setjmp(ErrorsOf(reinterpret_cast<j_common_ptr>(cinfo)).Jump))
        return false;
    jpeg_start_decompress(cinfo);
    return true;
}

// CMYK pictures arrive in cmyk, four bytes a pixel, for converting afterwards; the others
// straight into the bitmap.
bool DecodeJpegRows(jpeg_decompress_struct* cinfo, Bitmap* bmp, uint8_t* cmyk,
                    void (*decoded)(void*, int), void* context) {
    if (setjmp(ErrorsOf(reinterpret_cast<j_common_ptr>(cinfo)).Jump))
        return false;
    const size_t cmykStride = size_t(cinfo->output_width) * BytesPerQuadPixel;
    while (cinfo->output_scanline < cinfo->output_height) {
        const int y = int(cinfo->output_scanline);
        JSAMPROW rows[4];
        int count = 0;
        for (; count < 4 && y + count < bmp->Height(); ++count)
            rows[count] = cmyk ? cmyk + size_t(y + count) * cmykStride : bmp->ScanLine(y + count);
        jpeg_read_scanlines(cinfo, rows, JDIMENSION(count));
        decoded(context, int(cinfo->output_scanline));
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

// Converts the colours of a picture's rows on a thread of its own while the decoder is still
// at work on the rows below, so that on two cores the conversion adds next to nothing to the
// time a picture takes to load. Small pictures are converted at the end, on this thread.
class TRowConverter {
public:
    TRowConverter(const ColorConversion& conversion, const uint8_t* src, size_t srcStride,
                  uint8_t* dst, size_t dstStride, int width, int height)
        : FConversion(conversion), FSrc(src), FDst(dst), FSrcStride(srcStride),
          FDstStride(dstStride), FWidth(width), FHeight(height) {
        if (!FConversion || int64_t(width) * height < 1'000'000 ||
            std::thread::hardware_concurrency() < 2)
            return;
        try {
            FThread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // No thread to be had: everything is converted at the end.
        }
    }
    ~TRowConverter() { Stop(false); }
    TRowConverter(const TRowConverter&) = delete;
    TRowConverter& operator=(const TRowConverter&) = delete;

    // Rows above row are decoded. Called by the decoder after every few rows; the worker
    // hears of them in bands, not row by row.
    static void Decoded(void* self, int row) {
        auto* me = static_cast<TRowConverter*>(self);
        if (!me->FThread.joinable() || (row - me->FPublished < Band && row < me->FHeight))
            return;
        me->FPublished = row;
        {
            std::lock_guard lock(me->FLock);
            me->FReady = row;
        }
        me->FWake.notify_one();
    }

    // Every row is decoded: converts what is left and waits for the worker. Without convert
    // (the decode failed) the worker just stops.
    void Stop(bool convert) {
        if (FThread.joinable()) {
            {
                std::lock_guard lock(FLock);
                FEnd = true;
                FAbandon = !convert;
                if (convert)
                    FReady = FHeight;
            }
            FWake.notify_one();
            FThread.join();
        } else if (convert && FConversion) {
            FConversion.Rows(FSrc, FSrcStride, FDst, FDstStride, FWidth, 0, FHeight);
        }
    }

private:
    static constexpr int Band = 64;

    void Run() {
        std::unique_lock lock(FLock);
        int done = 0;
        for (;;) {
            FWake.wait(lock, [&] { return FReady > done || FEnd; });
            if (FAbandon || (FEnd && FReady == done))
                return;
            const int to = FReady;
            lock.unlock();
            FConversion.Rows(FSrc, FSrcStride, FDst, FDstStride, FWidth, done, to);
            done = to;
            lock.lock();
        }
    }

    const ColorConversion& FConversion;
    const uint8_t* FSrc;
    uint8_t* FDst;
    size_t FSrcStride, FDstStride;
    int FWidth, FHeight;
    int FPublished = 0; // the decoder's side only
    std::mutex FLock;
    std::condition_variable FWake;
    int FReady = 0;
    bool FEnd = false, FAbandon = false;
    std::thread FThread;
};

// The plain ink formula, for CMYK pictures when colours are not managed.
void CmykToBgr(const uint8_t* cmyk, bool inverted, Bitmap& bmp) {
    for (int y = 0; y < bmp.Height(); ++y) {
        uint8_t* dst = bmp.ScanLine(y);
        for (int x = 0; x < bmp.Width(); ++x, cmyk += BytesPerQuadPixel) {
            unsigned c = cmyk[0], m = cmyk[1], yellow = cmyk[2], k = cmyk[3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                yellow = 255 - yellow;
                k = 255 - k;
            }
            dst[x * BytesPerPixel] = uint8_t((yellow * k + 127) / 255);
            dst[x * BytesPerPixel + 1] = uint8_t((m * k + 127) / 255);
            dst[x * BytesPerPixel + 2] = uint8_t((c * k + 127) / 255);
        }
    }
}

// The ICC profile of the APP2 segments, its pieces joined in their sequence numbers' order.
// A missing, repeated or stray piece makes the whole profile unusable.
SourceColor ColorOf(const jpeg_decompress_struct& cinfo) {
    static constexpr char Signature[] = "ICC_PROFILE"; // with its terminating zero
    constexpr size_t Header = sizeof Signature + 2;
    std::vector<const jpeg_marker_struct*> pieces;
    int count = 0;
    bool broken = false;
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 2 || m->data_length < Header ||
            std::memcmp(m->data, Signature, sizeof Signature) != 0)
            continue;
        const int seq = m->data[sizeof Signature], n = m->data[sizeof Signature + 1];
        if (pieces.empty()) {
            count = n;
            pieces.assign(size_t(n), nullptr);
        }
        if (n != count || seq < 1 || seq > count || pieces[size_t(seq - 1)]) {
            broken = true;
            break;
        }
        pieces[size_t(seq - 1)] = m;
    }
    if (pieces.empty() && !broken)
        return {};
    std::vector<uint8_t> icc;
    for (const jpeg_marker_struct* m : pieces) {
        if (!m) {
            broken = true;
            break;
        }
        icc.insert(icc.end(), m->data + Header, m->data + m->data_length);
    }
    if (broken || icc.empty()) {
        base::Trace("color", "profile not used: its JPEG segments are out of order or missing");
        return {};
    }
    return SourceColor::FromIcc(std::move(icc));
}

struct DecompressGuard {
    jpeg_decompress_struct* Info;
    ~DecompressGuard() { jpeg_destroy_decompress(Info); }
};

ExifInfo ExifOf(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1)
            continue;
        ExifInfo info = ParseExif(m->data, m->data_length);
        if (info.Orientation != 1 || !info.DateTimeOriginal.empty())
            return info;
    }
    return {};
}

// The smallest M of the decoder's M/8 scales at which a w x h picture still covers its fit
// into a boxW x boxH box (the fit makes one side equal to the box's and the other no
// larger), so fitting afterwards only ever shrinks. Only scales that divide both sides
// exactly: a partly filled last row or column would shift the fitted picture by a fraction
// of a pixel. Camera sizes are multiples of 8, so they all qualify.
unsigned CoveringScale(unsigned w, unsigned h, int boxW, int boxH) {
    if (boxW <= 0 || boxH <= 0)
        return 8;
    for (unsigned m = 1; m < 8; ++m) {
        bool covers =
            uint64_t(w) * m >= uint64_t(boxW) * 8 || uint64_t(h) * m >= uint64_t(boxH) * 8;
        if (covers && (w * m) % 8 == 0 && (h * m) % 8 == 0)
            return m;
    }
    return 8;
}

} // namespace

Bitmap LoadJpeg(const std::string& path) {
    return LoadJpegEx(path, {}).Picture;
}

JpegDecoded LoadJpegEx(const std::string& path, const JpegDecodeOptions& options) {
    std::vector<uint8_t> bytes = codec::ReadPictureFile(path);
    return codec::WithFileName(path, [&] {
        jpeg_decompress_struct cinfo{};
        JpegErrorManager errors{};
        cinfo.err = jpeg_std_error(&errors.Manager);
        errors.Manager.error_exit = JpegErrorExit;
        errors.Manager.emit_message = JpegEmitMessage;
        errors.Progress.progress_monitor = JpegProgress;
        if (!CreateJpeg(&cinfo))
            codec::Fail(errors.Message);
        DecompressGuard guard{&cinfo};
        cinfo.mem->max_memory_to_use = MaxJpegWorkingMemory;
        cinfo.progress = &errors.Progress;

        if (!ReadJpegHeader(&cinfo, bytes.data(), bytes.size()))
            codec::Fail(errors.Message);
        JpegDecoded result;
        // Read while the markers are kept: finishing the decode frees them.
        const ColorOptions unmanaged;
        const ColorOptions& color = options.Color ? *options.Color : unmanaged;
        SourceColor source = color.Manage ? ColorOf(cinfo) : SourceColor{};
        // Bad EXIF reads as upright; it never stops the picture.
        if (options.Orient)
            result.Exif = ExifOf(cinfo);
        const int orientation = result.Exif.Orientation;
        const bool swap = OrientationSwapsSides(orientation);
        result.FullWidth = int(swap ? cinfo.image_height : cinfo.image_width);
        result.FullHeight = int(swap ? cinfo.image_width : cinfo.image_height);
        // The box is given upright; the stored picture may lie on its side.
        const unsigned scale = CoveringScale(cinfo.image_width, cinfo.image_height,
                                             swap ? options.BoxHeight : options.BoxWidth,
                                             swap ? options.BoxWidth : options.BoxHeight);
        if (!SetUpJpegOutput(&cinfo, scale))
            codec::Fail(errors.Message);
        CheckPictureSize(cinfo.output_width, cinfo.output_height);
        // Huffman coding spends at least one bit on every 8 x 8 block of the first component
        // (its DC difference), so a file too short for that is truncated or lies about its
        // size; a few hundred bytes must not make us clear a bitmap of hundreds of megabytes.
        if (!cinfo.arith_code && cinfo.num_components > 0 &&
            uint64_t(cinfo.comp_info[0].width_in_blocks) * cinfo.comp_info[0].height_in_blocks >
                uint64_t(bytes.size()) * 8)
            codec::Fail("file too short for the picture size it names");
        if (!StartJpeg(&cinfo))
            codec::Fail(errors.Message);
        Bitmap bmp(int(cinfo.output_width), int(cinfo.output_height));
        std::vector<uint8_t> cmyk;
        const bool isCmyk = cinfo.out_color_space == JCS_CMYK;
        // Adobe's writers store CMYK inverted, and the Adobe marker is how a reader can tell.
        const bool inverted = cinfo.saw_Adobe_marker;
        if (isCmyk) {
            cmyk.resize(size_t(cinfo.output_width) * cinfo.output_height * BytesPerQuadPixel);
            if (source.Tag == SourceColor::Kind::Untagged)
                source.Tag = SourceColor::Kind::GenericCmyk;
        }
        const ColorConversion conversion =
            isCmyk ? PrepareColors(color, source, false,
                                   inverted ? PixelLayout::CmykInverted : PixelLayout::Cmyk,
                                   PixelLayout::Bgr)
                   : PrepareColors(color, source, cinfo.jpeg_color_space == JCS_GRAYSCALE,
                                   PixelLayout::Bgr, PixelLayout::Bgr);
        const size_t cmykStride = size_t(bmp.Width()) * BytesPerQuadPixel;
        TRowConverter converter(conversion, isCmyk ? cmyk.data() : bmp.Bits(),
                                isCmyk ? cmykStride : bmp.Stride(), bmp.Bits(), bmp.Stride(),
                                bmp.Width(), bmp.Height());
        if (!DecodeJpegRows(&cinfo, &bmp, isCmyk ? cmyk.data() : nullptr, TRowConverter::Decoded,
                            &converter))
            codec::Fail(errors.Message);
        converter.Stop(true);
        if (isCmyk && !conversion)
            CmykToBgr(cmyk.data(), inverted, bmp);
        result.Picture = ApplyOrientation(std::move(bmp), orientation);
        return result;
    });
}

void LoadJpegBitmap(const std::string& fileName, Bitmap& bitmap) {
    // The target keeps its picture when decoding fails.
    bitmap = LoadJpeg(fileName);
}

} // namespace gfx
