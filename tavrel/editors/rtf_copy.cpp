// The coloured copy of a script file and its stamp.
#include "tavrel/editors/rtf_copy.h"

#include "platform/binary_io.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "shared/ole_date.h"
#include "shared/path_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <ctime>

namespace tavrel {

namespace {

// Colour table entries are numbered from 0, and the leading ";" makes entry 0 the default colour.
// Entry 1 is black and entry 2 pure red, which are the indexes that WriteColouredRtf's \cf1 and
// \cf2 choose.
constexpr std::string_view kRtfHead =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern\\fcharset0 Courier New;}}\r\n"
    "{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\r\n"
    "\\viewkind4\\uc1\\pard\\f0\\fs20 ";

// Rich text nested deeper than this is not a coloured copy of ours or of an editor.
constexpr size_t kMaxDepth = 200;

// One colour table entry. Any channel the entry does not name stays 0.
struct Colour {
    int red = 0;
    int green = 0;
    int blue = 0;
};

struct GroupState {
    int32_t colourIndex = 0;
    bool skip = false;        // a destination whose text is not shown
    bool colourTable = false; // inside \colortbl
    int32_t unicodeSkip = 1;  // characters after \u that stand in for it
};

// Destinations whose content is not part of the text.
bool IsHiddenDestination(std::string_view word) {
    static constexpr std::array<std::string_view, 24> kHidden = {
        "fonttbl",
        "stylesheet",
        "info",
        "pict",
        "object",
        "header",
        "footer",
        "headerl",
        "headerr",
        "footerl",
        "footerr",
        "listtable",
        "revtbl",
        "rsidtbl",
        "generator",
        "xmlnstbl",
        "fldinst",
        "themedata",
        "datastore",
        "filetbl",
        "latentstyles",
        "footnote",
        "listoverridetable",
        "colorschememapping",
    };
    for (std::string_view hidden : kHidden)
        if (word == hidden) return true;
    return false;
}

// Walks the rich text once, filling the caller's text and one red flag per line. colours_ and
// current_ hold the colour table parsed so far, and lineHasChars_ and lineAllRed_ track the line
// being built.
class RtfReader {
  public:
    RtfReader(std::string_view rtf, std::string& text, std::vector<bool>& red)
        : rtf_(rtf), text_(text), red_(red) {}

    bool Read(std::string& error) {
        text_.clear();
        red_.clear();
        if (rtf_.substr(0, 5) != "{\\rtf") {
            error = "the file is not rich text";
            return false;
        }
        // Each entry is the state of an enclosing group; a size of 1 means only the document's
        // outer group is open.
        std::vector<GroupState> stack;
        GroupState state;
        size_t pendingSkip = 0; // fallback characters of a \u still to drop
        size_t i = 0;
        bool closed = false;
        while (i < rtf_.size() && !closed) {
            const char c = rtf_[i];
            if (c == '{') {
                if (stack.size() >= kMaxDepth) {
                    error = "the rich text is nested too deeply";
                    return false;
                }
                stack.push_back(state);
                ++i;
                pendingSkip = 0;
            } else if (c == '}') {
                if (stack.empty()) {
                    error = "the rich text has an unmatched \"}\"";
                    return false;
                }
                // The "}" that closes the outer group ends reading; anything after it is ignored.
                closed = stack.size() == 1;
                // The document's last line takes the colour in force at its very end.
                if (closed) EndLine(state);
                state = stack.back();
                stack.pop_back();
                ++i;
                pendingSkip = 0;
            } else if (c == '\\') {
                if (!ReadControl(i, state, pendingSkip, error)) return false;
            } else if (c == '\r' || c == '\n') {
                // Raw line breaks in the source are not text; lines come only from \par, \line or
                // a backslash before a break.
                ++i;
            } else {
                ++i;
                if (pendingSkip > 0) {
                    --pendingSkip;
                } else if (state.colourTable && c == ';') {
                    colours_.push_back(current_);
                    current_ = {};
                } else if (!state.skip && !state.colourTable) {
                    AddChar(c, state);
                }
            }
        }
        if (!closed) {
            error = "the rich text is cut short";
            return false;
        }
        return true;
    }

  private:
    // Index 0 and indexes past the table are never red, and only exactly 255,0,0 counts.
    bool IsRed(const GroupState& state) const {
        if (state.colourIndex <= 0 || static_cast<size_t>(state.colourIndex) >= colours_.size()) return false;
        const Colour& colour = colours_[static_cast<size_t>(state.colourIndex)];
        return colour.red == 255 && colour.green == 0 && colour.blue == 0;
    }

