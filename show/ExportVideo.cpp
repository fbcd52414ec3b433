/*
 * Writes an export's rendered BGR frames as a YUV4MPEG2 file, a folder of PNG frames, or an
 * ffmpeg-encoded video fed a Y4M stream through a pipe. OpenFrameWriter picks the writer from the
 * output name after checking the target folder. Each writer fills a hidden temporary name beside
 * the target that holds the process id, and only Finish renames it into place; a writer destroyed
 * before a successful Finish removes that temporary output. Frames flagged unchanged skip work:
 * Y4M reuses the previous conversion and PNG output hard-links the previous file.
 */
#include "show/ExportVideo.h"

#include "show/ExportMusic.h"

#include "gfx/Codecs.h"
#include "gfx/Simd.h"
#include "platform/Process.h"
#include "show/ExportVideoSsse3.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace show {

// --- Colour conversion ----------------------------------------------------------------------

void TI420Frame::SetSize(int w, int h) {
    Width = w;
    Height = h;
    // One full-size Y plane followed by U and V at half width and half height, rounded down;
    // 1920x1080 gives 2073600 + 2 * 960 * 540 = 3110400 bytes.
    Data.resize(size_t(w) * h + 2 * size_t(w / 2) * (h / 2));
}

namespace {

// Y of one pixel, 8.8 fixed point: 16 + (66 R + 129 G + 25 B) / 256, rounded.
inline uint8_t Luma(const uint8_t* p) {
    // Bytes are in BGR order, so p[0] is blue and p[2] red; white gives 235 and black 16, the
    // limited range the Y4M header declares.
    return uint8_t(((25 * p[0] + 129 * p[1] + 66 * p[2] + 128) >> 8) + 16);
}

void LumaRowPlain(const uint8_t* bgr, uint8_t* y, int x, int width) {
    for (; x < width; ++x)
        y[x] = Luma(bgr + size_t(x) * gfx::BytesPerPixel);
}

// One row of luma, vectorised where the processor can.
void LumaRow(const uint8_t* bgr, uint8_t* y, int width) {
    int x = 0;
#ifdef SHOW_LUMA_SSSE3
    // The SSSE3 routine returns how many pixels it converted, and the plain loop finishes the rest
    // from that point.
    if (gfx::UseSsse3())
        x = ssse3::LumaRow(bgr, y, width);
#endif
    LumaRowPlain(bgr, y, x, width);
}

void ChromaRow(const uint8_t* top, const uint8_t* bottom, uint8_t* u, uint8_t* v, int width) {
    // Each U and V sample covers a 2x2 block read as two 3-byte pixels from each of the two rows;
    // an odd last column gets no chroma.
    for (int x = 0; x < width / 2; ++x) {
        const uint8_t* a = top + size_t(x) * 6;
        const uint8_t* b = bottom + size_t(x) * 6;
        int sb = a[0] + a[3] + b[0] + b[3];
        int sg = a[1] + a[4] + b[1] + b[4];
        int sr = a[2] + a[5] + b[2] + b[5];
        // The block's sums are four times the average: the weights' shift grows by two.
        u[x] = uint8_t(((-38 * sr - 74 * sg + 112 * sb + 512) >> 10) + 128);
        v[x] = uint8_t(((112 * sr - 94 * sg - 18 * sb + 512) >> 10) + 128);
    }
}

} // namespace

void BgrToI420(const gfx::Bitmap& bgr, TI420Frame& frame) {
    const int w = frame.Width, h = frame.Height;
    // Rows go in pairs because both rows feed one chroma row.
    for (int row = 0; row < h; row += 2) {
        const uint8_t* top = bgr.ScanLine(row);
        const uint8_t* bottom = bgr.ScanLine(row + 1);
        LumaRow(top, frame.Y() + size_t(row) * w, w);
        LumaRow(bottom, frame.Y() + size_t(row + 1) * w, w);
        ChromaRow(top, bottom, frame.U() + size_t(row / 2) * (w / 2),
                  frame.V() + size_t(row / 2) * (w / 2), w);
    }
}

