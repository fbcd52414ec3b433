// Finding a face on Windows: the fonts the system lists in the registry (the machine's and the
// user's own), whose files lie in the Windows font folder unless the entry gives a full path.
// The registry answers for the names it lists and nothing else, so there is no fuzzy stand-in
// to screen out: a name it does not know lands on the default sans face.
#include "gfx/FontMatch.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

namespace gfx {

namespace {

struct TInstalledFace {
    std::string Family; // folded to lower case for comparing
    std::string Shown;  // as listed
    bool Bold = false;
    bool Italic = false;
    std::string File;
    int Index = 0;
};

struct TAlias {
    const char* Name;
    const char* Family;
};

// Names that other systems' faces go by, tried when a Windows machine lacks the face asked
// for: the same metric-compatible pairs that other platforms map the other way.
constexpr TAlias Aliases[] = {
    {"Liberation Sans", "Arial"},
    {"Liberation Serif", "Times New Roman"},
    {"Liberation Mono", "Courier New"},
    {"DejaVu Sans", "Verdana"},
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"MS Sans Serif", "Microsoft Sans Serif"},
    {"MS Shell Dlg", "Microsoft Sans Serif"},
    {"MS Shell Dlg 2", "Tahoma"},
};

// The faces a caption falls back on, in order, when the name asked for is not installed.
constexpr const char* SansFaces[] = {"Arial",    "Microsoft Sans Serif", "Tahoma",
                                     "Segoe UI", "Liberation Sans",      "DejaVu Sans",
                                     "Verdana"};

std::string Narrow(const std::wstring& w) {
    int n =
        ::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string FontFolder() {
    wchar_t buf[MAX_PATH];
    if (::SHGetFolderPathW(nullptr, CSIDL_FONTS, nullptr, SHGFP_TYPE_CURRENT, buf) == S_OK)
        return Narrow(buf) + "\\";
    UINT n = ::GetWindowsDirectoryW(buf, MAX_PATH);
    return n ? Narrow(std::wstring(buf, n)) + "\\Fonts\\" : std::string("C:\\Windows\\Fonts\\");
}

// "Arial Bold Italic (TrueType)" = "arialbi.ttf"; a collection lists its faces joined by
// " & ", each at its index in the file.
void AddEntry(std::vector<TInstalledFace>& faces, std::string name, std::string file,
              const std::string& folder) {
    size_t paren = name.rfind(" (");
    if (paren != std::string::npos && name.back() == ')')
        name.resize(paren);
    if (file.empty())
        return;
    bool fullPath = file.find(":\\") != std::string::npos || file.rfind("\\\\", 0) == 0;
    if (!fullPath)
        file = folder + file;
    int index = 0;
    size_t start = 0;
    for (;;) {
        size_t amp = name.find(" & ", start);
        std::string part =
            name.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        TInstalledFace f;
        f.File = file;
        f.Index = index++;
        std::string lower = Lower(part);
        for (;;) {
            if (EndsWith(lower, " bold")) {
                f.Bold = true;
                lower.resize(lower.size() - 5);
            } else if (EndsWith(lower, " italic") || EndsWith(lower, " oblique")) {
                f.Italic = true;
                lower.resize(lower.rfind(' '));
            } else if (EndsWith(lower, " regular")) {
                lower.resize(lower.size() - 8);
            } else {
                break;
            }
        }
        f.Family = lower;
        f.Shown = part.substr(0, lower.size());
        faces.push_back(std::move(f));
        if (amp == std::string::npos)
            break;
        start = amp + 3;
    }
}

void ReadList(HKEY root, std::vector<TInstalledFace>& faces, const std::string& folder) {
    HKEY key;
    if (::RegOpenKeyExW(root, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0,
                        KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; ++i) {
        wchar_t name[1024];
        BYTE data[2048];
        DWORD nameLen = 1024, dataLen = sizeof data - sizeof(wchar_t), type = 0;
        LONG rc = ::RegEnumValueW(key, i, name, &nameLen, nullptr, &type, data, &dataLen);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            continue;
        data[dataLen] = data[dataLen + 1] = 0;
        std::wstring file(reinterpret_cast<const wchar_t*>(data));
        AddEntry(faces, Narrow(std::wstring(name, nameLen)), Narrow(file), folder);
    }
    ::RegCloseKey(key);
}

// Read once: fonts installed while a saver runs are seen by its next run.
const std::vector<TInstalledFace>& InstalledFaces() {
    static const std::vector<TInstalledFace> faces = [] {
        std::vector<TInstalledFace> list;
        const std::string folder = FontFolder();
        // The user's own fonts first: they are the ones the user chose last.
        ReadList(HKEY_CURRENT_USER, list, folder);
        ReadList(HKEY_LOCAL_MACHINE, list, folder);
        return list;
    }();
    return faces;
}

// The cut of family nearest to the style asked for: the exact one, else the regular cut (the
// text code slants and emboldens it), else any.
const TInstalledFace* Find(const std::string& family, bool bold, bool italic) {
    const std::string want = Lower(family);
    const TInstalledFace* best = nullptr;
    int bestScore = -1;
    for (const TInstalledFace& f : InstalledFaces()) {
        if (f.Family != want)
            continue;
        int score = (f.Bold == bold ? 2 : 0) + (f.Italic == italic ? 1 : 0);
        if (!bold && f.Bold)
            score -= 4; // never a bold cut for plain text
        if (!italic && f.Italic)
            score -= 4;
        if (score > bestScore) {
            best = &f;
            bestScore = score;
        }
    }
    return best;
}

} // namespace

MatchedFont MatchFont(const std::string& name, bool bold, bool italic) {
    const TInstalledFace* face = Find(name, bold, italic);
    for (const TAlias& a : Aliases)
        if (!face && Lower(name) == Lower(a.Name))
            face = Find(a.Family, bold, italic);
    for (const char* sans : SansFaces)
        if (!face)
            face = Find(sans, bold, italic);
    if (!face)
        throw std::runtime_error("No font found for \"" + name + "\"");
    MatchedFont m;
    m.File = face->File;
    m.Index = face->Index;
    m.Family = face->Shown;
    return m;
}

} // namespace gfx
