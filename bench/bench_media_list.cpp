// A "Pictures" section naming one folder of 100,000 picture files, turned into the picture
// list. Reported beside a bare listing of the same folder (readdir) measured in the same run.

#include "platform/IniFile.h"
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

constexpr int FileCount = 100000;

struct Fixture {
    std::string Root, Pictures;
    Fixture() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "imagesaver-bench-XXXXXX").string();
        Root = ::mkdtemp(pattern.data());
        Pictures = Root + "/pictures/";
        std::filesystem::create_directories(Pictures);
        // Mostly JPEG, some GIF and BMP, some files of other kinds, some capitals.
        for (int i = 0; i < FileCount; ++i) {
            const char* ext = i % 20 == 0   ? ".gif"
                              : i % 20 == 1 ? ".BMP"
                              : i % 7 == 0  ? ".JPG"
                                            : ".jpg";
            std::string name = Pictures + "photo" + std::to_string(i) + ext;
            int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
        for (int i = 0; i < 1000; ++i) {
            int fd = ::open((Pictures + "note" + std::to_string(i) + ".txt").c_str(),
                            O_WRONLY | O_CREAT, 0644);
            if (fd >= 0)
                ::close(fd);
        }
        std::string ini = Root + "/Bench.002";
        platform::TIniFile(ini).WriteString("Pictures", Pictures, "1");
        settings::ProgramDir = Root + "/";
        settings::DataFolder = Root + "/data/";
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
        while (dirent* e = ::readdir(d))
            n += e->d_name[0] != '.';
        ::closedir(d);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ReadDirectory)->Unit(benchmark::kMillisecond);

void BM_LoadPicturesSection(benchmark::State& state) {
    Fixture& f = Files();
    (void)f;
    settings::TStringList& list = *settings::SaverSetting.PictureList;
    for (auto _ : state) {
        list.clear();
        settings::LoadMediaSection("Pictures", list);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["pictures"] = double(list.size());
    if (list.size() != size_t(FileCount))
        state.SkipWithError("the list does not hold every picture");
}
BENCHMARK(BM_LoadPicturesSection)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
