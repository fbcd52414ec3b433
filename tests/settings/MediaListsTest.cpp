/*
 * Tests how sections of the settings file become media lists. The fixture's WriteSettings writes
 * the file, and LoadMediaSection reads one section into one of the shared SaverSetting lists.
 * ResolveMediaPath, AddPictureFolder and AddShortcutFolder are also called on their own with the
 * same kinds of entry, and MusicFiles turns the music list into files when ExtraSetting asks for
 * it. SaverSetting and ExtraSetting are globals, so tests clear a list before loading it again,
 * and FolderTrees resets ExtraSetting after each test.
 */
#include "settings/MediaLists.h"
#include "settings/ExtraSettings.h"

#include "platform/TextDecode.h"
#include "support/SettingsFixture.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace settings;

using MediaLists = SettingsFixture;

// ResolveMediaPath rewrites its argument in place and returns whether the entry can be used. From
// the cases: "**" is decoded to "=", addresses pass as they are, backslashes become "/", and a
// path ending in a separator counts as a folder without being checked. A file that is gone is
// looked for by its name, first in the program folder and then in the data folder's sample folder.
TEST_F(MediaLists, ResolveMediaPathFindsMovedFiles) {
    std::string pics = Tmp.MakeDir("pics");
    Tmp.Write("pics/a=b.jpg", "x");
    Tmp.Write("pics/here.jpg", "x");
    Tmp.Write("prog/moved.jpg", "x");
    Tmp.Write("prog/both.jpg", "x");
    Tmp.Write("data/sample/both.jpg", "x");
    Tmp.Write("data/sample/sample.jpg", "x");
    Tmp.Write("data/sample/Pics", "a file named like a folder");
    ::mkfifo(Tmp.Path("pics/pipe.jpg").c_str(), 0600);
    // P and S are the two fallback folders; both.jpg exists in each, so its case shows which
    // folder is tried first.
    const std::string P = ProgramDir, S = DataFolder + "sample/";
    struct Case {
        std::string Path;
        bool Usable;
        std::string Result;
    };
    // Four entries are refused and left unchanged: an existing folder without a final separator, a
    // missing file found in neither fallback, a pipe, and a path ending in "..". "C:\\Pics" is
    // rescued only because sample holds a file named Pics.
    const Case cases[] = {
        {"", false, ""},
        {"**", false, "="}, // decoded, then not found
        {"http://example.org/a.jpg", true, "http://example.org/a.jpg"},
        {"C:\\Pics\\", true, "C:/Pics/"}, // a folder, whether or not it exists
        {pics + "here.jpg", true, pics + "here.jpg"},
        {pics + "a**b.jpg", true, pics + "a=b.jpg"},
        {"D:\\Old\\moved.jpg", true, P + "moved.jpg"},
        {"/gone/both.jpg", true, P + "both.jpg"}, // the program's folder comes first
        {"/gone/sample.jpg", true, S + "sample.jpg"},
        {"C:\\Pics", true, S + "Pics"}, // no final separator: only a file of that name
        {Tmp.Dir() + "pics", false, Tmp.Dir() + "pics"},
        {"/gone/missing.jpg", false, "/gone/missing.jpg"},
        {pics + "pipe.jpg", false, pics + "pipe.jpg"}, // opening a pipe would block the show
        {"/gone/..", false, "/gone/.."},
    };
    for (const Case& c : cases) {
        std::string path = c.Path;
        EXPECT_EQ(ResolveMediaPath(path), c.Usable) << c.Path;
        EXPECT_EQ(path, c.Result) << c.Path;
    }
}

