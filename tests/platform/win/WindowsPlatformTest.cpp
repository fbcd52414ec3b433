// The Windows side of platform/: real registry, named mutex, wide file names, the atomic
// profile write, program path, tick count, run-time libraries and the user's date format.
#include "platform/DataFolder.h"
#include "platform/DirSearch.h"
#include "platform/DynamicLibrary.h"
#include "platform/IniFile.h"
#include "platform/InstanceLock.h"
#include "platform/LocaleDate.h"
#include "platform/ProgramPath.h"
#include "platform/Registry.h"
#include "platform/Tick.h"
#include "platform/win/WinText.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <windows.h>

using namespace platform;
using testsupport::TempFolder;

namespace {

// A key of its own under the current user, removed with its values when the test ends.
class ScratchKey {
public:
    ScratchKey()
        : FPath("Software\\Tarnwick\\imagesaver-test-" + std::to_string(::GetCurrentProcessId())) {
        ::RegCreateKeyExW(HKEY_CURRENT_USER, win::Widen(FPath).c_str(), 0, nullptr, 0,
                          KEY_ALL_ACCESS, nullptr, &FKey, nullptr);
    }
    ~ScratchKey() {
        ::RegCloseKey(FKey);
        ::RegDeleteKeyW(HKEY_CURRENT_USER, win::Widen(FPath).c_str());
    }
    void Set(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        ::RegSetValueExW(FKey, name, 0, type, static_cast<const BYTE*>(data), size);
    }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
    HKEY FKey = nullptr;
};

const std::string Unicode = "Fotos \xE2\x80\x93 \xC3\x9C"
                            "ber \xCE\xA9\xE2\x9C\x93"; // "Fotos – Über Ω✓"

} // namespace

TEST(WindowsRegistry, ReadsTextAndNumbersOfTheCurrentUsersHive) {
    ScratchKey key;
    std::wstring text = win::Widen(Unicode);
    key.Set(L"", REG_SZ, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t)));
    // Stored without its closing zero, as some installers write them.
    key.Set(L"Bare", REG_SZ, L"abc", 3 * sizeof(wchar_t));
    DWORD one = 0xFFFFFFFE;
    key.Set(L"ScreenSaveUsePassword", REG_DWORD, &one, sizeof one);

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\" + key.Path()));
    std::string s;
    int32_t n = 0;
    EXPECT_TRUE(reg.ReadString("", s));
    EXPECT_EQ(s, Unicode);
    EXPECT_TRUE(reg.ReadString("Bare", s));
    EXPECT_EQ(s, "abc");
    EXPECT_TRUE(reg.ReadInteger("ScreenSaveUsePassword", n));
    EXPECT_EQ(n, -2);
    // The wrong type, or nothing at all, reads as absent.
    EXPECT_FALSE(reg.ReadInteger("Bare", n));
    EXPECT_FALSE(reg.ReadString("ScreenSaveUsePassword", s));
    EXPECT_FALSE(reg.ValueExists("Missing"));
    EXPECT_TRUE(reg.ValueExists("Bare"));

    TRegistry other;
    EXPECT_FALSE(other.OpenKey(key.Path() + "\\Missing"));
    EXPECT_FALSE(other.ReadString("", s));
    EXPECT_EQ(RegistryFileName(), "");
}

TEST(WindowsInstanceLock, ANamedMutexThatExistsMeansAnotherInstance) {
    const std::string name = "imagesaver-test-guard-" + std::to_string(::GetCurrentProcessId());
    EXPECT_EQ(AcquireInstanceLock(name), TInstanceLockResult::Acquired);
    EXPECT_EQ(AcquireInstanceLock(name), TInstanceLockResult::Acquired); // ours already

    // Another instance holds a mutex of that name: made here directly, as it would be there.
    const std::string taken = name + "-taken";
    HANDLE other = ::CreateMutexW(nullptr, FALSE, win::Widen(taken).c_str());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(AcquireInstanceLock(taken), TInstanceLockResult::AlreadyRunning);
    ::CloseHandle(other);
    // Once the other instance has ended the name is free again.
    EXPECT_EQ(AcquireInstanceLock(taken), TInstanceLockResult::Acquired);
}

