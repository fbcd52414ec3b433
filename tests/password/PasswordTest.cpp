// The password operations against stand-ins of the system's password libraries (built beside
// this test, laid out as a system folder holds them), and against the system's own folder,
// which has no such libraries on Linux nor on Windows NT and later.
#include "app/PasswordServices.h"
#include "platform/DynamicLibrary.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/win/WinText.h"

#include <windows.h>
#else
#include <dlfcn.h>
#endif

using app::TPasswordSystem;

namespace {

const std::string Present = PASSWORD_DOUBLE_DIR "present";
const std::string Swapped = PASSWORD_DOUBLE_DIR "swapped";

// How the current user's "ScreenSaveUsePassword" is stored for one test.
enum class TStored { Absent, Dword, Text };

// Sets "ScreenSaveUsePassword" in the current user's registry and puts back what was there.
#ifdef _WIN32
class UsePasswordSetting {
public:
    UsePasswordSetting() {
        ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\desktop", 0, nullptr, 0,
                          KEY_ALL_ACCESS, nullptr, &FKey, nullptr);
        DWORD size = sizeof FOldData;
        if (::RegQueryValueExW(FKey, Name, nullptr, &FOldType, FOldData, &size) == ERROR_SUCCESS)
            FOldSize = size;
    }
    ~UsePasswordSetting() {
        if (FOldSize)
            ::RegSetValueExW(FKey, Name, 0, FOldType, FOldData, *FOldSize);
        else
            ::RegDeleteValueW(FKey, Name);
        ::RegCloseKey(FKey);
    }
    void Set(TStored how, uint32_t value) {
        ::RegDeleteValueW(FKey, Name);
        if (how == TStored::Dword) {
            DWORD v = value;
            ::RegSetValueExW(FKey, Name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        } else if (how == TStored::Text) {
            std::wstring text = std::to_wstring(value);
            ::RegSetValueExW(FKey, Name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             DWORD((text.size() + 1) * sizeof(wchar_t)));
        }
    }

private:
    static constexpr const wchar_t* Name = L"ScreenSaveUsePassword";
    HKEY FKey = nullptr;
    DWORD FOldType = 0;
    BYTE FOldData[256];
    std::optional<DWORD> FOldSize;
};

bool LibraryStillLoaded(const std::string& path) {
    return ::GetModuleHandleW(platform::win::Widen(path).c_str()) != nullptr;
}
#else
// The registry stand-in: registry.ini in a configuration folder of the test's own.
class UsePasswordSetting {
public:
    UsePasswordSetting() : FConfig("XDG_CONFIG_HOME", FFolder.Dir()) {}
    void Set(TStored how, uint32_t value) {
        std::string text = "[Control Panel\\desktop]\n";
        char dword[16];
        std::snprintf(dword, sizeof dword, "dword:%08x", value);
        if (how == TStored::Dword)
            text += "ScreenSaveUsePassword=" + std::string(dword) + "\n";
        else if (how == TStored::Text)
            text += "ScreenSaveUsePassword=" + std::to_string(value) + "\n";
        FFolder.Write("imagesaver/registry.ini", text);
    }

private:
    testsupport::TempFolder FFolder;
    testsupport::ScopedEnv FConfig;
};

bool LibraryStillLoaded(const std::string& path) {
    void* h = ::dlopen(platform::PlatformLibraryPath(path).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h)
        ::dlclose(h);
    return h != nullptr;
}
#endif

class Password : public ::testing::Test {
protected:
    TPasswordSystem System(const std::string& folder) {
        return {folder, [this](bool show) { Cursor.push_back(show); }};
    }
    UsePasswordSetting Setting;
    std::vector<bool> Cursor; // the cursor calls made, true for show
};

} // namespace

TEST(PasswordLibraryPath, JoinsTheFolderAndTheFileWithOneDelimiter) {
    struct TRow {
        std::string Folder, Expected;
    };
    const TRow rows[] = {
        {"C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS\\SYSTEM\\MPR.DLL"},
        {"C:\\", "C:\\MPR.DLL"},
        {"/opt/sys/", "/opt/sys/MPR.DLL"},
        {"", ""}, // never a bare name for the search path to resolve
    };
    for (const TRow& r : rows)
        EXPECT_EQ(app::PasswordLibraryPath(r.Folder, "MPR.DLL"), r.Expected) << r.Folder;
}

