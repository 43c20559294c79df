#include "pennick/compare.h"

#include "platform/fake_ui.h"
#include "platform/text_compare.h"
#include "tests/support/temp_dir.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace pennick;

namespace {

struct RecordingProgress : CompareProgress {
    void Open(std::string_view text) override { opened.emplace_back(text); }
    void SetProgress(long total, long part) override { steps.emplace_back(total, part); }
    void Close() override { ++closes; }
    std::vector<std::string> opened;
    std::vector<std::pair<long, long>> steps;
    int closes = 0;
};

// The lines of the editor's text that carry a mark, in the order marked.
std::vector<std::string> MarkedLines(const MemoryText& editor, const MarkbookList& marks) {
    std::vector<std::string> lines;
    const std::string text = editor.Text();
    for (int i = 0; i < marks.count; ++i) {
        const size_t start = static_cast<size_t>(marks.entries[static_cast<size_t>(i)] - 1);
        lines.push_back(text.substr(start, text.find("\r\n", start) - start));
    }
    return lines;
}

} // namespace

TEST(Compare, TheWalkReportsTheFirstLineOfEachDifference) {
    struct Case {
        const char* what;
        std::string editorText;
        std::string otherText;
        std::vector<std::string> reported;
    };
    const std::vector<Case> cases = {
        {"only case, blanks, TABs and blank lines differ",
         "Alpha  beta\r\n\r\ngamma\r\n",
         "alpha\tBETA\r\n gamma \r\n\r\n\r\n",
         {}},
        {"empty editor document", "", "anything\r\n", {}},
        {"first line differs", "zero\r\ntwo\r\nthree", "one\r\ntwo\r\nthree", {"zero"}},
        {"last line differs, no break after it", "one\r\ntwo\r\nthree", "one\r\ntwo\r\nTHREE!", {"three"}},
        {"one changed line, then the walk goes on",
         "a\r\nX\r\nc\r\nd\r\nY\r\nf",
         "a\r\nb\r\nc\r\nd\r\ne\r\nf",
         {"X", "Y"}},
        {"two changed lines: the first only, and the end",
         "a\r\nX\r\nY\r\nd\r\nZ",
         "a\r\nb\r\nc\r\nd\r\ne",
         {"X"}},
        {"a line only the editor has",
         "a\r\nnew\r\nb\r\nc\r\nnew2\r\nd",
         "a\r\nb\r\nc\r\nd",
         {"new", "new2"}},
        {"a line only the other file has", "a\r\nc\r\nd", "a\r\nb\r\nc\r\nd", {"c"}},
        {"other file ends without a break: extra lines pass", "a\r\nb\r\nextra", "a\r\nb", {}},
        {"other file ends with blank lines: the first extra line",
         "a\r\nb\r\nextra\r\nmore",
         "a\r\nb\r\n\r\n",
         {"extra"}},
        {"unreadable other file counts as empty", "\r\nfirst\r\nsecond", "", {"first"}},
    };
    for (const Case& c : cases) {
        platform::FakeUi ui;
        MemoryText editor(c.editorText, 1);
        MarkbookList marks;
        RecordingProgress progress;
        const CompareResult result = CompareWithText(editor, marks, c.otherText, &progress);

        std::string report;
        for (const std::string& line : c.reported) report += line + "\r\n\r\n";
        EXPECT_EQ(result.differences, static_cast<long>(c.reported.size())) << c.what;
        EXPECT_EQ(result.report, report) << c.what;
        EXPECT_EQ(MarkedLines(editor, marks), c.reported) << c.what;
        EXPECT_EQ(editor.SelStart(), std::min(1L, editor.TextLength())) << c.what; // the caret comes back
        EXPECT_EQ(progress.opened, std::vector<std::string>{"Looking for differences, wait pleas..."})
            << c.what;
        EXPECT_GE(progress.closes, 1) << c.what;
        if (c.reported.empty()) {
            EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No difference: the two documents are even"})
                << c.what;
        } else {
            EXPECT_EQ(ui.clipboard, report) << c.what;
            ASSERT_EQ(ui.Messages().size(), 1u) << c.what;
            EXPECT_EQ(
                ui.Messages()[0].rfind("Found " + std::to_string(c.reported.size()) + " different zone.", 0),
                0u)
                << c.what;
        }
    }
}

TEST(Compare, MarksArePaintedAndEarlierMarksForgotten) {
    platform::FakeUi ui;
    MemoryText editor("a\r\nX\r\nc");
    MarkbookList marks;
    marks.count = 2; // from before: forgotten, their colour left alone
    CompareWithText(editor, marks, "a\r\nb\r\nc", nullptr);
    ASSERT_EQ(marks.count, 1);
    EXPECT_EQ(marks.entries[0], 4);
    ASSERT_EQ(editor.paints.size(), 1u);
    EXPECT_EQ(editor.paints[0].start, 3);
    EXPECT_EQ(editor.paints[0].length, 1);
    EXPECT_EQ(editor.paints[0].rgb, kMarkColour);
}

