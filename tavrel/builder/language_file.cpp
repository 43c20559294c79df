/*
 * Reads and writes the text form of a language file. ParseLanguageText splits the bytes into
 * lines, counts strings under their section headers and keeps for each string its stored text, its
 * byte offset in the game's part and its line number, then reads the "[ExtraQV]" part as "Id:
 * text" lines. BuildLanguageText writes a LanguageFile back as text in the same layout.
 * ProcessLanguageLine and GameTextOf turn a stored line into the text the game gets; the .dat
 * writer calls the same functions, so the offsets counted here fit the bytes it writes. Faults go
 * through a LanguageReport's callbacks and are dropped without them.
 */
#include "tavrel/builder/language_file.h"

#include "platform/text_compare.h"
#include "tavrel/frame/name_tables.h"

namespace tavrel {

namespace {

constexpr size_t kExtraSectionIndex = 3; // "[ExtraQV]" in LanguageSectionNames

// Only blanks are trimmed, not tabs.
std::string Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string FileNameOf(std::string_view path) {
    const size_t cut = path.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Called only after IsHexDigit has accepted the character.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c - 'a' + 10;
}

// Replaces every occurrence of `from` (without regard to case) by `to`, left to right.
std::string ReplaceNoCase(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    size_t start = 0;
    while (true) {
        // The search goes on after each replacement, so text just put in is never searched again.
        const size_t found = platform::FindNoCase(text, from, start);
        if (found == std::string_view::npos) break;
        out.append(text.substr(start, found - start));
        out.append(to);
        start = found + from.size();
    }
    out.append(text.substr(start));
    return out;
}

void Report(const LanguageReport& report, bool isError, const std::string& text) {
    if (report.Message) report.Message(-1, isError, text);
}

std::string UiText(const LanguageReport& report, int32_t number, std::string_view r1,
                   std::string_view r2 = {}) {
    if (report.UiText) return report.UiText(number, r1, r2);
    // Without a UiText callback the number and both texts stand in a plain line, e.g. "UI text
    // 552: a b".
    return "UI text " + std::to_string(number) + ": " + std::string(r1) + " " + std::string(r2);
}

// The lines of the file: each ends at CR or CR LF; a lone LF belongs to its line. Text after the
// last line end is a last line when it is not empty.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
    // "a\r\nb\rc\nd" gives "a", "b" and "c\nd": the lone LF stays in its line, where
    // EscapeControlChars later writes it as "\n".
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') continue;
        lines.push_back(bytes.substr(start, i - start));
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}

// The whole stored line must equal a header apart from case, so trailing blanks or a comment keep
// it from being one.
int FindSectionHeader(std::string_view storedLine) {
    for (size_t k = 0; k < LanguageSectionNames.size(); ++k) {
        if (platform::EqualsNoCase(storedLine, LanguageSectionNames[k])) return static_cast<int>(k);
    }
    return -1;
}

enum class ExtraLine { Accepted, OutOfRange, NoColon, NotNumber };

// One trimmed, non-empty line of the extra section.
ExtraLine ParseExtraLine(std::string_view line, ExtraString& extra) {
    // The Id is the text before the first colon: an optional sign, then only digits.
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return ExtraLine::NoColon;
    const std::string number = Trim(line.substr(0, colon));
    size_t digits = 0;
    if (!number.empty() && (number[0] == '-' || number[0] == '+')) digits = 1;
    if (digits == number.size()) return ExtraLine::NotNumber;
    for (size_t i = digits; i < number.size(); ++i) {
        if (number[i] < '0' || number[i] > '9') return ExtraLine::NotNumber;
    }
    // Only whether the value lies in 0 to 32767 matters: longer digit runs are simply too large.
    int64_t value = 0;
    // Adding stops once past 1,000,000, which is already out of range, so a long run of digits
    // cannot overflow.
    for (size_t i = digits; i < number.size() && value <= 1'000'000; ++i)
        value = value * 10 + (number[i] - '0');
    if (number[0] == '-') value = -value;
    // The text is everything after the first colon, trimmed; later colons stay in it.
    extra.Text = Trim(line.substr(colon + 1));
    if (value >= 0 && value <= kMaxExtraStringId) {
        extra.Id = static_cast<int16_t>(value);
        return ExtraLine::Accepted;
    }
    // A negative number is kept as it is (when a 16-bit value holds it), a larger one becomes 0.
    extra.Id = value < 0 && value >= -32768 ? static_cast<int16_t>(value) : int16_t{0};
    return ExtraLine::OutOfRange;
}

} // namespace

