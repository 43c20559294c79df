#pragma once
// The numbered UI texts of Tavrel and the UI language: every text that the program shows in a
// message, caption or tool tip comes by number from one table, so that a translation can replace
// it. The table is the texts section of the built-in constants; the active translation
// (My_Velquin_Constants.txt in the program folder) overwrites the texts it carries, and its
// configuration gives the language's name, character set and fonts.
#include "tavrel/frame/frame_progress.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Texts by number, from 0; a number the table does not list holds an empty text.
using UiTextTable = std::vector<std::string>;

// One UI language's look.
struct UiLanguageSettings {
    std::string Name;      // the value of the configuration key Version
    std::string PropFont;  // the proportional font
    std::string FixedFont; // the fixed-pitch font
    int32_t Charset = 0;   // a Windows character-set number
};

// The English look of the built-in texts.
UiLanguageSettings MakeDefaultUiLanguage();

struct UiLanguageState {
    UiLanguageSettings DefaultUiLanguage = MakeDefaultUiLanguage();
    UiLanguageSettings ActiveUiLanguage = [] {
        UiLanguageSettings active = MakeDefaultUiLanguage();
        active.Name.clear();
        return active;
    }();
    // True once a translation file was loaded; the fonts of the windows change only then.
    bool UiFontActive = false;
    // Known UI languages in the order they were added; entry 0 is "English".
    std::vector<std::string> UiLanguageList;
    int32_t UiLanguageIndex = 0;
};

// The UI text table of the running program (the built-in constants' texts section).
UiTextTable& UiTexts();

// The text of `number` with "~1".."~4" replaced, in that order, by the replacement texts that
// are not empty. A number past the table or an empty text gives an INTERNAL ERROR text instead,
// so a caller never fails.
std::string GetUiText(const UiTextTable& table, int32_t number, std::string_view r1 = {},
                      std::string_view r2 = {}, std::string_view r3 = {}, std::string_view r4 = {});
std::string GetUiText(int32_t number, std::string_view r1 = {}, std::string_view r2 = {},
                      std::string_view r3 = {}, std::string_view r4 = {});

// The Windows code page in which the UI texts are decoded for display: the active translation's
// character set once a translation is loaded, Windows-1252 otherwise.
int UiCodePage();

// --- UI languages and the translation step of start-up ---

inline constexpr std::string_view kTranslationFileName = "My_Velquin_Constants.txt";

// Index of the language in UiLanguageList (compared without regard to case); a new name is
// appended.
int32_t AddUiLanguage(std::string_view name);
// Adds the language of every "LANG_" folder of the program folder that holds a translation file.
void ScanUiLanguageFolders();
// Step 1: the default look, an empty list with "English" and the LANG_ folders.
void ResetUiLanguages();
// Steps 2 and 3: loads the program folder's translation file (when there is one) and applies its
// configuration. True when a translation was loaded.
bool LoadTranslationFile(const StepFn& step = {});
// Step 4: finds the active language in the list; a translation without a name gets one from the
// user, and a language met for the first time gets its LANG_ folder with a copy of the user's
// files. `trleFolder` is the current level-editor folder (for my_qv_constants.txt).
void SettleTranslationLanguage(std::string_view trleFolder);
// Step 6: the translated texts replace the English ones of the same number; `progress` (when
// given) receives the fraction done.
void ApplyTranslatedTexts(const ProgressFn& progress = {});

// A language name taken from a file may become a folder name only when it is a plain name: not
// empty, no path separator or drive colon, not "." or "..", no control characters.
bool IsPlainLanguageName(std::string_view name);

} // namespace tavrel
