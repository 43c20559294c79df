#include "tests/support/file_change_finder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace sourcecheck {
namespace {

enum class Kind { Ident, Punct, String, Number };

struct Token {
    Kind kind;
    std::string text; // a string or character literal's content, without quotes
    int line;
};
using Tokens = std::vector<Token>;

struct Macro {
    std::string name;
    int line;
    Tokens body;
};

bool IsIdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}
bool IsIdentChar(char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

// Splits `text` into tokens: comments dropped, literals kept apart as one token each, so that
// nothing inside them is ever taken for code. Preprocessor lines are dropped, except that each
// #define becomes a macro with its own tokens (its lines joined).
Tokens Lex(const std::string& text, int firstLine, std::vector<Macro>* macros) {
    Tokens out;
    int line = firstLine;
    bool lineStart = true;
    const size_t n = text.size();
    size_t k = 0;
    auto at = [&](size_t p) { return p < n ? text[p] : '\0'; };
    while (k < n) {
        const char c = text[k];
        if (c == '\n') {
            ++line;
            lineStart = true;
            ++k;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++k;
            continue;
        }
        if (c == '\\' && at(k + 1) == '\n') { // a joined line
            k += 2;
            ++line;
            continue;
        }
        if (c == '/' && at(k + 1) == '/') {
            while (k < n && text[k] != '\n') {
                if (text[k] == '\\' && at(k + 1) == '\n') { // a comment line joined to the next
                    ++line;
                    ++k;
                }
                ++k;
            }
            continue;
        }
        if (c == '/' && at(k + 1) == '*') {
            k += 2;
            while (k < n && !(text[k] == '*' && at(k + 1) == '/')) {
                if (text[k] == '\n') ++line;
                ++k;
            }
            k += 2;
            continue;
        }
        if (c == '#' && lineStart) {
            // The directive, up to the end of its last joined line; comments in it stay for Lex.
            const size_t start = k;
            const int startLine = line;
            while (k < n && text[k] != '\n') {
                if (text[k] == '\\' && at(k + 1) == '\n') {
                    ++line;
                    ++k;
                } else if (text[k] == '/' && at(k + 1) == '*') {
                    while (k < n && !(text[k] == '*' && at(k + 1) == '/')) {
                        if (text[k] == '\n') ++line;
                        ++k;
                    }
                }
                ++k;
            }
            const std::string directive = text.substr(start + 1, k - start - 1);
            if (macros) {
                Tokens tokens = Lex(directive, startLine, nullptr);
                if (tokens.size() >= 2 && tokens[0].text == "define" && tokens[1].kind == Kind::Ident) {
                    Macro macro{tokens[1].text, startLine, {}};
                    size_t body = 2;
                    // A function-like macro's parameters follow its name with no space between.
                    const size_t nameEnd = directive.find(tokens[1].text) + tokens[1].text.size();
                    if (nameEnd < directive.size() && directive[nameEnd] == '(' && body < tokens.size() &&
                        tokens[body].text == "(") {
                        while (body < tokens.size() && tokens[body].text != ")") ++body;
                        ++body;
                    }
                    macro.body.assign(tokens.begin() + static_cast<long>(std::min(body, tokens.size())),
                                      tokens.end());
                    macros->push_back(std::move(macro));
                }
            }
            continue;
        }
        lineStart = false;
        if (IsIdentStart(c)) {
            size_t e = k;
            while (e < n && IsIdentChar(text[e])) ++e;
            std::string word = text.substr(k, e - k);
            const bool rawPrefix =
                word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
            const bool prefix = word == "u8" || word == "u" || word == "U" || word == "L";
            if (rawPrefix && at(e) == '"') {
                const size_t open = text.find('(', e + 1);
                const std::string delimiter =
                    text.substr(e + 1, open == std::string::npos ? 0 : open - e - 1);
                const std::string close = ")" + delimiter + "\"";
                const size_t end = open == std::string::npos ? n : text.find(close, open + 1);
                const size_t stop = end == std::string::npos ? n : end;
                std::string content = open == std::string::npos ? "" : text.substr(open + 1, stop - open - 1);
                out.push_back({Kind::String, content, line});
                line +=
                    static_cast<int>(std::count(text.begin() + static_cast<long>(k),
                                                text.begin() + static_cast<long>(std::min(n, stop)), '\n'));
                k = std::min(n, stop + close.size());
                continue;
            }
            if (prefix && (at(e) == '"' || at(e) == '\'')) {
                k = e; // the literal follows
                continue;
            }
            out.push_back({Kind::Ident, std::move(word), line});
            k = e;
            continue;
        }
        if ((c >= '0' && c <= '9') || (c == '.' && at(k + 1) >= '0' && at(k + 1) <= '9')) {
            size_t e = k + 1;
            while (e < n) {
                const char d = text[e];
                if (IsIdentChar(d) || d == '.' || (d == '\'' && IsIdentChar(at(e + 1))))
                    ++e;
                else if ((d == '+' || d == '-') && (text[e - 1] == 'e' || text[e - 1] == 'E' ||
                                                    text[e - 1] == 'p' || text[e - 1] == 'P'))
                    ++e;
                else
                    break;
            }
            out.push_back({Kind::Number, text.substr(k, e - k), line});
            k = e;
            continue;
        }
        if (c == '"' || c == '\'') {
            std::string content;
            size_t e = k + 1;
            while (e < n && text[e] != c && text[e] != '\n') {
                if (text[e] == '\\' && e + 1 < n) {
                    if (text[e + 1] == '\n') ++line;
                    content += text[e];
                    ++e;
                }
                content += text[e];
                ++e;
            }
            out.push_back({Kind::String, content, line});
            k = e + 1;
            continue;
        }
        if (c == '.' && at(k + 1) == '.' && at(k + 2) == '.') {
            out.push_back({Kind::Punct, "...", line});
            k += 3;
            continue;
        }
        if ((c == ':' && at(k + 1) == ':') || (c == '-' && at(k + 1) == '>')) {
            out.push_back({Kind::Punct, text.substr(k, 2), line});
            k += 2;
            continue;
        }
        out.push_back({Kind::Punct, std::string(1, c), line});
        ++k;
    }
    return out;
}

// The index of the bracket that closes the one at `open`, or the last index before `end`.
size_t Match(const Tokens& t, size_t open, size_t end) {
    int depth = 0;
    for (size_t k = open; k < end; ++k) {
        if (t[k].kind != Kind::Punct) continue;
        const std::string& s = t[k].text;
        if (s == "(" || s == "{" || s == "[")
            ++depth;
        else if (s == ")" || s == "}" || s == "]") {
            if (--depth == 0) return k;
        }
    }
    return end == 0 ? 0 : end - 1;
}

bool Is(const Tokens& t, size_t k, const char* text) {
    return k < t.size() && t[k].text == text && t[k].kind != Kind::String;
}

const std::set<std::string>& NotNames() {
    static const std::set<std::string> words = {"if",
                                                "for",
                                                "while",
                                                "switch",
                                                "catch",
                                                "return",
                                                "sizeof",
                                                "alignof",
                                                "decltype",
                                                "noexcept",
                                                "static_assert",
                                                "new",
                                                "delete",
                                                "throw",
                                                "co_return",
                                                "co_await",
                                                "typeid",
                                                "alignas",
                                                "requires",
                                                "__attribute__",
                                                "defined",
                                                "assert",
                                                "using",
                                                "static_cast",
                                                "const_cast",
                                                "reinterpret_cast",
                                                "dynamic_cast"};
    return words;
}

// Where the body of a function whose parameters close at `k` begins, or npos for a declaration.
size_t BodyStart(const Tokens& t, size_t k, size_t end) {
    static const std::set<std::string> tail = {"const",   "volatile", "noexcept", "override", "final",
                                               "mutable", "throw",    "&",        "&&",       "*"};
    bool trailingType = false;
    while (k < end) {
        const Token& token = t[k];
        if (token.kind == Kind::String || token.kind == Kind::Number) return std::string::npos;
        const std::string& s = token.text;
        if (s == "{") return k;
        if (s == "try") {
            ++k;
            continue;
        }
        if (s == "(" || s == "[") {
            k = Match(t, k, end) + 1;
            continue;
        }
        if (s == "->") {
            trailingType = true;
            ++k;
            continue;
        }
        if (s == ":") { // a constructor's member initializers, then the body
            ++k;
            while (k < end) {
                while (k < end && (t[k].kind == Kind::Ident || t[k].text == "::" || t[k].text == "<" ||
                                   t[k].text == ">" || t[k].text == ","))
                    ++k;
                if (k >= end || (t[k].text != "(" && t[k].text != "{")) return std::string::npos;
                k = Match(t, k, end) + 1;
                if (Is(t, k, "{")) return k;
                if (!Is(t, k, ",")) return std::string::npos;
            }
            return std::string::npos;
        }
        if (tail.contains(s) ||
            (trailingType && (token.kind == Kind::Ident || s == "::" || s == "<" || s == ">"))) {
            ++k;
            continue;
        }
        return std::string::npos;
    }
    return std::string::npos;
}

std::string UnitOf(const std::string& path) {
    return path.substr(0, path.find('/'));
}

bool Sees(const std::string& caller, const std::string& callee) {
    return caller == callee || callee == "shared" || callee == "platform";
}

struct FileInfo {
    std::string path;
    std::set<std::string> fsAliases{"filesystem"};        // names of std::filesystem in this file
    bool usesFilesystem = false;                          // using namespace std::filesystem
    std::map<std::string, Tokens> constants;              // initializers of names at namespace scope
    const std::set<std::string>* functionTypes = nullptr; // other names of std::function, of every file
};

struct Def {
    Function function;
    size_t minArgs = 0;
    size_t maxArgs = SIZE_MAX;
    size_t file;
    Tokens body;
    bool fileScope = false;
    // A function held as a value: a variable or member of a std::function type (1), or a function
    // that returns one to be set (2). Every value given to it anywhere is read as a part of its body,
    // each from where its tokens begin in the body, with the file it was written in.
    int holder = 0;
    std::vector<std::pair<size_t, std::string>> values;
    std::map<std::string, std::string> valueLocals; // the names the values' own functions declare
};

// Whether the name declared at `k` is of a std::function type (or another name of one): the type
// written before it, through `*` and `&`.
bool HoldsFunction(const Tokens& t, size_t k, size_t from, const std::set<std::string>& functionTypes) {
    size_t p = k;
    while (p > from + 1 && (Is(t, p - 1, "*") || Is(t, p - 1, "&") || Is(t, p - 1, "&&"))) --p;
    if (p <= from) return false;
    if (t[p - 1].kind == Kind::Ident) return functionTypes.contains(t[p - 1].text);
    if (!Is(t, p - 1, ">")) return false;
    int depth = 0;
    for (size_t a = p - 1; a > from; --a) {
        if (Is(t, a, ">"))
            ++depth;
        else if (Is(t, a, "<") && --depth == 0)
            return Is(t, a - 1, "function");
    }
    return false;
}

// The tokens of the value that begins at `k`, up to the `;` (or the bracket) that ends it.
Tokens ValueAt(const Tokens& t, size_t k, size_t end) {
    size_t e = k;
    while (e < end && !Is(t, e, ";") && !Is(t, e, ")") && !Is(t, e, "}") && !Is(t, e, "]")) {
        if (Is(t, e, "(") || Is(t, e, "{") || Is(t, e, "["))
            e = Match(t, e, end) + 1;
        else
            ++e;
    }
    return Tokens(t.begin() + static_cast<long>(k), t.begin() + static_cast<long>(std::min(e, end)));
}

// How many arguments the parameters between the brackets at `open` and `close` take.
void ParameterCounts(const Tokens& t, size_t open, size_t close, size_t& least, size_t& most) {
    if (close == open + 1 || (close == open + 2 && t[open + 1].text == "void")) {
        least = most = 0;
        return;
    }
    size_t count = 1;
    size_t defaults = 0;
    int angles = 0;
    for (size_t k = open + 1; k < close; ++k) {
        const std::string& s = t[k].text;
        if (t[k].kind == Kind::String) continue;
        if (s == "(" || s == "{" || s == "[")
            k = Match(t, k, close + 1);
        else if (s == "<")
            ++angles;
        else if (s == ">" && angles > 0)
            --angles;
        else if (s == "," && angles == 0)
            ++count;
        else if (s == "=" && angles == 0)
            ++defaults;
        else if (s == "...") {
            least = 0;
            most = SIZE_MAX;
            return;
        }
    }
    least = count - std::min(count, defaults);
    most = count;
}

// The last word of the type written before the declared name at `k`, through `*` and `&`, and into
// a template's arguments (std::unique_ptr<QFile> holds a QFile); "" when none is written.
std::string TypeBefore(const Tokens& t, size_t k, size_t from) {
    size_t p = k;
    while (p > from + 1 && (Is(t, p - 1, "*") || Is(t, p - 1, "&") || Is(t, p - 1, "&&"))) --p;
    if (p <= from) return "";
    if (t[p - 1].kind == Kind::Ident) {
        static const std::set<std::string> notTypes = {"return",  "else",      "case", "goto",
                                                       "throw",   "delete",    "new",  "public",
                                                       "private", "protected", "using"};
        return notTypes.contains(t[p - 1].text) ? "" : t[p - 1].text;
    }
    if (!Is(t, p - 1, ">")) return "";
    for (size_t a = p - 1; a > from && !Is(t, a, "<"); --a)
        if (t[a].kind == Kind::Ident && t[a].text != "const") return t[a].text;
    return "";
}

// Reads the definitions of one file's tokens (between `from` and `to`) into `defs`; `scope` holds
// the enclosing namespaces and classes, `inClass` tells whether the innermost is a class.
void Walk(const Tokens& t, size_t from, size_t to, const std::vector<std::string>& scope, bool inClass,
          size_t file, const std::string& path, FileInfo& info, std::vector<Def>& defs, Def& fileScope,
          std::set<std::string>& classes, std::map<std::string, std::map<std::string, std::string>>& fields,
          std::map<std::string, std::vector<std::pair<size_t, size_t>>>& declared) {
    size_t i = from;
    auto joined = [](const std::vector<std::string>& parts) {
        std::string out;
        for (const std::string& part : parts) out += (out.empty() ? "" : "::") + part;
        return out;
    };
    while (i < to) {
        const Token& token = t[i];
        // A data member of a class, with the last word of its type (what a pointer or a template such
        // as std::unique_ptr<QFile> holds).
        if (inClass && !scope.empty() && token.kind == Kind::Ident && i > from &&
            (Is(t, i + 1, ";") || Is(t, i + 1, "=") || Is(t, i + 1, "{"))) {
            const std::string type = TypeBefore(t, i, from);
            if (!type.empty()) fields[scope.back()][token.text] = type;
        }
        // A variable or member of a std::function type: a function whose body is every value given
        // to it, its initializer first.
        if (token.kind == Kind::Ident && i > from &&
            (Is(t, i + 1, ";") || Is(t, i + 1, "=") || Is(t, i + 1, "{")) &&
            HoldsFunction(t, i, from, *info.functionTypes)) {
            Def def;
            std::vector<std::string> full = scope;
            full.push_back(token.text);
            def.function = {token.text, joined(full), path, token.line, inClass, false};
            def.file = file;
            def.holder = 1;
            if (Is(t, i + 1, "="))
                def.body = ValueAt(t, i + 2, to);
            else if (Is(t, i + 1, "{"))
                def.body.assign(t.begin() + static_cast<long>(i + 2),
                                t.begin() + static_cast<long>(Match(t, i + 1, to)));
            defs.push_back(std::move(def));
        }
        if (token.kind == Kind::Ident && token.text == "namespace") {
            size_t k = i + 1;
            std::vector<std::string> names;
            while (k < to && (t[k].kind == Kind::Ident || t[k].text == "::")) {
                if (t[k].kind == Kind::Ident && t[k].text != "inline") names.push_back(t[k].text);
                ++k;
            }
            if (Is(t, k, "=")) { // namespace fs = std::filesystem;
                size_t e = k + 1;
                std::string last;
                while (e < to && !Is(t, e, ";")) {
                    if (t[e].kind == Kind::Ident) last = t[e].text;
                    ++e;
                }
                if (last == "filesystem" && !names.empty()) info.fsAliases.insert(names.back());
                i = e + 1;
                continue;
            }
            if (Is(t, k, "{")) {
                const size_t e = Match(t, k, to);
                std::vector<std::string> inner = scope;
                inner.insert(inner.end(), names.begin(), names.end());
                Walk(t, k + 1, e, inner, false, file, path, info, defs, fileScope, classes, fields, declared);
                i = e + 1;
                continue;
            }
            i = k;
            continue;
        }
        if (token.kind == Kind::Ident && token.text == "using" && Is(t, i + 1, "namespace")) {
            size_t e = i + 2;
            std::string last;
            while (e < to && !Is(t, e, ";")) {
                if (t[e].kind == Kind::Ident) last = t[e].text;
                ++e;
            }
            if (last == "filesystem" || info.fsAliases.contains(last)) info.usesFilesystem = true;
            i = e + 1;
            continue;
        }
        if (token.kind == Kind::Ident &&
            (token.text == "class" || token.text == "struct" || token.text == "union")) {
            size_t k = i + 1;
            std::string name;
            while (k < to && !Is(t, k, "{") && !Is(t, k, ";") && !Is(t, k, "(") && !Is(t, k, "=") &&
                   !Is(t, k, ")") && !Is(t, k, ",") && !Is(t, k, ">")) {
                if (t[k].kind == Kind::Ident && name.empty() && t[k].text != "final" &&
                    t[k].text != "alignas")
                    name = t[k].text;
                if (Is(t, k, ":")) { // bases: skip to the brace
                    while (k < to && !Is(t, k, "{") && !Is(t, k, ";")) ++k;
                    break;
                }
                ++k;
            }
            if (Is(t, k, "{")) {
                const size_t e = Match(t, k, to);
                std::vector<std::string> inner = scope;
                inner.push_back(name);
                if (!name.empty()) classes.insert(name);
                Walk(t, k + 1, e, inner, true, file, path, info, defs, fileScope, classes, fields, declared);
                i = e + 1;
                continue;
            }
            i = k;
            continue;
        }
        if (token.kind == Kind::Ident && token.text == "template" && Is(t, i + 1, "<")) {
            int depth = 0;
            size_t k = i + 1;
            for (; k < to; ++k) {
                if (Is(t, k, "<")) ++depth;
                if (Is(t, k, ">") && --depth == 0) break;
                if (Is(t, k, "(")) k = Match(t, k, to);
            }
            i = k + 1;
            continue;
        }
        if (token.kind == Kind::Ident && Is(t, i + 1, "(") && !NotNames().contains(token.text)) {
            const size_t close = Match(t, i + 1, to);
            const size_t body = BodyStart(t, close + 1, to);
            if (body != std::string::npos) {
                std::vector<std::string> qualifier;
                size_t q = i;
                std::string name = token.text;
                if (q > from && Is(t, q - 1, "~")) {
                    name = "~" + name;
                    --q;
                }
                while (q >= from + 2 && Is(t, q - 1, "::") && t[q - 2].kind == Kind::Ident) {
                    qualifier.insert(qualifier.begin(), t[q - 2].text);
                    q -= 2;
                }
                const size_t e = Match(t, body, to);
                Def def;
                def.function.name = name;
                std::vector<std::string> full = scope;
                full.insert(full.end(), qualifier.begin(), qualifier.end());
                full.push_back(name);
                def.function.qualified = joined(full);
                def.function.file = path;
                def.function.line = token.line;
                def.function.member = inClass || (!qualifier.empty() && classes.contains(qualifier.back()));
                def.file = file;
                // It returns a function held as a value, to be set: `Hook() = ...`.
                if (HoldsFunction(t, q, from, *info.functionTypes)) def.holder = 2;
                ParameterCounts(t, i + 1, close, def.minArgs, def.maxArgs);
                // Default arguments, member initializers and the body are all run by a call.
                def.body.assign(t.begin() + static_cast<long>(i + 2), t.begin() + static_cast<long>(e + 1));
                defs.push_back(std::move(def));
                i = e + 1;
                continue;
            }
            // A declaration, unless it stands where an expression does (an initializer).
            const bool expression =
                i > from && (Is(t, i - 1, "=") || Is(t, i - 1, "(") || Is(t, i - 1, ",") ||
                             Is(t, i - 1, "{") || Is(t, i - 1, "&") || Is(t, i - 1, "::"));
            if (!expression) { // a declaration: its default arguments count for the definition
                size_t least = 0;
                size_t most = 0;
                ParameterCounts(t, i + 1, close, least, most);
                declared[token.text].push_back({least, most});
            }
            if (expression)
                fileScope.body.insert(fileScope.body.end(), t.begin() + static_cast<long>(i),
                                      t.begin() + static_cast<long>(close + 1));
            i = close + 1;
            continue;
        }
        if (token.kind == Kind::Punct && (token.text == "=" || token.text == "{")) {
            // An initializer at namespace or class scope: runs too, so it is read as code.
            size_t e = i;
            if (token.text == "{")
                e = Match(t, i, to);
            else
                while (e < to && !Is(t, e, ";")) {
                    if (Is(t, e, "(") || Is(t, e, "{") || Is(t, e, "[")) e = Match(t, e, to);
                    ++e;
                }
            fileScope.body.insert(fileScope.body.end(), t.begin() + static_cast<long>(i),
                                  t.begin() + static_cast<long>(std::min(e + 1, to)));
            if (token.text == "=" && i > from && t[i - 1].kind == Kind::Ident)
                info.constants[t[i - 1].text].assign(t.begin() + static_cast<long>(i + 1),
                                                     t.begin() + static_cast<long>(std::min(e, to)));
            i = e + 1;
            continue;
        }
        ++i;
    }
}

// The number of arguments between the brackets at `open` and `close`.
size_t ArgumentCount(const Tokens& t, size_t open, size_t close) {
    if (close == open + 1) return 0;
    size_t count = 1;
    for (size_t k = open + 1; k < close; ++k) {
        if (Is(t, k, "(") || Is(t, k, "{") || Is(t, k, "["))
            k = Match(t, k, close + 1);
        else if (Is(t, k, ","))
            ++count;
    }
    return count;
}

std::vector<std::string> Parts(const std::string& qualified) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t found; (found = qualified.find("::", start)) != std::string::npos; start = found + 2)
        out.push_back(qualified.substr(start, found - start));
    out.push_back(qualified.substr(start));
    return out;
}

