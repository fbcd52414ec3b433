// A "Pictures" section naming one folder of 100,000 picture files, turned into the picture
// list; and one naming the top of a tree of 100,000 pictures in 1,000 folders, taken with its
// subfolders. Each is reported beside a bare listing of the same files (readdir) measured in
// the same run.

#include "platform/IniFile.h"
#include "settings/ExtraSettings.h"
#include "settings/MediaLists.h"
#include "settings/SaverSetting.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The 1,000 text notes written beside these pictures make the bare listing count 101,000 names,
// while the picture list must come to exactly this number.
constexpr int FileCount = 100000;

struct Fixture {
    std::string Root, Pictures;
    Fixture() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "imagesaver-bench-XXXXXX").string();
        // mkdtemp fills in the Xs of the buffer in place and creates that folder, so each process
        // gets a root of its own.
        Root = ::mkdtemp(pattern.data());
        Pictures = Root + "/pictures/";
        std::filesystem::create_directories(Pictures);
        // Mostly JPEG, some GIF and BMP, some files of other kinds, some capitals.
        for (int i = 0; i < FileCount; ++i) {
            // The tests run in order, so i = 0 gives .gif, i = 21 gives .BMP and i = 7 gives .JPG.
            // That makes 5,000 each of .gif and .BMP and the rest .JPG or .jpg; the size check in
            // BM_LoadPicturesSection fails if any of these is left out.
            const char* ext = i % 20 == 0   ? ".gif"
                              : i % 20 == 1 ? ".BMP"
                              : i % 7 == 0  ? ".JPG"
                                            : ".jpg";
            std::string name = Pictures + "photo" + std::to_string(i) + ext;
            int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // A file that could not be created is simply missing, which shows up as a short list
            // in the size check.
            if (fd >= 0)
                ::close(fd);
        }
        // These notes are not pictures: the list must leave them out, but BM_ReadDirectory counts
        // them.
        for (int i = 0; i < 1000; ++i) {
            int fd = ::open((Pictures + "note" + std::to_string(i) + ".txt").c_str(),
                            O_WRONLY | O_CREAT, 0644);
            if (fd >= 0)
                ::close(fd);
        }
        // The settings file names the folder in its Pictures section; SettingsIni opens the same
        // file at the end of this constructor.
        std::string ini = Root + "/Bench.002";
        platform::TIniFile(ini).WriteString("Pictures", Pictures, "1");
        settings::ProgramDir = Root + "/";
        settings::DataFolder = Root + "/data/";
        // Both lists start empty here, so PictureList is never null once Files() has run.
        settings::ScratchList = settings::ResetList(nullptr);
        settings::SaverSetting.PictureList = settings::ResetList(nullptr);
        settings::SettingsIni = std::make_unique<platform::TIniFile>(ini);
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
};

Fixture& Files() {
    static Fixture fixture;
    return fixture;
}

