#include "platform/IniFile.h"

#include "platform/StrToInt.h"
#include "platform/TextDecode.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <signal.h>
#ifndef _WIN32
#include <sys/file.h>
#endif
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#ifdef _WIN32
#include "platform/win/WinText.h"

#include <windows.h>
#endif

namespace platform {

namespace {

bool IsBlank(char c) {
    // 0x1A is the old end-of-file mark that Windows editors leave behind.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string Fold(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    return out;
}

#ifndef _WIN32
struct FileSignature {
    bool Exists = false;
    dev_t Dev = 0;
    ino_t Ino = 0;
    off_t Size = 0;
    long MtimeSec = 0;
    long MtimeNsec = 0;
    bool operator==(const FileSignature&) const = default;
};

FileSignature Signature(const std::string& path) {
    FileSignature sig;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        sig.Exists = true;
        sig.Dev = st.st_dev;
        sig.Ino = st.st_ino;
        sig.Size = st.st_size;
        sig.MtimeSec = long(st.st_mtim.tv_sec);
        sig.MtimeNsec = long(st.st_mtim.tv_nsec);
    }
    return sig;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        out.append(buf, size_t(n));
    }
}

#else
#include "platform/win/IniFileAccess.inc"
#endif

} // namespace

struct TIniFile::Parsed {
    struct Line {
        size_t Begin = 0; // first byte
        size_t End = 0;   // end of the content, before "\r\n" or "\n"
        size_t Next = 0;  // first byte of the next line
    };
    struct Key {
        size_t Line = 0;
        size_t NameBegin = 0, NameEnd = 0;
        size_t ValueBegin = 0, ValueEnd = 0;
    };
    struct Section {
        size_t LastLine = 0; // the header or the last key line: where new keys go
        std::vector<Key> Keys;
        std::unordered_map<std::string, size_t> Index;
    };

    FileSignature Sig;
    std::string Text;
    std::string Eol = "\n";
    std::vector<Line> Lines;
    std::vector<Section> Sections;
    std::unordered_map<std::string, size_t> SectionIndex;

    std::string_view Slice(size_t b, size_t e) const {
        return std::string_view(Text).substr(b, e - b);
    }
    const Section* Find(std::string_view section) const {
        auto it = SectionIndex.find(Fold(section));
        return it == SectionIndex.end() ? nullptr : &Sections[it->second];
    }
    const Key* Find(std::string_view section, std::string_view key) const {
        const Section* s = Find(section);
        if (!s)
            return nullptr;
        auto it = s->Index.find(Fold(key));
        return it == s->Index.end() ? nullptr : &s->Keys[it->second];
    }

