// Feeds arbitrary bytes to the constants-file reader and applies the configuration lines it
// keeps to the UI language, as a translation file's are. A refused file says why; an accepted one
// keeps its text table within the highest number allowed and collects the lines of a second
// reading after those of the first. Message boxes are answered at once (or, when the input's
// length is odd, logged as in a command-line build); the log is emptied before every input.
#include "fuzz/tavrel_support.h"
#include "tavrel/frame/constants_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::SharedTavrelFolders();
    fuzz_support::ForgetLastInput();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tavrel::ConstantsFile file;
    std::string error;
    if (!tavrel::ParseConstantsText(bytes, file, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (file.Texts.size() > static_cast<size_t>(tavrel::kMaxUiTextNumber) + 1) __builtin_trap();
    for (const std::string& line : file.ConstantLines)
        if (!line.empty() && (line.front() == ' ' || line.back() == ' ')) __builtin_trap();

    tavrel::ConstantsFile twice = file;
    if (!tavrel::ParseConstantsText(bytes, twice, error)) __builtin_trap();
    if (twice.NewCommandLines.size() != 2 * file.NewCommandLines.size() ||
        twice.ConstantLines.size() != 2 * file.ConstantLines.size() ||
        twice.ConfigurationLines.size() != 2 * file.ConfigurationLines.size() ||
        twice.Texts.size() != file.Texts.size())
        __builtin_trap();

    tavrel::TavrelState& state = tavrel::State();
    state.UiLanguages = {};
    state.Options.NoMsgBox = size % 2 == 1;
    const bool applied = tavrel::ApplyConstantsConfiguration(file);
    if (applied != state.UiLanguages.UiFontActive) __builtin_trap();
    // A refusal always says why: in a message box, or in the log without one.
    if (!applied && !state.Options.NoMsgBox &&
        dynamic_cast<platform::FakeUi&>(platform::Ui()).shown.empty())
        __builtin_trap();
    if (!applied && state.Options.NoMsgBox && !FileExists(tavrel::ProgramLogPath())) __builtin_trap();
    return 0;
}
