/*
 * Parses a whole description into a tree of TElement nodes, checks that tree against the rules a
 * settings page depends on, and turns chosen widget values into a hack's argument words. TReader
 * moves one offset through the text and builds each element recursively. Validate and CommandLine
 * each walk the finished root depth-first and only read it. Validate collects one message per
 * broken rule instead of stopping at the first. CommandLine emits words in document order,
 * substituting each chosen value for the "%" in an argument template.
 */
#pragma once
// xscreensaver's hack descriptions: a small reader for the XML they are written in, the rules
// xscreensaver's settings tool relies on when it builds a settings page from one, and the
// command line that page produces for chosen values.

#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace xss {

// Text is the raw character data directly inside the element, joined across child elements and
// comments, so "x<b/>y" gives "xy"; entities are only checked by the reader, never decoded.
struct TElement {
    std::string Tag;
    std::vector<std::pair<std::string, std::string>> Attributes; // in file order
    std::vector<std::unique_ptr<TElement>> Children;
    std::string Text;

    // A linear search in file order that returns a pointer into Attributes, or null when the
    // attribute is absent, which callers keep distinct from an empty value; the pointer is only
    // good until Attributes grows.
    const std::string* Attr(const std::string& name) const {
        for (const auto& [n, v] : Attributes)
            if (n == name)
                return &v;
        return nullptr;
    }
    // Absent and empty both come back as def, so callers that must tell them apart use Attr.
    std::string AttrOr(const std::string& name, const std::string& def = {}) const {
        const std::string* v = Attr(name);
        return v ? *v : def;
    }
};

// Throws std::runtime_error (with the offset) on anything that is not well-formed: tags
// that do not nest, a second root, bad names, unquoted or repeated attributes, stray "<"
// or "&", text outside the root.
class TReader {
public:
    explicit TReader(std::string text) : S(std::move(text)) {}

