// A saver made with --new-saver, run by the real xscreensaver daemon with options of the
// hack's settings page on its command line.
#include <gtest/gtest.h>

#include "support/XTestSupport.h"

#include <grp.h>
#include <pwd.h>

namespace {

namespace fs = std::filesystem;

TEST(Xscreensaver, RunsASaverMadeFromAFolderWithItsSettingsPageOptions) {
    if (access("/usr/bin/xscreensaver", X_OK) != 0)
        GTEST_SKIP() << "xscreensaver is not installed";
    const passwd* nobody = getpwnam("nobody");
    if (!nobody || getuid() != 0)
        GTEST_SKIP() << "needs root to run the daemon as the unprivileged user nobody";
    constexpr int W = 640, H = 480;
    xtest::TXvfb x(W, H);
    xtest::TSaverFolder root; // a folder of the test's own; its settings are not used here
    fs::path dir = root.Dir();
    fs::create_directories(dir / "pics");
    fs::create_directories(dir / "home");
    gfx::Bitmap picture(120, 90);
    for (int y = 0; y < 90; ++y)
        for (int xx = 0; xx < 120; ++xx)
            picture.SetPixel(xx, y, gfx::RGB(uint8_t(xx * 2), uint8_t(255 - y), uint8_t(xx ^ y)));
    gfx::SaveBmp(picture, (dir / "pics" / "only.bmp").string());

    // Made by the program in the folder, as a user makes one with the installed program.
    std::string made = "HOME=" + (dir / "home").string() + " " + root.Program() +
                       " --new-saver Trip --pictures " + (dir / "pics").string() + " --dir " +
                       (dir / "savers").string() + " >/dev/null";
    ASSERT_EQ(std::system(made.c_str()), 0);
    std::string saver = (dir / "savers" / "Trip").string();
    ASSERT_TRUE(fs::is_symlink(saver));

    // Stretched and captioned by its settings file; the settings page asks for its own size
    // and no captions.
    std::ofstream(dir / "home" / ".xscreensaver")
        << "mode: one\nselected: 0\nlock: False\nsplash: False\nfade: False\nunfade: False\n"
           "timeout: 0:30:00\ndpmsEnabled: False\n"
           "programs: \"Trip\" " +
               saver + " --root --fit original --no-captions \\n\n";
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid);
    chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid);

    auto env = root.Env(x);
    env["HOME"] = (dir / "home").string();
    env["USER"] = env["LOGNAME"] = "nobody";
    env["XDG_DATA_HOME"] = (dir / "home" / "share").string();
    xtest::TGroupProcess daemon({"xscreensaver", "-no-splash"}, env, nobody->pw_uid,
                                nobody->pw_gid);
    ASSERT_TRUE(xtest::WaitFor([&] {
        std::string cmd = "DISPLAY=" + x.Name() + " xscreensaver-command -time >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    })) << "the xscreensaver daemon did not start";
    {
        xtest::TGroupProcess activate({"xscreensaver-command", "-activate"}, env, nobody->pw_uid,
                                      nobody->pw_gid);
        activate.Wait();
    }
    int left = (W - 120) / 2, top = (H - 90) / 2;
    EXPECT_TRUE(xtest::WaitFor([&] {
        return xtest::ShowsWithin(x.Grab(), picture, {left - 2, top - 2, left + 122, top + 92});
    })) << "the saver's picture never showed at its own size";
    {
        xtest::TGroupProcess deactivate({"xscreensaver-command", "-deactivate"}, env,
                                        nobody->pw_uid, nobody->pw_gid);
        deactivate.Wait();
    }
}

} // namespace
