// Settings are never lost: whatever goes wrong during a save (a full file system, a folder or
// file made read-only, a settings file that is a link, the process killed at any moment), the
// settings file is afterwards byte for byte the old or the new content, keeps its permissions,
// and no temporary file stays beside it.
#include "base/Sanitizers.h"
#include "support/SettingsFixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace settings;

std::set<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// Forking a sanitized process copies its huge shadow mappings, which makes every round many
// times slower; the sanitizer builds look for memory faults, which fewer rounds find as well.
#if defined(IMAGESAVER_ASAN) || defined(IMAGESAVER_TSAN)
constexpr int KillRounds = 100;
#else
constexpr int KillRounds = 1000;
#endif

class SettingsFault : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        WriteSettings(Old);
        ::chmod(SettingsFileName.c_str(), 0640);
        LoadSettings();
        // A long caption makes the new content far longer than the old.
        SaverSetting.AddtionalText = std::string(5000, 'x');
        SaverSetting.ImageInterval = 9;
    }
    // The save runs in a child process, so a limit or a signal that ends it ends only it.
    // Returns the child's wait status.
    template <class F> int SaveInChild(F&& prepare) {
        pid_t pid = fork();
        if (pid == 0) {
            prepare();
            SaveSettings();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }
    void ExpectUnchanged(const std::string& file, unsigned mode) {
        EXPECT_EQ(testsupport::ReadFile(file), Old);
        EXPECT_EQ(testsupport::FileMode(file), mode);
    }

    const std::string Old = "[Set]\nImageInterval=5\nScrName=Kept\n";
};

TEST_F(SettingsFault, AFileSizeLimitFailsTheSaveAndKeepsTheFile) {
    const int status = SaveInChild([] {
        rlimit limit{200, 200};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    // Not ended by SIGXFSZ: the save fails like any other write error.
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    ExpectUnchanged(SettingsFileName, 0640);
    EXPECT_EQ(Entries(ProgramDir), std::set<std::string>{"Saver.002"});
    // And the same save without the limit goes through.
    SaveSettings();
    EXPECT_NE(SettingsText(), Old);
}

TEST_F(SettingsFault, AFullFileSystemFailsTheSaveAndKeepsTheFile) {
    const std::string mountPoint = Tmp.MakeDir("small");
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    struct Unmount {
        std::string Path;
        ~Unmount() { ::umount2(Path.c_str(), MNT_DETACH); }
    } unmount{mountPoint};
    const std::string file = mountPoint + "Saver.002";
    std::ofstream(file, std::ios::binary) << Old;
    ::chmod(file.c_str(), 0600);
    // Fill what is left of the file system.
    {
        std::ofstream fill(mountPoint + "fill", std::ios::binary);
        const std::string block(1024, 'f');
        while (fill.write(block.data(), std::streamsize(block.size())) && fill.flush()) {
        }
    }
    SettingsFileName = file;
    SettingsIni = std::make_unique<platform::TIniFile>(file);
    SaveSettings();
    ExpectUnchanged(file, 0600);
    EXPECT_EQ(Entries(mountPoint), (std::set<std::string>{"Saver.002", "fill"}));
    // Room again: the next save goes through.
    fs::remove(mountPoint + "fill");
    SaveSettings();
    EXPECT_NE(testsupport::ReadFile(file), Old);
    EXPECT_EQ(testsupport::FileMode(file), 0600u);
    EXPECT_EQ(Entries(mountPoint), std::set<std::string>{"Saver.002"});
}

TEST_F(SettingsFault, ReadOnlyFolderOrFileKeepsTheFile) {
    struct {
        const char* What;
        unsigned FolderMode, FileMode;
    } const cases[] = {{"read-only folder", 0555, 0640}, {"read-only file", 0755, 0444}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ::chmod(ProgramDir.c_str(), 0755);
        WriteSettings(Old);
        ::chmod(SettingsFileName.c_str(), c.FileMode);
        ::chmod(ProgramDir.c_str(), c.FolderMode);
        SaveSettings();
        ExpectUnchanged(SettingsFileName, c.FileMode);
        EXPECT_EQ(Entries(ProgramDir), std::set<std::string>{"Saver.002"});
    }
    ::chmod(ProgramDir.c_str(), 0755);
}

// A settings file kept elsewhere and linked in stays a link; the file it names gets the new
// content and keeps its permissions.
TEST_F(SettingsFault, ALinkedSettingsFileIsWrittenThroughTheLink) {
    const std::string real = Tmp.Write("elsewhere/Real.002", Old);
    ::chmod(real.c_str(), 0604);
    fs::remove(SettingsFileName);
    fs::create_symlink(real, SettingsFileName);
    SettingsIni = std::make_unique<platform::TIniFile>(SettingsFileName);
    SaveSettings();
    EXPECT_TRUE(fs::is_symlink(SettingsFileName));
    EXPECT_NE(testsupport::ReadFile(real), Old);
    EXPECT_NE(testsupport::ReadFile(real).find("ImageInterval=9"), std::string::npos);
    EXPECT_EQ(testsupport::FileMode(real), 0604u);
    EXPECT_EQ(Entries(Tmp.Dir() + "elsewhere"), std::set<std::string>{"Real.002"});
    EXPECT_EQ(Entries(ProgramDir), std::set<std::string>{"Saver.002"});
}

// A child saves two records in turn, as fast as it can, and is killed at a random moment; a
// thousand times (a hundred in the sanitizer builds). After each kill the file holds one of the
// saved contents whole, with its permissions, and the next save leaves no temporary file behind.
TEST_F(SettingsFault, KilledAtAnyMomentDuringSavesLosesNothing) {
    std::set<std::string> whole{Old};
    const auto contentOf = [&](int interval) {
        SaverSetting.ImageInterval = interval;
        SaveSettings();
        return SettingsText();
    };
    const std::string a = contentOf(11), b = contentOf(12);
    ASSERT_NE(a, b);
    whole.insert(a);
    whole.insert(b);

    std::mt19937 gen(2024);
    int staleSeen = 0;
    for (int round = 0; round < KillRounds; ++round) {
        // The child says when its saves are under way, so the kill lands among them however
        // slowly the child starts.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = fork();
        if (pid == 0) {
            ::close(ready[0]);
            for (int i = 0;; ++i) {
                SaverSetting.ImageInterval = 11 + (i & 1);
                SaveSettings();
                if (i == 0) {
                    [[maybe_unused]] auto n = ::write(ready[1], "r", 1);
                    ::close(ready[1]);
                }
            }
        }
        ::close(ready[1]);
        char byte;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(gen)));
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);

        const std::string now = SettingsText();
        ASSERT_TRUE(whole.count(now))
            << "round " << round << ": a torn file of " << now.size() << " bytes";
        ASSERT_EQ(testsupport::FileMode(SettingsFileName), 0640u) << "round " << round;
        staleSeen += Entries(ProgramDir).size() > 1;
        SaverSetting.ImageInterval = 11;
        SaveSettings();
        ASSERT_EQ(SettingsText(), a);
        ASSERT_EQ(Entries(ProgramDir), std::set<std::string>{"Saver.002"}) << "round " << round;
    }
    // Some kills must have hit a save half-way, or the loop tested little. The few rounds of
    // the sanitizer builds, where most of a save's time goes elsewhere, may all miss.
    RecordProperty("StaleTemporaryFilesCleanedUp", staleSeen);
    if (KillRounds >= 1000) {
        EXPECT_GT(staleSeen, 0);
    }
}

} // namespace