TEST(WindowsFiles, AnyFileNameWorksInSearchesAndSettingsFiles) {
    TempFolder tmp;
    const std::string dir = tmp.Dir() + Unicode + "\\";
    ASSERT_TRUE(::CreateDirectoryW(win::Widen(dir).c_str(), nullptr));
    for (const std::string& name :
         {Unicode + ".JPG", std::string("plain.jpeg"), std::string("x.gif")})
        ::CloseHandle(::CreateFileW(win::Widen(dir + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    ::CreateDirectoryW(win::Widen(dir + "sub.jpg").c_str(), nullptr);

    std::vector<TSearchRec> found;
    ASSERT_TRUE(FindFiles(dir, "*.jpg", found));
    std::vector<std::string> names;
    for (const TSearchRec& r : found)
        names.push_back(r.Name + (r.IsDirectory ? "/" : ""));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{Unicode + ".JPG", "sub.jpg/"}));
    EXPECT_FALSE(FindFiles(dir + "missing", "*", found));

    // A settings file in that folder: written, replaced atomically, read back.
    TIniFile ini(dir + Unicode + ".002");
    ini.WriteString("Set", "ScrName", Unicode);
    ini.WriteInteger("Set", "ImageInterval", 7);
    TIniFile again(dir + Unicode + ".002");
    EXPECT_EQ(again.ReadString("Set", "ScrName", ""), Unicode);
    EXPECT_EQ(again.ReadInteger("Set", "ImageInterval", 0), 7);
    // Nothing is left beside it.
    ASSERT_TRUE(FindFiles(dir, "*.tmp*", found));
    EXPECT_TRUE(found.empty());
}

// Saves killed before their rename left temporary files beside the settings file; the next save
// removes those, but not one that a live save still holds open, nor files of other names.
TEST(WindowsFiles, ASaveRemovesTheTemporaryFilesOfSavesThatDied) {
    TempFolder tmp;
    const std::string path = tmp.Write("Saver.002", "[Set]\r\nA=1\r\n");
    for (const char* stale : {".Saver.002.tmp123", ".saver.002.TMP9"})
        tmp.Write(stale, "[Set]\r\nA=half");
    const std::vector<std::string> kept = {".Saver.002.tmp", ".Saver.002.tmp12x", ".Other.002.tmp5",
                                           ".Saver.002.tmp77"};
    for (const std::string& name : kept)
        tmp.Write(name, "x");
    // A save under way elsewhere holds its file as ours do: open, shared with no one.
    HANDLE live = ::CreateFileW(win::Widen(tmp.Path(".Saver.002.tmp77")).c_str(), GENERIC_WRITE, 0,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(live, INVALID_HANDLE_VALUE);

    TIniFile(path).WriteString("Set", "A", "2");
    ::CloseHandle(live);

    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp.Dir()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = kept;
    expected.push_back("Saver.002");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(testsupport::ReadFile(path), "[Set]\r\nA=2\r\n");
}

TEST(WindowsFiles, AReadOnlyFileRefusesTheWriteAndStaysAsItWas) {
    TempFolder tmp;
    const std::string path = tmp.Write("saver.002", "[Set]\r\nA=1\r\n");
    ::SetFileAttributesW(win::Widen(path).c_str(), FILE_ATTRIBUTE_READONLY);
    TIniFile ini(path);
    EXPECT_THROW(ini.WriteString("Set", "A", "2"), EIniFileException);
    EXPECT_EQ(testsupport::ReadFile(path), "[Set]\r\nA=1\r\n");
    ::SetFileAttributesW(win::Widen(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_THROW(TIniFile(tmp.Dir() + "missing\\saver.002").WriteString("Set", "A", "1"),
                 EIniFileException);
}

TEST(WindowsProcess, ProgramPathTickCountAndLibraries) {
    const std::string self = ProgramFileName();
    EXPECT_EQ(self.find(":/"), 1u) << self; // a drive path, spelled with "/"
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(win::Widen(self))));

    uint32_t start = platform::GetTickCount();
    SleepMs(60);
    EXPECT_GE(uint32_t(platform::GetTickCount() - start), 40u);

    TLibraryHandle lib = LoadDynamicLibrary("kernel32.dll");
    ASSERT_NE(lib, nullptr);
    using TGetTick = DWORD(WINAPI*)();
    auto tick = reinterpret_cast<TGetTick>(GetLibrarySymbol(lib, "GetTickCount"));
    ASSERT_NE(tick, nullptr);
    EXPECT_NE(tick(), 0u);
    EXPECT_EQ(GetLibrarySymbol(lib, "NoSuchExport"), nullptr);
    FreeDynamicLibrary(lib);
    EXPECT_EQ(LoadDynamicLibrary("C:\\no\\such\\mpegdll.dll"), nullptr);
    EXPECT_EQ(LoadDynamicLibrary("no-such-library.dll"), nullptr);
    EXPECT_EQ(PlatformLibraryPath("mpegdll.dll"), "mpegdll.dll");
}

// Dates in the user's short format, whatever it is: the year, month and day all appear.
TEST(WindowsLocale, DatesTakeTheUsersShortFormat) {
    std::tm date{};
    date.tm_year = 2021 - 1900;
    date.tm_mon = 10; // November
    date.tm_mday = 23;
    const std::string text = FormatLocaleDate(date);
    for (const char* part : {"2021", "11", "23"})
        EXPECT_NE(text.find(part), std::string::npos) << text;
    date.tm_mon = 12; // no such month
    EXPECT_EQ(FormatLocaleDate(date), "");
}

// Without a registry entry the shipped files are looked for in the builder's folder under
// Program Files: the professional edition's when it exists, else the standard edition's.
TEST(WindowsDataFolder, TheBuildersFolderUnderProgramFiles) {
    const std::wstring professional = L"C:\\Program Files\\2skivo\\Screensaver Pro";
    const bool existed = GetFileAttributesW(professional.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!existed) {
        EXPECT_EQ(DefaultDataFolder(), "C:/Program Files/2skivo/Screensaver/");
    }
    CreateDirectoryW(L"C:\\Program Files\\2skivo", nullptr);
    ASSERT_TRUE(CreateDirectoryW(professional.c_str(), nullptr) || existed);
    EXPECT_EQ(DefaultDataFolder(), "C:/Program Files/2skivo/Screensaver Pro/");
    if (!existed) {
        RemoveDirectoryW(professional.c_str());
        RemoveDirectoryW(L"C:\\Program Files\\2skivo");
    }
}
