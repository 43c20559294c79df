#include "pennick/compare.h"

#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace pennick {

namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::Ui;

constexpr size_t kNone = static_cast<size_t>(-1);

// A document cut at each CR LF (an empty text has no line). Lines are compared by their forms:
// TABs as blanks, runs of blanks as one, trimmed, case folded. Each line keeps only its form's
// hash: lines are told apart by their hashes, and lines with equal hashes are equal when their
// bytes are (most are) or else when their forms, made afresh, are. Keeping no forms spares
// writing a second copy of both documents. The text must outlive the object.
class ComparedLines {
  public:
    explicit ComparedLines(std::string_view text) : text_(text) {
        if (text.empty()) return;
        const size_t guess = text.size() / 32 + 1;
        lines_.reserve(guess);
        hashes_.reserve(guess);
        size_t from = 0;
        for (;;) {
            const size_t at = text.find(kCrLf, from);
            const size_t length = (at == std::string_view::npos ? text.size() : at) - from;
            const size_t formLength = MakeForm(text.substr(from, length), scratch_);
            lines_.push_back({from, length, formLength == 0});
            hashes_.push_back(HashForm(scratch_.data(), formLength));
            if (at == std::string_view::npos) break;
            from = at + kCrLf.size();
        }
    }

    size_t size() const { return lines_.size(); }
    // The line as it stands.
    std::string_view Line(size_t i) const { return text_.substr(lines_[i].start, lines_[i].length); }
    bool Blank(size_t i) const { return lines_[i].blank; }

    // The line's form is the other document's line's form; kNone stands for the empty form.
    bool SameForm(size_t i, const ComparedLines& other, size_t j) const {
        if (j == kNone) return Blank(i);
        if (hashes_[i] != other.hashes_[j]) return false;
        const std::string_view mine = Line(i);
        const std::string_view theirs = other.Line(j);
        if (mine == theirs) return true;
        std::string a;
        std::string b;
        const size_t lengthA = MakeForm(mine, a);
        const size_t lengthB = MakeForm(theirs, b);
        return std::string_view(a.data(), lengthA) == std::string_view(b.data(), lengthB);
    }

    // The next line from `index` on that is not blank; `index` ends after it (or at the end).
    // kNone when none is left.
    size_t NextNonBlank(size_t& index) const {
        while (index < lines_.size()) {
            if (!Blank(index++)) return index - 1;
        }
        return kNone;
    }

    // The first line from `from` on whose form is the other document's line's form (kNone: the
    // empty form); kNone when there is none.
    size_t Find(size_t from, const ComparedLines& other, size_t j) const {
        for (size_t k = from; k < lines_.size(); ++k) {
            if (SameForm(k, other, j)) return k;
        }
        return kNone;
    }

  private:
    static constexpr uint64_t kHashStart = 14695981039346656037ULL;
    static constexpr uint64_t kHashPrime = 1099511628211ULL;

    struct LineSpan {
        size_t start;
        size_t length;
        bool blank;
    };

    // Writes the line's form at the start of `form` (grown to the line's length when shorter:
    // no form is longer than its line); returns the form's length.
    static size_t MakeForm(std::string_view line, std::string& form) {
        if (form.size() < line.size()) form.resize(std::max(line.size(), 2 * form.size()));
        const unsigned char* fold = platform::FoldCaseTable();
        char* const begin = form.data();
        char* out = begin;
        bool blankPending = false;
        for (const char c : line) {
            if (c == ' ' || c == '\t') {
                blankPending = out != begin; // no blank before the first word
                continue;
            }
            if (blankPending) {
                *out++ = ' ';
                blankPending = false;
            }
            *out++ = static_cast<char>(fold[static_cast<unsigned char>(c)]);
        }
        return static_cast<size_t>(out - begin);
    }

    // Over whole words: a hash step per byte would make every byte wait for the one before.
    static uint64_t HashForm(const char* p, size_t n) {
        uint64_t hash = kHashStart ^ n;
        uint64_t word = 0;
        for (; n >= sizeof word; p += sizeof word, n -= sizeof word) {
            std::memcpy(&word, p, sizeof word);
            hash = (hash ^ word) * kHashPrime;
            hash ^= hash >> 29;
        }
        if (n > 0) {
            word = 0;
            std::memcpy(&word, p, n);
            hash = (hash ^ word) * kHashPrime;
            hash ^= hash >> 29;
        }
        return hash;
    }

    std::string_view text_;
    std::vector<LineSpan> lines_;
    std::vector<uint64_t> hashes_;
    std::string scratch_; // the form of the line being read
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

            if (!linesA.SameForm(lineIndex, linesB, q)) {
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
                size_t k = linesA.Find(a, linesB, q);
                if (k == kNone) {
                    q = linesB.NextNonBlank(b);
                    if (q == kNone) break;
                    k = linesA.Find(a, linesB, q);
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
