/*
 * Writes the language .dat for BuildState().CurrentLanguage. BuildLanguageDatBytes lays out the
 * game's part, 16-bit counts, sizes and offsets followed by the scrambled, zero-ended strings;
 * when the language has extra strings, ResolveExtraTexts forms their final texts,
 * BuildExtraStringsField packs them into a field of words, and AppendQVHeader adds that field
 * after the file is written. WriteLanguageDat runs these steps in that order and removes the .dat
 * after any failure, so no partly built file stays at the path. WarnOfKeyCharacters only reports;
 * it changes no bytes.
 */
#include "tavrel/builder/language_dat_writer.h"

#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/command_encoding.h"
#include "tavrel/builder/include_directives.h"
#include "tavrel/builder/qv_header.h"
#include "tavrel/builder/qv_header_builder.h"
#include "tavrel/builder/scrambler_keys.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/frame/ui_texts.h"

#include <algorithm>
#include <exception>

namespace tavrel {

namespace {

constexpr int64_t kMaxWord = 0xFFFF;

// The range is 0 to 65535, so a negative value fails too; error names what and the value, for the
// caller to report.
bool FitsWord(int64_t value, const std::string& what, std::string& error) {
    if (value >= 0 && value <= kMaxWord) return true;
    error = what + " is " + std::to_string(value) + ", more than a 16-bit word holds (65535)";
    return false;
}

// Replaces every CR LF by LF.
std::string JoinLinesWithLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only the CR of a CR LF pair is dropped; a lone CR is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// The final text of every extra string: an "@" text brings the content of its file in the script
// folder; both go through the line processing without label cutting. False after build error 257
// when a file is missing, and after a build error naming the file and the reason when it cannot be
// read.
bool ResolveExtraTexts(const LanguageFile& file, const std::string& datPath,
                       std::vector<std::string>& texts) {
    // The texts come out in ExtraStrings order, one per entry, which BuildExtraStringsField relies
    // on.
    texts.clear();
    const std::string scriptFolder = CurrentScriptFolder();
    for (const ExtraString& extra : file.ExtraStrings) {
        std::string text = extra.Text;
        if (!text.empty() && text[0] == '@') {
            // Only a plain file name of the script folder: a string never reads a file elsewhere.
            const std::string name = TrimBlanks(text.substr(1));
            // A name equal to its own plain file name has no folder part, so "@sub/a.txt" is
            // rejected like a missing file.
            const bool plain = !name.empty() && PlainFileName(name) == name;
            const std::string source = JoinPath(scriptFolder, name);
            if (!plain || !FileExists(source)) {
                // ~1 the .dat file, ~2 the Id; the Text follows.
                AddBuildMessage(-1, true,
                                GetUiText(257, GetFileName(datPath), std::to_string(extra.Id)) + extra.Text,
                                "");
                return false;
            }
            const FileRead read = ReadFileOrProblem(source);
            if (read.Failed()) {
                AddBuildMessage(-1, true,
                                "ERROR: in language file " + GetFileName(datPath) + " the extra string " +
                                    std::to_string(extra.Id) +
                                    " names a file that cann't be read: " + source + ": " + read.Problem,
                                extra.Text);
                return false;
            }
            // The file's CR LF pairs become LF before the line processing.
            text = JoinLinesWithLf(read.Bytes);
        }
        // A bad escape is reported as a build error; the text is then kept as it was.
        ProcessLanguageLine(text, false);
        texts.push_back(std::move(text));
    }
    return true;
}

// The game reads a scrambled 0 as the end of a string, so a character whose code is the string key
// cuts its string there. The bytes are still written as they are; the user is told where.
void WarnOfKeyCharacters(const LanguageFile& file, const std::vector<std::string>& extraTexts) {
    const char key = static_cast<char>(scrambler_keys::kStringKey);
    const std::string fileName = GetFileName(file.FilePath);
    const std::string cut = " holds the character with code " + std::to_string(scrambler_keys::kStringKey) +
                            ": the game ends the string there and never shows the text after it";
    BuildContext& context = BuildState();
    // The current source file is switched to the language file for these warnings and put back
    // after, leaving the build's state as it was.
    const std::string previousSource = context.CurrentSourceFile;
    context.CurrentSourceFile = file.FilePath;
    std::string gameText;
    // Lines whose game text cannot be formed are skipped here without a second report.
    const LanguageReport quiet;
    for (size_t i = 0; i < file.Strings.size(); ++i) {
        if (!GameTextOf(file.Strings[i], gameText, file.FilePath, quiet)) continue;
        if (gameText.find(key) == std::string::npos) continue;
        // The line comes from StringLines when it has an entry for the string, else -1.
        const int32_t line = i < file.StringLines.size() ? file.StringLines[i] : -1;
        AddBuildMessage(line, false, "WARNING: line " + std::to_string(line) + " of " + fileName + cut,
                        file.Strings[i]);
    }
    // Extra strings are checked on their resolved texts, which may come from a file.
    for (size_t i = 0; i < extraTexts.size() && i < file.ExtraStrings.size(); ++i) {
        if (extraTexts[i].find(key) == std::string::npos) continue;
        const ExtraString& extra = file.ExtraStrings[i];
        AddBuildMessage(-1, false,
                        "WARNING: the extra string " + std::to_string(extra.Id) + " of " + fileName + cut,
                        std::to_string(extra.Id) + ": " + extra.Text);
    }
    context.CurrentSourceFile = previousSource;
}

} // namespace

std::string ScrambleText(std::string_view text) {
    std::string out(text);
    // Combining by XOR, so scrambling twice gives the text back.
    for (char& c : out) c = static_cast<char>(static_cast<uint8_t>(c) ^ scrambler_keys::kStringKey);
    return out;
}

bool BuildLanguageDatBytes(const LanguageFile& file, std::string& bytes, std::string& error) {
    bytes.clear();
    // The count is held to 0 through kMaxLanguageSections, so only that many sizes are written.
    const auto sections = static_cast<size_t>(std::clamp(file.SectionCount, 0, kMaxLanguageSections));
    // The parser fills Strings, StringOffsets and TotalCount together; a record where they
    // disagree is refused before any byte is laid out.
    if (file.Strings.size() != static_cast<size_t>(file.TotalCount) ||
        file.StringOffsets.size() != file.Strings.size()) {
        error = "the language record is incomplete";
        return false;
    }
    if (!FitsWord(file.StringCount, "the number of strings of the first section", error) ||
        !FitsWord(file.PsxStringCount, "the number of strings of the second section", error) ||
        !FitsWord(file.PcStringCount, "the number of strings of the third section", error))
        return false;
    for (size_t k = 0; k < sections; ++k) {
        if (!FitsWord(file.SectionSize[k], "the size of section " + std::to_string(k + 1), error))
            return false;
    }
    for (size_t i = 0; i < file.StringOffsets.size(); ++i) {
        if (!FitsWord(file.StringOffsets[i], "the offset of string " + std::to_string(i), error))
            return false;
    }

    platform::BinaryWriter out;
    // Order of the words: the three counts, each section size, then one offset per string; the
    // strings follow.
    out.U16(static_cast<uint16_t>(file.StringCount));
    out.U16(static_cast<uint16_t>(file.PsxStringCount));
    out.U16(static_cast<uint16_t>(file.PcStringCount));
    for (size_t k = 0; k < sections; ++k) out.U16(static_cast<uint16_t>(file.SectionSize[k]));
    for (int32_t offset : file.StringOffsets) out.U16(static_cast<uint16_t>(offset));
    std::string gameText;
    const LanguageReport quiet; // the reader reported every fault of these lines already
    for (const std::string& stored : file.Strings) {
        if (!GameTextOf(stored, gameText, file.FilePath, quiet)) {
            error = "the string \"" + stored + "\" has a bad escape";
            return false;
        }
        // The game text comes from GameTextOf, as the parser's offsets did, so each string here
        // takes exactly the bytes its offset allowed.
        out.Bytes(ScrambleText(gameText));
        // The end byte is written unscrambled.
        out.U8(0);
    }
    bytes = out.Take();
    return true;
}

bool BuildExtraStringsField(const LanguageFile& file, const std::vector<std::string>& texts,
                            std::vector<uint16_t>& field, std::string& error) {
    field.clear();
    if (texts.size() != file.ExtraStrings.size()) {
        error = "the extra strings and their texts differ in number";
        return false;
    }
    if (!FitsWord(static_cast<int64_t>(file.ExtraStrings.size()), "the number of extra strings", error))
        return false;
    WordBuffer payload;
    // The payload: the count of extra strings, then per string its Id, its number of text words
    // and those words.
    AppendWord(static_cast<int32_t>(file.ExtraStrings.size()), payload);
    for (size_t i = 0; i < texts.size(); ++i) {
        int32_t count = 0;
        const std::vector<uint16_t> words = TextToWords(texts[i], count, true, false);
        if (!FitsWord(count, "the length in words of extra string " + std::to_string(file.ExtraStrings[i].Id),
                      error))
            return false;
        AppendWord(file.ExtraStrings[i].Id, payload);
        AppendWord(count, payload);
        AppendWords(words, count, payload);
    }
    // The size counts its own word(s), the tag and the payload.
    const int64_t oneWordSize = static_cast<int64_t>(payload.Count()) + 2;
    const int64_t size = oneWordSize > 0x7FFF ? oneWordSize + 1 : oneWordSize;
    if (size > 0x7FFFFFFF) {
        error = "the extra strings take more words than a field holds";
        return false;
    }
    WordBuffer whole;
    AppendSizeWords(static_cast<int32_t>(size), whole);
    AppendWord(kTagExtraStrings, whole);
    AppendWords(payload.Words, payload.Count(), whole);
    field = std::move(whole.Words);
    return true;
}

bool WriteLanguageDat(const std::string& path) {
    const LanguageFile& file = BuildState().CurrentLanguage;
    const bool concise = State().Options.Concise;
    std::string error;
    try {
        std::string bytes;
        std::vector<uint16_t> field;
        std::vector<std::string> texts;
        bool built = BuildLanguageDatBytes(file, bytes, error);
        // With no extra strings the field stays empty and no QV header is appended.
        if (built && file.ExtraCount > 0) {
            if (!concise) AddCompileLogLine("Save extra qv header for file: " + path);
            if (!ResolveExtraTexts(file, path, texts)) {
                // A .dat without its extra strings must not pass for a built one.
                RemoveFile(path);
                return false;
            }
            built = BuildExtraStringsField(file, texts, field, error);
            if (built && !concise) {
                // Payload words are the field less its tag and size words; a first word with the
                // top bit set marks the two-word size, so three words are taken off, else two.
                const size_t payloadWords = field.size() - ((field[0] & 0x8000) != 0 ? 3 : 2);
                AddCompileLogLine("\tNumber of words for extra strings = " + std::to_string(payloadWords));
            }
        }
        // Warnings are given only once every part has been built.
        if (built) WarnOfKeyCharacters(file, texts);
        if (built && platform::WriteFileAtomic(path, bytes, &error)) {
            if (field.empty() || AppendQVHeader(path, field, static_cast<int32_t>(field.size()), &error)) {
                AddCompileLogLine("Created: " + path);
                return true;
            }
        }
    } catch (const std::exception& failure) {
        // An exception from any step is reported like the other failures below.
        error = failure.what();
    }
    // Every failed step lands here: the file is removed and UI text 746 reports the file name and
    // the reason.
    RemoveFile(path);
    AddBuildMessage(-1, true, GetUiText(746, GetFileName(path), error), "");
    return false;
}

} // namespace tavrel
