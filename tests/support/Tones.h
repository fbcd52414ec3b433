#pragma once
// Short generated tones for the music tests, made with sox (and lame for MP3).

#include <cstdlib>
#include <string>

namespace testsupport {

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A sine tone of freq Hz and seconds length at rate Hz, channels channels, in path: a WAV, Ogg
// or FLAC file by sox, or an MP3 (128 kbit/s) through lame when path ends in ".mp3". False when
// a tool failed.
inline bool MakeTone(const std::string& path, int freq, double seconds, int rate = 44100,
                     int channels = 2) {
    bool mp3 = path.size() > 4 && path.substr(path.size() - 4) == ".mp3";
    std::string wav = mp3 ? path + ".src.wav" : path;
    bool pcm = wav.size() > 4 && wav.substr(wav.size() - 4) == ".wav";
    std::string cmd = "sox -q -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                      (pcm ? " -b 16 " : " ") + Quote(wav) + " synth " + std::to_string(seconds) +
                      " sine " + std::to_string(freq) + " vol 0.5";
    if (std::system(cmd.c_str()) != 0)
        return false;
    if (mp3) {
        cmd = "lame --quiet -b 128 " + Quote(wav) + " " + Quote(path);
        bool ok = std::system(cmd.c_str()) == 0;
        std::remove(wav.c_str());
        return ok;
    }
    return true;
}

} // namespace testsupport