// Whether a name written `written` may name the definition `whole`: the same last part, and the
// written qualifiers among the definition's in order (an inline namespace, a using directive or a
// nested namespace may stand between).
bool MayName(const std::vector<std::string>& whole, const std::vector<std::string>& written) {
    if (written.empty() || whole.empty() || written.back() != whole.back()) return false;
    size_t at = 0;
    for (size_t k = 0; k + 1 < written.size(); ++k) {
        while (at + 1 < whole.size() && whole[at] != written[k]) ++at;
        if (at + 1 >= whole.size()) return false;
        ++at;
    }
    return true;
}

// The class a member function belongs to, "" for a free one.
std::string ClassOf(const Function& function) {
    if (!function.member) return "";
    const std::vector<std::string> parts = Parts(function.qualified);
    return parts.size() >= 2 ? parts[parts.size() - 2] : "";
}

struct Ref {
    int line;
    std::string what;
    std::optional<Effect> primitive;
    std::vector<size_t> candidates;
    size_t at = 0;        // the token of the body
    bool command = false; // a call given a command that changes files (rm, mv...) as it is written
};

} // namespace

struct Model {
    std::vector<Def> defs;
    std::vector<std::vector<Ref>> refs;
};

namespace {

// The types that read the file whose name they are given: input streams, and Qt's pictures, picture
// readers and films.
bool ReadsByName(const std::string& name) {
    static const std::set<std::string> readers = {"ifstream", "basic_ifstream", "wifstream", "QImage",
                                                  "QPixmap",  "QImageReader",   "QMovie"};
    return readers.contains(name);
}

// Whether the argument list that opens at `open` of `t` begins with a file's name: not a device (an
// address), a number, a resource of the program's own (":/"), a stream (moved, or one that the
// noticing read StreamToRead opened) or nothing.
bool NameFirst(const Tokens& t, size_t open, size_t close) {
    if (open + 1 >= close) return false;
    if (Is(t, open + 1, "&") || t[open + 1].kind == Kind::Number) return false;
    for (size_t a = open + 1; a < close && !Is(t, a, ","); ++a) {
        if (t[a].kind == Kind::String && t[a].text.starts_with(":/")) return false;
        if (Is(t, a, "StreamToRead") || Is(t, a, "move")) return false;
    }
    return true;
}

// What a use of the type `name` does: a stream or file that writes, a process.
std::optional<Effect> TypeEffect(const std::string& name) {
    static const std::set<std::string> streams = {"ofstream",  "fstream",  "basic_ofstream", "basic_fstream",
                                                  "wofstream", "wfstream", "QSaveFile"};
    if (streams.contains(name)) return Effect::ChangesFiles;
    if (name == "QProcess" || name == "QDesktopServices") return Effect::StartsPrograms;
    return std::nullopt;
}

// Whether the arguments between `open` and `close` name a command that changes files (rm, mv...) as
// a literal: a program started with it changes files.
bool ChangingCommand(const Tokens& t, size_t open, size_t close) {
    static const std::set<std::string> commands = {"rm",       "mv",    "cp",    "ln",    "unlink",
                                                   "truncate", "dd",    "shred", "rsync", "install",
                                                   "chmod",    "chown", "touch", "rmdir", "tee"};
    for (size_t a = open + 1; a < close; ++a) {
        if (t[a].kind != Kind::String) continue;
        std::string word = t[a].text.substr(t[a].text.find_first_not_of(' ') == std::string::npos
                                                ? t[a].text.size()
                                                : t[a].text.find_first_not_of(' '));
        word = word.substr(0, word.find(' '));
        if (const size_t slash = word.rfind('/'); slash != std::string::npos) word = word.substr(slash + 1);
        if (commands.contains(word)) return true;
    }
    return false;
}

// Whether an expression may begin after the token at `k`.
bool ExpressionStart(const Tokens& t, size_t k) {
    static const std::set<std::string> before = {"=", ",", "(", "{",  "return", "?",
                                                 ":", "[", "!", "&&", "||"};
    return t[k].kind != Kind::String && before.contains(t[k].text);
}

// The names a body declares: a name after a type (a word, or a word and * or &) and before what
// ends a declarator.
std::map<std::string, std::string> Locals(const Tokens& t) {
    static const std::set<std::string> notTypes = {"return", "else", "case",      "goto",   "throw",
                                                   "delete", "new",  "co_return", "sizeof", "typename",
                                                   "not",    "and",  "or",        "do"};
    static const std::set<std::string> after = {"=", ";", "(", "{", ",", ")", ":", "["};
    std::map<std::string, std::string> out; // each with its type's last word ("" when not a word)
    for (size_t k = 1; k + 1 < t.size(); ++k) {
        if (t[k].kind != Kind::Ident || !after.contains(t[k + 1].text) || t[k + 1].kind == Kind::String)
            continue;
        size_t p = k - 1;
        while (p > 0 && (Is(t, p, "&") || Is(t, p, "*") || Is(t, p, "&&"))) --p;
        const bool typed = (t[p].kind == Kind::Ident && !notTypes.contains(t[p].text)) || Is(t, p, ">");
        if (!typed || out.contains(t[k].text)) continue;
        std::string type = t[p].kind == Kind::Ident ? t[p].text : "";
        if (Is(t, p, ">")) // a template's last word of a type: std::shared_ptr<Channel> holds a Channel
            for (size_t a = p; a > 0 && !Is(t, a, "<") && type.empty(); --a)
                if (t[a].kind == Kind::Ident) type = t[a].text;
        out[t[k].text] = type;
    }
    return out;
}

// What kind of object of files a type is: "file", "dir", "picture", "reader", "writer", "settings",
// "icon", "istream" or "ostream"; "" for any other.
std::string ObjectKind(const std::string& type) {
    static const std::map<std::string, std::string> kinds = {{"QFile", "file"},
                                                             {"QTemporaryFile", "file"},
                                                             {"QSaveFile", "file"},
                                                             {"QDir", "dir"},
                                                             {"QImage", "picture"},
                                                             {"QPixmap", "picture"},
                                                             {"QImageReader", "reader"},
                                                             {"QMovie", "reader"},
                                                             {"QImageWriter", "writer"},
                                                             {"QSettings", "settings"},
                                                             {"QIcon", "icon"},
                                                             {"ifstream", "istream"},
                                                             {"basic_ifstream", "istream"},
                                                             {"wifstream", "istream"},
                                                             {"ofstream", "ostream"},
                                                             {"basic_ofstream", "ostream"},
                                                             {"wofstream", "ostream"},
                                                             {"fstream", "ostream"},
                                                             {"basic_fstream", "ostream"},
                                                             {"wfstream", "ostream"}};
    const auto found = kinds.find(type);
    return found == kinds.end() ? "" : found->second;
}

// The type of the object whose member is named at `k` (after `.` or `->`): a variable of the body, a
// member of the function's class, or an object made there and then (QDir(path).remove...).
std::string ObjectTypeAt(const Tokens& t, size_t k, const std::map<std::string, std::string>& qtVars,
                         const std::map<std::string, std::string>& locals,
                         const std::map<std::string, std::string>* ownFields) {
    if (k < 2) return "";
    const Token& object = t[k - 2];
    if (object.kind == Kind::Ident) {
        if (const auto found = qtVars.find(object.text); found != qtVars.end()) return found->second;
        if (const auto found = locals.find(object.text); found != locals.end()) return found->second;
        if (ownFields)
            if (const auto found = ownFields->find(object.text); found != ownFields->end())
                return found->second;
        return "";
    }
    if (!Is(t, k - 2, ")")) return "";
    int depth = 0;
    for (size_t a = k - 2; a > 0; --a) {
        if (Is(t, a, ")"))
            ++depth;
        else if (Is(t, a, "(") && --depth == 0) {
            if (t[a - 1].kind == Kind::Ident) return t[a - 1].text;
            if (Is(t, a - 1, ">")) // std::make_unique<QFile>(...)
                for (size_t b = a - 1; b > 0 && !Is(t, b, "<"); --b)
                    if (t[b].kind == Kind::Ident) return t[b].text;
            return "";
        }
    }
    return "";
}

// What the primitive `name`, used at `k` of `t` with the qualifier `qualifier` ("" none, "::"
// the global one), does; nothing when it is none.
std::optional<Effect> PrimitiveAt(const Tokens& t, size_t k, size_t before,
                                  const std::vector<std::string>& qualifier, bool member,
                                  const FileInfo& info, const std::map<std::string, std::string>& qtVars,
                                  const std::map<std::string, std::string>& locals,
                                  const std::map<std::string, std::string>* ownFields) {
    const std::string& name = t[k].text;
    const bool call = Is(t, k + 1, "(");
    const size_t close = call ? Match(t, k + 1, t.size()) : k;
    const std::string last = qualifier.empty() ? "" : qualifier.back();
    // A name the function declares itself (a parameter, a variable, a lambda) is its own.
    if (qualifier.empty() && !member && locals.contains(name)) return std::nullopt;
    if (const auto effect = TypeEffect(name)) return effect;
    if (!member && (name == "QSettings" || name == "QIcon" || name == "QImageWriter")) {
        // Made here: settings read their file (or the user's) at once; an icon or a picture writer
        // given a file's name reads or writes it. An icon of a picture reads nothing.
        size_t open = k + 1;
        if (k + 2 < t.size() && t[k + 1].kind == Kind::Ident) open = k + 2;
        const bool made = Is(t, open, "(") || Is(t, open, "{");
        if (name == "QSettings")
            return made || (open == k + 2 && Is(t, open, ";")) ? std::optional(Effect::ReadsFiles)
                                                               : std::nullopt;
        if (!made) return std::nullopt;
        const size_t end = Match(t, open, t.size());
        if (!NameFirst(t, open, end)) return std::nullopt;
        if (name == "QImageWriter") return Effect::ChangesFiles;
        const Token& first = t[open + 1];
        if (first.kind == Kind::Ident) {
            const auto local = locals.find(first.text);
            const std::string type = local != locals.end() ? local->second : first.text;
            if (type == "QPixmap" || type == "QImage" || type == "QIcon" || type == "QIconEngine")
                return std::nullopt;
        }
        return Effect::ReadsFiles;
    }
    if (!member && ReadsByName(name)) {
        // Made here with a file's name: a picture of one argument, or of two where the second is its
        // format (a width and a height make an empty one); a stream, picture reader or film of any.
        size_t open = k + 1;
        if (k + 2 < t.size() && t[k + 1].kind == Kind::Ident) open = k + 2;
        if (!Is(t, open, "(") && !Is(t, open, "{")) return std::nullopt;
        const size_t end = Match(t, open, t.size());
        const size_t count = ArgumentCount(t, open, end);
        const bool picture = name == "QImage" || name == "QPixmap";
        bool format = count == 2;
        if (format) {
            size_t second = open + 1;
            while (second < end && !Is(t, second, ","))
                second = Is(t, second, "(") ? Match(t, second, end) : second + 1;
            format =
                second + 2 == end && (t[second + 1].kind == Kind::String || Is(t, second + 1, "nullptr"));
        }
        if (NameFirst(t, open, end) && (!picture || count == 1 || format)) return Effect::ReadsFiles;
        return std::nullopt;
    }
    if (member) {
        if (!call) return std::nullopt;
        const std::string type = ObjectKind(ObjectTypeAt(t, k, qtVars, locals, ownFields));
        if (type == "file") {
            static const std::set<std::string> fileChanges = {
                "remove", "rename", "copy", "link", "resize", "setPermissions", "moveToTrash", "setFileTime"};
            if (fileChanges.contains(name)) return Effect::ChangesFiles;
            if (name != "open") return std::nullopt;
            // Reading only where the mode says so; a mode the call does not show may write.
            bool readOnly = false;
            auto mode = [&](const Token& token) {
                if (token.text == "WriteOnly" || token.text == "ReadWrite" || token.text == "Append" ||
                    token.text == "Truncate" || token.text == "NewOnly")
                    return true;
                if (token.text == "ReadOnly") readOnly = true;
                return false;
            };
            for (size_t a = k + 2; a < close; ++a) {
                if (mode(t[a])) return Effect::ChangesFiles;
                const auto constant = info.constants.find(t[a].text);
                if (t[a].kind == Kind::Ident && constant != info.constants.end())
                    for (const Token& token : constant->second)
                        if (mode(token)) return Effect::ChangesFiles;
            }
            return readOnly ? std::optional(Effect::ReadsFiles) : std::optional(Effect::ChangesFiles);
        }
        if (type == "dir") {
            static const std::set<std::string> dirChanges = {"remove", "rename", "removeRecursively"};
            return dirChanges.contains(name) ? std::optional(Effect::ChangesFiles) : std::nullopt;
        }
        if (type == "picture") {
            if (name == "save") return Effect::ChangesFiles;
            return name == "load" ? std::optional(Effect::ReadsFiles) : std::nullopt;
        }
        if (type == "reader")
            return name == "load" || name == "open" || name == "setFileName"
                       ? std::optional(Effect::ReadsFiles)
                       : std::nullopt;
        if (type == "writer")
            return name == "setFileName" ? std::optional(Effect::ChangesFiles) : std::nullopt;
        if (type == "settings") {
            static const std::set<std::string> writes = {"setValue", "remove", "clear", "sync",
                                                         "beginWriteArray"};
            return writes.contains(name) ? std::optional(Effect::ChangesFiles) : std::nullopt;
        }
        if (type == "icon") return name == "addFile" ? std::optional(Effect::ReadsFiles) : std::nullopt;
        if (type == "istream") return name == "open" ? std::optional(Effect::ReadsFiles) : std::nullopt;
        if (type == "ostream") return name == "open" ? std::optional(Effect::ChangesFiles) : std::nullopt;
        return std::nullopt;
    }
    // A member of the function's class made in its initializers: a stream opened as it is made.
    if (qualifier.empty() && ownFields && ownFields->contains(name) && (call || Is(t, k + 1, "{")) && k > 0 &&
        (Is(t, k - 1, ":") || Is(t, k - 1, ","))) {
        const std::string type = ObjectKind(ownFields->at(name));
        const size_t end = Match(t, k + 1, t.size());
        if (type == "ostream" && end > k + 2) return Effect::ChangesFiles;
        if (type == "istream" && NameFirst(t, k + 1, end)) return Effect::ReadsFiles;
        return std::nullopt;
    }
    if (last == "QFile") {
        static const std::set<std::string> statics = {
            "remove", "rename", "copy", "link", "resize", "setPermissions", "moveToTrash", "setFileTime"};
        return statics.contains(name) ? std::optional(Effect::ChangesFiles) : std::nullopt;
    }
    if (last == "QDir") return std::nullopt;
    const bool filesystem = info.fsAliases.contains(last) || (qualifier.empty() && info.usesFilesystem);
    if (filesystem) {
        static const std::set<std::string> changes = {
            "remove",         "remove_all",       "rename",
            "copy",           "copy_file",        "copy_symlink",
            "create_symlink", "create_hard_link", "create_directory_symlink",
            "resize_file",    "permissions"};
        if (changes.contains(name)) return Effect::ChangesFiles;
        if (name == "last_write_time" && call && ArgumentCount(t, k + 1, close) >= 2)
            return Effect::ChangesFiles;
        if (!qualifier.empty()) return std::nullopt;
    }
    if (!qualifier.empty() && last != "::" && last != "std") return std::nullopt;
    static const std::set<std::string> changes = {
        "rename", "renameat", "renameat2", "unlink", "unlinkat", "link", "linkat", "symlink", "symlinkat",
        "truncate", "truncate64", "ftruncate", "ftruncate64", "chmod", "fchmod", "fchmodat", "lchmod",
        "chown", "fchown", "lchown", "fchownat", "utime", "utimes", "lutimes", "futimes", "futimens",
        "utimensat", "mkstemp", "mkostemp", "mkstemps", "mkostemps", "creat", "creat64",
        // Writes between descriptors or of their space, and what a system call may do.
        "copy_file_range", "fallocate", "fallocate64", "posix_fallocate", "posix_fallocate64", "syscall",
        "archive_write_open_filename", "archive_write_open_filename_w", "archive_write_open_file"};
    static const std::set<std::string> launches = {
        "system",  "popen", "posix_spawn", "posix_spawnp", "execv",    "execve", "execvp",
        "execvpe", "execl", "execle",      "execlp",       "execveat", "fexecve"};
    // A system call named as one that touches no file (a process's descriptor, the time, random
    // bytes); any other may change files.
    static const std::set<std::string> fileless = {
        "SYS_pidfd_open", "SYS_pidfd_send_signal", "SYS_gettid", "SYS_getrandom", "SYS_futex", "SYS_tgkill"};
    if (name == "syscall" && call && k + 2 < close && fileless.contains(t[k + 2].text) &&
        (Is(t, k + 3, ",") || k + 3 == close))
        return std::nullopt;
    const bool isChange = changes.contains(name);
    const bool isLaunch = launches.contains(name);
    if (isChange || isLaunch) {
        const Effect effect = isChange ? Effect::ChangesFiles : Effect::StartsPrograms;
        if (call) return effect;
        // The function as a value: its address, or passed or stored as it is.
        const bool qualified = !qualifier.empty();
        const bool address = before > 1 && Is(t, before - 1, "&") && ExpressionStart(t, before - 2);
        const bool value = before > 0 && ExpressionStart(t, before - 1) &&
                           (Is(t, k + 1, ",") || Is(t, k + 1, ")") || Is(t, k + 1, ";") || Is(t, k + 1, "}"));
        return qualified || address || value ? std::optional(effect) : std::nullopt;
    }
    if (!call) return std::nullopt;
    if (name == "remove" && ArgumentCount(t, k + 1, close) == 1) return Effect::ChangesFiles;
    if (name == "archive_read_open_filename" || name == "archive_read_open_filename_w" ||
        name == "archive_read_open_filenames" || name == "archive_read_open_file")
        return Effect::ReadsFiles;
    if (name == "sf_open") {
        // Reading only where the mode says so.
        for (size_t a = k + 2; a < close; ++a)
            if (t[a].text == "SFM_WRITE" || t[a].text == "SFM_RDWR") return Effect::ChangesFiles;
        for (size_t a = k + 2; a < close; ++a)
            if (t[a].text == "SFM_READ") return Effect::ReadsFiles;
        return Effect::ChangesFiles;
    }
    if (name == "open" || name == "openat" || name == "open64" || name == "openat64") {
        static const std::set<std::string> writing = {"O_WRONLY", "O_RDWR",   "O_CREAT",
                                                      "O_TRUNC",  "O_APPEND", "O_TMPFILE"};
        bool anyFlag = false;
        bool folder = false; // a folder, or a place, is opened: no file's content is read
        auto flag = [&](const Token& token) {
            if (writing.contains(token.text)) return true;
            if (token.text.starts_with("O_")) anyFlag = true;
            if (token.text == "O_DIRECTORY" || token.text == "O_PATH") folder = true;
            return false;
        };
        for (size_t a = k + 2; a < close; ++a) {
            if (flag(t[a])) return Effect::ChangesFiles;
            // A constant of the file's stands for its value.
            const auto constant = info.constants.find(t[a].text);
            if (t[a].kind == Kind::Ident && constant != info.constants.end())
                for (const Token& token : constant->second)
                    if (flag(token)) return Effect::ChangesFiles;
        }
        // Flags from elsewhere: taken for writing, as nothing shows otherwise.
        if (!anyFlag) return Effect::ChangesFiles;
        return folder ? std::nullopt : std::optional(Effect::ReadsFiles);
    }
    if (name == "fopen" || name == "fopen64" || name == "freopen") {
        // The mode is the second argument: writing unless a literal shows reading only.
        size_t a = k + 2;
        for (size_t seen = 0; a < close && seen < 1; ++a) {
            if (Is(t, a, "(") || Is(t, a, "{"))
                a = Match(t, a, close);
            else if (Is(t, a, ","))
                ++seen;
        }
        if (a < close && t[a].kind == Kind::String && (a + 1 == close || Is(t, a + 1, ",")) &&
            t[a].text.find_first_of("wa+") == std::string::npos)
            return Effect::ReadsFiles;
        return Effect::ChangesFiles;
    }
    return std::nullopt;
}

} // namespace

