/*
 * Tests TIniFile against files built in a temporary folder. It covers reading keys under the
 * Windows profile rules, cutting long values and key lists, and editing the file in place on
 * writes. Each write is checked against the file's exact bytes through ReadFile and against later
 * reads, which reread the file and so see outside changes. Update batches, read-only files and
 * folders, symbolic links and random or oversized input show that a failed write leaves the file
 * and its mode untouched, and that bad content never stops reading or writing.
 */
#include "platform/IniFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::TIniFile;
using testsupport::FileMode;
using testsupport::ReadFile;
using testsupport::TempFolder;

// Each line exercises one parsing rule: a key before any section, blanks around names, quote
// pairs, a comment, lines with no equals sign or no name, a key repeated in other case, an empty
// value and a section opened a second time.
const char* const Fixture = "stray=before any section\n"
                            "[ Set ]\n"
                            "  ImageInterval =  5  \n"
                            "Quoted=\"  hello  \"\n"
                            "Single='x'\n"
                            "Mixed=\"abc'\n"
                            "Lone=\"\n"
                            "Eq=a=b\n"
                            ";Comment=1\n"
                            "NoEquals\n"
                            "=nameless\n"
                            "Dup=first\n"
                            "DUP=second\n"
                            "Empty=\n"
                            "[Other]\n"
                            "k=v\n"
                            "[set]\n"
                            "Later=in a repeated section\n";

TEST(IniFile, ReadsWithTheWindowsProfileRules) {
    TempFolder tmp;
    TIniFile ini(tmp.Write("a.ini", Fixture));
    struct Case {
        const char *Section, *Key, *Expected;
    };
    const Case cases[] = {
        {"SET", "imageinterval", "5"},  // names without regard to case, blanks dropped
        {"Set", "Quoted", "  hello  "}, // one pair of quotes removed, blanks inside kept
        {"Set", "Single", "x"},         {"Set", "Mixed", "\"abc'"}, // quotes that do not pair stay
        {"Set", "Lone", "\""},          {"Set", "Eq", "a=b"},       // the first "=" separates
        {"Set", ";Comment", "<def>"},   {"Set", "NoEquals", "<def>"},
        {"Set", "Dup", "first"},   // the first of a key written twice
        {"Set", "Empty", ""},      // present but empty is not the default
        {"Set", "Later", "<def>"}, // a repeated section: the first one counts
        {"Set", "stray", "<def>"},      {"Other", "K", "v"},
        {"Missing", "k", "<def>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.Section, c.Key, "<def>"), c.Expected) << c.Key;

    std::vector<std::string> keys;
    // The key list comes from the first [Set] only and keeps each name as written. It leaves out
    // the comment, the nameless and equals-less lines and the second spelling of Dup.
    ini.ReadSection("set", keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"ImageInterval", "Quoted", "Single", "Mixed", "Lone",
                                              "Eq", "Dup", "Empty"}));
    EXPECT_EQ(ini.ReadInteger("Set", "ImageInterval", 3), 5);
    // A quoted "  hello  " is not a number, so the default 3 comes back.
    EXPECT_EQ(ini.ReadInteger("Set", "Quoted", 3), 3);
    // An empty value gives the default for booleans, so it is checked with both true and false.
    EXPECT_TRUE(ini.ReadBool("Set", "Empty", true));
    EXPECT_FALSE(ini.ReadBool("Set", "Empty", false));
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    EXPECT_FALSE(ini.SectionExists("Nowhere"));
}

TEST(IniFile, CutsLongValuesAndLongKeyLists) {
    TempFolder tmp;
    std::string text = "[S]\nAscii=" + std::string(3000, 'a') + "\n";
    // Two-byte characters: the cut must not split one.
    std::string twoByte;
    for (int i = 0; i < 1500; ++i)
        twoByte += "\xC3\xA9";
    text += "Utf8=" + twoByte + "\n[Many]\n";
    // 15-character names take 16 bytes each in the key list: 1,024 fill it exactly.
    for (int i = 0; i < 1100; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "k%014d", i);
        text += std::string(name) + "=1\n";
    }
    TIniFile ini(tmp.Write("a.ini", text));
    // 2,047 bytes is the longest value kept, so 3,000 ASCII bytes are cut to exactly that.
    EXPECT_EQ(ini.ReadString("S", "Ascii", ""), std::string(2047, 'a'));
    std::string cut = ini.ReadString("S", "Utf8", "");
    // 1,500 two-byte characters make 3,000 bytes. Cutting at 2,047 would split the 1,024th
    // character, so the value stops one byte earlier, at 2,046.
    EXPECT_EQ(cut.size(), 2046u);
    EXPECT_EQ(cut, twoByte.substr(0, 2046));

    std::vector<std::string> keys;
    ini.ReadSection("Many", keys);
    // 1,024 names of 16 bytes fill 16,384 bytes, so k00000000001024 and later names are left out
    // of the list.
    ASSERT_EQ(keys.size(), 1024u);
    EXPECT_EQ(keys.back(), "k00000000001023");
    // Keys past the list's end still read by name.
    EXPECT_EQ(ini.ReadString("Many", "k00000000001099", ""), "1");
}

