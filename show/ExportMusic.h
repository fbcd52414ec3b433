#pragma once
// The music of an export, made ready for ffmpeg: MP3 files are decoded through our own decoder
// library into temporary WAV files, so the video carries the sound the saver plays; every other
// file (and an MP3 the library cannot take) goes to ffmpeg as it is.

#include <string>
#include <vector>

namespace show {

// The temporary files of an export's music, removed when it goes (also after a failure).
class TMusicTemps {
public:
    TMusicTemps() = default;
    TMusicTemps(const TMusicTemps&) = delete;
    TMusicTemps& operator=(const TMusicTemps&) = delete;
    ~TMusicTemps();
    std::vector<std::string> Files;
};

// The inputs ffmpeg reads for files, in the same order: a WAV decoded by the library for each
// MP3 (one per distinct file, named tempBase + ".music-N.wav" and listed in temps), the file
// itself otherwise. When the library cannot be loaded, every MP3 stays as it is and the trace
// says so.
std::vector<std::string> DecodeMpegMusic(const std::vector<std::string>& files,
                                         const std::string& tempBase, TMusicTemps& temps);

} // namespace show