std::string StripComment(std::string_view text) {
    // Everything from the first ';' goes, even a ';' meant as text.
    const size_t semicolon = text.find(';');
    return std::string(semicolon == std::string_view::npos ? text : text.substr(0, semicolon));
}

// These control characters are written as escape text, so a stored line shows them;
// ProcessLanguageLine turns them back ("\t" and "\n" by name, the other two through hex escapes).
std::string EscapeControlChars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\x17':
            out += "\\x17";
            break;
        case '\x14':
            out += "\\x14";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool ProcessLanguageLine(std::string& text, bool cutLabel, std::string_view filePath,
                         const LanguageReport& report) {
    // `text` stays as given until the end: the error message quotes it.
    std::string work = StripComment(Trim(text));
    if (work.empty()) {
        text.clear();
        return true;
    }
    // Hex escapes: each "\x" takes exactly two hexadecimal digits; every occurrence of the same
    // escape goes at once, and the text is looked at again (a resolved "\" may form a new escape).
    // Every escape starts with a backslash; most strings have none.
    const bool escapes = work.find('\\') != std::string::npos;
    // Each pass takes the first "\x" and replaces every copy of that same escape, so "\x41\x41"
    // gives "AA" in one pass.
    while (escapes) {
        const size_t found = platform::FindNoCase(work, "\\x");
        if (found == std::string::npos) break;
        const bool twoDigits =
            found + 3 < work.size() && IsHexDigit(work[found + 2]) && IsHexDigit(work[found + 3]);
        if (!twoDigits) {
            Report(report, true,
                   "ERROR in " + std::string(filePath) +
                       " file: non hexadecimal value after '0x' in line: " + text);
            return false;
        }
        const std::string escape = work.substr(found, 4);
        const char code = static_cast<char>(HexValue(escape[2]) * 16 + HexValue(escape[3]));
        // The replacement ignores case, so "\X41" goes with "\x41".
        work = ReplaceNoCase(work, escape, std::string_view(&code, 1));
    }
    if (escapes) {
        // "\t" and "\n" become tab and line feed only in text that held a backslash to begin with.
        work = ReplaceNoCase(work, "\\t", "\t");
        work = ReplaceNoCase(work, "\\n", "\n");
    }
    if (cutLabel) {
        // A first colon whose label has no blank cuts the label: "Title: Hello" gives "Hello",
        // while "Press A: now" is kept whole.
        const size_t colon = work.find(':');
        if (colon != std::string::npos) {
            if (work.substr(0, colon).find(' ') == std::string::npos) work.erase(0, colon + 1);
            work = Trim(work);
        }
    }
    text = std::move(work);
    return true;
}

bool GameTextOf(std::string_view storedLine, std::string& gameText, std::string_view filePath,
                const LanguageReport& report) {
    gameText.assign(storedLine);
    // The label is always cut, and the result is trimmed once more.
    if (!ProcessLanguageLine(gameText, true, filePath, report)) return false;
    gameText = Trim(gameText);
    return true;
}