    void Parse() {
        size_t pos = 0, n = Text.size();
        if (Text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            pos = 3;
        size_t firstLf = Text.find('\n');
        if (firstLf != std::string::npos && firstLf > 0 && Text[firstLf - 1] == '\r')
            Eol = "\r\n";
        size_t current = SIZE_MAX;
        while (pos < n) {
            Line line;
            line.Begin = pos;
            size_t lf = Text.find('\n', pos);
            line.Next = lf == std::string::npos ? n : lf + 1;
            line.End = lf == std::string::npos ? n : lf;
            if (line.End > line.Begin && Text[line.End - 1] == '\r')
                --line.End;
            pos = line.Next;
            size_t lineNo = Lines.size();
            Lines.push_back(line);

            size_t b = line.Begin, e = line.End;
            while (b < e && IsBlank(Text[b]))
                ++b;
            while (e > b && IsBlank(Text[e - 1]))
                --e;
            if (b == e || Text[b] == ';')
                continue;
            if (Text[b] == '[') {
                size_t close = Slice(b + 1, e).rfind(']');
                if (close == std::string_view::npos)
                    continue;
                size_t nb = b + 1, ne = b + 1 + close;
                while (nb < ne && IsBlank(Text[nb]))
                    ++nb;
                while (ne > nb && IsBlank(Text[ne - 1]))
                    --ne;
                Sections.emplace_back();
                current = Sections.size() - 1;
                Sections[current].LastLine = lineNo;
                SectionIndex.emplace(Fold(Slice(nb, ne)), Sections.size() - 1);
                continue;
            }
            size_t eq = Slice(b, e).find('=');
            if (eq == std::string_view::npos || current == SIZE_MAX)
                continue;
            Key key;
            key.Line = lineNo;
            key.NameBegin = b;
            key.NameEnd = b + eq;
            while (key.NameEnd > key.NameBegin && IsBlank(Text[key.NameEnd - 1]))
                --key.NameEnd;
            if (key.NameEnd == key.NameBegin)
                continue;
            key.ValueBegin = b + eq + 1;
            key.ValueEnd = e;
            while (key.ValueBegin < key.ValueEnd && IsBlank(Text[key.ValueBegin]))
                ++key.ValueBegin;
            Section& sec = Sections[current];
            sec.LastLine = lineNo;
            if (sec.Index.emplace(Fold(Slice(key.NameBegin, key.NameEnd)), sec.Keys.size()).second)
                sec.Keys.push_back(key);
        }
    }
};

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
TIniFile::~TIniFile() = default;

const TIniFile::Parsed& TIniFile::Load() const {
    FileSignature sig = Signature(FFileName);
    if (FCache && FCache->Sig == sig)
        return *FCache;
    auto parsed = std::make_shared<Parsed>();
    if (sig.Exists && ReadWholeFile(FFileName, parsed->Text)) {
        parsed->Sig = sig;
        parsed->Parse();
    } else {
        // Unreadable counts as empty; remember the signature only for a missing file so that
        // a file that becomes readable is seen at once.
        parsed->Text.clear();
        parsed->Sig = sig.Exists ? FileSignature{} : sig;
    }
    FCache = parsed;
    return *FCache;
}

const TIniFile::Parsed& TIniFile::Current() const {
    return FPending ? *FPending : Load();
}

void TIniFile::BeginUpdate() {
    FUpdating = true;
}

void TIniFile::EndUpdate() {
    FUpdating = false;
    if (!FPending)
        return;
    std::shared_ptr<Parsed> pending = std::move(FPending);
    FCache.reset();
    WriteFileAtomically(FFileName, pending->Text);
}

void TIniFile::CancelUpdate() {
    FUpdating = false;
    FPending.reset();
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    const Parsed& p = Current();
    const Parsed::Key* k = p.Find(section, key);
    if (!k)
        return std::string(def);
    std::string_view v = p.Slice(k->ValueBegin, k->ValueEnd);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (v.size() > MaxValueLength) {
        size_t cut = MaxValueLength;
        // Never leave half a UTF-8 character at the cut, or the value would no longer read as
        // UTF-8; in other text every byte is a character.
        if (IsValidUtf8(v))
            while (cut > 0 && (uint8_t(v[cut]) & 0xC0) == 0x80)
                --cut;
        v = v.substr(0, cut);
    }
    return std::string(v);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    return ProfileStrToIntDef(ReadString(section, key, ""), def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::ReadSection(std::string_view section, std::vector<std::string>& keys) const {
    keys.clear();
    const Parsed& p = Current();
    const Parsed::Section* s = p.Find(section);
    if (!s)
        return;
    size_t used = 0;
    for (const Parsed::Key& k : s->Keys) {
        std::string_view name = p.Slice(k.NameBegin, k.NameEnd);
        // A zero byte ends a name in the key list, as it would in the Windows buffer.
        name = name.substr(0, name.find('\0'));
        used += name.size() + 1;
        if (used > SectionBufferSize)
            break;
        keys.emplace_back(name);
    }
}

bool TIniFile::SectionExists(std::string_view section) const {
    return Current().Find(section) != nullptr;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return Current().Find(section, key) != nullptr;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    auto oneLine = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c == '\r' || c == '\n')
                c = ' ';
        return out;
    };
    std::string sec = oneLine(section), name = oneLine(key), val = oneLine(value);
    // Reading drops blanks around a value and one pair of enclosing quotes: a value that
    // begins or ends with either is quoted, or a caption such as "Holiday: " would lose its
    // last blank with every save.
    if (!val.empty() && (IsBlank(val.front()) || IsBlank(val.back()) ||
                         (val.size() >= 2 && (val.front() == '"' || val.front() == '\'') &&
                          val.back() == val.front())))
        val = '"' + val + '"';
    const Parsed& p = Current();
    const std::string& text = p.Text;
    std::string out;
    if (const Parsed::Key* k = p.Find(sec, name)) {
        const Parsed::Line& line = p.Lines[k->Line];
        out.reserve(text.size() + val.size());
        out.append(text, 0, k->NameEnd);
        out += '=';
        out += val;
        out.append(text, line.End, std::string::npos);
    } else if (const Parsed::Section* s = p.Find(sec)) {
        const Parsed::Line& last = p.Lines[s->LastLine];
        // The file's last line may lack its line feed, with or without a carriage return: a
        // lone return is no line break, so the new key would join that line's value.
        if (last.Next == 0 || text[last.Next - 1] != '\n') {
            out.append(text, 0, last.End);
            out += p.Eol;
        } else {
            out.append(text, 0, last.Next);
        }
        out += name + "=" + val + p.Eol;
        out.append(text, last.Next, std::string::npos);
    } else {
        out = text;
        if (!out.empty() && out.back() != '\n')
            out += p.Eol;
        if (!out.empty())
            out += p.Eol;
        out += "[" + sec + "]" + p.Eol + name + "=" + val + p.Eol;
    }
    if (FUpdating) {
        auto pending = std::make_shared<Parsed>();
        pending->Text = std::move(out);
        pending->Parse();
        FPending = std::move(pending);
        return;
    }
    FCache.reset();
    WriteFileAtomically(FFileName, out);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

#ifndef _WIN32
// The Windows write is in win/FileAccess.cpp.
namespace {

// Temporary files of earlier saves that died before their rename (the process was killed, the
// machine lost power). A writer holds a lock on its temporary file until the rename, so a file
// whose lock can be taken has no writer any more.
void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
    const std::string prefix = "." + base + ".tmp";
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size() ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
            continue;
        const std::string path = dir + name;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

// Writing past the process's file size limit raises SIGXFSZ, whose default action ends the
// process and would leave the temporary file behind. While this guard lives, the signal is
// held back on this thread, so the write fails with EFBIG like a full disk; one raised
// meanwhile is taken off again before the signal is let through.
class HoldFileSizeSignal {
public:
    HoldFileSizeSignal() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &set, &FOld);
    }
    ~HoldFileSizeSignal() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGXFSZ);
        const timespec now{0, 0};
        while (sigtimedwait(&set, nullptr, &now) == SIGXFSZ) {
        }
        pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
    }
    HoldFileSizeSignal(const HoldFileSizeSignal&) = delete;
    HoldFileSizeSignal& operator=(const HoldFileSizeSignal&) = delete;