    void AddChar(char c, const GroupState& state) {
        // Lines end only at \par and \line: an escaped CR or LF would split a line without
        // giving it a colour.
        if (c == '\r' || c == '\n') return;
        // lineAllRed_ starts true and falls at the first character that is not red, so one black
        // character makes the whole line black.
        text_ += c;
        lineHasChars_ = true;
        if (!IsRed(state)) lineAllRed_ = false;
    }

    // A line with characters is red only if all of them were. An empty line takes the colour in
    // force where it ends, so "\cf2 \par" records one red empty line.
    void EndLine(const GroupState& state) {
        red_.push_back(lineHasChars_ ? lineAllRed_ : IsRed(state));
        lineHasChars_ = false;
        lineAllRed_ = true;
    }

    // On entry i is at the backslash. On return it is past the control word, its number and the
    // one space that delimits it.
    bool ReadControl(size_t& i, GroupState& state, size_t& pendingSkip, std::string& error) {
        ++i; // the backslash
        if (i >= rtf_.size()) {
            error = "the rich text is cut short";
            return false;
        }
        const char c = rtf_[i];
        // A control symbol: a single non-letter after the backslash.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++i;
            if (c == '\'') {
                if (i + 2 > rtf_.size() || !std::isxdigit(static_cast<unsigned char>(rtf_[i])) ||
                    !std::isxdigit(static_cast<unsigned char>(rtf_[i + 1]))) {
                    error = "the rich text has a bad \\' escape";
                    return false;
                }
                const char byte = static_cast<char>(std::stoi(std::string(rtf_.substr(i, 2)), nullptr, 16));
                i += 2;
                if (pendingSkip > 0)
                    --pendingSkip;
                else if (!state.skip && !state.colourTable)
                    AddChar(byte, state);
            } else if (c == '\\' || c == '{' || c == '}') {
                if (pendingSkip > 0)
                    --pendingSkip;
                else if (!state.skip && !state.colourTable)
                    AddChar(c, state);
            } else if (c == '*') {
                // \* marks an optional destination, so the rest of this group is hidden.
                state.skip = true;
            } else if (c == '~') {
                if (!state.skip && !state.colourTable) AddChar('\xa0', state);
            } else if (c == '\r' || c == '\n') {
                // A backslash before a raw line break acts like \par.
                if (!state.skip && !state.colourTable) NewLine(state);
            }
            return true;
        }
        const size_t wordStart = i;
        // The word is capped at 32 letters and the number at 9 digits, so the number fits in a
        // long. Digits past the ninth are read as text.
        while (i < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[i])) && i - wordStart < 32)
            ++i;
        const std::string_view word = rtf_.substr(wordStart, i - wordStart);
        bool hasNumber = false;
        long number = 0;
        bool negative = false;
        if (i < rtf_.size() && rtf_[i] == '-') {
            negative = true;
            ++i;
        }
        const size_t digitsStart = i;
        while (i < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[i])) && i - digitsStart < 9) {
            number = number * 10 + (rtf_[i] - '0');
            ++i;
        }
        hasNumber = i > digitsStart;
        if (negative) number = -number;
        // The single space after a control word is its delimiter and never part of the text.
        if (i < rtf_.size() && rtf_[i] == ' ') ++i;

        // skip lives in the group state, so the hidden destination ends at its group's "}".
        if (IsHiddenDestination(word)) {
            state.skip = true;
        } else if (word == "colortbl") {
            // A later \colortbl starts the table again from nothing.
            state.colourTable = true;
            colours_.clear();
            current_ = {};
        } else if (word == "red" && state.colourTable) {
            current_.red = static_cast<int>(number);
        } else if (word == "green" && state.colourTable) {
            current_.green = static_cast<int>(number);
        } else if (word == "blue" && state.colourTable) {
            current_.blue = static_cast<int>(number);
        } else if (word == "cf") {
            state.colourIndex = hasNumber ? static_cast<int32_t>(number) : 0;
        } else if (word == "plain") {
            state.colourIndex = 0;
        } else if (word == "uc") {
            state.unicodeSkip = hasNumber ? static_cast<int32_t>(std::clamp<long>(number, 0, 10)) : 1;
        } else if (word == "u" && hasNumber) {
            if (!state.skip && !state.colourTable) {
                const auto unit = static_cast<uint16_t>(static_cast<int16_t>(number));
                bool ok = false;
                const char byte = platform::UnicodeToCp1252(unit, &ok);
                // A character with no Windows-1252 byte is written as "?".
                AddChar(ok ? byte : '?', state);
            }
            pendingSkip = static_cast<size_t>(state.unicodeSkip);
        } else if (!state.skip && !state.colourTable) {
            if (word == "par" || word == "line") {
                NewLine(state);
            } else if (word == "tab") {
                AddChar('\t', state);
            }
        }
        return true;
    }

    // The flag is recorded before the break is written. red_ thus gets one entry per CR LF, plus
    // the last line's entry added when the outer group closes.
    void NewLine(const GroupState& state) {
        EndLine(state);
        text_ += "\r\n";
    }

    std::string_view rtf_;
    std::string& text_;
    std::vector<bool>& red_;
    std::vector<Colour> colours_;
    Colour current_;
    bool lineHasChars_ = false;
    bool lineAllRed_ = true;
};

} // namespace

