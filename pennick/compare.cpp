#include "pennick/compare.h"

#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace pennick {

namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::Ui;

constexpr size_t kNone = static_cast<size_t>(-1);

// A document cut at each CR LF (an empty text has no line), with each line's compared form:
// TABs as blanks, runs of blanks as one, trimmed, case folded. The forms lie one after the
// other in one buffer and each has a hash, so that the look-ahead after a difference compares
// numbers, and a whole document is read in one pass without an allocation a line. The text
// must outlive the object.
class ComparedLines {
  public:
    explicit ComparedLines(std::string_view text) : text_(text) {
        if (text.empty()) return;
        const size_t guess = text.size() / 32 + 1;
        lines_.reserve(guess);
        hashes_.reserve(guess);
        forms_ = std::make_unique_for_overwrite<char[]>(text.size()); // no form is longer than its line
        size_t from = 0;
        for (;;) {
            const size_t at = text.find(kCrLf, from);
            Add(from, (at == std::string_view::npos ? text.size() : at) - from);
            if (at == std::string_view::npos) break;
            from = at + kCrLf.size();
        }
    }

    size_t size() const { return lines_.size(); }
    // The line as it stands.
    std::string_view Line(size_t i) const { return text_.substr(lines_[i].start, lines_[i].length); }
    bool Blank(size_t i) const { return lines_[i].formLength == 0; }
    std::string_view Form(size_t i) const { return {forms_.get() + lines_[i].form, lines_[i].formLength}; }
    uint64_t Hash(size_t i) const { return hashes_[i]; }

    // The next line from `index` on that is not blank; `index` ends after it (or at the end).
    // kNone when none is left.
    size_t NextNonBlank(size_t& index) const {
        while (index < lines_.size()) {
            if (!Blank(index++)) return index - 1;
        }
        return kNone;
    }

    // The first line from `from` on whose form is `form`; kNone when there is none.
    size_t Find(size_t from, std::string_view form, uint64_t hash) const {
        for (size_t k = from; k < hashes_.size(); ++k) {
            if (hashes_[k] == hash && Form(k) == form) return k;
        }
        return kNone;
    }

    static constexpr uint64_t kEmptyHash = 14695981039346656037ULL;

  private:
    static constexpr uint64_t kHashPrime = 1099511628211ULL;

    struct LineSpan {
        size_t start;
        size_t length;
        size_t form;
        size_t formLength;
    };

    void Add(size_t start, size_t length) {
        const unsigned char* fold = platform::FoldCaseTable();
        char* const form = forms_.get() + formsEnd_;
        char* out = form;
        uint64_t hash = kEmptyHash;
        bool blankPending = false;
        for (const char c : text_.substr(start, length)) {
            if (c == ' ' || c == '\t') {
                blankPending = out != form; // no blank before the first word
                continue;
            }
            if (blankPending) {
                *out++ = ' ';
                hash = (hash ^ static_cast<unsigned char>(' ')) * kHashPrime;
                blankPending = false;
            }
            const unsigned char folded = fold[static_cast<unsigned char>(c)];
            *out++ = static_cast<char>(folded);
            hash = (hash ^ folded) * kHashPrime;
        }
        const size_t formLength = static_cast<size_t>(out - form);
        lines_.push_back({start, length, formsEnd_, formLength});
        hashes_.push_back(hash);
        formsEnd_ += formLength;
    }

    std::string_view text_;
    std::vector<LineSpan> lines_;
    std::vector<uint64_t> hashes_;
    std::unique_ptr<char[]> forms_; // the forms, one after the other
    size_t formsEnd_ = 0;
};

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
    const ComparedLines linesA(text);
    const ComparedLines linesB(otherText);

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
                offset += linesA.Line(a).size() + 2;
                if (!linesA.Blank(a++)) {
                    lineIndex = a - 1;
                    break;
                }
            }
            if (lineIndex == kNone) break;
            // q: the other file's next line, or the empty form when none is left.
            size_t q = linesB.NextNonBlank(b);
            const std::string_view qForm = q == kNone ? std::string_view() : linesB.Form(q);
            const uint64_t qHash = q == kNone ? ComparedLines::kEmptyHash : linesB.Hash(q);

            if (linesA.Hash(lineIndex) != qHash || linesA.Form(lineIndex) != qForm) {
                const std::string_view line = linesA.Line(lineIndex);
                ++result.differences;
                result.report.append(line).append("\r\n\r\n");
                const size_t at = text.find(line, lineOffset);
                if (at == std::string::npos) {
                    if (progress) progress->Close();
                    editor.SetCaret(caret);
                    Ui().Message("Internal error: cann't find line: \r\n\r\n" + std::string(line));
                    break;
                }
                editor.SetSelection(static_cast<long>(at), static_cast<long>(line.size()));
                PlaceMarkbook(editor, marks, text);

                // Back in step where the other file's line shows up further down.
                size_t k = linesA.Find(a, qForm, qHash);
                if (k == kNone) {
                    q = linesB.NextNonBlank(b);
                    if (q == kNone) break;
                    k = linesA.Find(a, linesB.Form(q), linesB.Hash(q));
                    if (k == kNone) break;
                }
                while (a <= k) offset += linesA.Line(a++).size() + 2;
            }
            if (a >= linesA.size() || b >= linesB.size()) break;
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