void BM_ReadDirectory(benchmark::State& state) {
    Fixture& f = Files();
    for (auto _ : state) {
        size_t n = 0;
        DIR* d = ::opendir(f.Pictures.c_str());
        // Skipping names that begin with a dot drops "." and ".."; the notes are still counted.
        while (dirent* e = ::readdir(d))
            n += e->d_name[0] != '.';
        ::closedir(d);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ReadDirectory)->Unit(benchmark::kMillisecond);

void BM_LoadPicturesSection(benchmark::State& state) {
    // The call is needed for its work: building the fixture creates the files and sets
    // PictureList, which the next line dereferences.
    Fixture& f = Files();
    (void)f;
    settings::TStringList& list = *settings::SaverSetting.PictureList;
    for (auto _ : state) {
        // Each pass starts from an empty list, so the size check after the loop sees the result of
        // one pass.
        list.clear();
        settings::LoadMediaSection("Pictures", list);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["pictures"] = double(list.size());
    if (list.size() != size_t(FileCount))
        state.SkipWithError("the list does not hold every picture");
}
BENCHMARK(BM_LoadPicturesSection)->Unit(benchmark::kMillisecond);

// Ten year folders of a hundred event folders of a hundred photos each, with a text file and
// a hidden thumbnail folder beside every event, as a camera archive has them.
constexpr int YearCount = 10, EventCount = 100, PhotosPerEvent = 100;

struct TreeFixture {
    std::string Root, Top, Ini;
    TreeFixture() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "imagesaver-bench-XXXXXX").string();
        Root = ::mkdtemp(pattern.data());
        Top = Root + "/archive/";
        for (int y = 0; y < YearCount; ++y)
            for (int e = 0; e < EventCount; ++e) {
                std::string event =
                    Top + std::to_string(2000 + y) + "/event" + std::to_string(e) + "/";
                // This creates the event folder and its hidden .thumbs folder. CountTree skips dot
                // names and does not enter .thumbs.
                std::filesystem::create_directories(event + ".thumbs");
                for (int i = 0; i < PhotosPerEvent; ++i) {
                    // Each event gets 10 .JPG (multiples of 10), 4 .png (1, 26, 51, 76) and 86
                    // .jpg files.
                    const char* ext = i % 10 == 0 ? ".JPG" : i % 25 == 1 ? ".png" : ".jpg";
                    std::string name = event + "IMG_" + std::to_string(i) + ext;
                    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                    if (fd >= 0)
                        ::close(fd);
                }
                // With one note per event, CountTree returns 1,000 × 101 = 101,000, while the list
                // should hold 100,000.
                int fd = ::open((event + "notes.txt").c_str(), O_WRONLY | O_CREAT, 0644);
                if (fd >= 0)
                    ::close(fd);
            }
        Ini = Root + "/Tree.002";
        platform::TIniFile(Ini).WriteString("Pictures", Top, "1");
    }
    ~TreeFixture() {
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
};

TreeFixture& Tree() {
    static TreeFixture fixture;
    return fixture;
}

size_t CountTree(const std::string& folder) {
    size_t n = 0;
    DIR* d = ::opendir(folder.c_str());
    // A folder that cannot be opened counts as zero.
    if (!d)
        return 0;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        // d_type is taken as the filesystem reports it, so only entries marked as folders are
        // entered.
        if (e->d_type == DT_DIR)
            n += CountTree(folder + e->d_name + "/");
        else
            ++n;
    }
    ::closedir(d);
    return n;
}

void BM_ReadTree(benchmark::State& state) {
    TreeFixture& t = Tree();
    for (auto _ : state)
        benchmark::DoNotOptimize(CountTree(t.Top));
}
BENCHMARK(BM_ReadTree)->Unit(benchmark::kMillisecond);

void BM_LoadPictureTree(benchmark::State& state) {
    TreeFixture& t = Tree();
    // This replaces the flat folder's settings file and is not restored. When the cases run in
    // file order, BM_LoadPicturesSection has already run.
    settings::SettingsIni = std::make_unique<platform::TIniFile>(t.Ini);
    settings::ExtraSetting.IncludeSubfolders = true;
    settings::ExtraSetting.MoreFormats = true; // as in a new saver
    // PictureList is null if the flat fixture was never built, for example when a filter selects
    // only this case.
    if (!settings::SaverSetting.PictureList)
        settings::SaverSetting.PictureList = settings::ResetList(nullptr);
    settings::TStringList& list = *settings::SaverSetting.PictureList;
    for (auto _ : state) {
        list.clear();
        settings::LoadMediaSection("Pictures", list);
        benchmark::DoNotOptimize(list.data());
    }
    // The extra settings go back to their defaults before the size check, whether or not it
    // passes.
    settings::ExtraSetting = settings::TExtraSetting{};
    state.counters["pictures"] = double(list.size());
    if (list.size() != size_t(YearCount * EventCount * PhotosPerEvent))
        state.SkipWithError("the list does not hold every picture");
}
BENCHMARK(BM_LoadPictureTree)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
