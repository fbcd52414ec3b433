#pragma once
// Scrambled picture files: the plain file's bytes, each XORed with ScrambleMask, same length,
// no header. The transform is keyless and its own inverse, so one operation scrambles and
// unscrambles. It is no protection for anyone who has this program: it only keeps a saver's
// pictures from opening by name in an ordinary viewer. The tool that prepares a saver's files
// must use the same mask ("imagesaver --scramble IN OUT" does).

#include <cstdint>
#include <string>

namespace show {

constexpr uint8_t ScrambleMask = 0xA5;

// Reads the whole source, applies the mask to every byte and writes the result as the target
// (created or replaced). Read and write errors throw std::runtime_error with a one-line text.
void UnscrambleFile(const std::string& source, const std::string& target);

// The extension of the file name in path, dot included; empty when the name has no dot.
std::string ExtractFileExt(const std::string& path);
// The folder part of path, with its trailing separator; empty when there is none.
std::string ExtractFilePath(const std::string& path);

} // namespace show
