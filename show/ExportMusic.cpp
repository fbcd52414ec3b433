/*
 * Makes an export's music list ready for ffmpeg: each distinct MP3 is decoded once through the
 * MPEG player's PCM-file output into a numbered WAV beside the export's temporary file, and the
 * list keeps its order with those WAVs in place of the MP3s. TMusicTemps owns the WAV names and
 * deletes them when it is destroyed.
 */
#include "show/ExportMusic.h"

#include "base/Trace.h"
#include "music/MPEGPlay.h"
#include "music/MusicSet.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

namespace show {

namespace {

// Only an extension after the last slash counts, in any case: "Song.MP3" is true, "a.mp3/song" is
// false because its dot lies before the slash.
bool IsMp3(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".mp3";
}

// One file through the library's file output, which runs as fast as it decodes.
void DecodeToWav(music::TMPEGPlayer& player, const std::string& mp3, const std::string& wav) {
    player.OutFilename = wav;
    player.SetOutputDevice(music::TOutputDevice::pcmfile);
    player.SetStreamName(mp3);
    player.OpenStream();
    player.PlayStream();
    // Polls every 2 ms until the player reports the end; nothing here limits the wait.
    while (!player.PlayEnded())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    player.CloseStream();
}

} // namespace

TMusicTemps::~TMusicTemps() {
    // Names are listed before decoding starts, so a half-written WAV from a failed decode is
    // removed too.
    for (const std::string& f : Files)
        std::remove(f.c_str());
}

std::vector<std::string> DecodeMpegMusic(const std::vector<std::string>& files,
                                         const std::string& tempBase, TMusicTemps& temps) {
    std::vector<std::string> inputs = files;
    // Without any MP3 the decoder library is never loaded.
    if (std::none_of(files.begin(), files.end(), IsMp3))
        return inputs;
    music::TMPEGPlayer player;
    player.UseTimer = false;
    player.SetTimerFreq(0);
    player.PathToDLL = music::DecoderLibraryFolder;
    try {
        player.LoadDecoderLibrary();
    } catch (const std::exception& e) {
        base::Trace("export", "the MPEG decoder library cannot be loaded (" +
                                  std::string(e.what()) + "): ffmpeg decodes the MP3 files");
        return inputs;
    }
    std::map<std::string, std::string> decoded; // a looping list repeats its files
    for (std::string& input : inputs) {
        if (!IsMp3(input))
            continue;
        // A repeated file reuses its first result, which is the WAV or, after a failed decode, the
        // original MP3.
        auto known = decoded.find(input);
        if (known != decoded.end()) {
            input = known->second;
            continue;
        }
        // Numbered by the count of temps so far: the third WAV is tempBase + ".music-2.wav".
        std::string wav = tempBase + ".music-" + std::to_string(temps.Files.size()) + ".wav";
        temps.Files.push_back(wav);
        std::string source = input;
        auto start = std::chrono::steady_clock::now();
        try {
            DecodeToWav(player, source, wav);
        } catch (const std::exception& e) {
            base::Trace("export", "the MPEG decoder library cannot decode " + source + " (" +
                                      e.what() + "): ffmpeg decodes it");
            // The stream is closed only when it opened, so the same player can go on to the next
            // file.
            if (player.Opened()) {
                try {
                    player.CloseStream();
                } catch (...) {
                    base::TraceSwallowed("MPEG stream close after a failed decode");
                }
            }
            // The failed file maps to itself, so its repeats are not tried again and the input
            // stays the MP3.
            decoded[source] = source;
            continue;
        }
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        base::Trace("export", "decoded " + source + " through the MPEG decoder library in " +
                                  std::to_string(int(ms)) + " ms");
        decoded[source] = wav;
        input = wav;
    }
    return inputs;
}

} // namespace show