// Only the jpg, gif and bmp masks are used, one after another, so e.jpeg, f.png and the folder
// sub.jpg are left out, while the hidden .h.jpg at the top is kept. The three jpg names are sorted
// because their order within the mask is the directory's.
TEST_F(MediaLists, APictureFolderAddsItsJpgThenGifThenBmpFiles) {
    std::string pics = Tmp.MakeDir("pics");
    for (const char* name : {"b.JPG", "a.jpg", "c.gif", "d.bmp", "e.jpeg", "f.png", ".h.jpg"})
        Tmp.Write(std::string("pics/") + name, "x");
    Tmp.MakeDir("pics/sub.jpg");
    WriteSettings("[Pictures]\n" + pics + "=1\n");
    LoadMediaSection("Pictures", *SaverSetting.PictureList);
    const TStringList& list = *SaverSetting.PictureList;
    ASSERT_EQ(list.size(), 5u);
    // Directory order within a mask, the masks in their order.
    TStringList jpgs(list.begin(), list.begin() + 3);
    std::sort(jpgs.begin(), jpgs.end());
    EXPECT_EQ(jpgs, (TStringList{pics + ".h.jpg", pics + "a.jpg", pics + "b.JPG"}));
    EXPECT_EQ(list[3], pics + "c.gif");
    EXPECT_EQ(list[4], pics + "d.bmp");
}

// From the expectations: "1", empty and "yes" keep an entry and only "0" drops it. A local file
// that is gone is dropped, but an address is kept. In [Music] a folder stays a single entry, with
// its backslashes turned into "/".
TEST_F(MediaLists, SectionEntriesAreSwitchedAndDecoded) {
    std::string pics = Tmp.MakeDir("pics");
    for (const char* name : {"on.jpg", "off.jpg", "empty.jpg", "word.jpg", "a=b.jpg"})
        Tmp.Write(std::string("pics/") + name, "x");
    WriteSettings("[Pictures]\n" + pics + "on.jpg=1\n" + pics + "off.jpg=0\n" + pics +
                  "empty.jpg=\n" + pics + "word.jpg=yes\n" + pics + "a**b.jpg=1\n" +
                  "http://example.org/x.jpg=1\n" + "/gone/missing.jpg=1\n" +
                  "[Music]\nD:\\Music\\=1\n" + pics + "=1\n/gone/song.mp3=1\n" +
                  "[Flash]\nhttp://example.org/movie.swf=\n" + "[Video]\n" + pics +
                  "=0\n[Web]\nhttp://example.org/=1\n");
    TSaverSetting& s = SaverSetting;
    LoadMediaSection("Pictures", *s.PictureList);
    LoadMediaSection("Music", *s.MusicList);
    LoadMediaSection("Flash", *s.FlashList);
    LoadMediaSection("Video", *s.VideoList);
    LoadMediaSection("Web", *s.WebList);
    EXPECT_EQ(*s.PictureList, (TStringList{pics + "on.jpg", pics + "empty.jpg", pics + "word.jpg",
                                           pics + "a=b.jpg", "http://example.org/x.jpg"}));
    EXPECT_EQ(*s.MusicList, (TStringList{"D:/Music/", pics}));
    EXPECT_EQ(*s.FlashList, (TStringList{"http://example.org/movie.swf"}));
    EXPECT_TRUE(s.VideoList->empty());
    EXPECT_EQ(*s.WebList, (TStringList{"http://example.org/"}));

    // The on/off value is read under the key as written, "**" and all.
    WriteSettings("[Pictures]\n" + pics + "a**b.jpg=0\n");
    s.PictureList->clear();
    LoadMediaSection("Pictures", *s.PictureList);
    EXPECT_TRUE(s.PictureList->empty());
    // A section that is absent adds nothing and leaves the list as it was.
    LoadMediaSection("Nothing", *s.PictureList);
    EXPECT_TRUE(s.PictureList->empty());
}

TEST_F(MediaLists, AFileIsListedOnceWhenItsFolderFollows) {
    std::string pics = Tmp.MakeDir("Pics");
    Tmp.Write("Pics/Sea.jpg", "x");
    // Cutting the five characters "Pics/" leaves the temporary folder, so upper names Sea.jpg
    // again, spelled in capitals.
    std::string upper = pics.substr(0, pics.size() - 5) + "PICS/SEA.JPG";
    Tmp.Write("PICS/SEA.JPG", "x"); // the other spelling exists too on this file system
    WriteSettings("[Pictures]\n" + upper + "=1\n" + pics + "=1\n");
    LoadMediaSection("Pictures", *SaverSetting.PictureList);
    // The folder's Sea.jpg matches the earlier entry without regard to case, so it is not added
    // again, and the entry keeps its first spelling.
    EXPECT_EQ(*SaverSetting.PictureList, (TStringList{upper}));

    // Folder first, then the file alone: listed twice.
    SaverSetting.PictureList->clear();
    WriteSettings("[Pictures]\n" + pics + "=1\n" + pics + "Sea.jpg=1\n");
    LoadMediaSection("Pictures", *SaverSetting.PictureList);
    // The duplicate check works only while a folder is expanded: a single file named after its
    // folder is added even if it is already listed.
    EXPECT_EQ(*SaverSetting.PictureList, (TStringList{pics + "Sea.jpg", pics + "Sea.jpg"}));
}

