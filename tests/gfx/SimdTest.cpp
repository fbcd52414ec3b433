// The processor is asked what it can do in gfx/Simd.cpp alone, so that IMAGESAVER_DISABLE
// reaches every vector path: a source file anywhere else that asks it holds a path the switch
// cannot turn off, and a path the plain-path test run never sees.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The ways compilers and systems offer: the compiler's built-in feature tests, the wrappers of
// the processor's identification instruction and their header, Windows' feature query, and the
// capability words of Linux's auxiliary vector. Put together here, so that this file does not
// hold them.
const std::string CpuQueries[] = {std::string("__builtin_cpu") + "_", std::string("cpu") + "id",
                                  std::string("IsProcessor") + "FeaturePresent",
                                  std::string("AT_") + "HWCAP"};

bool IsSource(const fs::path& p) {
    static const std::set<std::string> extensions{".c", ".cc",  ".cpp", ".cxx",
                                                  ".h", ".hpp", ".inc"};
    return extensions.count(p.extension().string()) != 0;
}

// "file:line: query" for each line of a source file under root that asks the processor.
std::vector<std::string> CpuQueriesIn(const fs::path& root) {
    std::vector<std::string> found;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path& p = it->path();
        if (it->is_directory()) {
            // Hidden folders (.git) and build trees, which may sit inside the source tree.
            if (p.filename().string().starts_with(".") || fs::exists(p / "CMakeCache.txt"))
                it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || !IsSource(p))
            continue;
        std::ifstream in(p, std::ios::binary);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            for (const std::string& query : CpuQueries)
                if (line.find(query) != std::string::npos)
                    found.push_back(fs::relative(p, root).generic_string() + ":" +
                                    std::to_string(number) + ": " + query);
    }
    return found;
}

TEST(Simd, OnlyTheSwitchAsksTheProcessorWhatItCanDo) {
    std::vector<std::string> elsewhere;
    bool switchAsks = false;
    for (const std::string& hit : CpuQueriesIn(IMAGESAVER_SOURCE_DIR)) {
        if (hit.starts_with("gfx/Simd."))
            switchAsks = true;
        else
            elsewhere.push_back(hit);
    }
    // The search itself works: it finds the switch's own questions.
    EXPECT_TRUE(switchAsks);
    std::string list;
    for (const std::string& hit : elsewhere)
        list += "\n  " + hit;
    EXPECT_TRUE(elsewhere.empty())
        << "ask through gfx/Simd.h (UseSsse3, UseAvx2, ...) instead:" << list;
}

} // namespace