// --- Output names ---------------------------------------------------------------------------

namespace {

std::string LowerExt(const std::string& path) {
    // The extension keeps its dot and is lowered byte by byte, so "X.MKV" gives ".mkv".
    std::string ext = fs::path(path).extension().string();
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool EndsWithSlash(const std::string& s) {
    return !s.empty() && s.back() == '/';
}

std::string WithoutSlash(std::string s) {
    // Stops at one character so "/" itself stays a path.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// The folder an output goes into, which must exist and be writable.
void CheckParentFolder(const std::string& out) {
    // The slash is stripped first because the parent of "out/frames/" would be "out/frames"
    // itself; a bare name has an empty parent, which means the current folder.
    fs::path parent = fs::path(WithoutSlash(out)).parent_path();
    if (parent.empty())
        parent = ".";
    std::error_code ec;
    if (!fs::is_directory(parent, ec))
        throw TExportError("cannot write " + out + ": the folder " + parent.string() +
                           " does not exist");
    if (::access(parent.c_str(), W_OK) != 0)
        throw TExportError("cannot write " + out + ": the folder " + parent.string() +
                           " is not writable");
}

std::string TempName(const std::string& out) {
    fs::path p(WithoutSlash(out));
    // "clips/show.mp4" from process 4242 gives "clips/.show.mp4.part-4242": hidden, in the same
    // folder so the final rename stays on one filesystem, and apart from other processes' exports.
    return (p.parent_path() / ("." + p.filename().string() + ".part-" + std::to_string(getpid())))
        .string();
}

FILE* CreateTemp(const std::string& temp, const std::string& out) {
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        throw TExportError("cannot write " + out + ": " + std::strerror(errno));
    return f;
}

void RenameInto(const std::string& temp, const std::string& out) {
    // On POSIX the rename replaces a file that already stands at out.
    if (std::rename(temp.c_str(), out.c_str()) != 0)
        throw TExportError("cannot write " + out + ": " + std::strerror(errno));
}

} // namespace

TOutputKind OutputKindOf(const std::string& out) {
    std::error_code ec;
    // A trailing slash or an existing directory means PNG frames, even when the name ends in a
    // video extension.
    if (EndsWithSlash(out) || fs::is_directory(out, ec))
        return TOutputKind::PngFolder;
    std::string ext = LowerExt(out);
    if (ext == ".y4m")
        return TOutputKind::Y4m;
    if (ext == ".mp4" || ext == ".webm" || ext == ".mkv")
        return TOutputKind::Ffmpeg;
    throw TExportError("the output must end in .y4m, .mp4, .webm or .mkv, or be a folder (end "
                       "it in /) for PNG frames: " +
                       out);
}

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    // Without PATH only /usr/bin and /bin are searched.
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The loop runs to start == size so the entry after the last colon is tried; empty entries are
    // skipped rather than taken as the current folder.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

// --- YUV4MPEG2 ------------------------------------------------------------------------------

namespace {

// Writes the stream to an open file (a temporary file, or ffmpeg's input pipe).
class TY4mStream {
public:
    TY4mStream(FILE* f, int w, int h, int fps) : FFile(f) {
        FFrame.SetSize(w, h);
        // F is fps:1, Ip progressive, A1:1 square pixels, and the colour range matches the 16..235
        // luma that Luma produces.
        std::fprintf(f, "YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n", w, h,
                     fps);
    }
    void Write(const gfx::Bitmap& bgr, bool unchanged) {
        // FConverted makes the first frame convert even when flagged unchanged; later unchanged
        // frames write the previous planes again.
        if (!unchanged || !FConverted)
            BgrToI420(bgr, FFrame);
        FConverted = true;
        if (std::fwrite("FRAME\n", 1, 6, FFile) != 6 ||
            std::fwrite(FFrame.Data.data(), 1, FFrame.Data.size(), FFile) != FFrame.Data.size())
            throw TExportError(std::string("writing the video failed: ") + std::strerror(errno));
    }

private:
    FILE* FFile;
    TI420Frame FFrame;
    bool FConverted = false;
};

class TY4mWriter : public TFrameWriter {
public:
    TY4mWriter(const std::string& out, int w, int h, int fps)
        : FOut(out), FTemp(TempName(out)), FFile(CreateTemp(FTemp, out)) {
        // A 1 MiB buffer batches the large frame writes.
        std::setvbuf(FFile, nullptr, _IOFBF, 1 << 20);
        FStream = std::make_unique<TY4mStream>(FFile, w, h, fps);
    }
    ~TY4mWriter() override {
        // A still-open file means Finish never ran, so the partial output is discarded.
        if (FFile) {
            std::fclose(FFile);
            std::remove(FTemp.c_str());
        }
    }
    void WriteFrame(const gfx::Bitmap& frame, bool unchanged) override {
        FStream->Write(frame, unchanged);
    }
    void Finish() override {
        FILE* f = FFile;
        // The pointer is cleared before fclose, so the destructor cannot close it a second time
        // even when this close fails.
        FFile = nullptr;
        if (std::fclose(f) != 0) {
            std::remove(FTemp.c_str());
            throw TExportError("cannot write " + FOut + ": " + std::strerror(errno));
        }
        try {
            RenameInto(FTemp, FOut);
        } catch (...) {
            std::remove(FTemp.c_str());
            throw;
        }
    }

private:
    std::string FOut, FTemp;
    FILE* FFile;
    std::unique_ptr<TY4mStream> FStream;
};

// --- PNG frames -----------------------------------------------------------------------------

// Frames go into a temporary folder beside the target; at the end the folder is renamed to the
// target, or, when the target folder exists already, its files are moved into it.
class TPngFolderWriter : public TFrameWriter {
public:
    explicit TPngFolderWriter(const std::string& out)
        : FOut(WithoutSlash(out)), FTemp(TempName(out)) {
        std::error_code ec;
        // Clears anything left under the same name by an earlier run that had this process id.
        fs::remove_all(FTemp, ec);
        if (!fs::create_directory(FTemp, ec))
            throw TExportError("cannot write " + out + ": " + ec.message());
    }
    ~TPngFolderWriter() override {
        if (!FTemp.empty()) {
            std::error_code ec;
            fs::remove_all(FTemp, ec);
        }
    }
    void WriteFrame(const gfx::Bitmap& frame, bool unchanged) override {
        char name[32];
        // Six-digit zero-padded numbers keep the files in frame order when sorted by name.
        std::snprintf(name, sizeof name, "frame-%06d.png", FCount++);
        std::string path = FTemp + "/" + name;
        // A frame that did not change is the same file again: a hard link costs nothing.
        if (unchanged && !FLast.empty() && ::link(FLast.c_str(), path.c_str()) == 0) {
            FLast = path;
            return;
        }
        gfx::SavePng(frame, path);
        FLast = path;
    }
    void Finish() override {
        std::error_code ec;
        // A missing target takes the whole folder by rename; into an existing one each frame is
        // moved, replacing same-named files and leaving others there.
        if (!fs::exists(FOut, ec)) {
            RenameInto(FTemp, FOut);
        } else {
            for (const auto& entry : fs::directory_iterator(FTemp))
                RenameInto(entry.path().string(),
                           (fs::path(FOut) / entry.path().filename()).string());
            fs::remove_all(FTemp, ec);
        }
        // Cleared only after success; if Finish throws, the destructor still removes what remains
        // of the temporary folder.
        FTemp.clear();
    }

private:
    std::string FOut, FTemp, FLast;
    int FCount = 0;
};

// --- ffmpeg ---------------------------------------------------------------------------------

// The Y4M stream goes to ffmpeg's standard input; the music files are further inputs, joined
// into one track that is padded with silence and cut to the video's length.
class TFfmpegWriter : public TFrameWriter {
public:
    TFfmpegWriter(const std::string& out, int w, int h, int fps, const TAudioTrack& audio,
                  double seconds)
        : FOut(out), FTemp(TempName(out)) {
        std::string ffmpeg = FindProgram("ffmpeg");
        if (ffmpeg.empty())
            throw TExportError("writing " + LowerExt(out) +
                               " needs ffmpeg: install it (apt-get install ffmpeg), or export "
                               "to .y4m or a folder of PNG frames");
        // Claims the name and proves the folder takes files before anything runs.
        std::fclose(CreateTemp(FTemp, out));
        // ffmpeg's error output goes to this log, which LastLogLine reads.
        FLog = FTemp + ".log";

        std::string ext = LowerExt(out);
        // Input 0 is the Y4M pipe, so the music inputs are numbered from 1.
        std::vector<std::string> args{ffmpeg, "-hide_banner", "-loglevel", "error",
                                      "-f",   "yuv4mpegpipe", "-i",        "pipe:0"};
        std::vector<std::string> inputs =
            audio.DecodeMp3 ? DecodeMpegMusic(audio.Files, FTemp, FMusicTemps) : audio.Files;
        for (const std::string& file : inputs) {
            args.push_back("-i");
            // The "file:" prefix makes ffmpeg read every name as a plain file path.
            args.push_back("file:" + file);
        }
        if (!audio.Files.empty()) {
            std::string graph;
            // The graph counts audio.Files and relies on DecodeMpegMusic returning one input per
            // file; two files give
            // "[1:a:0]...[a0];[2:a:0]...[a1];[a0][a1]concat=n=2:v=0:a=1,apad[music]", each stream
            // brought to 48 kHz planar-float stereo so concat gets matching streams.
            for (size_t i = 0; i < audio.Files.size(); ++i)
                graph += "[" + std::to_string(i + 1) +
                         ":a:0]aresample=48000,aformat=sample_fmts=fltp:channel_layouts=stereo[a" +
                         std::to_string(i) + "];";
            for (size_t i = 0; i < audio.Files.size(); ++i)
                graph += "[a" + std::to_string(i) + "]";
            graph += "concat=n=" + std::to_string(audio.Files.size()) + ":v=0:a=1,apad[music]";
            args.insert(args.end(), {"-filter_complex", graph, "-map", "0:v", "-map", "[music]"});
        }
        if (ext == ".webm") {
            // VP9 in constant-quality mode (bitrate 0, crf 32) with the fastest realtime settings.
            args.insert(args.end(), {"-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "32", "-deadline",
                                     "realtime", "-cpu-used", "8", "-row-mt", "1"});
            if (!audio.Files.empty())
                args.insert(args.end(), {"-c:a", "libopus", "-b:a", "128k"});
        } else {
            // Every other container, .mp4 and .mkv, gets H.264 in 4:2:0.
            args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "20",
                                     "-pix_fmt", "yuv420p"});
            if (!audio.Files.empty())
                args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
        }
        // The music is padded with silence without end: the video's end ends the file.
        if (!audio.Files.empty())
            args.push_back("-shortest");
        // Without a positive length no -t is given and the video ends with the stream.
        if (seconds > 0) {
            char duration[32];
            std::snprintf(duration, sizeof duration, "%.3f", seconds);
            args.insert(args.end(), {"-t", duration});
        }
        // Tags the output as BT.601 limited range, the coefficients and range BgrToI420 uses.
        args.insert(args.end(), {"-colorspace", "smpte170m", "-color_primaries", "smpte170m",
                                 "-color_trc", "smpte170m", "-color_range", "tv"});
        // +faststart moves the MP4 index to the front of the file.
        if (ext == ".mp4")
            args.insert(args.end(), {"-movflags", "+faststart", "-f", "mp4"});
        else if (ext == ".webm")
            args.insert(args.end(), {"-f", "webm"});
        else
            args.insert(args.end(), {"-f", "matroska"});
        // -y lets ffmpeg overwrite the empty placeholder made above.
        args.insert(args.end(), {"-y", "file:" + FTemp});
        Start(args);
        // The Y4M header goes into the pipe at once, before the first frame.
        FStream = std::make_unique<TY4mStream>(FPipe, w, h, fps);
    }
    ~TFfmpegWriter() override {
        // Destroyed without Finish: closing the input ends ffmpeg's stream, and waiting reaps the
        // process before its files are removed.
        if (FFfmpeg.Running()) {
            FFfmpeg.CloseInput();
            Wait();
        }
        // FDone is set only after the rename, so any earlier failure discards the temporary
        // output.
        if (!FDone)
            std::remove(FTemp.c_str());
        std::remove(FLog.c_str());
    }
    void WriteFrame(const gfx::Bitmap& frame, bool unchanged) override {
        try {
            FStream->Write(frame, unchanged);
        } catch (const TExportError&) {
            // A failed pipe write is reported with the last line ffmpeg wrote to its log.
            throw TExportError("ffmpeg stopped: " + LastLogLine());
        }
    }
    void Finish() override {
        FPipe = nullptr;
        // Closing the input gives ffmpeg the end of its stream so it can finish the file; a failed
        // flush or a nonzero exit code fails the export before anything is renamed.
        bool flushed = FFfmpeg.CloseInput();
        int status = Wait();
        if (!flushed || status != 0)
            throw TExportError("ffmpeg failed: " + LastLogLine());
        RenameInto(FTemp, FOut);
        FDone = true;
    }

private:
    void Start(const std::vector<std::string>& args) {
        // Standard output is discarded and error output lands in the log file.
        if (!FFfmpeg.Start({.Args = args,
                            .Input = platform::TStream::Pipe,
                            .Output = platform::TStream::Null,
                            .ErrorFile = FLog}))
            throw TExportError("cannot start ffmpeg: " + FFfmpeg.ErrorText());
        FPipe = FFfmpeg.InputStream();
        std::setvbuf(FPipe, nullptr, _IOFBF, 1 << 20);
    }
    int Wait() { return FFfmpeg.Wait().Code; }
    std::string LastLogLine() const {
        FILE* f = std::fopen(FLog.c_str(), "rb");
        std::string last, line;
        if (f) {
            char buf[512];
            // Lines longer than the buffer come in pieces, so the last non-empty piece is what is
            // kept.
            while (std::fgets(buf, sizeof buf, f)) {
                line = buf;
                while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                    line.pop_back();
                if (!line.empty())
                    last = line;
            }
            std::fclose(f);
        }
        return last.empty() ? "it gave no reason" : last;
    }

    std::string FOut, FTemp, FLog;
    TMusicTemps FMusicTemps;
    platform::TProcess FFfmpeg;
    FILE* FPipe = nullptr; // its input, which the stream writes
    bool FDone = false;
    std::unique_ptr<TY4mStream> FStream;
};

} // namespace

std::unique_ptr<TFrameWriter> OpenFrameWriter(const std::string& out, int width, int height,
                                              int fps, const TAudioTrack& audio, double seconds) {
    // The name is checked before the folder, so a wrong extension is reported first.
    TOutputKind kind = OutputKindOf(out);
    CheckParentFolder(out);
    switch (kind) {
    case TOutputKind::Y4m:
        return std::make_unique<TY4mWriter>(out, width, height, fps);
    case TOutputKind::PngFolder:
        return std::make_unique<TPngFolderWriter>(out);
    case TOutputKind::Ffmpeg:
        return std::make_unique<TFfmpegWriter>(out, width, height, fps, audio, seconds);
    }
    // Reached only for a kind outside the three handled ones.
    return nullptr;
}

} // namespace show
