#include "pennick/compare.h"

#include "platform/text_compare.h"
#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"

#include <algorithm>
#include <bit>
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
        starts_.reserve(guess + 1);
        blanks_.reserve(guess);
        hashes_.reserve(guess);
        size_t from = 0;
        for (;;) {
            const size_t at = text.find(kCrLf, from);
            const size_t length = (at == std::string_view::npos ? text.size() : at) - from;
            bool blank = false;
            hashes_.push_back(HashLine(text.substr(from, length), blank));
            starts_.push_back(from);
            blanks_.push_back(blank);
            if (at == std::string_view::npos) break;
            from = at + kCrLf.size();
        }
        starts_.push_back(text.size() + kCrLf.size()); // as if a line break ended the last line
    }

    size_t size() const { return hashes_.size(); }
    // The line as it stands.
    std::string_view Line(size_t i) const {
        return text_.substr(starts_[i], starts_[i + 1] - starts_[i] - kCrLf.size());
    }
    bool Blank(size_t i) const { return blanks_[i] != 0; }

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
        while (index < size()) {
            if (!Blank(index++)) return index - 1;
        }
        return kNone;
    }

    // The first line from `from` on whose form is the other document's line's form (kNone: the
    // empty form); kNone when there is none.
    size_t Find(size_t from, const ComparedLines& other, size_t j) const {
        // After a difference the look-ahead often runs to the end of the document: it goes
        // through the hashes alone, four at a time, and only a hash that matches is checked.
        const uint64_t wanted = j == kNone ? kEmptyFormHash : other.hashes_[j];
        if (!MayHold(wanted)) return kNone; // most often a changed line, found nowhere
        const uint64_t* const hashes = hashes_.data();
        const size_t count = hashes_.size();
        size_t k = from;
        for (;;) {
            while (k + 4 <= count && ((hashes[k] == wanted) | (hashes[k + 1] == wanted) |
                                      (hashes[k + 2] == wanted) | (hashes[k + 3] == wanted)) == 0)
                k += 4;
            for (const size_t stop = std::min(k + 4, count); k < stop; ++k) {
                if (hashes[k] == wanted && SameForm(k, other, j)) return k;
            }
            if (k >= count) return kNone;
        }
    }

  private:
    // Whether some line may have the hash: one bit for each group of hashes, set when a line's
    // hash falls in it. Made at the first look-ahead, which a compare without differences never
    // makes.
    bool MayHold(uint64_t hash) const {
        if (present_.empty()) {
            presentBits_ = 6;
            while ((size_t{1} << presentBits_) < 8 * hashes_.size()) ++presentBits_;
            present_.assign(size_t{1} << (presentBits_ - 6), 0);
            for (const uint64_t h : hashes_) {
                const uint64_t group = h >> (64 - presentBits_);
                present_[group >> 6] |= uint64_t{1} << (group & 63);
            }
        }
        const uint64_t group = hash >> (64 - presentBits_);
        return ((present_[group >> 6] >> (group & 63)) & 1) != 0;
    }

    static constexpr uint64_t kHashStart = 14695981039346656037ULL;
    static constexpr uint64_t kHashPrime = 1099511628211ULL;
    static constexpr uint64_t kEmptyFormHash = kHashStart; // HashForm of no bytes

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
            hash = HashStep(hash, word);
        }
        if (n > 0) {
            word = 0;
            std::memcpy(&word, p, n);
            hash = HashStep(hash, word);
        }
        return hash;
    }

    static uint64_t HashStep(uint64_t hash, uint64_t word) {
        hash = (hash ^ word) * kHashPrime;
        return hash ^ (hash >> 29);
    }

    // The word-at-a-time reading takes the first byte of a word as its lowest.
    static_assert(std::endian::native == std::endian::little);
    static constexpr uint64_t kOnes = 0x0101010101010101ULL;
    static constexpr uint64_t kHighBits = 0x8080808080808080ULL;

    static uint64_t LoadWord(const char* p) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        return word;
    }

    // The hash of the line's form, as HashForm gives it, and whether the form is empty. Blanks
    // at either end are passed over; what is left is most often already its own form but for
    // letter case (single blanks between words, no TAB, plain ASCII), and is then folded and
    // hashed eight bytes at a time without being copied. Other lines have their form made.
    uint64_t HashLine(std::string_view line, bool& blank) {
        const char* begin = line.data();
        const char* end = begin + line.size();
        while (begin != end && (*begin == ' ' || *begin == '\t')) ++begin;
        while (end != begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
        const size_t length = static_cast<size_t>(end - begin);
        blank = length == 0;

        uint64_t hash = kHashStart ^ length;
        uint64_t rejected = 0;    // high bit set: not its own form
        uint64_t blankBefore = 0; // the high bit of the first byte when the last word ended in a blank
        // `live`: the high bits of the bytes of the line (the last word may have fewer).
        const auto step = [&](uint64_t word, uint64_t live) {
            // A byte below 0x20 (TAB among them) or above 0x7F sends the line the long way; with
            // the others, a blank is a byte below 0x21. Either test may also flag the byte above
            // a flagged one, which only sends a line the long way that did not need to go.
            rejected |= ((word - kOnes * 0x20) | word) & live;
            const uint64_t blanks = (word - kOnes * 0x21) & ~word & live;
            rejected |= (blanks & (blanks << 8)) | (blanks & blankBefore);
            blankBefore = (blanks >> 56) & 0x80;
            // Of the bytes 0x20 to 0x7F, 'A'..'Z' are those that reach 0x80 by adding 0x3F but not by
            // adding 0x25; each gets 0x20 added, as the fold table does.
            const uint64_t upper =
                (word + kOnes * (0x80 - 'A')) & ~(word + kOnes * (0x80 - 'Z' - 1)) & kHighBits;
            hash = HashStep(hash, word | (upper >> 2));
        };
        const char* p = begin;
        for (; end - p >= 8; p += 8) step(LoadWord(p), kHighBits);
        if (const auto left = static_cast<unsigned>(end - p); left > 0) {
            // The last bytes, with 0 for the bytes past the line as HashForm pads them: read as
            // a whole word from the text around them where there is room (a byte-wise copy
            // would have the load wait for the stores).
            const char* const textBegin = text_.data();
            const char* const textEnd = textBegin + text_.size();
            uint64_t word = 0;
            if (textEnd - p >= 8)
                word = LoadWord(p) & (~0ULL >> (64 - 8 * left));
            else if (end - textBegin >= 8)
                word = LoadWord(end - 8) >> (64 - 8 * left);
            else
                std::memcpy(&word, p, left);
            step(word, kHighBits >> (64 - 8 * left));
        }
        if ((rejected & kHighBits) == 0) return hash;
        const size_t formLength = MakeForm(std::string_view(begin, length), scratch_);
        return HashForm(scratch_.data(), formLength);
    }

    std::string_view text_;
    // Where each line starts, and one more entry two bytes past the text's end. Kept apart from
    // the hashes, so that a look-ahead reads nothing else.
    std::vector<size_t> starts_;
    std::vector<unsigned char> blanks_;
    std::vector<uint64_t> hashes_;
    std::string scratch_; // the form of the line being read
    mutable std::vector<uint64_t> present_;
    mutable int presentBits_ = 0; // a hash's group: its top presentBits_ bits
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
    // A document that cannot be read is no empty one that differs in every line.
    const FileRead read = ReadFileOrProblem(compareDocumentPath);
    if (read.Failed()) {
        Ui().Message(read.Refusal(compareDocumentPath), MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    CompareWithText(editor, marks, read.Bytes, progress);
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