// Splits the text at each CR LF and writes every piece as \cf2 (red) or \cf1 (black) followed by
// its escaped characters, with pieces joined by \par. Lines past the end of redLines are black.
// Text without CR LF gives one line.
std::string WriteColouredRtf(std::string_view text, const std::vector<bool>& redLines) {
    std::string out(kRtfHead);
    // About one byte in eight is allowed for escapes, plus room for the header and the closing.
    out.reserve(text.size() + text.size() / 8 + 256);
    size_t line = 0;
    size_t from = 0;
    while (true) {
        const size_t cr = text.find("\r\n", from);
        const std::string_view piece =
            text.substr(from, cr == std::string_view::npos ? text.npos : cr - from);
        const bool red = line < redLines.size() && redLines[line];
        out += red ? "\\cf2 " : "\\cf1 ";
        for (const char c : piece) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '\\' || c == '{' || c == '}') {
                out += '\\';
                out += c;
            } else if (c == '\t') {
                out += "\\tab ";
            } else if (byte < 0x20 || byte >= 0x80) {
                out += "\\'" + HexPadded(byte, 2);
            } else {
                out += c;
            }
        }
        if (cr == std::string_view::npos) break;
        out += "\\par\r\n";
        from = cr + 2;
        ++line;
    }
    // Closes the outer group opened in kRtfHead.
    out += "\r\n}\r\n";
    return out;
}

bool ReadColouredRtf(std::string_view rtf, std::string& text, std::vector<bool>& redLines,
                     std::string& error) {
    RtfReader reader(rtf, text, redLines);
    return reader.Read(error);
}

// The 4-byte size followed by the 8-byte time makes the 12 bytes that ReadColourStamp expects.
std::string WriteColourStamp(const ColourStamp& stamp) {
    platform::BinaryWriter writer;
    writer.I32(stamp.Size);
    writer.F64(stamp.Modified);
    return writer.Data();
}

bool ReadColourStamp(std::string_view bytes, ColourStamp& stamp) {
    platform::BinaryReader reader(bytes);
    // Modified is read only after Size has been read, so short input stops at the first field that
    // does not fit.
    return reader.I32(stamp.Size) && reader.F64(stamp.Modified);
}

bool ColourStampOfFile(std::string_view path, ColourStamp& stamp) {
    platform::DirEntry entry;
    // A missing path or a folder has no stamp.
    if (!platform::StatPath(path, entry) || entry.isFolder) return false;
    // The size field is a signed 32-bit number: a larger file never matches a stamp.
    stamp.Size = entry.size > 0x7fffffffu ? -1 : static_cast<int32_t>(entry.size);
    // Converted to the day count described at ColourStamp::Modified, so it compares directly with
    // a stored stamp.
    stamp.Modified = ToOleDate(entry.modified);
    return true;
}

std::string ColouredCopyPath(std::string_view textPath) {
    // The copy and the stamp share the text file's folder and name and differ only in extension.
    return JoinPath(GetFileFolder(textPath), "clr_" + GetBareFileName(textPath) + ".rtf");
}

std::string ColourStampPath(std::string_view textPath) {
    return JoinPath(GetFileFolder(textPath), "clr_" + GetBareFileName(textPath) + ".bin");
}

} // namespace tavrel
