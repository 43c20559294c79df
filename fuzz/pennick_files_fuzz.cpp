// Feeds arbitrary bytes to Pennick's readers of files: the list of recent files (pnk.bin) and a
// document loaded into the editor control. The list keeps at most ten entries and saves to its
// fixed size; a saved list reads back the same. A loaded document gives a text whose length is
// the control's, and every selection reads back the characters of that text. Saved with its
// file's line ends, the document gives back the file's bytes (a file of mixed line ends: with
// CR LF at each), also after a line was typed into it: then only that line is new.
#include "pennick/document.h"
#include "pennick/text_file_edit.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// The font library keeps its caches until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libQt6Gui\nleak:libQt6Core\nleak:libdbus\nleak:libglib\n";
}

namespace {

QApplication& Application() {
    static int argc = 1;
    static char name[] = "fuzz_pennick_files";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

void CheckRecentFiles(std::string_view bytes) {
    const pennick::RecentFileList list = pennick::ParseRecentFiles(bytes);
    if (list.count < 0 || list.count > pennick::RecentFileList::kMaxEntries) __builtin_trap();
    const std::string saved = pennick::FormatRecentFiles(list);
    if (saved.size() != pennick::RecentFileList::kFileSize) __builtin_trap();
    const pennick::RecentFileList again = pennick::ParseRecentFiles(saved);
    if (pennick::FormatRecentFiles(again) != saved) __builtin_trap();

    pennick::RecentFileList merged = again;
    pennick::MergeRecentFiles(merged, list);
    if (!list.Entry(0).empty() && list.Entry(0).size() <= pennick::RecentFileList::kSlotLength)
        pennick::AddRecentFile(merged, list.Entry(0));
    if (merged.count < 0 || merged.count > pennick::RecentFileList::kMaxEntries ||
        pennick::FormatRecentFiles(merged).size() != pennick::RecentFileList::kFileSize)
        __builtin_trap();
}

// The bytes with each line break (CR LF, LF or a lone CR) written as `lineEnd`.
std::string WithEveryBreakAs(std::string_view bytes, std::string_view lineEnd) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            out += lineEnd;
        } else {
            out += bytes[i];
        }
    }
    return out;
}

// The saved bytes of the document as loaded, and after "X" and a line break were typed at the
// start of one line.
void CheckLineEnds(pennick::TextFileEdit& edit, std::string_view bytes) {
    const pennick::LineEnds ends = pennick::LineEndsOf(bytes);
    const std::string_view lineEnd = ends == pennick::LineEnds::Lf   ? "\n"
                                     : ends == pennick::LineEnds::Cr ? "\r"
                                                                     : "\r\n";
    const std::string text = edit.Text();
    if (text != WithEveryBreakAs(bytes, "\r\n")) __builtin_trap();
    const std::string expected = WithEveryBreakAs(bytes, lineEnd);
    if (ends != pennick::LineEnds::Mixed && expected != bytes) __builtin_trap();
    if (pennick::WithLineEnds(text, ends) != expected) __builtin_trap();

    // The line: one the input picks among the breaks of its first bytes.
    size_t line = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % 8;
    size_t at = 0;      // in the editor's text
    size_t savedAt = 0; // in the saved bytes
    for (; line > 0; --line) {
        const size_t next = text.find("\r\n", at);
        if (next == std::string::npos) break;
        savedAt += next - at + lineEnd.size();
        at = next + 2;
    }
    edit.SetCaret(static_cast<long>(at));
    edit.ReplaceSelection("X\r\n");
    std::string edited = expected;
    edited.insert(savedAt, "X" + std::string(lineEnd));
    if (pennick::WithLineEnds(edit.Text(), ends) != edited) __builtin_trap();
}

void CheckDocument(std::string_view bytes) {
    Application();
    static pennick::TextFileEdit* edit = new pennick::TextFileEdit;
    edit->SetText(bytes);
    const std::string text = edit->Text();
    const long length = edit->TextLength();
    if (length != static_cast<long>(text.size())) __builtin_trap();
    // Selections from positions the input picks, clamped by the control.
    for (size_t i = 0; i + 1 < bytes.size() && i < 16; i += 2) {
        const long start = length == 0 ? 0 : static_cast<unsigned char>(bytes[i]) * 131 % (length + 1);
        edit->SetSelection(start, static_cast<unsigned char>(bytes[i + 1]));
        const long selStart = edit->SelStart();
        const long selLength = edit->SelLength();
        if (selStart < 0 || selLength < 0 || selStart + selLength > length) __builtin_trap();
        if (edit->SelText() != text.substr(static_cast<size_t>(selStart), static_cast<size_t>(selLength)))
            __builtin_trap();
    }
    CheckLineEnds(*edit, bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckRecentFiles(bytes);
    // Documents of any size load; the control's layout only costs time beyond a few pages.
    if (size <= 64 * 1024) CheckDocument(bytes);
    return 0;
}
