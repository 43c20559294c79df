/*
 * Keeps the numbered UI text table and the UI language state in the shared program State, and runs
 * the start-up translation steps. ResetUiLanguages builds the language list from "English" and the
 * LANG_ folders. LoadTranslationFile reads the translation constants and sets UiFontActive.
 * SettleTranslationLanguage then finds or names the active language and prepares its folder, and
 * ApplyTranslatedTexts copies the translated texts over the built-in ones by number. GetUiText is
 * the lookup behind every message, with ~1 to ~4 placeholders.
 */
#include "tavrel/frame/ui_texts.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text_codec.h"
#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/frame_message.h"
#include "tavrel/frame/name_tables.h"
#include "tavrel/frame/program_log.h"
#include "tavrel/frame/tavrel_state.h"

namespace tavrel {

namespace {

std::string TranslationFilePath() {
    return JoinPath(platform::ProgramFolder(), kTranslationFileName);
}

// Puts the language's name in front of the translation file, so the next start knows it. The
// file is rewritten only when it was read whole, and atomically; it is read once the save holds its
// lock, so that a save of another program that lands meanwhile stays behind the name.
void WriteLanguageNameIntoTranslation(const std::string& name) {
    const std::string path = TranslationFilePath();
    std::string error;
    const platform::SaveResult result = platform::WriteFileDecided(
        path,
        [&name](const platform::LockedFile& file, std::string& bytes, std::string* why) {
            std::string old;
            if (!file.Read(old, why)) return false;
            bytes = "<START_CONFIGURATION>\r\nVersion=" + name + "\r\n<END>\r\n\r\n" + old;
            return true;
        },
        &error);
    // Any result other than Written is reported with text 701, with the file name as ~1 and the
    // error text as ~2.
    if (result != platform::SaveResult::Written)
        ShowFrameMessage(GetUiText(701, std::string(kTranslationFileName), error), platform::MsgIcon::Error);
}

} // namespace

UiLanguageSettings MakeDefaultUiLanguage() {
    // The order follows UiLanguageSettings: name, proportional font, fixed font, charset 0.
    // ApplyUiFont compares against these same "Arial" and "Courier New".
    return {"English", "Arial", "Courier New", 0};
}

UiTextTable& UiTexts() {
    return State().Constants.BuiltInConstants.Texts;
}

std::string GetUiText(const UiTextTable& table, int32_t number, std::string_view r1, std::string_view r2,
                      std::string_view r3, std::string_view r4) {
    // A negative number, or one at or past the table's size, gives an error text instead of
    // indexing out of range.
    if (number < 0 || static_cast<size_t>(number) >= table.size())
        return "INTERNAL ERROR: missing string with index = " + std::to_string(number);
    std::string text = table[static_cast<size_t>(number)];
    // A text made only of blanks counts as empty. The untrimmed text is what the replacements work
    // on.
    if (TrimBlanks(text).empty())
        return "INTERNAL ERROR: the string with index=" + std::to_string(number) + " is empty";
    const std::string_view replacements[] = {r1, r2, r3, r4};
    // Placeholders are replaced in order from ~1 to ~4, and an empty replacement leaves its
    // placeholder visible: "File ~1: ~2" with r1 "a.txt" and r2 empty becomes "File a.txt: ~2".
    for (int k = 0; k < 4; ++k) {
        if (!replacements[k].empty()) text = ReplaceText(text, "~" + std::to_string(k + 1), replacements[k]);
    }
    return text;
}

std::string GetUiText(int32_t number, std::string_view r1, std::string_view r2, std::string_view r3,
                      std::string_view r4) {
    return GetUiText(UiTexts(), number, r1, r2, r3, r4);
}

int UiCodePage() {
    const UiLanguageState& ui = State().UiLanguages;
    // Until a translation is loaded the code page stays 1252, whatever charset ActiveUiLanguage
    // holds.
    return ui.UiFontActive ? platform::CodePageOfCharset(ui.ActiveUiLanguage.Charset) : 1252;
}

int32_t AddUiLanguage(std::string_view name) {
    auto& list = State().UiLanguages.UiLanguageList;
    for (size_t i = 0; i < list.size(); ++i) {
        // The comparison ignores case, so adding "english" after "English" returns index 0 instead
        // of making a second entry.
        if (platform::EqualsNoCase(list[i], name)) return static_cast<int32_t>(i);
    }
    list.emplace_back(name);
    return static_cast<int32_t>(list.size() - 1);
}

void ScanUiLanguageFolders() {
    const std::string programFolder = platform::ProgramFolder();
    std::vector<platform::DirEntry> entries;
    platform::ListFolder(programFolder, entries);
    for (const platform::DirEntry& entry : entries) {
        if (!entry.isFolder || !platform::StartsWithNoCase(entry.name, "LANG_")) continue;
        // Drops the five-character "LANG_" prefix and keeps the case of the folder name:
        // "LANG_Italiano" gives "Italiano".
        const std::string name = entry.name.substr(5);
        if (name.empty()) continue; // a folder named "LANG_" alone names no language
        if (FileExists(JoinPath(JoinPath(programFolder, entry.name), kTranslationFileName)))
            AddUiLanguage(name);
    }
}

void ResetUiLanguages() {
    // The state is replaced whole, so UiFontActive goes back to false and the active language
    // loses its name. "English" then takes index 0 before any folder is scanned.
    State().UiLanguages = UiLanguageState{};
    AddUiLanguage("English");
    ScanUiLanguageFolders();
}

bool LoadTranslationFile(const StepFn& step) {
    if (step) step("Loading " + std::string(kTranslationFileName) + " file in progress...");
    auto& constants = State().Constants;
    // When CaricaCostanti fails, UiFontActive stays false, so fonts and the code page keep their
    // defaults.
    if (!CaricaCostanti(constants.TranslationConstants, kConstantsFromFile, kTranslationFileName))
        return false;
    WriteProgramLog("Found translation file: " + std::string(kTranslationFileName));
    State().UiLanguages.UiFontActive = true;
    // Without configuration lines, the active language keeps the default fonts and charset and an
    // empty name, which SettleTranslationLanguage then asks for.
    if (!constants.TranslationConstants.ConfigurationLines.empty())
        ApplyConstantsConfiguration(constants.TranslationConstants);
    return true;
}

bool IsPlainLanguageName(std::string_view name) {
    // Rejects, for example, "Fr/../x" for its ".." and "C:Lang" for its colon. A lone "." is
    // refused at the end.
    if (name.empty() || name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || c == '/' || c == '\\' || c == ':') return false;
    }
    return name != ".";
}

