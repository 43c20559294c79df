#pragma once
// The line breaks of a text file: which kinds it uses, and the text with one kind.
#include <string>
#include <string_view>

// How the lines of a file end: each break is one of CR LF, LF and CR; None when the file has no
// break, Mixed when it has more than one kind.
enum class LineEnds { None, CrLf, Lf, Cr, Mixed };
LineEnds LineEndsOf(std::string_view bytes);

// An editor's text, whose breaks are CR LF, with each break as the file's lines end. A file
// with mixed line ends, or with none, gets CR LF.
std::string WithLineEnds(std::string_view editorText, LineEnds ends);

// "mixed line ends (CR LF and LF)", naming the kinds found, when `bytes` has more than one kind
// of break; "" otherwise. The words that tell a user about such a file when it opens.
std::string MixedLineEndsText(std::string_view bytes);