std::vector<Source> ReadSources(const std::string& root, const std::vector<std::string>& folders) {
    std::vector<Source> out;
    for (const std::string& folder : folders) {
        const std::filesystem::path base = std::filesystem::path(root) / folder;
        if (!std::filesystem::exists(base)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(base)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h" && extension != ".c"))
                continue;
            std::ifstream file(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << file.rdbuf();
            out.push_back({std::filesystem::relative(entry.path(), root).generic_string(), text.str()});
        }
    }
    std::sort(out.begin(), out.end(), [](const Source& a, const Source& b) { return a.path < b.path; });
    return out;
}

FileChangeFinder::FileChangeFinder(const std::vector<Source>& sources,
                                   const std::function<bool(const Function&)>& quiet, bool reads) {
    Model data;
    std::vector<FileInfo> infos;
    std::set<std::string> classes;
    std::map<std::string, std::map<std::string, std::string>> fields;
    std::map<std::string, std::vector<std::pair<size_t, size_t>>> declared;
    std::map<std::string, std::set<std::string>> bases;
    // Whether `derived` is `base` or derives from it, through any number of classes.
    const std::function<bool(const std::string&, const std::string&, int)> derives =
        [&](const std::string& derived, const std::string& base, int depth) {
            if (derived == base) return true;
            const auto found = bases.find(derived);
            if (found == bases.end() || depth > 16) return false;
            return std::any_of(found->second.begin(), found->second.end(),
                               [&](const std::string& b) { return derives(b, base, depth + 1); });
        };
    // A member of one class may run for an object of the other: inherited, or overridden.
    auto related = [&](const std::string& a, const std::string& b) {
        return derives(a, b, 0) || derives(b, a, 0);
    };
    // Class names first, so that a member defined outside its class is known as one; and the other
    // names of std::function types.
    std::set<std::string> functionTypes;
    for (const Source& source : sources) {
        const Tokens t = Lex(source.text, 1, nullptr);
        for (size_t k = 0; k + 4 < t.size(); ++k)
            if (Is(t, k, "using") && t[k + 1].kind == Kind::Ident && Is(t, k + 2, "=")) {
                size_t e = k + 3;
                while (e < t.size() && (Is(t, e, "std") || Is(t, e, "::"))) ++e;
                if (Is(t, e, "function") && Is(t, e + 1, "<")) functionTypes.insert(t[k + 1].text);
            }
        for (size_t k = 0; k + 1 < t.size(); ++k) {
            if ((t[k].text != "class" && t[k].text != "struct") || t[k + 1].kind != Kind::Ident) continue;
            classes.insert(t[k + 1].text);
            // Its bases, for calls of members that a base declares or a derived class overrides.
            size_t b = k + 2;
            while (b < t.size() && !Is(t, b, ":") && !Is(t, b, "{") && !Is(t, b, ";") && !Is(t, b, "(") &&
                   !Is(t, b, "=") && !Is(t, b, ">") && !Is(t, b, ","))
                ++b;
            if (!Is(t, b, ":")) continue;
            for (++b; b < t.size() && !Is(t, b, "{") && !Is(t, b, ";"); ++b)
                if (t[b].kind == Kind::Ident && t[b].text != "public" && t[b].text != "protected" &&
                    t[b].text != "private" && t[b].text != "virtual")
                    bases[t[k + 1].text].insert(t[b].text);
        }
    }
    for (size_t f = 0; f < sources.size(); ++f) {
        const Source& source = sources[f];
        FileInfo info;
        info.path = source.path;
        info.functionTypes = &functionTypes;
        std::vector<Macro> macros;
        const Tokens t = Lex(source.text, 1, &macros);
        Def fileScope;
        fileScope.function = {"(file scope)", "(file scope of " + source.path + ")", source.path, 1, false,
                              false};
        fileScope.file = f;
        fileScope.fileScope = true;
        Walk(t, 0, t.size(), {}, false, f, source.path, info, data.defs, fileScope, classes, fields,
             declared);
        for (Macro& macro : macros) {
            Def def;
            def.function = {macro.name, macro.name, source.path, macro.line, false, true};
            def.file = f;
            def.body = std::move(macro.body);
            data.defs.push_back(std::move(def));
        }
        if (!fileScope.body.empty()) data.defs.push_back(std::move(fileScope));
        infos.push_back(std::move(info));
    }
    // The values given to the functions held as values: `hook = value;`, `object.hook = value;`,
    // `Hook() = value;`, in any body.
    std::map<std::string, std::vector<size_t>> holders;
    for (size_t d = 0; d < data.defs.size(); ++d)
        if (data.defs[d].holder) holders[data.defs[d].function.name].push_back(d);
    struct Given {
        size_t holder;
        Tokens value;
        std::string file;
        size_t setter;
    };
    std::vector<Given> given;
    for (size_t s = 0; s < data.defs.size(); ++s) {
        const Tokens& t = data.defs[s].body;
        for (size_t k = 0; k < t.size(); ++k) {
            if (t[k].kind != Kind::Ident) continue;
            const auto found = holders.find(t[k].text);
            if (found == holders.end()) continue;
            const bool accessor = Is(t, k + 1, "(");
            const size_t eq = accessor ? Match(t, k + 1, t.size()) + 1 : k + 1;
            if (!Is(t, eq, "=") || Is(t, eq + 1, "=")) continue;
            for (const size_t h : found->second)
                if ((data.defs[h].holder == 2) == accessor)
                    given.push_back({h, ValueAt(t, eq + 1, t.size()), data.defs[s].function.file, s});
        }
    }
    for (const Given& value : given) {
        // A lambda's captures are the setter's own names, never functions of the project.
        std::map<std::string, std::string> names = Locals(data.defs[value.setter].body);
        Def& holder = data.defs[value.holder];
        holder.valueLocals.merge(names);
        holder.values.push_back({holder.body.size(), value.file});
        holder.body.insert(holder.body.end(), value.value.begin(), value.value.end());
    }
    for (Def& def : data.defs)
        for (const auto& [least, most] : declared[def.function.name])
            if (most == def.maxArgs) def.minArgs = std::min(def.minArgs, least);
    std::map<std::string, std::vector<size_t>> byName;
    for (size_t d = 0; d < data.defs.size(); ++d) {
        const Function& function = data.defs[d].function;
        if (data.defs[d].fileScope) continue;
        byName[function.name].push_back(d);
        // A class's name also stands for its destructor: an object of it ends where its scope does.
        if (function.name.starts_with("~")) byName[function.name.substr(1)].push_back(d);
    }
    // The uses in each body.
    data.refs.resize(data.defs.size());
    for (size_t d = 0; d < data.defs.size(); ++d) {
        const Def& def = data.defs[d];
        const Tokens& t = def.body;
        const FileInfo& info = infos[def.file];
        const std::string unit = UnitOf(def.function.file);
        std::map<std::string, std::string> qtVars;
        std::map<std::string, std::string> locals = Locals(t);
        locals.insert(def.valueLocals.begin(), def.valueLocals.end());
        // A value given to a function held as a value sees what its setter's program sees.
        auto UnitAt = [&](size_t k) {
            for (auto v = def.values.rbegin(); v != def.values.rend(); ++v)
                if (k >= v->first) return UnitOf(v->second);
            return unit;
        };
        const auto own = fields.find(ClassOf(def.function));
        const std::map<std::string, std::string>* ownFields = own == fields.end() ? nullptr : &own->second;
        for (size_t k = 0; k < t.size(); ++k) {
            if (t[k].kind != Kind::Ident) continue;
            if (Is(t, k + 1, "::")) { // a part of a longer name, or a type whose static member is used
                if (const auto effect = TypeEffect(t[k].text))
                    data.refs[d].push_back({t[k].line, t[k].text, effect, {}, k});
                continue;
            }
            const std::string& name = t[k].text;
            if (!ObjectKind(name).empty() && k + 1 < t.size()) {
                size_t v = k + 1;
                while (Is(t, v, "*") || Is(t, v, "&") || Is(t, v, ">")) ++v;
                if (v < t.size() && t[v].kind == Kind::Ident) qtVars[t[v].text] = name;
                // Made on the heap: auto file = std::make_unique<QFile>(...), or new QFile(...).
                if (k >= 3 && (Is(t, k - 1, "new") || (Is(t, k - 1, "<") && Is(t, k + 1, ">")))) {
                    size_t a = k - 1;
                    while (a > 0 && !Is(t, a, "=") && !Is(t, a, ";") && !Is(t, a, "{")) --a;
                    if (Is(t, a, "=") && a > 0 && t[a - 1].kind == Kind::Ident) qtVars[t[a - 1].text] = name;
                }
            }
            std::vector<std::string> qualifier;
            size_t q = k;
            // A word that begins an expression (return ::unlink(p)) is no part of the name.
            static const std::set<std::string> starts = {"return", "co_return", "throw",  "case", "else",
                                                         "do",     "new",       "delete", "not",  "co_await"};
            while (q >= 1 && Is(t, q - 1, "::")) {
                if (q >= 2 && t[q - 2].kind == Kind::Ident && !starts.contains(t[q - 2].text)) {
                    qualifier.insert(qualifier.begin(), t[q - 2].text);
                    q -= 2;
                } else {
                    qualifier.insert(qualifier.begin(), "::");
                    q -= 1;
                    break;
                }
            }
            const bool member = q >= 1 && (Is(t, q - 1, ".") || Is(t, q - 1, "->"));
            std::string spelled;
            for (const std::string& part : qualifier) spelled += part == "::" ? "::" : part + "::";
            spelled += name;
            if (const auto effect = PrimitiveAt(t, k, q, qualifier, member, info, qtVars, locals, ownFields);
                effect && (reads || *effect != Effect::ReadsFiles)) {
                data.refs[d].push_back({t[k].line, spelled, effect, {}, k});
                if (*effect == Effect::StartsPrograms && Is(t, k + 1, "(") &&
                    ChangingCommand(t, k + 1, Match(t, k + 1, t.size())))
                    data.refs[d].push_back({t[k].line, spelled, Effect::ChangesFiles, {}, k});
                continue;
            }
            const auto found = byName.find(name);
            if (found == byName.end()) continue;
            const bool call = Is(t, k + 1, "(");
            if (member && !call) continue; // a data member, not a function
            if (qualifier.empty() && !member && locals.contains(name)) continue; // the body's own name
            // The class of the object a member is called on, where the body declares it.
            std::string objectClass;
            if (member && q >= 2 && t[q - 2].kind == Kind::Ident) {
                const auto object = locals.find(t[q - 2].text);
                if (object != locals.end()) objectClass = object->second;
                if (t[q - 2].text == "this") objectClass = ClassOf(def.function);
                if (objectClass.empty() && ownFields && ownFields->contains(t[q - 2].text))
                    objectClass = ownFields->at(t[q - 2].text);
            }
            const bool knownClass = !objectClass.empty() &&
                                    std::any_of(found->second.begin(), found->second.end(), [&](size_t c) {
                                        return related(ClassOf(data.defs[c].function), objectClass);
                                    });
            Ref ref{t[k].line, spelled, std::nullopt, {}, k};
            ref.command = call && ChangingCommand(t, k + 1, Match(t, k + 1, t.size()));
            const bool plain = qualifier.empty() || qualifier.front() == "::";
            std::vector<std::string> written = qualifier;
            std::erase(written, "::");
            written.push_back(name);
            // An object made here: a name followed by its arguments, or by a variable's name.
            const bool construction =
                !member &&
                (Is(t, k + 1, "(") || Is(t, k + 1, "{") ||
                 (k + 2 < t.size() && t[k + 1].kind == Kind::Ident &&
                  (Is(t, k + 2, "(") || Is(t, k + 2, "{") || Is(t, k + 2, ";") || Is(t, k + 2, "="))));
            const size_t arguments = call ? ArgumentCount(t, k + 1, Match(t, k + 1, t.size())) : 0;
            for (const size_t c : found->second) {
                const Def& callee = data.defs[c];
                if (!Sees(UnitAt(k), UnitOf(callee.function.file))) continue;
                // A call with a number of arguments an overload cannot take is not to that overload.
                if (call && !callee.function.macro &&
                    (arguments < callee.minArgs || arguments > callee.maxArgs))
                    continue;
                if (callee.function.macro) {
                    // A macro is seen only by its own file and the files that may include it.
                    if (callee.function.file != def.function.file && !callee.function.file.ends_with(".h"))
                        continue;
                } else if (callee.function.name.starts_with("~") ||
                           ClassOf(callee.function) == callee.function.name) {
                    if (!construction) continue; // a constructor or destructor runs where an object is made
                } else if (!plain) {
                    if (!MayName(Parts(callee.function.qualified), written)) continue;
                } else if (member) {
                    if (!callee.function.member) continue;
                    if (knownClass && !related(ClassOf(callee.function), objectClass)) continue;
                } else if (callee.function.member &&
                           !related(ClassOf(callee.function), ClassOf(def.function))) {
                    continue; // a member is called without an object only from its class, a base or a derived
                              // one
                }
                ref.candidates.push_back(c);
            }
            if (!ref.candidates.empty()) data.refs[d].push_back(std::move(ref));
        }
    }
    // What each function does, through the others, until nothing more is learnt.
    std::vector<std::map<Effect, std::string>> why(data.defs.size());
    // A value given to a function held as a value is where it was written.
    auto givenIn = [&](size_t d, const Ref& ref) {
        const auto& values = data.defs[d].values;
        for (auto v = values.rbegin(); v != values.rend(); ++v)
            if (ref.at >= v->first) return &v->second;
        return static_cast<const std::string*>(nullptr);
    };
    auto where = [&](size_t d, const Ref& ref) {
        const std::string* file = givenIn(d, ref);
        return (file ? "a value given in " + *file : data.defs[d].function.file) + ":" +
               std::to_string(ref.line);
    };
    for (size_t d = 0; d < data.defs.size(); ++d)
        for (const Ref& ref : data.refs[d])
            if (ref.primitive && !why[d].contains(*ref.primitive))
                why[d][*ref.primitive] = ref.what + " (" + where(d, ref) + ")";
    auto propagate = [&] {
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t d = 0; d < data.defs.size(); ++d)
                for (const Ref& ref : data.refs[d])
                    for (const size_t c : ref.candidates)
                        if (!quiet || !quiet(data.defs[c].function))
                            for (const auto& [effect, reason] : why[c])
                                if (!why[d].contains(effect)) {
                                    why[d][effect] = data.defs[c].function.qualified + " (" + where(d, ref) +
                                                     ") -> " + reason;
                                    changed = true;
                                }
        }
    };
    propagate();
    // A function of the project that starts programs, given a command that changes files: that call
    // changes files itself.
    bool commands = false;
    for (size_t d = 0; d < data.defs.size(); ++d) {
        std::vector<Ref> changes;
        for (const Ref& ref : data.refs[d])
            if (ref.command && std::any_of(ref.candidates.begin(), ref.candidates.end(),
                                           [&](size_t c) { return why[c].contains(Effect::StartsPrograms); }))
                changes.push_back({ref.line, ref.what, Effect::ChangesFiles, {}, ref.at});
        for (Ref& change : changes) {
            if (!why[d].contains(Effect::ChangesFiles))
                why[d][Effect::ChangesFiles] =
                    change.what + ", a command that changes files (" + where(d, change) + ")";
            data.refs[d].push_back(std::move(change));
            commands = true;
        }
    }
    if (commands) propagate();
    for (const Def& def : data.defs) functions_.push_back(def.function);
    why_ = std::move(why);
    uses_.resize(data.defs.size());
    callees_.resize(data.defs.size());
    for (size_t d = 0; d < data.defs.size(); ++d)
        for (const Ref& ref : data.refs[d]) {
            // A value given elsewhere is used where it was written: the use is that function's.
            const bool elsewhere = givenIn(d, ref) != nullptr;
            if (ref.primitive) {
                if (!elsewhere)
                    uses_[d].push_back({&functions_[d], ref.line, ref.what, nullptr, {*ref.primitive}});
                continue;
            }
            for (const size_t c : ref.candidates) {
                callees_[d].push_back(&functions_[c]);
                if (why_[c].empty() || elsewhere) continue;
                Use use{&functions_[d], ref.line, ref.what, &functions_[c], {}};
                for (const auto& entry : why_[c]) use.effects.insert(entry.first);
                uses_[d].push_back(std::move(use));
            }
        }
}