bool ParseLanguageText(std::string_view bytes, std::string_view path, LanguageFile& file,
                       const LanguageReport& report) {
    file = LanguageFile{};
    file.FilePath.assign(path);
    const std::string fileName = FileNameOf(path);
    const std::vector<std::string_view> lines = SplitLines(bytes);

    size_t next = 0;
    bool extraPart = false;
    int64_t offset = 0;
    std::string gameText;
    for (; next < lines.size(); ++next) {
        const std::string stored = EscapeControlChars(lines[next]);
        // Each line, a header included, must pass GameTextOf; a bad hex escape anywhere ends the
        // parse with false.
        if (!GameTextOf(stored, gameText, path, report)) return false;
        // Only an empty line or one starting with ';' is skipped: a line of blanks becomes a
        // string whose game text is empty and takes one byte.
        if (stored.empty() || stored[0] == ';') continue;
        const int header = FindSectionHeader(stored);
        // The extra header ends the string part; the lines after it are read as extra strings.
        if (header == static_cast<int>(kExtraSectionIndex)) {
            extraPart = true;
            ++next;
            break;
        }
        if (header >= 0) {
            if (file.SectionCount == kMaxLanguageSections) {
                Report(report, true, UiText(report, kTextTooManySections, fileName, stored));
                return false;
            }
            // SectionFirst keeps the index of each section's first string; the closing entry after
            // the loop lets SectionFirst[k + 1] end section k, which BuildLanguageText relies on.
            file.SectionFirst[static_cast<size_t>(file.SectionCount)] = file.TotalCount;
            file.SectionSize[static_cast<size_t>(file.SectionCount)] = 0;
            ++file.SectionCount;
            continue;
        }
        // Lines before the first header are not strings and are ignored.
        if (file.SectionCount == 0) continue; // before the first header
        const int section = file.SectionCount - 1;
        // Only the first three sections feed the three counts; strings under a repeated header add
        // to TotalCount and their own section size alone.
        if (section == 0) ++file.StringCount;
        if (section == 1) ++file.PsxStringCount;
        if (section == 2) ++file.PcStringCount;
        file.Strings.push_back(stored);
        file.StringOffsets.push_back(static_cast<int32_t>(offset));
        file.StringLines.push_back(static_cast<int32_t>(next + 1));
        // Each string takes its game text plus the 0 byte: "Hi" then "Yes" give offsets 0 and 3.
        const int64_t size = static_cast<int64_t>(gameText.size()) + 1;
        offset += size;
        file.SectionSize[static_cast<size_t>(section)] += static_cast<int32_t>(size);
        ++file.TotalCount;
    }
    file.SectionFirst[static_cast<size_t>(file.SectionCount)] = file.TotalCount;

    if (!extraPart) return true;
    // Extra lines are trimmed and read until kLastStringEntry or the end of the file.
    for (; next < lines.size(); ++next) {
        const std::string line = Trim(lines[next]);
        if (line.empty() || line[0] == ';') continue;
        if (platform::EqualsNoCase(line, kLastStringEntry)) break;
        ExtraString extra;
        switch (ParseExtraLine(line, extra)) {
        case ExtraLine::NoColon:
            Report(report, true, UiText(report, kTextExtraNoColon, fileName, line));
            return false;
        case ExtraLine::NotNumber:
            Report(report, true, UiText(report, kTextExtraNotNumber, fileName, line));
            return false;
        case ExtraLine::OutOfRange:
            // An Id out of range is reported as an error, yet the entry is kept and reading goes
            // on.
            Report(report, true, UiText(report, kTextExtraOutOfRange, fileName, line));
            break;
        case ExtraLine::Accepted:
            break;
        }
        file.ExtraStrings.push_back(std::move(extra));
        ++file.ExtraCount;
    }
    return true;
}

std::string BuildLanguageText(const LanguageFile& file) {
    std::string out;
    // Every line ends in CR LF, a line end that SplitLines reads back.
    auto line = [&out](std::string_view text) {
        out.append(text);
        out.append("\r\n");
    };
    auto section = [&](int32_t k) {
        // A section the file never had is written as its header with no strings.
        if (k >= file.SectionCount) return;
        const auto first = static_cast<size_t>(file.SectionFirst[static_cast<size_t>(k)]);
        const auto end = static_cast<size_t>(file.SectionFirst[static_cast<size_t>(k) + 1]);
        for (size_t i = first; i < end && i < file.Strings.size(); ++i) line(file.Strings[i]);
    };
    for (size_t k = 0; k < LanguageSectionNames.size(); ++k) {
        if (k == kExtraSectionIndex) {
            // The extra part appears only when the file has extra strings; every other header is
            // always written.
            if (file.ExtraCount <= 0) continue;
            line(LanguageSectionNames[k]);
            for (const ExtraString& extra : file.ExtraStrings)
                line(std::to_string(extra.Id) + ": " + extra.Text);
            continue;
        }
        line(LanguageSectionNames[k]);
        section(static_cast<int32_t>(k));
        // Sections past the third (a repeated header) follow the third under its header again,
        // so that a save never drops strings the file had.
        if (k + 1 == kExtraSectionIndex) {
            for (int32_t extraSection = static_cast<int32_t>(kExtraSectionIndex);
                 extraSection < file.SectionCount; ++extraSection) {
                line(LanguageSectionNames[k]);
                section(extraSection);
            }
        }
    }
    return out;
}

} // namespace tavrel