// Files are written in six stems and five extensions, and the modulo test skips about a third of
// them. Because of i % 25, later rounds rewrite names that already exist.
TEST_F(MediaLists, FolderExpansionEqualsTheStraightCaseInsensitiveScan) {
    std::string pics = Tmp.MakeDir("pics");
    const char* const stems[] = {"a", "A", "b", "\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", "z"};
    const char* const exts[] = {".jpg", ".JPG", ".gif", ".Bmp", ".png"};
    for (int i = 0; i < 40; ++i)
        for (const char* stem : stems)
            for (const char* ext : exts)
                if ((i + int(stem[0]) + int(ext[1])) % 3 != 0)
                    Tmp.Write("pics/" + std::string(stem) + std::to_string(i % 25) + ext, "x");
    const TStringList before = {pics + "B3.JPG", "http://x/",
                                pics + "\xC3\x89T\xC3\x89"
                                       "7.gif"};

    // The reference is a plain scan: each mask in turn, each name in directory order, appended
    // unless its folded form equals an entry already there, the three in before included.
    // AddPictureFolder must give the same list in the same order.
    TStringList reference = before, names;
    for (const char* mask : {"*.jpg", "*.gif", "*.bmp"}) {
        ListFilesByMask(pics, mask, names, true);
        for (const std::string& name : names) {
            std::string path = pics + name;
            bool present = false;
            for (const std::string& entry : reference)
                present = present || platform::FoldCase(entry) == platform::FoldCase(path);
            if (!present)
                reference.push_back(path);
        }
    }
    TStringList list = before;
    AddPictureFolder(pics, list);
    EXPECT_GT(list.size(), before.size() + 100);
    EXPECT_EQ(list, reference);
}

// Only files ending in .url, in any case, are read. The URL key is found in any case, quotes round
// its value are removed, and a shortcut with no URL adds nothing.
TEST_F(MediaLists, AWebFolderAddsTheAddressesOfItsShortcuts) {
    std::string links = Tmp.MakeDir("links");
    Tmp.Write("links/one.url", "[InternetShortcut]\r\nURL=http://one.example/\r\n");
    Tmp.Write("links/TWO.URL", "[InternetShortcut]\nurl=\"http://two.example/\"\n");
    Tmp.Write("links/none.url", "[InternetShortcut]\nIconIndex=0\n");
    Tmp.Write("links/other.txt", "[InternetShortcut]\nURL=http://no.example/\n");
    WriteSettings("[Web]\n" + links + "=1\n");
    LoadMediaSection("Web", *SaverSetting.WebList);
    TStringList got = *SaverSetting.WebList;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (TStringList{"http://one.example/", "http://two.example/"}));
}

TEST_F(MediaLists, FoldersThatCannotBeReadAddNothing) {
    WriteSettings("[Pictures]\n/no/such/folder/=1\n[Web]\n/no/such/folder/=1\n");
    // A folder that does not exist is not expanded: its path is kept as an entry, as for the
    // other sections, and adds no files.
    LoadMediaSection("Pictures", *SaverSetting.PictureList);
    EXPECT_EQ(*SaverSetting.PictureList, (TStringList{"/no/such/folder/"}));
    // Called on their own, both expanders leave the list as it was when the folder cannot be read.
    TStringList list{"x"};
    AddPictureFolder("/no/such/folder/", list);
    AddShortcutFolder("/no/such/folder/", list);
    EXPECT_EQ(list, (TStringList{"x"}));
    if (::geteuid() != 0) { // the superuser reads any folder
        std::string locked = Tmp.MakeDir("locked");
        Tmp.Write("locked/a.jpg", "x");
        ::chmod(locked.c_str(), 0);
        // With all mode bits cleared the folder cannot be listed, so nothing is added.
        AddPictureFolder(locked, list);
        EXPECT_EQ(list, (TStringList{"x"}));
    }
}

