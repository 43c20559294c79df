#include "pennick/compare.h"

#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"

#include <exception>
#include <vector>

namespace pennick {

namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::Ui;

constexpr size_t kNone = static_cast<size_t>(-1);

// The form in which two lines are compared: blanks and TABs collapsed, trimmed, case folded.
std::vector<std::string> ComparedForms(const std::vector<std::string>& lines) {
    std::vector<std::string> forms;
    forms.reserve(lines.size());
    for (const std::string& line : lines)
        forms.push_back(platform::FoldCaseText(CleanScriptLine(line, true)));
    return forms;
}

// The next line from `index` on that is not blank; `index` ends after it (or at the end).
// False, with an empty form, when none is left.
bool NextNonBlank(const std::vector<std::string>& forms, size_t& index, std::string& form) {
    while (index < forms.size()) {
        if (!forms[index++].empty()) {
            form = forms[index - 1];
            return true;
        }
    }
    form.clear();
    return false;
}

size_t FindForm(const std::vector<std::string>& forms, size_t from, const std::string& form) {
    for (size_t k = from; k < forms.size(); ++k) {
        if (forms[k] == form) return k;
    }
    return kNone;
}

} // namespace

void ChooseCompareDocument(std::string& compareDocumentPath) {
    platform::FileDialogRequest request;
    request.title = "Select another text file to find difference";
    request.filter = "Text Files (*.txt)|*.txt";
    request.initialFolder = GetFileFolder(compareDocumentPath);
    std::string chosen;
    if (Ui().OpenFileDialog(request, chosen) && !chosen.empty()) compareDocumentPath = chosen;
}

void CompareDocuments(EditorText& editor, MarkbookList& marks, std::string& compareDocumentPath,
                      CompareProgress* progress) {
    if (!FileExists(compareDocumentPath)) {
        ChooseCompareDocument(compareDocumentPath);
        if (!FileExists(compareDocumentPath)) return;
    }
    CompareWithText(editor, marks, ReadWholeFile(compareDocumentPath), progress);
}

CompareResult CompareWithText(EditorText& editor, MarkbookList& marks, std::string_view otherText,
                              CompareProgress* progress) {
    marks.Clear(); // the red of earlier marks stays in the text
    const std::string text = editor.Text();
    const std::vector<std::string> linesA = SplitAtCrLf(text);
    const std::vector<std::string> formsA = ComparedForms(linesA);
    const std::vector<std::string> formsB = ComparedForms(SplitAtCrLf(otherText));

    if (progress) progress->Open("Looking for differences, wait pleas...");
    const long caret = editor.SelStart();
    CompareResult result;
    size_t a = 0;
    size_t b = 0;
    size_t offset = 0; // of line a in the editor's text; a line break counts two
    try {
        for (;;) {
            if (progress) progress->SetProgress(static_cast<long>(linesA.size()), static_cast<long>(a) + 1);
            size_t lineIndex = kNone;
            size_t lineOffset = 0;
            while (a < linesA.size()) {
                lineOffset = offset;
                offset += linesA[a].size() + 2;
                if (!formsA[a++].empty()) {
                    lineIndex = a - 1;
                    break;
                }
            }
            if (lineIndex == kNone) break;
            std::string q;
            NextNonBlank(formsB, b, q);

            if (formsA[lineIndex] != q) {
                const std::string& line = linesA[lineIndex];
                ++result.differences;
                result.report += line + "\r\n\r\n";
                const size_t at = text.find(line, lineOffset);
                if (at == std::string::npos) {
                    if (progress) progress->Close();
                    editor.SetCaret(caret);
                    Ui().Message("Internal error: cann't find line: \r\n\r\n" + line);
                    break;
                }
                editor.SetSelection(static_cast<long>(at), static_cast<long>(line.size()));
                PlaceMarkbook(editor, marks, text);

                // Back in step where the other file's line shows up further down.
                size_t k = FindForm(formsA, a, q);
                if (k == kNone) {
                    if (!NextNonBlank(formsB, b, q)) break;
                    k = FindForm(formsA, a, q);
                    if (k == kNone) break;
                }
                while (a <= k) offset += linesA[a++].size() + 2;
            }
            if (a >= linesA.size() || b >= formsB.size()) break;
        }
    } catch (const std::exception& error) {
        Ui().Message(std::string("ERROR: ") + error.what(), MsgButtons::Ok, MsgIcon::Error);
    }

    editor.SetCaret(caret);
    if (progress) progress->Close();
    if (result.differences > 0) {
        Ui().ClearClipboard();
        Ui().SetClipboardText(result.report);
        Ui().Message(
            "Found " + std::to_string(result.differences) +
            " different zone. All differences have been signed with a MarkBook and you can reach them "
            "using CTRL G command. Note: the different linees have been copied in ClipBoard, too");
    } else {
        Ui().Message("No difference: the two documents are even");
    }
    return result;
}

} // namespace pennick
