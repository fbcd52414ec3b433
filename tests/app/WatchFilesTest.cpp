// The idle watcher's files: its settings as the watcher reads them, and the program's path as
// the autostart entry must spell it.
#include "app/Watch.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Each row is an ini text, whether ReadWatchSettings accepts it, and the idle time and lock it
// should yield. The rows show these rules: an IdleSeconds of zero, below zero or not a number
// falls back to 600. Lock is off unless set. Section and key names match in any case. An empty
// Saver or no [Watch] section makes the read fail.
TEST(WatchFilesTest, SettingsAreReadWithTheirDefaults) {
    struct TCase {
        const char* Text;
        bool Read;
        int IdleSeconds;
        bool Lock;
    };
    const TCase cases[] = {
        {"[Watch]\nSaver=/s/Holidays\nIdleSeconds=1\nLock=1\n", true, 1, true},
        {"[Watch]\nSaver=/s/Holidays\n", true, 600, false},
        {"[Watch]\nSaver=/s/Holidays\nIdleSeconds=0\n", true, 600, false},
        {"[Watch]\nSaver=/s/Holidays\nIdleSeconds=-5\n", true, 600, false},
        {"[Watch]\nSaver=/s/Holidays\nIdleSeconds=ten\n", true, 600, false},
        {"[watch]\nsaver=/s/Holidays\nidleseconds=90\n", true, 90, false},
        {"[Watch]\nSaver=\nIdleSeconds=60\n", false, 0, false},
        {"[Other]\nSaver=/s/Holidays\n", false, 0, false},
    };
    testsupport::TempFolder tmp;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // Every case rewrites the same watch.ini, so each read sees only that case's text.
        std::string file = tmp.Write("watch.ini", c.Text);
        app::TWatchSettings s;
        // ASSERT_EQ returns from the whole test, so a wrong result stops the later cases from
        // running.
        ASSERT_EQ(app::ReadWatchSettings(file, s), c.Read);
        // A failed read leaves nothing to check. Every accepted row names the same saver, which is
        // why the saver is compared with a fixed path.
        if (!c.Read)
            continue;
        EXPECT_EQ(s.Saver, "/s/Holidays");
        EXPECT_EQ(s.IdleSeconds, c.IdleSeconds);
        EXPECT_EQ(s.Lock, c.Lock);
    }
    app::TWatchSettings s;
    // A file that does not exist reads as false, like one without a usable [Watch] section.
    EXPECT_FALSE(app::ReadWatchSettings(tmp.Path("missing.ini"), s));
}

// A plain path is passed through unchanged. A space puts the whole path in double quotes. "%" is
// doubled whether or not the path is quoted, so "/opt/100%/imagesaver" becomes
// "/opt/100%%/imagesaver".
TEST(WatchFilesTest, ProgramPathIsQuotedForTheAutostartEntry) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/imagesaver", "/usr/bin/imagesaver"},
        {"/home/me/my apps/imagesaver", "\"/home/me/my apps/imagesaver\""},
        // Inside quotes "$" and "\" are escaped, and the value escapes "\" once more.
        {"/opt/a$b/imagesaver", "\"/opt/a\\\\$b/imagesaver\""},
        {"/opt/back\\slash/imagesaver", "\"/opt/back\\\\\\\\slash/imagesaver\""},
        {"/opt/100%/imagesaver", "/opt/100%%/imagesaver"},
    };
    for (auto [path, exec] : cases)
        EXPECT_EQ(app::DesktopExecArgument(path), exec) << path;
}

} // namespace