class FolderTrees : public SettingsFixture {
protected:
    // The tests switch IncludeSubfolders and MusicFolders in this global, so resetting it here
    // keeps those settings from reaching the next test.
    void TearDown() override {
        ExtraSetting = TExtraSetting{};
        SettingsFixture::TearDown();
    }
    // The tree's paths, relative to the temporary folder, of a list.
    TStringList Relative(const TStringList& list) const {
        TStringList out;
        for (const std::string& p : list)
            out.push_back(p.rfind(Tmp.Dir(), 0) == 0 ? p.substr(Tmp.Dir().size()) : p);
        return out;
    }
    // The list is cleared and the settings file holds only folder, so each call starts from
    // nothing.
    TStringList Pictures(const std::string& folder, bool subfolders) {
        ExtraSetting.IncludeSubfolders = subfolders;
        SaverSetting.PictureList->clear();
        WriteSettings("[Pictures]\n" + folder + "=1\n");
        LoadMediaSection("Pictures", *SaverSetting.PictureList);
        return Relative(*SaverSetting.PictureList);
    }
};

TEST_F(FolderTrees, PictureFoldersTakeTheirSubfoldersOnlyWithTheKey) {
    for (const char* name :
         {"tree/top.jpg", "tree/z.gif", "tree/Beta/b2.jpg", "tree/Beta/B1.JPG", "tree/Beta/c.txt",
          "tree/alpha/a.bmp", "tree/alpha/.x.jpg", "tree/alpha/deep/d.jpg", "tree/.hidden/h.jpg",
          "tree/.hidden/inner/i.jpg", "tree/empty/.keep"})
        Tmp.Write(name, "x");
    std::string tree = Tmp.Path("tree/");
    // Traced: alpha comes before Beta because names are compared without regard to case, and
    // B1.JPG comes before b2.jpg for the same reason. alpha/.x.jpg, the .hidden tree, empty/.keep
    // and Beta/c.txt add nothing.
    struct Case {
        bool Subfolders;
        TStringList Expected;
    } cases[] = {
        {false, {"tree/top.jpg", "tree/z.gif"}},
        // Each folder's own files, then its subfolders, in name order without regard to case;
        // hidden folders and, below the top, hidden files are left out.
        {true,
         {"tree/top.jpg", "tree/z.gif", "tree/alpha/a.bmp", "tree/alpha/deep/d.jpg",
          "tree/Beta/B1.JPG", "tree/Beta/b2.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Subfolders ? "IncludeSubfolders=1" : "IncludeSubfolders=0");
        EXPECT_EQ(Pictures(tree, c.Subfolders), c.Expected);
    }
    // A picture of a subfolder named before the folder is listed once, where it was named.
    ExtraSetting.IncludeSubfolders = true;
    SaverSetting.PictureList->clear();
    WriteSettings("[Pictures]\n" + Tmp.Path("tree/Beta/b2.jpg") + "=1\n" + tree + "=1\n");
    LoadMediaSection("Pictures", *SaverSetting.PictureList);
    // b2.jpg was named first, so the expansion skips it and lists the rest in tree order.
    EXPECT_EQ(Relative(*SaverSetting.PictureList),
              (TStringList{"tree/Beta/b2.jpg", "tree/top.jpg", "tree/z.gif", "tree/alpha/a.bmp",
                           "tree/alpha/deep/d.jpg", "tree/Beta/B1.JPG"}));
}

TEST_F(FolderTrees, LinkedFoldersAreReadOnceAndLoopsEnd) {
    for (const char* name : {"tree/top.jpg", "tree/alpha/a.jpg", "tree/alpha/deep/d.jpg"})
        Tmp.Write(name, "x");
    std::error_code ec;
    // Back to the top, back to a folder on the way, and a second way into a folder.
    std::filesystem::create_directory_symlink("..", Tmp.Path("tree/alpha/loop"), ec);
    // Only the first link is checked; if it cannot be made, the test is skipped.
    if (ec)
        GTEST_SKIP() << "no symbolic links here: " << ec.message();
    std::filesystem::create_directory_symlink("../../alpha", Tmp.Path("tree/alpha/deep/up"));
    std::filesystem::create_directory_symlink("alpha", Tmp.Path("tree/zlink"));
    // Each real folder is read once, whichever way it is reached. loop leads back to tree, up
    // leads back to alpha, and zlink is another name for alpha, so each picture appears once.
    EXPECT_EQ(Pictures(Tmp.Path("tree/"), true),
              (TStringList{"tree/top.jpg", "tree/alpha/a.jpg", "tree/alpha/deep/d.jpg"}));
}

TEST_F(FolderTrees, SubfoldersAreTakenDownToTheDepthLimit) {
    std::string path = "deep/";
    TStringList expected;
    // Level 0 is the named folder itself, so the files down to level MaxSubfolderDepth are
    // expected and the one a level further down is not.
    for (int level = 0; level <= MaxSubfolderDepth + 1; ++level) {
        Tmp.Write(path + "p.jpg", "x");
        if (level <= MaxSubfolderDepth)
            expected.push_back(path + "p.jpg");
        path += "d/";
    }
    EXPECT_EQ(Pictures(Tmp.Path("deep/"), true), expected);
}

TEST_F(FolderTrees, MusicFoldersStandForTheirSoundFilesOnlyWithTheKey) {
    for (const char* name :
         {"music/2 Two.mp3", "music/1 one.OGG", "music/notes.txt", "music/cover.jpg",
          "music/.hidden.mp3", "music/10 ten.flac", "music/sub/3.wav", "music/sub/x.mod",
          "music/.cache/c.mp3", "song.opus"})
        Tmp.Write(name, "x");
    std::string music = Tmp.Path("music/"), song = Tmp.Path("song.opus");
    WriteSettings("[Music]\n" + music + "=1\n" + song + "=1\nhttp://example.org/a.mp3=1\n" +
                  "/no/such/folder/=1\n");
    // The list is loaded once. Each case below only switches flags before calling MusicFiles,
    // which builds its result from that list.
    LoadMediaSection("Music", *SaverSetting.MusicList);
    // Traced: with MusicFolders off, entries pass unchanged, even the missing folder. With it on,
    // a folder gives its sound files in plain character order, so "10 ten" sorts before "2 Two".
    // Notes, cover art, hidden files and .cache are left out, and the missing folder is dropped.
    // With subfolders on, sub's files follow the top folder's.
    struct Case {
        bool Folders, Subfolders;
        TStringList Expected;
    } cases[] = {
        // A folder goes to the player as it stands.
        {false, true, {"music/", "song.opus", "http://example.org/a.mp3", "/no/such/folder/"}},
        {true,
         false,
         {"music/1 one.OGG", "music/10 ten.flac", "music/2 Two.mp3", "song.opus",
          "http://example.org/a.mp3"}},
        {true,
         true,
         {"music/1 one.OGG", "music/10 ten.flac", "music/2 Two.mp3", "music/sub/3.wav",
          "music/sub/x.mod", "song.opus", "http://example.org/a.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Folders) + std::to_string(c.Subfolders));
        ExtraSetting.MusicFolders = c.Folders;
        ExtraSetting.IncludeSubfolders = c.Subfolders;
        EXPECT_EQ(Relative(MusicFiles()), c.Expected);
    }
    // The folder is read again at each call: music added later is played by the next show.
    Tmp.Write("music/0 new.wav", "x");
    ExtraSetting.MusicFolders = true;
    ExtraSetting.IncludeSubfolders = false;
    // "0 new.wav" sorts first, so front() proves the new file was found.
    EXPECT_EQ(Relative(MusicFiles()).front(), "music/0 new.wav");
}

} // namespace