bool FileChangeFinder::Has(const Function& function, Effect effect) const {
    return why_[static_cast<size_t>(&function - functions_.data())].contains(effect);
}

std::vector<Use> FileChangeFinder::UsesIn(const Function& function) const {
    return uses_[static_cast<size_t>(&function - functions_.data())];
}

std::string FileChangeFinder::Why(const Function& function, Effect effect) const {
    const auto& reasons = why_[static_cast<size_t>(&function - functions_.data())];
    const auto found = reasons.find(effect);
    return found == reasons.end() ? "" : found->second;
}

std::vector<const Function*> FileChangeFinder::Callees(const Function& function) const {
    return callees_[static_cast<size_t>(&function - functions_.data())];
}

bool FileChangeFinder::Reaches(const Function& from,
                               const std::function<bool(const Function&)>& target) const {
    std::set<const Function*> seen{&from};
    std::vector<const Function*> todo{&from};
    while (!todo.empty()) {
        const Function* next = todo.back();
        todo.pop_back();
        for (const Function* callee : Callees(*next)) {
            if (target(*callee)) return true;
            if (seen.insert(callee).second) todo.push_back(callee);
        }
    }
    return false;
}

std::vector<const Function*> FileChangeFinder::Named(const std::string& name) const {
    std::vector<const Function*> out;
    for (const Function& function : functions_)
        if (function.name == name) out.push_back(&function);
    return out;
}