TEST_F(Password, WithoutAPasswordInUseNothingIsAskedAndTheCursorIsLeftAlone) {
    struct TRow {
        const char* Name;
        TStored How;
        uint32_t Value;
    };
    const TRow rows[] = {
        {"absent", TStored::Absent, 1},
        {"zero", TStored::Dword, 0},
        {"stored as text", TStored::Text, 1},
    };
    for (const TRow& r : rows) {
        Setting.Set(r.How, r.Value);
        Cursor.clear();
        // The library would answer no for this owner: a true shows it was not asked.
        EXPECT_TRUE(app::VerifyPasswordWith(System(Present), 0x100, true)) << r.Name;
        EXPECT_EQ(Cursor, std::vector<bool>{}) << r.Name;
    }
}

TEST_F(Password, ThePasswordLibrarysAnswerDecidesWithTheCursorShownMeanwhile) {
    Setting.Set(TStored::Dword, 1);
    const std::string library = app::PasswordLibraryPath(Present, "PASSWORD.CPL");
    // The check of the unload below does see a library that is loaded.
    platform::TLibraryHandle held = platform::LoadDynamicLibrary(library);
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(LibraryStillLoaded(library));
    platform::FreeDynamicLibrary(held);
    struct TRow {
        uint32_t Owner; // the stand-in answers with it
        bool Toggle, MayClose;
    };
    const TRow rows[] = {
        {1, true, true},       {0, true, false}, // the user cancelled or mistyped
        {0x300, true, false},                    // only the low byte of the answer counts
        {0x1FF, false, true},                    // the cursor left alone
        {0x200, false, false},
    };
    for (const TRow& r : rows) {
        Cursor.clear();
        EXPECT_EQ(app::VerifyPasswordWith(System(Present), r.Owner, r.Toggle), r.MayClose)
            << r.Owner;
        const std::vector<bool> expected =
            r.Toggle ? std::vector<bool>{true, false} : std::vector<bool>{};
        EXPECT_EQ(Cursor, expected) << r.Owner;
        EXPECT_FALSE(LibraryStillLoaded(library)) << r.Owner;
    }
}

TEST_F(Password, ALibraryThatIsMissingOrLacksItsExportLetsTheShowClose) {
    Setting.Set(TStored::Dword, 7);
    testsupport::TempFolder empty;
    for (const std::string& folder : {Swapped, empty.Dir(), std::string()}) {
        Cursor.clear();
        EXPECT_TRUE(app::VerifyPasswordWith(System(folder), 0, true)) << folder;
        EXPECT_EQ(Cursor, (std::vector<bool>{true, false})) << folder;
        EXPECT_EQ(app::ChangePasswordWith(System(folder), 4321), -1) << folder;
    }
}

TEST_F(Password, TheChangeLibraryGetsTheProviderAndParentAndItsAnswerPassesThrough) {
    EXPECT_EQ(app::ChangePasswordWith(System(Present), 4321), 4321);
    EXPECT_EQ(app::ChangePasswordWith(System(Present), 0), 0);
    EXPECT_FALSE(LibraryStillLoaded(app::PasswordLibraryPath(Present, "MPR.DLL")));
    EXPECT_EQ(Cursor, std::vector<bool>{});
}

// The system's own library folder has no "PASSWORD.CPL": Linux has no such folder, Windows since
// NT no such library. Its "MPR.DLL" may still carry the change export (Wine's does, and answers
// at once without a dialog); whatever that answers passes through.
TEST_F(Password, TheSystemsOwnFolderHasNoVerifyLibrary) {
    Setting.Set(TStored::Dword, 1);
    EXPECT_TRUE(app::VerifyPasswordWith(System(platform::SystemLibraryFolder()), 0, true));
    EXPECT_EQ(Cursor, (std::vector<bool>{true, false}));
#ifdef _WIN32
    EXPECT_FALSE(platform::SystemLibraryFolder().empty());
    app::ChangePasswordWith(System(platform::SystemLibraryFolder()), 0);
#else
    EXPECT_EQ(platform::SystemLibraryFolder(), "");
    EXPECT_EQ(app::ChangePasswordWith(System(platform::SystemLibraryFolder()), 0x1234), -1);
#endif
}