TEST(Compare, TheOtherDocumentIsAskedForOnlyOnce) {
    testing_support::TempDir dir;
    const std::string other = dir.Write("other.txt", "a\r\nb\r\n");
    platform::FakeUi ui;
    MemoryText editor("a\r\nb\r\n");
    MarkbookList marks;
    std::string comparePath;

    CompareDocuments(editor, marks, comparePath, nullptr); // cancelled: nothing happens
    EXPECT_EQ(comparePath, "");
    EXPECT_TRUE(ui.Messages().empty());

    ui.fileAnswers = {other};
    CompareDocuments(editor, marks, comparePath, nullptr);
    EXPECT_EQ(comparePath, other);
    CompareDocuments(editor, marks, comparePath, nullptr);
    int asked = 0;
    for (const auto& shown : ui.shown) asked += shown.kind == "open";
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ui.shown.back().text, "No difference: the two documents are even");
}

// Lines are cut, folded and hashed a word at a time where they allow it and a byte at a time
// where they do not (high bytes, TABs, runs of blanks, blanks at either end); both ways must
// tell lines apart exactly as their forms do, whichever side takes which way, at every length.
TEST(Compare, LinesAreEqualExactlyWhenTheirFormsAre) {
    const auto form = [](const std::string& line) {
        std::string out;
        bool blank = false;
        for (const char c : line) {
            if (c == ' ' || c == '\t') {
                blank = !out.empty();
                continue;
            }
            if (blank) out += ' ';
            blank = false;
            out += static_cast<char>(platform::FoldCase(static_cast<unsigned char>(c)));
        }
        return out;
    };
    // Letters at the edges of the case ranges, blanks, and the other bytes that fold or nearly do.
    const std::string alphabet =
        std::string("AaZz@[`{ \t\t  Mm09\r\x7f\x80\xc0\xe0\xd7\xf7\xde\xfe\x8a\x9a\x9f\xff") +
        std::string(1, '\0');
    uint64_t state = 0x5EED;
    const auto next = [&state](size_t bound) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<size_t>(state % bound);
    };
    // The other line is the editor's line with letters flipped in case and blanks moved about,
    // so that most pairs are equal in form and differ in their bytes.
    const auto variant = [&](const std::string& line) {
        std::string out;
        for (const char c : line) {
            const auto u = static_cast<unsigned char>(c);
            if (c == ' ' && next(3) == 0)
                out += next(2) ? "\t " : "  ";
            else if (next(4) == 0 && platform::FoldCase(u) != u)
                out += static_cast<char>(platform::FoldCase(u));
            else if (next(4) == 0 && u >= 'a' && u <= 'z')
                out += static_cast<char>(u - 32);
            else
                out += c;
        }
        if (next(4) == 0) out.insert(0, next(2) ? " " : "\t");
        if (next(4) == 0) out += next(2) ? " " : "\t ";
        if (next(8) == 0 && !out.empty()) out[next(out.size())] = 'Q';
        return out;
    };

    // Pairs at the edges of eight-byte words first (a blank run or a TAB across the edge,
    // lengths of exactly one and two words, a high byte in the last place), then random ones.
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"abcdefg  hij", "ABCDEFG HIJ"},
        {"abcdefgh ij", "abcdefgh\tij"},
        {"abcdefg hijklmn opq", "abcdefg hijklmn  opq"},
        {"ABCDEFGHIJKLMNOP", "abcdefghijklmnop"},
        {"abcdefgh", "abcdefgh "},
        {"   \t", ""},
        {"word\xC0", "WORD\xE0"},
        {"word\xD7", "WORD\xF7"},
        {"abcdefgh@", "ABCDEFGH`"},
    };
    while (pairs.size() < 4000) {
        std::string line;
        const size_t length = next(40);
        for (size_t i = 0; i < length; ++i) {
            // Mostly plain words, so that the word-at-a-time way is taken often.
            line += next(3) ? static_cast<char>('a' + next(26) - (next(2) ? 32 : 0))
                            : alphabet[next(alphabet.size())];
        }
        std::string other = variant(line);
        if (line.find("\r\n") == std::string::npos && other.find("\r\n") == std::string::npos)
            pairs.emplace_back(std::move(line), std::move(other));
    }

    platform::FakeUi ui;
    int equal = 0;
    int different = 0;
    for (const auto& [line, other] : pairs) {
        MemoryText editor("first\r\n" + line + "\r\nlast");
        MarkbookList marks;
        const CompareResult result =
            CompareWithText(editor, marks, "first\r\n" + other + "\r\nlast", nullptr);
        // A blank line of the editor's is passed over; the other's then meets "last".
        const bool same = form(line).empty() ? form(other).empty() : form(line) == form(other);
        const std::string expected = same ? "" : (form(line).empty() ? "last" : line) + "\r\n\r\n";
        ASSERT_EQ(result.report, expected) << "editor line [" << line << "] other line [" << other << "]";
        (same ? equal : different)++;
    }
    // Both outcomes were met, many times.
    EXPECT_GT(equal, 1000);
    EXPECT_GT(different, 250);
}
