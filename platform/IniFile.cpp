/*
 * Answers reads and writes on a profile file from a parse that records each line, section and key
 * as byte offsets into one copy of the text. Load reparses only when the file's signature differs
 * from the cached parse, and Current prefers the pending parse that collects writes between
 * BeginUpdate and EndUpdate. Each write builds new text from the current copy: it replaces a key's
 * value, inserts a line after a section's last line, or appends a new section. The new text is
 * then either reparsed as pending or written atomically, with the cache dropped so the next read
 * reloads the file.
 */
#include "platform/IniFile.h"

#include "platform/FileAccess.h"
#include "platform/StrToInt.h"
#include "platform/TextDecode.h"

#include <cstdint>
#include <unordered_map>

namespace platform {

namespace {

// Line feeds are absent because lines are split on them before trimming; a carriage return before
// one is cut from the line end before this runs.
bool IsBlank(char c) {
    // 0x1A is the old end-of-file mark that Windows editors leave behind.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a';
}

// Folds ASCII letters only, so names with bytes above 0x7F match only when spelled with the same
// bytes.
std::string Fold(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    return out;
}

} // namespace

// Every offset is into this Text, so a new text always needs a fresh Parse before lookups.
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
        // Maps the folded key name to its position in Keys; only a name's first occurrence is
        // stored.
        std::unordered_map<std::string, size_t> Index;
    };

    TFileSignature Sig;
    std::string Text;
    // The break used for inserted lines, taken from the file's first line alone: "a=1\r\nb=2\n"
    // gives "\r\n".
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
        // A UTF-8 byte order mark is skipped so it does not join the first line, yet it stays in
        // Text, so writes keep it.
        if (Text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            pos = 3;
        size_t firstLf = Text.find('\n');
        if (firstLf != std::string::npos && firstLf > 0 && Text[firstLf - 1] == '\r')
            Eol = "\r\n";
        // SIZE_MAX means no header has been seen yet; key lines above the first header belong to
        // no section.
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
            // Blank lines and comment lines are still kept in Lines, so their offsets survive a
            // rewrite.
            if (b == e || Text[b] == ';')
                continue;
            if (Text[b] == '[') {
                // The last "]" closes the header: "[a]b]" names "a]b", and "[x] ; c" names "x".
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
                // For a repeated header emplace keeps the first index, so its later keys go to a
                // Section that lookups never reach.
                SectionIndex.emplace(Fold(Slice(nb, ne)), Sections.size() - 1);
                continue;
            }
            // The first "=" separates: "a=b=c" gives name "a" and value "b=c".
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
            // Only the front is trimmed here; the end was already trimmed with the line.
            while (key.ValueBegin < key.ValueEnd && IsBlank(Text[key.ValueBegin]))
                ++key.ValueBegin;
            Section& sec = Sections[current];
            // LastLine moves even for a duplicate key line, so new keys go below it.
            sec.LastLine = lineNo;
            if (sec.Index.emplace(Fold(Slice(key.NameBegin, key.NameEnd)), sec.Keys.size()).second)
                sec.Keys.push_back(key);
        }
    }
};

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
TIniFile::~TIniFile() = default;

const TIniFile::Parsed& TIniFile::Load() const {
    TFileSignature sig = ReadFileSignature(FFileName);
    // An unchanged signature means the file is as parsed, so the cached parse is reused.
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
        parsed->Sig = sig.Exists ? TFileSignature{} : sig;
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

// The batch is moved out and the flag cleared before writing, so a throwing write discards the
// batch and leaves the file unchanged.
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
    // One matching pair only: "'x'" gives x, while a value opening with a double quote and closing
    // with a single one is kept whole.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    // With MaxValueLength 2047, if byte 2047 continues a multi-byte character the cut backs up to
    // that character's lead byte, so the value ends before it.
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
    // An absent key yields an empty string, which the profile rule turns into def.
    return ProfileStrToIntDef(ReadString(section, key, ""), def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    // def enters as 0 or 1, so an absent or non-numeric value gives def back.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::ReadSection(std::string_view section, std::vector<std::string>& keys) const {
    keys.clear();
    const Parsed& p = Current();
    const Parsed::Section* s = p.Find(section);
    if (!s)
        return;
    // Each name costs its length plus one zero byte; the first name that passes SectionBufferSize
    // ends the list, and every later name is dropped with it.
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
        // Blanks between the name and "=" are dropped, so "a = 1" becomes "a=v"; the old line
        // break is kept.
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
        // A non-empty file gets a blank line before the new section: "a=1" becomes
        // "a=1\n\n[s]\nk=v\n".
        out = text;
        if (!out.empty() && out.back() != '\n')
            out += p.Eol;
        if (!out.empty())
            out += p.Eol;
        out += "[" + sec + "]" + p.Eol + name + "=" + val + p.Eol;
    }
    // The pending parse has no signature; later reads and writes in the batch go through it
    // instead of the file.
    if (FUpdating) {
        auto pending = std::make_shared<Parsed>();
        pending->Text = std::move(out);
        pending->Parse();
        FPending = std::move(pending);
        return;
    }
    // The cache is dropped before the write, so after a failed write too the next read parses the
    // file from disk.
    FCache.reset();
    WriteFileAtomically(FFileName, out);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    // Written as "1" or "0", which ReadBool reads back as the same value.
    WriteString(section, key, value ? "1" : "0");
}

} // namespace platform
