#pragma once
// Where the frames of an exported show go: a YUV4MPEG2 stream, a folder of numbered PNG
// pictures, or an ffmpeg process that encodes (and adds the music). Each writer works under a
// temporary name and only Finish puts the result under the final one, so a failed or
// interrupted export never leaves a partial file where the user asked for the video.

#include "gfx/Bitmap.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace show {

// A failure the user can mend (bad output name, unwritable folder, missing tool).
class TExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// 8-bit 4:2:0 planes, limited range with the ITU-R BT.601 weights; each chroma sample is the
// average of its 2 x 2 block. Width and height are even.
struct TI420Frame {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Data; // Y plane, then U, then V
    void SetSize(int w, int h);
    uint8_t* Y() { return Data.data(); }
    uint8_t* U() { return Data.data() + size_t(Width) * Height; }
    uint8_t* V() { return U() + size_t(Width / 2) * (Height / 2); }
};

// bgr must be Width x Height of frame.
void BgrToI420(const gfx::Bitmap& bgr, TI420Frame& frame);

enum class TOutputKind { Y4m, PngFolder, Ffmpeg };

// The kind an output name asks for, or TExportError for one we cannot write.
TOutputKind OutputKindOf(const std::string& out);

struct TAudioTrack {
    std::vector<std::string> Files; // in playing order
    bool Loop = false;
    // MP3 files go through our decoder library (false: the saver plays them through the media
    // player, so ffmpeg decodes them as that would).
    bool DecodeMp3 = true;
};

class TFrameWriter {
public:
    virtual ~TFrameWriter() = default;
    // The same frame again, unchanged since the last call: writers may reuse their work.
    virtual void WriteFrame(const gfx::Bitmap& frame, bool unchanged) = 0;
    // Puts the result under its final name.
    virtual void Finish() = 0;
};

// Checks the output (its folder must exist and take a file) before any work is done and opens
// the writer; the temporary file or folder is removed again if the writer is destroyed
// unfinished. seconds is the video's length when known in advance (0: not).
std::unique_ptr<TFrameWriter> OpenFrameWriter(const std::string& out, int width, int height,
                                              int fps, const TAudioTrack& audio, double seconds);

// The ffmpeg program, or empty when it is not installed (looked up on PATH).
std::string FindProgram(const std::string& name);

} // namespace show
