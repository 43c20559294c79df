#pragma once
// The game's old character coding of accented and special letters, and its conversion to the
// ANSI character set that the engine now expects, for the language files of the script.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Every character that has a pair in the character pair table becomes the pair's ANSI
// character (the first pair in table order wins); then the escapes "\x14" and "\x17" (either
// case) become "\x8F" and "\x90".
std::string OldToAnsi(std::string_view text);
// The reverse mapping: ANSI characters to old codes, "\x8F" and "\x90" back to "\x14" and "\x17".
std::string AnsiToOld(std::string_view text);

// The "Convert texts to new format" command over the language files of the script, in order:
// asks whether the extra strings are converted too, deletes the program log, then asks for each
// file and converts and saves the ones the user accepts. `reloadShownLanguage` runs at the end
// (not after a Cancel). False when the command was cancelled.
bool ConvertLanguageFilesToAnsi(const std::vector<std::string>& languagePaths,
                                const std::function<void()>& reloadShownLanguage);

} // namespace tavrel
