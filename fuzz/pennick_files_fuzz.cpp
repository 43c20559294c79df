// Feeds arbitrary bytes to Pennick's readers of files: the list of recent files (pnk.bin), and a
// file that the main window opens, that the user saves, edits, answers the question about and
// saves again, as in Pennick itself. The list keeps at most ten entries and saves to its fixed
// size; a saved list reads back the same. The opened document's selections read back its text.
// After every step the file on disk is checked: saved unedited it keeps its bytes; saved edited,
// only the lines typed are new, and every other line keeps its bytes and its line end (a file of
// mixed line ends: with CR LF at each, as the user was told when it opened). What the user's
// answer to the question about the changed document does is the model's, never the program's.
#include "fuzz/fuzz_support.h"
#include "pennick/document.h"
#include "pennick/principale.h"
#include "pennick/text_file_edit.h"
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "shared/file_ops.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The font library keeps its caches until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libQt6Gui\nleak:libQt6Core\nleak:libdbus\nleak:libglib\n";
}

namespace {

using platform::MsgResult;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

void Application() {
    static int argc = 1;
    static char name[] = "fuzz_pennick_files";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    (void)app;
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

// The user answers the question about the changed document with Yes, No, Cancel or Return. What
// each answer does is the model's own: the question has Yes, No and Cancel, and Return saves. The
// program's buttons are never asked what the answer means.
struct Answer {
    bool pressReturn = false;
    MsgResult meant = MsgResult::Yes;
};

Answer AnswerOf(unsigned pick) {
    constexpr MsgResult kClicked[] = {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    if (pick % 4 == 3) return {true, MsgResult::Yes};
    return {false, kClicked[pick % 4]};
}

// Scripts the answer: a click, or none, so that the box gives its default button as Return does.
void WillAnswer(platform::FakeUi& user, const Answer& answer) {
    user.messageAnswers.clear();
    if (!answer.pressReturn) user.messageAnswers.push_back(answer.meant);
}

// The question shown since `before` is the one about the changed document, with its three buttons.
void CheckSaveQuestion(const platform::FakeUi& user, size_t before, const std::string& path) {
    Check(user.shown.size() > before);
    const platform::FakeUi::Shown& question = user.shown[before];
    Check(question.kind == "message" && question.buttons == platform::MsgButtons::YesNoCancel);
    Check(question.text == "Current Document " + path + " has been changed. Do you want save it?");
}

// A file as the model expects it on disk: its lines, each with the bytes of its text and of its
// end, as the file held them.
struct Line {
    std::string text;
    std::string end;
};

std::vector<Line> Lines(std::string_view bytes) {
    std::vector<Line> lines(1);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') {
            lines.back().text += bytes[i];
            continue;
        }
        const bool crlf = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
        lines.back().end = crlf ? "\r\n" : std::string(1, bytes[i]);
        if (crlf) ++i;
        lines.emplace_back();
    }
    return lines;
}

std::string Joined(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& line : lines) out += line.text + line.end;
    return out;
}