std::string Describe(const FileChangeFinder& finder, const Use& use) {
    std::string out =
        use.user->file + ":" + std::to_string(use.line) + ": " + use.user->qualified + " uses " + use.what;
    if (use.used) {
        for (const Effect effect : use.effects)
            out += std::string(effect == Effect::ChangesFiles     ? ", which changes files: "
                               : effect == Effect::StartsPrograms ? ", which starts programs: "
                                                                  : ", which reads files: ") +
                   finder.Why(*use.used, effect);
    } else {
        out += use.effects.contains(Effect::ChangesFiles)     ? ", which changes files"
               : use.effects.contains(Effect::StartsPrograms) ? ", which starts programs"
                                                              : ", which reads files";
    }
    return out;
}

UsesBeside FindUsesBeside(const FileChangeFinder& finder, Effect effect,
                          const std::function<bool(const std::string& file)>& inside,
                          const std::set<std::string>& allowed,
                          const std::function<bool(const Function&)>& inner) {
    UsesBeside out;
    for (const Function& f : finder.Functions()) {
        if (inside(f.file)) continue;
        for (const Use& use : finder.UsesIn(f)) {
            if (!use.effects.contains(effect)) continue;
            if (use.used && !(inner && inside(use.used->file) && inner(*use.used))) continue;
            if (allowed.contains(f.qualified)) {
                out.listed.insert(f.qualified);
                continue;
            }
            out.found.push_back(Describe(finder, use));
        }
    }
    return out;
}

} // namespace sourcecheck