private:
    sigset_t FOld;
};

} // namespace

void WriteFileAtomically(const std::string& path, std::string_view content) {
    auto fail = [&](const char* why) {
        throw EIniFileException("Unable to write to " + path + ": " + why);
    };
    std::string target = path;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Write through a link to the file it names rather than replacing the link.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode))
            fail("not a regular file");
        // The write bits are checked as well as access(): a file made read-only stays so even
        // for a user whom the system would let write it.
        if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
            fail("the file is read-only");
    }
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    struct stat dst;
    if (::stat(dir.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode))
        fail("the folder does not exist");
    if ((dst.st_mode & 0222) == 0 || ::access(dir.c_str(), W_OK | X_OK) != 0)
        fail("the folder is read-only");

    RemoveStaleTemporaries(dir, base);
    HoldFileSizeSignal holdFileSizeSignal;
    std::random_device rd;
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tmp = dir + "." + base + ".tmp" + std::to_string(rd() % 1000000000u);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
        // Held until the file is renamed or removed: it tells another save that we are alive.
        // One that found the file before the lock was taken may have removed it: start again.
        struct stat mine, named;
        if (fd >= 0 && (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &mine) != 0 ||
                        ::lstat(tmp.c_str(), &named) != 0 || mine.st_ino != named.st_ino ||
                        mine.st_dev != named.st_dev)) {
            ::close(fd);
            fd = -1;
            errno = EEXIST;
        }
    }
    if (fd < 0)
        fail(std::strerror(errno));
    bool ok = true;
    size_t done = 0;
    while (ok && done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += size_t(n);
    }
    if (ok && exists) {
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Only the owner may be kept; a file the user can write but not own becomes theirs.
        }
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ok && ::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        int err = errno;
        ::unlink(tmp.c_str());
        ::close(fd);
        fail(std::strerror(err));
    }
    ::close(fd);
    // The rename itself reaches the disk only with the folder.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

#endif

} // namespace platform
