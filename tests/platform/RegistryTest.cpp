/*
 * Checks TRegistry, which reads registry-style keys from an INI file in the user's configuration
 * folder. Sections name keys and are matched without regard to case, with or without a leading
 * backslash or an HKEY_CURRENT_USER prefix. "@" holds a key's default value. "dword:" with eight
 * hex digits reads as an integer, a quoted value loses its quotes, and text that is not UTF-8
 * comes back as UTF-8.
 */
#include "platform/Registry.h"

#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using testsupport::ScopedEnv;
using testsupport::TempFolder;

TEST(Registry, ReadsKeysAndValuesFromTheUsersConfigurationFolder) {
    TempFolder tmp;
    ScopedEnv config("XDG_CONFIG_HOME", tmp.Dir() + "config");
    tmp.Write("config/imagesaver/registry.ini", "[Software\\Tarnwick\\SkivoPro]\n"
                                                "@=/opt/builder\n"
                                                "[\\Control Panel\\Desktop]\n"
                                                "ScreenSaveUsePassword=dword:0000001F\n"
                                                "Text=dword:1\n"
                                                "Wallpaper=C:\\W\xE9.bmp\n"
                                                "[HKEY_CURRENT_USER\\Software\\Exported]\n"
                                                "@=\"quoted\"\n");
    platform::TRegistry reg;
    std::string s;
    int32_t n = -1;

    ASSERT_TRUE(reg.OpenKey("\\software\\tarnwick\\skivopro"));
    EXPECT_TRUE(reg.ReadString("", s));
    EXPECT_EQ(s, "/opt/builder");
    // The default value here is text, so reading it as an integer fails.
    EXPECT_FALSE(reg.ReadInteger("", n));
    EXPECT_FALSE(reg.ValueExists("Missing"));

    ASSERT_TRUE(reg.OpenKey("Control Panel\\desktop"));
    EXPECT_TRUE(reg.ReadInteger("ScreenSaveUsePassword", n));
    EXPECT_EQ(n, 31);
    EXPECT_FALSE(reg.ReadString("ScreenSaveUsePassword", s)); // a dword is not text
    EXPECT_FALSE(reg.ReadInteger("Text", n));                 // eight digits make a dword
    EXPECT_TRUE(reg.ReadString("Text", s));
    EXPECT_EQ(s, "dword:1");
    EXPECT_TRUE(reg.ReadString("Wallpaper", s));
    EXPECT_EQ(s, "C:\\W\xC3\xA9.bmp");
    // This key has no "@" line, so it has no default value.
    EXPECT_FALSE(reg.ValueExists(""));

    ASSERT_TRUE(reg.OpenKey("\\Software\\Exported"));
    EXPECT_TRUE(reg.ReadString("", s));
    EXPECT_EQ(s, "quoted");

    // After a failed open no key stays open, so even the default value is absent.
    EXPECT_FALSE(reg.OpenKey("\\Software\\Tarnwick\\Sea"));
    EXPECT_FALSE(reg.ValueExists(""));
    // A key that exists only as the parent of other sections has no section of its own and doesn't
    // open.
    EXPECT_FALSE(reg.OpenKey("\\Software\\Tarnwick"));
}

TEST(Registry, FallsBackToHomeAndAnswersAbsentWithoutAFile) {
    TempFolder tmp;
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", tmp.Dir() + "home");
    // Without the configuration variable the file is looked for under HOME/.config.
    EXPECT_EQ(platform::RegistryFileName(), tmp.Dir() + "home/.config/imagesaver/registry.ini");
    platform::TRegistry none;
    // With no file at all every key is absent rather than an error.
    EXPECT_FALSE(none.OpenKey("Control Panel\\desktop"));

    tmp.Write("home/.config/imagesaver/registry.ini", "[Control Panel\\desktop]\nA=1\n");
    platform::TRegistry reg;
    EXPECT_TRUE(reg.OpenKey("Control Panel\\desktop"));
}

} // namespace
