// FindStringIndex: the references of script arguments to the strings of the current language.
#include "platform/text_compare.h"
#include "tavrel/builder/binary_strings.h"
#include "tavrel/builder/build_context.h"
#include "tavrel/builder/language_file.h"
#include "tavrel/builder/script_lines.h"

namespace tavrel {

// Searches the current language's strings, without regard to case, and returns the first match's
// index. An extra string is returned as 0x8000 plus its id, so id 5 gives 32773. Any failure adds
// an error build message at the current line and returns -1.
int32_t FindStringIndex(std::string_view text, bool allowExtraStrings) {
    const BuildContext& context = BuildState();
    const LanguageFile& language = context.CurrentLanguage;
    const auto fail = [&](const std::string& message) {
        AddBuildMessage(context.CurrentLineNumber, true, message, "");
        return -1;
    };
    // A leading "!" names an extra string by its number rather than by its text. The rest of the
    // text is parsed as the only argument, and the first extra string with that id answers.
    if (!text.empty() && text.front() == '!') {
        const std::vector<std::string> args = {std::string(text.substr(1))};
        bool error = false;
        const int32_t id = ParseArgumentAt(args, 0, 2, error, false);
        if (error) return fail("ERROR: syntax error, not valid string index");
        if (!allowExtraStrings)
            return fail("ERROR: you can not use index for extra qv strings in standard (old) script command");
        for (const ExtraString& extra : language.ExtraStrings)
            if (extra.Id == id) return 0x8000 + id;
        return fail("ERROR: cann't find the extra qv string with index = " + std::string(text.substr(1)));
    }
    // A "&" text must first pass CheckBinaryString; once it passes, it is looked up below like any
    // other text.
    if (!text.empty() && text.front() == '&') {
        std::string errorText;
        if (!CheckBinaryString(text, errorText)) return fail(errorText);
    }
    for (size_t i = 0; i < language.Strings.size(); ++i)
        if (platform::EqualsNoCase(language.Strings[i], text)) return static_cast<int32_t>(i);
    // Standard strings are searched first, so a standard string wins over an extra string with the
    // same text.
    if (allowExtraStrings) {
        for (const ExtraString& extra : language.ExtraStrings)
            if (platform::EqualsNoCase(extra.Text, text)) return 0x8000 + extra.Id;
    }
    return fail("ERROR: missing string \"" + std::string(text) + "\"  In file: " + language.FilePath);
}

} // namespace tavrel