    // The accepted layout is leading blanks, an optional declaration only at that spot, blanks and
    // comments, exactly one element, then only blanks and comments to the end; a doctype fails in
    // Element as "a name expected".
    std::unique_ptr<TElement> Document() {
        Skip();
        if (S.compare(P, 5, "<?xml") == 0) {
            size_t end = S.find("?>", P);
            if (end == std::string::npos)
                Fail("unterminated declaration");
            P = end + 2;
        }
        SkipMisc();
        auto root = Element();
        SkipMisc();
        if (P != S.size())
            Fail("content after the root element");
        return root;
    }

private:
    // The reported offset is P at the time of the call, which for text and attribute values is the
    // start of that run rather than the offending character.
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error(what + " at offset " + std::to_string(P));
    }
    void Skip() {
        while (P < S.size() && std::isspace(static_cast<unsigned char>(S[P])))
            ++P;
    }
    // Loops so that any run of comments and blanks is consumed; the comment body itself is not
    // examined.
    void SkipMisc() {
        for (;;) {
            Skip();
            if (S.compare(P, 4, "<!--") != 0)
                return;
            size_t end = S.find("-->", P + 4);
            if (end == std::string::npos)
                Fail("unterminated comment");
            P = end + 3;
        }
    }
    // A name must start with a letter, '_' or ':', and later characters may also be digits, '-' or
    // '.', so "_low-label" passes and "1st" fails.
    static bool NameChar(char c, bool first) {
        return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':' ||
               (!first && (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.'));
    }
    std::string Name() {
        size_t start = P;
        while (P < S.size() && NameChar(S[P], P == start))
            ++P;
        if (P == start)
            Fail("a name expected");
        return S.substr(start, P - start);
    }
    // For each '&' this checks only the distance to the next ';' anywhere later: "&amp;" passes
    // (semi - i = 4), while "&;" and an '&' with no ';' within ten characters fail.
    void CheckText(const std::string& text) const {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '<')
                Fail("\"<\" in text");
            if (text[i] == '&') {
                size_t semi = text.find(';', i);
                if (semi == std::string::npos || semi == i + 1 || semi - i > 10)
                    Fail("bare \"&\"");
            }
        }
    }
    // Expects P on '<' and returns with P just past the element's closing '>' or "/>", which is
    // what the caller's loop continues from.
    std::unique_ptr<TElement> Element() {
        if (P >= S.size() || S[P] != '<')
            Fail("an element expected");
        ++P;
        auto e = std::make_unique<TElement>();
        e->Tag = Name();
        for (;;) {
            // Blank-ness is sampled before Skip, so an attribute must follow a blank: `<a
            // x="1"y="2">` fails on y, while "/>" and ">" are checked first and need none.
            bool space = P < S.size() && std::isspace(static_cast<unsigned char>(S[P]));
            Skip();
            if (P >= S.size())
                Fail("unterminated tag");
            if (S.compare(P, 2, "/>") == 0) {
                P += 2;
                return e;
            }
            if (S[P] == '>') {
                ++P;
                break;
            }
            if (!space)
                Fail("attributes must be separated by blanks");
            std::string name = Name();
            Skip();
            if (P >= S.size() || S[P] != '=')
                Fail("\"=\" expected after " + name);
            ++P;
            Skip();
            if (P >= S.size() || (S[P] != '"' && S[P] != '\''))
                Fail("quoted value expected for " + name);
            char q = S[P++];
            // The value ends at the first matching quote, so the other quote kind may appear
            // inside it.
            size_t end = S.find(q, P);
            if (end == std::string::npos)
                Fail("unterminated value");
            std::string value = S.substr(P, end - P);
            CheckText(value);
            // Checked before emplace_back, so a repeated attribute is never stored.
            if (e->Attr(name))
                Fail("attribute " + name + " given twice");
            e->Attributes.emplace_back(name, value);
            P = end + 1;
        }
        for (;;) {
            size_t lt = S.find('<', P);
            if (lt == std::string::npos)
                Fail("</" + e->Tag + "> missing");
            std::string text = S.substr(P, lt - P);
            CheckText(text);
            e->Text += text;
            P = lt;
            // SkipMisc also eats blanks after the comment, so "x <!--c--> y" leaves Text as "x y".
            if (S.compare(P, 4, "<!--") == 0) {
                SkipMisc();
                continue;
            }
            if (S.compare(P, 2, "</") == 0) {
                P += 2;
                // The closing name must match exactly; blanks may come before '>' but not after
                // "</".
                if (Name() != e->Tag)
                    Fail("</" + e->Tag + "> expected");
                Skip();
                if (P >= S.size() || S[P] != '>')
                    Fail("\">\" expected");
                ++P;
                return e;
            }
            // Children are parsed recursively and kept in file order, which CommandLine relies on
            // for word order.
            e->Children.push_back(Element());
        }
    }

    std::string S;
    size_t P = 0;
};

// What each tag may carry, as xscreensaver's own descriptions use them.
inline const std::map<std::string, std::set<std::string>>& KnownTags() {
    // Built once on first call; an empty set means the tag may carry no attributes at all.
    static const std::map<std::string, std::set<std::string>> tags = {
        {"screensaver", {"name", "_label", "gl"}},
        {"command", {"arg"}},
        {"fullcommand", {"arg"}},
        {"video", {"href"}},
        {"number",
         {"id", "type", "arg", "_label", "_low-label", "_high-label", "low", "high", "default",
          "convert"}},
        {"boolean", {"id", "_label", "arg-set", "arg-unset"}},
        {"select", {"id"}},
        {"option", {"id", "_label", "arg-set"}},
        {"string", {"id", "_label", "arg"}},
        {"file", {"id", "_label", "arg"}},
        {"hgroup", {}},
        {"vgroup", {}},
        {"xscreensaver-image", {}},
        {"xscreensaver-text", {}},
        {"xscreensaver-updater", {}},
        {"_description", {}},
    };
    return tags;
}

