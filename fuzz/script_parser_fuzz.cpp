// Feeds script text to the script parser and, when it parses, to the builder of script.dat and
// its QV header. The input is split at form feeds into script.txt, the include file inc.txt and
// the language file english.txt of a level-editor folder made once per process; the constants,
// the command table and a plug-in's constants are loaded once too, so an input costs only its
// own build. Whatever the text, the parse ends without a crash, a success leaves no line current
// and reports no error but the language file's kept entries, and a script.dat that was written
// carries a QV header that reads back.
#include "fuzz/script_build_support.h"
#include "tavrel/builder/language_file.h"
#include "tavrel/builder/qv_header.h"
#include "tavrel/builder/script_dat_writer.h"
#include "tavrel/builder/script_parser.h"
#include "tavrel/frame/ui_texts.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz_support::TavrelFolders& folders = fuzz_support::SharedScriptFolders();
    fuzz_support::ScriptInput run;
    std::vector<std::string_view> parts;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (parts.size() < 2) {
        const size_t cut = rest.find('\f');
        if (cut == std::string_view::npos) break;
        parts.push_back(rest.substr(0, cut));
        rest.remove_prefix(cut + 1);
    }
    parts.push_back(rest);
    const std::string scriptPath = JoinPath(folders.Script, "script.txt");
    fuzz_support::WriteOrTrap(scriptPath, parts[0]);
    fuzz_support::WriteOrTrap(JoinPath(folders.Script, "inc.txt"),
                              parts.size() > 1 ? parts[1] : std::string_view{});
    fuzz_support::WriteOrTrap(JoinPath(folders.Script, "english.txt"),
                              parts.size() > 2 ? parts[2] : fuzz_support::kDefaultLanguage);

    // A failed parse keeps the line it stopped at, for the build log.
    if (!tavrel::ParseScriptTxt(scriptPath)) return 0;
    if (tavrel::BuildState().CurrentLineNumber != -1) __builtin_trap();
    // The only errors of a success are the language file's that keep their entry and let the
    // reading go on (an extra string's number out of range): read again, it reports the same.
    std::vector<std::string> errors;
    for (const tavrel::BuildMessage& message : tavrel::BuildState().BuildMessageList)
        if (message.IsError) errors.push_back(message.Text);
    if (!errors.empty()) {
        std::vector<std::string> kept;
        tavrel::LanguageReport report;
        report.Message = [&kept](int32_t, bool isError, const std::string& text) {
            if (isError) kept.push_back(text);
        };
        report.UiText = [](int32_t number, std::string_view r1, std::string_view r2) {
            return tavrel::GetUiText(number, r1, r2);
        };
        const std::string languagePath = tavrel::BuildState().CurrentLanguage.FilePath;
        tavrel::LanguageFile again;
        if (!tavrel::ParseLanguageText(ReadWholeFile(languagePath), languagePath, again, report) ||
            kept != errors)
            __builtin_trap();
    }

    const std::string datPath = JoinPath(folders.Script, "script.dat");
    RemoveFile(datPath);
    if (!tavrel::WriteScriptDat(datPath)) {
        if (FileExists(datPath)) __builtin_trap(); // a failed build leaves no file behind
        return 0;
    }
    tavrel::QVHeaderImage image;
    if (!tavrel::ReadQVHeader(datPath, image) || image.Status != 1) __builtin_trap();
    return 0;
}
