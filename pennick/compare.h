#pragma once
// The compare of the editor's document with another text file, line by line. Blank lines,
// runs of blanks and TABs and letter case do not count. The walk goes forward and finds its
// way back after a difference only by looking ahead in the editor's document for the other
// file's next line: the first line of each differing stretch is marked with a markbook and
// copied to the clipboard, and the compare ends where it cannot find its way back.
#include "pennick/editor_text.h"
#include "pennick/markbooks.h"

#include <string>
#include <string_view>

namespace pennick {

// The progress window of the compare.
class CompareProgress {
  public:
    virtual ~CompareProgress() = default;
    virtual void Open(std::string_view text) = 0;
    virtual void SetProgress(long total, long part) = 0;
    virtual void Close() = 0;
};

struct CompareResult {
    long differences = 0;
    std::string report; // each reported line followed by CR LF CR LF
};

// Asks for the other document; `compareDocumentPath` changes only when one was chosen.
void ChooseCompareDocument(std::string& compareDocumentPath);

// The menu command: asks for the other document when `compareDocumentPath` names no file,
// then compares. Nothing happens when no document is chosen.
void CompareDocuments(EditorText& editor, MarkbookList& marks, std::string& compareDocumentPath,
                      CompareProgress* progress);

// The walk and its report (marks, clipboard, message), against the other document's text.
CompareResult CompareWithText(EditorText& editor, MarkbookList& marks, std::string_view otherText,
                              CompareProgress* progress);

} // namespace pennick