// True only when stod consumed the whole string: "1.5" passes, "1.5x" and "" fail, and a throw
// from stod is turned into false, leaving v unchanged.
inline bool IsNumber(const std::string& s, double& v) {
    try {
        size_t used = 0;
        v = std::stod(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}

// Every rule broken, one line each; empty when the description is sound.
inline std::vector<std::string> Validate(const TElement& root) {
    std::vector<std::string> errors;
    // Shared across the whole walk, so widget ids must be unique in the whole document; option ids
    // are never added here.
    std::set<std::string> ids;
    // Messages read like `<number id="speed">: needs arg`, with an empty id when the element has
    // none.
    auto bad = [&](const TElement& e, const std::string& what) {
        errors.push_back("<" + e.Tag + " id=\"" + e.AttrOr("id") + "\">: " + what);
    };
    auto needs = [&](const TElement& e, std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (!e.Attr(n) || e.Attr(n)->empty())
                bad(e, std::string("needs ") + n);
    };
    // Requires exactly one '%': "-delay %" passes, "-x" and "-a % -b %" fail.
    auto percentArg = [&](const TElement& e) {
        std::string arg = e.AttrOr("arg");
        size_t at = arg.find('%');
        if (at == std::string::npos || arg.find('%', at + 1) != std::string::npos)
            bad(e, "arg must hold one % for the value");
    };
    // Held in a std::function so the lambda can call itself; parent is null only for the root.
    std::function<void(const TElement&, const TElement*)> walk = [&](const TElement& e,
                                                                     const TElement* parent) {
        auto known = KnownTags().find(e.Tag);
        if (known == KnownTags().end()) {
            bad(e, "unknown tag");
            // Returning here leaves everything beneath an unknown tag unchecked.
            return;
        }
        for (const auto& [name, value] : e.Attributes)
            if (!known->second.count(name))
                bad(e, "unknown attribute " + name);
        bool isRoot = parent == nullptr;
        if (isRoot != (e.Tag == "screensaver"))
            bad(e, isRoot ? "the root must be <screensaver>" : "<screensaver> only as the root");
        // Reported on the child, so a non-option inside a select and an option outside one are
        // each flagged.
        if ((e.Tag == "option") != (parent && parent->Tag == "select"))
            bad(e, "<option> belongs in <select> and nothing else does");
        if (e.Tag != "screensaver" && e.Tag != "hgroup" && e.Tag != "vgroup" && e.Tag != "select" &&
            !e.Children.empty())
            bad(e, "holds elements");
        // Blank-only text is accepted anywhere; only _description may hold other text.
        if (e.Tag != "_description" && e.Text.find_first_not_of(" \t\r\n") != std::string::npos)
            bad(e, "holds text");
        if (e.Tag == "number" || e.Tag == "boolean" || e.Tag == "select" || e.Tag == "string" ||
            e.Tag == "file") {
            needs(e, {"id"});
            // An empty id is inserted too, so a second widget lacking an id gets "id used twice"
            // besides "needs id".
            if (!ids.insert(e.AttrOr("id")).second)
                bad(e, "id used twice");
        }
        if (e.Tag == "screensaver")
            needs(e, {"name", "_label"});
        if (e.Tag == "command") {
            needs(e, {"arg"});
            if (e.AttrOr("arg").find('%') != std::string::npos)
                bad(e, "a command takes no value");
        }
        if (e.Tag == "number") {
            needs(e, {"type", "arg", "low", "high", "default"});
            percentArg(e);
            std::string type = e.AttrOr("type");
            // A slider can be named by the words at its two ends alone; a spin button shows
            // only its number.
            if (type != "slider" || !e.Attr("_low-label"))
                needs(e, {"_label"});
            if (type != "slider" && type != "spinbutton")
                bad(e, "type must be slider or spinbutton");
            if (e.Attr("convert") && *e.Attr("convert") != "invert" &&
                *e.Attr("convert") != "ratio")
                bad(e, "convert can only be invert or ratio");
            // The range check runs only when all three parsed, so a bad number yields one message,
            // not two.
            double low, high, def;
            if (!IsNumber(e.AttrOr("low"), low) || !IsNumber(e.AttrOr("high"), high) ||
                !IsNumber(e.AttrOr("default"), def))
                bad(e, "low, high and default must be numbers");
            else if (!(low <= def && def <= high))
                bad(e, "default outside low..high");
        }
        if (e.Tag == "boolean") {
            needs(e, {"_label"});
            // Both present and both absent are equally rejected, since the negations compare equal
            // in either case.
            if (!e.Attr("arg-set") == !e.Attr("arg-unset"))
                bad(e, "needs exactly one of arg-set and arg-unset");
        }
        if (e.Tag == "string" || e.Tag == "file") {
            needs(e, {"_label", "arg"});
            percentArg(e);
        }
        if (e.Tag == "select") {
            // Counts options without arg-set; at most one may stand for passing no argument.
            int plain = 0;
            if (e.Children.size() < 2)
                bad(e, "a choice needs two options or more");
            for (const auto& o : e.Children)
                plain += o->Attr("arg-set") ? 0 : 1;
            if (plain > 1)
                bad(e, "more than one option without arg-set");
        }
        // An option's arg-set is passed as it stands, a "%" in it included (a clock format).
        if (e.Tag == "option")
            needs(e, {"_label"});
        for (const auto& c : e.Children)
            walk(*c, &e);
    };
    walk(root, nullptr);
    return errors;
}

// The arguments a settings page built from root gives a hack for the chosen values (widget
// id -> value; for a select the option id, for a boolean "true"/"false"): the command's
// arguments first, then each widget in file order; numbers equal to their default, and
// booleans and selects left as they are, add nothing, as in xscreensaver.
inline std::vector<std::string> CommandLine(const TElement& root,
                                            const std::map<std::string, std::string>& chosen) {
    std::vector<std::string> words;
    // Splits text on single spaces, putting value in place of each '%'; appending " " flushes the
    // last word. "-delay %" with "5" gives "-delay", "5"; a value holding spaces stays one word.
    auto add = [&](const std::string& text, const std::string& value) {
        std::string word;
        bool any = false;
        for (char c : text + " ") {
            if (c == ' ') {
                if (any)
                    words.push_back(word);
                word.clear();
                any = false;
            } else if (c == '%') {
                word += value;
                any = true;
            } else {
                word += c;
                any = true;
            }
        }
    };
    std::function<void(const TElement&)> walk = [&](const TElement& e) {
        auto it = chosen.find(e.AttrOr("id"));
        // A widget counts only when it has a non-empty id with an entry in chosen.
        bool has = !e.AttrOr("id").empty() && it != chosen.end();
        if (e.Tag == "command")
            add(e.AttrOr("arg"), "");
        else if ((e.Tag == "file" || e.Tag == "string") && has && !it->second.empty())
            add(e.AttrOr("arg"), it->second);
        else if (e.Tag == "number" && has) {
            // Compared as numbers, so with default "20" a chosen "20.0" adds nothing, while "35"
            // adds the template's words with "35".
            double v, def;
            IsNumber(it->second, v);
            IsNumber(e.AttrOr("default"), def);
            // Values are the hack's (a slider shown inverted passes them all the same).
            if (v != def)
                add(e.AttrOr("arg"), it->second);
        } else if (e.Tag == "boolean" && has) {
            // Only the exact strings "true" and "false" act; any other value adds nothing.
            if (it->second == "true" && e.Attr("arg-set"))
                add(*e.Attr("arg-set"), "%");
            if (it->second == "false" && e.Attr("arg-unset"))
                add(*e.Attr("arg-unset"), "%");
        } else if (e.Tag == "select" && has) {
            // An option without arg-set yields "", from which add pushes no words.
            for (const auto& o : e.Children)
                if (o->AttrOr("id") == it->second)
                    add(o->AttrOr("arg-set"), "%"); // taken as it stands
        }
        // Children follow their parent's own words, keeping file order.
        for (const auto& c : e.Children)
            walk(*c);
    };
    walk(root);
    return words;
}

} // namespace xss