TEST(IniFile, WritesChangeOnlyTheirKeyAndKeepTheRestOfTheFile) {
    TempFolder tmp;
    std::string path = tmp.Write("a.ini", "; made on Windows\r\n"
                                          "[Set]\r\n"
                                          "A=1\r\n"
                                          "  b = 2 \r\n"
                                          "junk line\r\n"
                                          "\r\n"
                                          "[Caption]\r\n"
                                          "X=3");
    TIniFile ini(path);
    // Writing B edits the existing indented line in place: the indent stays but the blanks around
    // = go. The file keeps its CRLF endings, so the missing final line break is added as CRLF.
    ini.WriteString("set", "B", "20");
    // A new key goes right after the last key of its section, ahead of the junk and blank lines.
    ini.WriteInteger("Set", "C", -4);
    ini.WriteBool("Caption", "Y", true);
    // A new section is appended after a blank line, and WriteBool above stores true as 1.
    ini.WriteString("New", "K", "v");
    EXPECT_EQ(ReadFile(path), "; made on Windows\r\n"
                              "[Set]\r\n"
                              "A=1\r\n"
                              "  b=20\r\n"
                              "C=-4\r\n"
                              "junk line\r\n"
                              "\r\n"
                              "[Caption]\r\n"
                              "X=3\r\n"
                              "Y=1\r\n"
                              "\r\n"
                              "[New]\r\n"
                              "K=v\r\n");
    EXPECT_EQ(ini.ReadString("SET", "b", ""), "20");
}

