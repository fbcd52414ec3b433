/*
 * Table-driven checks of small helpers for file names, case-insensitive search, rectangle sizes
 * and string lists. Each helper is called directly, with literal inputs or with files made in a
 * temporary folder.
 */
#include "settings/FileHelpers.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

using namespace settings;

// The folder part is cut at the last "/" or "\", then the name is cut at its first ".". So
// "my.scrapbook.scr" gives "my", and a bare ".scr" gives an empty name.
TEST(FileHelpers, FileNameNoExtCutsAtTheFirstOccurrenceOfTheExtension) {
    struct Case {
        const char *Path, *Expected;
    };
    const Case cases[] = {
        {"/x/Sea.scr", "Sea"},
        {"C:\\x\\Sea.scr", "Sea"},
        {"/x/a.scr.scr", "a"},
        {"/x/my.scrapbook.scr", "my"},
        {"/x.y/file", "file"}, // the "." belongs to the folder
        {"C:\\x.y\\file", "file"},
        {"/x/noext", "noext"},
        {"/x/SEASID~1.SCR", "SEASID~1"},
        {"/x/.scr", ""},
        {"Sea.scr", "Sea"},
        {"/x/Sea.", "Sea"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileNameNoExt(c.Path), c.Expected) << c.Path;
}

TEST(FileHelpers, PosTextFoldsOnlyAsciiLetters) {
    struct Case {
        const char *Sub, *S;
        int Expected;
    };
    const Case cases[] = {
        {"http", "HTTP://x", 1},
        {"x", "HTTP://X", 8},
        {"MAIL", "e-mail: a@b", 3},
        {"", "abc", 0},
        {"abcd", "abc", 0},
        {"\xC3\xA9", "\xC3\x89t\xC3\xA9", 4}, // É does not match é; the second é does
        {"\xC3\xA9", "\xC3\x89", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PosText(c.Sub, c.S), c.Expected) << c.Sub << " in " << c.S;
}

TEST(FileHelpers, RectangleSizesAreNotClamped) {
    EXPECT_EQ(RectWidth(gfx::Rect{10, 20, 30, 60}), 20);
    EXPECT_EQ(RectHeight(gfx::Rect{10, 20, 30, 60}), 40);
    // Width is right minus left with no reordering, so 10 - 30 gives -20.
    EXPECT_EQ(RectWidth(gfx::Rect{30, 0, 10, 0}), -20);
}

TEST(FileHelpers, ResetListEmptiesOrMakesAList) {
    auto fresh = ResetList(nullptr);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->empty());
    fresh->push_back("a");
    // A list passed in is cleared and the same pointer comes back; only a null argument makes a
    // new list.
    auto same = ResetList(fresh);
    EXPECT_EQ(same, fresh);
    EXPECT_TRUE(same->empty());
}

TEST(FileHelpers, ListFilesByMaskListsFilesOnly) {
    testsupport::TempFolder tmp;
    for (const char* name : {"a.b.jpg", ".jpg", "C.JPG", "d.jpeg", "e.gif"})
        tmp.Write(std::string("pics/") + name, "x");
    tmp.MakeDir("pics/folder.jpg");
    ::mkfifo(tmp.Path("pics/pipe.jpg").c_str(), 0600);
    std::filesystem::create_symlink(tmp.Path("pics/pipe.jpg"), tmp.Path("pics/link.jpg"));

    auto sorted = [](TStringList l) {
        std::sort(l.begin(), l.end());
        return l;
    };
    // withSlash starts with "stale" to show that the result replaces the list's contents. The
    // matches leave out the folder named like a picture, the pipe and the link to it, take the
    // mask without regard to case, and skip "d.jpeg".
    TStringList withSlash{"stale"}, without, bare;
    ListFilesByMask(tmp.Path("pics/"), "*.jpg", withSlash, true);
    ListFilesByMask(tmp.Path("pics"), "*.jpg", without, true);
    EXPECT_EQ(withSlash, without); // same list, same order
    EXPECT_EQ(sorted(withSlash), (TStringList{".jpg", "C.JPG", "a.b.jpg"}));
    ListFilesByMask(tmp.Path("pics"), "*.jpg", bare, false);
    // With the last argument false the extension is dropped, so ".jpg" becomes an empty name.
    EXPECT_EQ(sorted(bare), (TStringList{"", "C", "a.b"}));
    ListFilesByMask(tmp.Path("nowhere"), "*", bare, true);
    EXPECT_TRUE(bare.empty());
}

} // namespace