// The file's bytes now; the harness stops when it cannot read them.
std::string OnDisk(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Check(in.good());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Selections from positions the input picks, clamped by the control, read back the characters
// of the editor's text.
void CheckSelections(pennick::TextFileEdit& edit, std::string_view bytes) {
    const std::string text = edit.Text();
    const long length = edit.TextLength();
    Check(length == static_cast<long>(text.size()));
    for (size_t i = 0; i + 1 < bytes.size() && i < 16; i += 2) {
        const long start = length == 0 ? 0 : static_cast<unsigned char>(bytes[i]) * 131 % (length + 1);
        edit.SetSelection(start, static_cast<unsigned char>(bytes[i + 1]));
        const long selStart = edit.SelStart();
        const long selLength = edit.SelLength();
        Check(selStart >= 0 && selLength >= 0 && selStart + selLength <= length);
        Check(edit.SelText() == text.substr(static_cast<size_t>(selStart), static_cast<size_t>(selLength)));
    }
}

// Puts the caret at the start of line `line` (counted modulo the lines) and types "X" and Enter,
// as the user does; the model gets the same new line, ending as the file's lines end.
void TypeLine(pennick::Principale& window, std::vector<Line>& model, size_t line,
              const std::string& lineEnd) {
    line %= model.size();
    long at = 0; // the editor counts each break as CR LF
    for (size_t i = 0; i < line; ++i) at += static_cast<long>(model[i].text.size()) + 2;
    window.text_file->SetCaret(at);
    for (const auto& [key, text] : {std::pair{Qt::Key_X, "X"}, std::pair{Qt::Key_Return, "\r"}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(window.text_file, &press);
    }
    model.insert(model.begin() + static_cast<std::ptrdiff_t>(line), Line{"X", lineEnd});
}

void CheckDocument(std::string_view bytes) {
    Application();
    static const std::string folder = [] {
        const std::string made = fuzz_support::MakeProcessFolder("fuzz_pennick_files");
        platform::SetProgramFolderOverride(made);
        return made;
    }();
    const std::string path = folder + "/notes.txt";
    fuzz_support::WriteOrTrap(path, bytes);
    // The input's first bytes choose the user's answers, how the file is opened and the lines typed.
    const auto pick = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };

    std::vector<Line> model = Lines(bytes);
    unsigned kinds = 0;
    for (size_t i = 0; i + 1 < model.size(); ++i)
        kinds |= model[i].end == "\r\n" ? 1u : model[i].end == "\n" ? 2u : 4u;
    const bool mixed = (kinds & (kinds - 1)) != 0;
    const std::string lineEnd = kinds == 2 ? "\n" : kinds == 4 ? "\r" : "\r\n";
    std::string shown; // the editor's text: every break is CR LF
    for (const Line& line : model) shown += line.text + (line.end.empty() ? "" : "\r\n");
    if (mixed) {
        for (Line& line : model)
            if (!line.end.empty()) line.end = "\r\n";
    }

    // Opened from the command line, or from File > Load with the file chosen in the dialog.
    platform::FakeUi user;
    const bool fromMenu = pick(3) & 1;
    pennick::Principale window(fromMenu ? "" : "\"" + path + "\"");
    if (fromMenu) {
        user.fileAnswers.push_back(path);
        window.mnu_LoadFile_Click();
    }
    Check(window.CurrentDocumentPath() == path && !window.DocumentChanged());
    Check(window.text_file->Text() == shown);
    CheckSelections(*window.text_file, bytes);
    Check(user.ShowedMessageContaining("mixed line ends") == mixed);

    // Saved before any edit, the file keeps every byte.
    window.mnu_Salva_Click();
    Check(OnDisk(path) == bytes && !window.DocumentChanged());

    // Typed into; then the user loads another file and answers the question about the changed
    // document. The file dialog that follows a Yes or a No is cancelled.
    TypeLine(window, model, pick(1), lineEnd);
    Check(window.DocumentChanged());
    std::string saved(bytes);
    const Answer load = AnswerOf(pick(0));
    WillAnswer(user, load);
    size_t before = user.shown.size();
    window.mnu_LoadFile_Click();
    CheckSaveQuestion(user, before, path);
    if (load.meant == MsgResult::Yes) saved = Joined(model);
    Check(OnDisk(path) == saved && window.DocumentChanged() == (load.meant != MsgResult::Yes));
    Check(window.CurrentDocumentPath() == path);

    // Saved from the menu: the typed line is new, every other line as the file held it.
    window.mnu_Salva_Click();
    saved = Joined(model);
    Check(OnDisk(path) == saved && !window.DocumentChanged());

    // Typed into again, then the window is closed and the question answered.
    TypeLine(window, model, pick(2), lineEnd);
    const Answer close = AnswerOf(pick(0) / 4);
    WillAnswer(user, close);
    before = user.shown.size();
    const bool closed = window.close();
    CheckSaveQuestion(user, before, path);
    if (close.meant == MsgResult::Yes) saved = Joined(model);
    Check(OnDisk(path) == saved && closed == (close.meant != MsgResult::Cancel));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckRecentFiles(bytes);
    // Documents of any size load; the control's layout only costs time beyond a few pages.
    if (size <= 64 * 1024) CheckDocument(bytes);
    return 0;
}