TEST(IniFile, TheFirstWriteCreatesTheFile) {
    TempFolder tmp;
    TIniFile ini(tmp.Path("new.ini"));
    EXPECT_EQ(ini.ReadString("Set", "A", "def"), "def");
    // Reading a missing file only returns defaults and does not create it.
    EXPECT_FALSE(std::filesystem::exists(tmp.Path("new.ini")));
    ini.WriteString("Set", "A", "1");
    ini.WriteString("Set", "B", "2");
    // A file started from nothing uses plain LF line endings.
    EXPECT_EQ(ReadFile(tmp.Path("new.ini")), "[Set]\nA=1\nB=2\n");
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Dir()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(IniFile, AnUpdateWritesAllItsKeysAtOnceOrNone) {
    TempFolder tmp;
    std::string path = tmp.Write("a.ini", "[S]\nK=1\n");
    TIniFile ini(path);
    // Between BeginUpdate and EndUpdate, writes are held in memory and EndUpdate saves them in one
    // pass.
    ini.BeginUpdate();
    ini.WriteString("S", "K", "2");
    ini.WriteString("T", "L", "3");
    EXPECT_EQ(ini.ReadString("S", "K", ""), "2"); // reads see what is pending
    EXPECT_EQ(ReadFile(path), "[S]\nK=1\n");
    ini.EndUpdate();
    // The new section T is preceded by a blank line, as with a single write.
    EXPECT_EQ(ReadFile(path), "[S]\nK=2\n\n[T]\nL=3\n");

    ini.BeginUpdate();
    ini.WriteString("S", "K", "dropped");
    // CancelUpdate drops the pending value, so reads go back to the saved 2.
    ini.CancelUpdate();
    EXPECT_EQ(ini.ReadString("S", "K", ""), "2");

    ::chmod(path.c_str(), 0444);
    // With the file read-only, EndUpdate throws, and both the file and later reads keep the last
    // saved state rather than the pending 4.
    ini.BeginUpdate();
    ini.WriteString("S", "K", "4");
    EXPECT_THROW(ini.EndUpdate(), platform::EIniFileException);
    EXPECT_EQ(ReadFile(path), "[S]\nK=2\n\n[T]\nL=3\n");
    EXPECT_EQ(ini.ReadString("S", "K", ""), "2");
}

TEST(IniFile, AValueCannotSlipALineIntoTheFile) {
    TempFolder tmp;
    TIniFile ini(tmp.Path("a.ini"));
    // Each CR and LF in a value becomes a space, so the CR LF pair leaves two spaces and no new
    // section or key line can start.
    ini.WriteString("Set", "Text", "one\r\n[Set]\nImageEncrypt=1");
    EXPECT_EQ(ini.ReadString("Set", "Text", ""), "one  [Set] ImageEncrypt=1");
    // ImageEncrypt therefore stays inside the Text value instead of becoming a key.
    EXPECT_FALSE(ini.ValueExists("Set", "ImageEncrypt"));
}

TEST(IniFile, SeesChangesMadeByOthers) {
    TempFolder tmp;
    std::string path = tmp.Write("a.ini", "[S]\nK=1\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "K", ""), "1");
    // The file is replaced behind the object's back. The next read returns the new value, and
    // after removal the default.
    tmp.Write("a.ini", "[S]\nK=22\n");
    EXPECT_EQ(ini.ReadString("S", "K", ""), "22");
    std::filesystem::remove(path);
    EXPECT_EQ(ini.ReadString("S", "K", "gone"), "gone");
}

TEST(IniFile, WritesKeepPermissionsAndLinks) {
    TempFolder tmp;
    std::string path = tmp.Write("a.ini", "[S]\nK=1\n");
    ::chmod(path.c_str(), 0640);
    std::filesystem::create_symlink(path, tmp.Path("link.ini"));
    // Writing through the link must update its target and keep both the link and the target's 0640
    // mode, rather than putting a new file in the link's place.
    TIniFile ini(tmp.Path("link.ini"));
    ini.WriteString("S", "K", "2");
    EXPECT_TRUE(std::filesystem::is_symlink(tmp.Path("link.ini")));
    EXPECT_EQ(ReadFile(path), "[S]\nK=2\n");
    EXPECT_EQ(FileMode(path), 0640u);
}

TEST(IniFile, AReadOnlyFileOrFolderRefusesTheWriteAndStaysAsItWas) {
    const std::string original = "[S]\r\nK=1\r\nOther=x\r\n";
    // Runs once with the file made read-only and once with its folder made read-only.
    for (bool folderReadOnly : {false, true}) {
        TempFolder tmp;
        std::string dir = tmp.MakeDir("d");
        std::string path = tmp.Write("d/a.ini", original);
        ::chmod(folderReadOnly ? dir.c_str() : path.c_str(), folderReadOnly ? 0555 : 0444);
        unsigned mode = FileMode(path);
        TIniFile ini(path);
        EXPECT_THROW(ini.WriteString("S", "K", "2"), platform::EIniFileException);
        EXPECT_THROW(ini.WriteString("New", "K", "2"), platform::EIniFileException);
        ::chmod(dir.c_str(), 0755);
        EXPECT_EQ(ReadFile(path), original);
        EXPECT_EQ(FileMode(path), mode) << folderReadOnly;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                                std::filesystem::directory_iterator()),
                  1);
    }
    TempFolder tmp;
    // A folder that does not exist also makes the write throw rather than creating the path.
    TIniFile missingFolder(tmp.Path("no/such/folder/a.ini"));
    EXPECT_THROW(missingFolder.WriteString("S", "K", "1"), platform::EIniFileException);
}

TEST(IniFile, HostileFilesReadWithoutHarm) {
    TempFolder tmp;
    // A fixed seed makes the 64 KiB of random bytes the same on every run.
    std::mt19937 gen(7);
    std::string junk(1 << 16, '\0');
    for (char& c : junk)
        c = char(gen());
    std::string longLine = "[S]\nLong=" + std::string(100000, 'x') + "\n" +
                           std::string(100000, '[') + "\n" + std::string(100000, '=') +
                           "\nK=after\n";
    std::string manySections;
    for (int i = 0; i < 5000; ++i)
        manySections += "[Section" + std::to_string(i) + "]\nK=" + std::to_string(i) + "\n";
    // Each content must allow a key listing, a read, and a write that reads back, without failing.
    // The contents are random bytes, random bytes followed by a valid section, 100,000-character
    // lines, and 5,000 sections.
    const std::string files[] = {junk, junk + "\n[S]\nK=after\n", longLine, manySections};
    for (const std::string& content : files) {
        TIniFile ini(tmp.Write("h.ini", content));
        std::vector<std::string> keys;
        ini.ReadSection("S", keys);
        (void)ini.ReadString("S", "K", "");
        ini.WriteString("S", "Written", "1");
        EXPECT_EQ(ini.ReadString("S", "Written", ""), "1");
    }
    TIniFile ini(tmp.Write("h.ini", longLine));
    // The 100,000-character lines of brackets and equals signs do not hide the K line after them,
    // and the long value is cut to 2,047 bytes.
    EXPECT_EQ(ini.ReadString("S", "K", ""), "after");
    EXPECT_EQ(ini.ReadString("S", "Long", "").size(), 2047u);
    TIniFile sections(tmp.Write("m.ini", manySections));
    // The last of 5,000 sections is still found, and by a lower-case name.
    EXPECT_EQ(sections.ReadInteger("section4999", "K", -1), 4999);
}

} // namespace
