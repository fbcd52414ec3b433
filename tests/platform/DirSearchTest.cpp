/*
 * Tests the directory search helpers. MatchesMask is checked against a table of names and masks
 * that follow Windows wildcard rules. FindFiles is run on a temporary folder tree to see which
 * entries a single folder listing returns.
 */
#include "platform/DirSearch.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(DirSearch, MatchesMasksTheWindowsWay) {
    struct Case {
        const char *Name, *Mask;
        bool Expected;
    };
    // Case is ignored, * may span dots or match nothing, and ? takes one whole UTF-8 character. *.
    // matches only names with no dot, so noext matches but a.b does not.
    const Case cases[] = {
        {"a.JPG", "*.jpg", true},
        {"a.b.jpg", "*.jpg", true},
        {".jpg", "*.jpg", true},
        {"a.jpeg", "*.jpg", false},
        {"a.jpg.bak", "*.jpg", false},
        {"x.jpg", "?.jpg", true},
        {"xy.jpg", "?.jpg", false},
        {"noext", "*.*", true},
        {"a.b", "*.*", true},
        {"noext", "*", true},
        {"noext", "*.", true},
        {"a.b", "*.", false},
        {"Seaside Dreams.002", "SEASID*.002", true},
        {"Seaside.002.bak", "SEASID*.002", false},
        {"\xC3\x89T\xC3\x89.jpg", "\xC3\xA9t\xC3\xA9.*", true}, // ÉTÉ.jpg against été.*
        {"\xC3\xA9.jpg", "?.jpg", true},                        // ? is one character
        {"ab", "a*b*", true},
        {"ab", "a*c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MatchesMask(c.Name, c.Mask), c.Expected) << c.Name << " " << c.Mask;
}

TEST(DirSearch, FindsEveryMatchingEntryOfOneFolder) {
    testsupport::TempFolder tmp;
    for (const char* name : {"b.JPG", "a.jpg", ".hidden.jpg", "c.gif", "e.jpeg"})
        tmp.Write(std::string("pics/") + name, "x");
    // A folder whose name fits the mask is listed and flagged as a directory. deep.jpg inside it
    // must not appear, because the search stays in one folder.
    tmp.MakeDir("pics/sub.jpg");
    tmp.Write("pics/sub.jpg/deep.jpg", "x");

    std::vector<platform::TSearchRec> found;
    ASSERT_TRUE(platform::FindFiles(tmp.Path("pics"), "*.jpg", found));
    std::vector<std::string> names;
    for (const auto& r : found) {
        names.push_back(r.Name);
        EXPECT_EQ(r.IsDirectory, r.Name == "sub.jpg") << r.Name;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.jpg", "a.jpg", "b.JPG", "sub.jpg"}));

    // A trailing slash on the folder path is accepted, and * also returns the . and .. entries.
    ASSERT_TRUE(platform::FindFiles(tmp.Path("pics/"), "*", found));
    EXPECT_EQ(found.size(), 8u); // ".", ".." and the six entries
    // A missing folder yields false and leaves the vector empty, rather than keeping the previous
    // eight entries.
    EXPECT_FALSE(platform::FindFiles(tmp.Path("nowhere"), "*", found));
    EXPECT_TRUE(found.empty());
}

} // namespace