void SettleTranslationLanguage(std::string_view trleFolder) {
    UiLanguageState& ui = State().UiLanguages;
    if (!ui.UiFontActive) return;
    std::string name = ui.ActiveUiLanguage.Name;
    // A name already in the list only sets the index and returns: no folder is made and no files
    // are copied.
    for (size_t i = 0; i < ui.UiLanguageList.size(); ++i) {
        if (platform::EqualsNoCase(ui.UiLanguageList[i], name)) {
            ui.UiLanguageIndex = static_cast<int32_t>(i);
            return;
        }
    }

    // An empty name either stays empty when no dialog can be shown, or takes the user's answer. A
    // cancelled box or a blank answer gives "Unknown".
    if (name.empty()) {
        if (MessageBoxesSuppressed()) {
            // Nobody can answer here; the file stays untouched and the next interactive start asks.
            WriteProgramLog("The translation file does not name its language; it stays unnamed in this run");
            return;
        }
        std::string answer = "Unknown";
        if (!platform::Ui().InputBox(GetUiText(577), "Set the name of translation language you are using",
                                     answer))
            answer.clear();
        name = TrimBlanks(answer);
        if (name.empty()) name = "Unknown";
        ui.ActiveUiLanguage.Name = name;
        // The chosen name is written into the translation file before the folder work, so a later
        // start finds it without asking.
        WriteLanguageNameIntoTranslation(name);
        ui.UiLanguageIndex = AddUiLanguage(name);
    }

    // The name becomes a folder name: a name taken from a file must not lead anywhere else.
    if (!IsPlainLanguageName(name)) {
        ShowFrameMessage(GetUiText(702, name), platform::MsgIcon::Warning);
        return;
    }
    const std::string programFolder = platform::ProgramFolder();
    const std::string languageFolder = JoinPath(programFolder, "LANG_" + name);
    // An existing folder is reused. Only a failed creation stops the copying.
    if (!FolderExists(languageFolder) && !MakeFolder(languageFolder)) {
        ShowFrameMessage("Internal Error: cann't create sub folder for new language: " + languageFolder,
                         platform::MsgIcon::Error);
        return;
    }
    // The copies overwrite, so each run that gets this far refreshes the language folder with the
    // user's current files.
    for (std::string_view file : UserOverrideFiles) {
        const std::string source = JoinPath(programFolder, file);
        if (FileExists(source)) CopyFileOverwrite(source, JoinPath(languageFolder, file));
    }
    const std::string folder = TrimBlanks(trleFolder);
    if (!folder.empty()) {
        const std::string qvConstants = JoinPath(folder, "my_qv_constants.txt");
        if (FileExists(qvConstants))
            CopyFileOverwrite(qvConstants, JoinPath(languageFolder, "my_qv_constants.txt"));
    }
}

void ApplyTranslatedTexts(const ProgressFn& progress) {
    const UiTextTable& translated = State().Constants.TranslationConstants.Texts;
    UiTextTable& texts = UiTexts();
    int lastPercent = -1;
    for (size_t n = 0; n < translated.size(); ++n) {
        if (progress) {
            // The fraction runs from 1/size up to exactly 1.0. The callback fires only when the
            // whole percent changes, so 1000 texts give about 100 calls instead of 1000.
            const double fraction = static_cast<double>(n + 1) / static_cast<double>(translated.size());
            if (static_cast<int>(fraction * 100) != lastPercent) {
                lastPercent = static_cast<int>(fraction * 100);
                progress(fraction);
            }
        }
        const std::string& text = translated[n];
        if (TrimBlanks(text).empty()) continue; // an empty translation keeps the English text
        // A translated number past the built-in table is reported, not appended, so the table's
        // size never changes here.
        if (n < texts.size()) {
            texts[n] = text;
        } else {
            ShowLoggedMessage(
                "ERROR: a translated text has a ID number greater than default text in line: \r\n\r\n" +
                    std::to_string(n) + "@" + text,
                platform::MsgButtons::Ok, platform::MsgIcon::Error);
        }
    }
}

} // namespace tavrel
