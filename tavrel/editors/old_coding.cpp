/*
 * Converts text between the script's old character coding and ANSI, and runs the command that
 * applies this to a script's language files. Two byte-for-byte lookup tables are built once from
 * the character pair table and shared by both directions. After the byte mapping, each direction
 * rewrites two escape texts. ConvertLanguageFilesToAnsi loads each accepted file into the build
 * state's current language, converts its strings there and saves it, so files are handled strictly
 * one at a time.
 */
#include "tavrel/editors/old_coding.h"

#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/language_file.h"
#include "tavrel/frame/name_tables.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/ui_texts.h"

#include <array>

namespace tavrel {
namespace {

// One lookup per direction, built from the pair table: the first pair that has a code wins.
struct CharMaps {
    // Indexed by an old code, it gives the ANSI code; codes without a pair map to themselves.
    std::array<unsigned char, 256> oldToAnsi{};
    std::array<unsigned char, 256> ansiToOld{};
    CharMaps() {
        // These mark codes that already have a mapping, so a later pair cannot override an earlier
        // one. For example, with pairs (A,B) then (A,C), old A maps to B, while ANSI B and ANSI C
        // both map back to A.
        std::array<bool, 256> seenOld{}, seenAnsi{};
        for (size_t c = 0; c < 256; ++c) {
            oldToAnsi[c] = static_cast<unsigned char>(c);
            ansiToOld[c] = static_cast<unsigned char>(c);
        }
        // The table is read as (old, ANSI) pairs; with an odd length, the last element is ignored.
        for (size_t i = 0; i + 1 < CharPairTable.size(); i += 2) {
            const auto oldCode = static_cast<unsigned char>(CharPairTable[i]);
            const auto ansiCode = static_cast<unsigned char>(CharPairTable[i + 1]);
            if (!seenOld[oldCode]) {
                seenOld[oldCode] = true;
                oldToAnsi[oldCode] = ansiCode;
            }
            if (!seenAnsi[ansiCode]) {
                seenAnsi[ansiCode] = true;
                ansiToOld[ansiCode] = oldCode;
            }
        }
    }
};

const CharMaps& Maps() {
    // The maps are built on first use and then reused; C++ makes this initialization happen once
    // even with several threads.
    static const CharMaps maps;
    return maps;
}

// Replaces every non-overlapping match from left to right, ignoring case. Each search runs in the
// original text, so an inserted `to` is never searched again. For example, replacing "\x14" with
// "\x8F" in "a\X14b" gives "a\x8Fb".
std::string ReplaceNoCase(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    size_t start = 0;
    for (size_t at = platform::FindNoCase(text, from); at != std::string_view::npos;
         at = platform::FindNoCase(text, from, start)) {
        out.append(text.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

// Maps each byte through the table and keeps the length unchanged.
std::string MapText(std::string_view text, const std::array<unsigned char, 256>& map) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(map[static_cast<unsigned char>(c)]);
    return out;
}

} // namespace

std::string OldToAnsi(std::string_view text) {
    // Empty input returns at once, without touching the lazily built maps.
    if (text.empty()) return {};
    std::string out = MapText(text, Maps().oldToAnsi);
    // The byte mapping runs before the escape rewrite, so each escape is looked for in already
    // mapped text.
    out = ReplaceNoCase(out, "\\x14", "\\x8F");
    return ReplaceNoCase(out, "\\x17", "\\x90");
}

std::string AnsiToOld(std::string_view text) {
    if (text.empty()) return {};
    // This is the mirror of OldToAnsi, with the map applied first and then the escapes turned
    // back.
    std::string out = MapText(text, Maps().ansiToOld);
    out = ReplaceNoCase(out, "\\x8F", "\\x14");
    return ReplaceNoCase(out, "\\x90", "\\x17");
}

bool ConvertLanguageFilesToAnsi(const std::vector<std::string>& languagePaths,
                                const std::function<void()>& reloadShownLanguage) {
    using platform::MsgButtons;
    using platform::MsgIcon;
    using platform::MsgResult;
    // Cancel here returns before anything is deleted or changed; Yes also converts the extra
    // strings, and No converts only the main strings.
    const MsgResult scope =
        platform::Ui().Message(GetUiText(132), MsgButtons::YesNoCancel, MsgIcon::Question);
    if (scope == MsgResult::Cancel) return false;
    const bool convertExtra = scope == MsgResult::Yes;
    // The program log is removed once, before any file is handled.
    RemoveFile(ProgramLogPath());

    for (const std::string& path : languagePaths) {
        std::string warning;
        // A file that already holds the "\x8F" text that OldToAnsi writes gets an extra warning
        // line in its question.
        if (platform::FindNoCase(ReadWholeFile(path), "\\x8F") != std::string::npos)
            warning = "\r\n" + GetUiText(133);
        // Yes rewrites the file in place, with no copy kept: No (this file stays) is the default.
        const MsgResult answer =
            platform::Ui().Message(GetUiText(134) + GetBareFileName(path) + " ?\r\n" + warning,
                                   MsgButtons::YesNoCancel, MsgIcon::Question, {}, 2);
        // Cancel stops at once: files saved earlier stay converted, and reloadShownLanguage does
        // not run.
        if (answer == MsgResult::Cancel) return false;
        if (answer != MsgResult::Yes) continue;
        // A file that fails to load is skipped without a message.
        if (!ReadLanguageTxt(path)) continue;
        // The loaded file lives in the shared build state, so the conversion and SaveLanguageTxt
        // both work on that one current language.
        LanguageFile& language = BuildState().CurrentLanguage;
        for (std::string& line : language.Strings) line = OldToAnsi(line);
        if (convertExtra) {
            for (ExtraString& extra : language.ExtraStrings) extra.Text = OldToAnsi(extra.Text);
        }
        SaveLanguageTxt();
    }
    // This runs only after the whole loop has finished, when the current language in the build
    // state holds the last file that was loaded.
    if (reloadShownLanguage) reloadShownLanguage();
    return true;
}

} // namespace tavrel
