// Feeds arbitrary bytes to Pennick's compare of the editor's document with another file's text.
// The input is the editor's document; it is compared with itself, with a copy whose letters are
// folded and whose blanks are each followed by a TAB (the same lines to the compare: no
// difference either), and with the input's second half as the other file.
#include "pennick/compare.h"
#include "platform/fake_ui.h"
#include "platform/text_compare.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

long Differences(std::string_view mine, std::string_view other) {
    pennick::MemoryText editor{std::string(mine)};
    pennick::MarkbookList marks;
    const pennick::CompareResult result = pennick::CompareWithText(editor, marks, other, nullptr);
    if (result.differences < 0 || marks.count < 0 || marks.count > result.differences) __builtin_trap();
    return result.differences;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::FakeUi ui;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (Differences(bytes, bytes) != 0) __builtin_trap();

    std::string same;
    same.reserve(2 * bytes.size());
    for (const char c : bytes) {
        same += static_cast<char>(platform::FoldCase(static_cast<unsigned char>(c)));
        if (c == ' ') same += '\t';
    }
    if (Differences(bytes, same) != 0) __builtin_trap();

    Differences(bytes, bytes.substr(bytes.size() / 2));
    return 0;
}
