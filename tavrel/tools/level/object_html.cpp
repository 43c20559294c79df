/*
 * Turns the catalogue's found records into an HTML page and copies their pictures beside it.
 * ObjectHtmlTableLayout sets the fixed look and the header row. BuildObjectHtmlTable fills the
 * data rows of that layout from a found list and hands it to WriteHtmlTable, which produces the
 * mark-up line by line. CopyObjectHtmlPictures reads the same filled layout to find which pictures
 * to copy, so it needs the build to have run first. Catalogue texts pass through EscapeHtml on
 * their way into the page.
 */
#include "tavrel/tools/level/object_html.h"

#include "platform/ui_services.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"

#include <cstdio>

namespace tavrel {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// Escaping comes first so that the <BR> tags put in for each CR LF are not escaped themselves. A
// lone LF gets no break.
std::string LineBreaks(std::string_view text) {
    return ReplaceText(EscapeHtml(text), kCrLf, "<BR>\r\n");
}

void Line(std::string& out, std::string_view text) {
    out += text;
    out += kCrLf;
}

std::string RowOpen(std::string_view back, const HtmlTableLayout& layout) {
    return "<TR BGCOLOR=" + std::string(back) + " ALIGN=" + AlignName(layout.RowAlign) +
           " VALIGN=" + VerticalAlignName(layout.VerticalAlign) + ">";
}

std::string CellOpen(const HtmlTableLayout& layout, int32_t column) {
    const size_t c = static_cast<size_t>(column);
    // A column with no width entry gets WIDTH=0%.
    const int32_t width = c < layout.ColumnWidths.size() ? layout.ColumnWidths[c] : 0;
    return "<TD WIDTH=" + std::to_string(width) + "% >";
}

const HtmlCell& CellAt(const HtmlTableLayout& layout, int32_t row, int32_t column) {
    // Rows or columns out of range read as this shared empty text cell, so callers can walk
    // RowCount by ColumnCount even when Cells is smaller.
    static const HtmlCell empty;
    if (row < 0 || static_cast<size_t>(row) >= layout.Cells.size()) return empty;
    const auto& cells = layout.Cells[static_cast<size_t>(row)];
    return column >= 0 && static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)]
                                                                     : empty;
}

} // namespace

std::string ColourToHtml(uint32_t colour) {
    char text[8];
    // Each component is masked to one byte, so the six digits and the terminator always fit. Red
    // sits in the low byte but prints first: 0xFFFF80 gives 80FFFF.
    std::snprintf(text, sizeof text, "%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    return text;
}

std::string AlignName(int32_t value) {
    switch (value) {
    case 1:
        return "LEFT";
    case 2:
        return "CENTER";
    case 3:
        return "RIGHT";
    default:
        // Values outside 1 to 3 give an empty name, which leaves the attribute without a value.
        return {};
    }
}

std::string VerticalAlignName(int32_t value) {
    switch (value) {
    case 1:
        return "TOP";
    case 2:
        return "MIDDLE";
    case 3:
        return "BOTTOM";
    case 4:
        return "BASELINE";
    default:
        return {};
    }
}

std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

std::string WriteHtmlTable(const HtmlTableLayout& layout, const HtmlProgressFn& progress) {
    // With kHtmlBold the bold tags wrap the title and every data cell; without it they are empty
    // strings.
    const bool bold = (layout.TableFlags & kHtmlBold) != 0;
    const std::string b = bold ? "<B>" : "";
    const std::string e = bold ? "</B>" : "";
    const std::string back = ColourToHtml(layout.BackColour);
    const std::string text = ColourToHtml(layout.TextColour);
    std::string out;
    // The percent sign follows the width only with kHtmlWidthPercent; the object layout gives
    // TABLE WIDTH=95% here.
    Line(out, "<TABLE WIDTH=" + std::to_string(layout.TableWidth) +
                  ((layout.TableFlags & kHtmlWidthPercent) ? "%" : "") + " BORDER=" +
                  std::to_string(layout.Border) + " BGCOLOR=" + back + " ALIGN=" + AlignName(layout.TableAlign) +
                  " CELLPADDING=" + std::to_string(layout.CellPadding) + ">");
    // The title row spans all columns and is written only when there is a title or a description.
    if (!layout.Title.empty() || !layout.Description.empty()) {
        Line(out, " <TR>");
        Line(out, " <TD COLSPAN=" + std::to_string(layout.ColumnCount) + " BGCOLOR=" + back + ">");
        Line(out, b + "<FONT COLOR=" + text + ">");
        Line(out, "<CENTER><H2>" + EscapeHtml(layout.Title) + "</H2></CENTER>");
        Line(out, LineBreaks(layout.Description) + "</FONT>");
        Line(out, e + "</TD>");
        Line(out, "</TR>");
    }
    // Row 0 of Cells is the header row, always bold and in the header colours, whatever kHtmlBold
    // says.
    Line(out, RowOpen(ColourToHtml(layout.HeaderBackColour), layout));
    for (int32_t c = 0; c < layout.ColumnCount; ++c) {
        Line(out, CellOpen(layout, c));
        Line(out, "<B>");
        Line(out, "<FONT COLOR=" + ColourToHtml(layout.HeaderTextColour) + ">");
        Line(out, LineBreaks(CellAt(layout, 0, c).Text) + "</FONT>");
        Line(out, "</B>");
        Line(out, "</TD>");
    }
    Line(out, "</TR>");
    // Progress counts cells: the total is RowCount times ColumnCount, and the counter starts at 4
    // and rises by one before each data cell.
    const double total = static_cast<double>(layout.RowCount) * layout.ColumnCount;
    double counter = 4;
    // Data rows run from 1 to RowCount - 1, so the spare row that Cells holds past them is never
    // written.
    for (int32_t r = 1; r < layout.RowCount; ++r) {
        Line(out, RowOpen(back, layout));
        for (int32_t c = 0; c < layout.ColumnCount; ++c) {
            counter += 1;
            if (progress) progress(total, counter);
            const HtmlCell& cell = CellAt(layout, r, c);
            Line(out, CellOpen(layout, c));
            Line(out, b + "<FONT COLOR=" + text + ">");
            // A picture cell becomes an IMG tag whose source is the escaped bare file name, found
            // relative to the page's folder.
            if (cell.IsImage) {
                Line(out, "<IMG SRC=\"" + EscapeHtml(cell.Text) + "\">");
                Line(out, "</FONT>");
            } else {
                Line(out, LineBreaks(cell.Text) + "</FONT>");
            }
            Line(out, e + "</TD>");
        }
        Line(out, "</TR>");
    }
    Line(out, "</TABLE>");
    if (progress) progress(1, 0);
    return out;
}

HtmlTableLayout ObjectHtmlTableLayout(std::string_view title) {
    HtmlTableLayout layout;
    layout.ColumnCount = 4;
    layout.TableWidth = 95;
    // Five widths for four columns, matching the ColumnCount + 1 cells kept per row; CellOpen
    // never reads the fifth.
    layout.ColumnWidths = {17, 33, 17, 33, 0};
    layout.TextColour = 0x000000;
    layout.BackColour = 0xFFFF80; // red 128, green 255, blue 255
    // With red in the low byte, the header text prints as FFFF00 and the header background as
    // FF0000.
    layout.HeaderTextColour = 0x00FFFF;
    layout.HeaderBackColour = 0x0000FF;
    // A value of 1 selects TOP and LEFT in the name switches above, and TableAlign 2 selects
    // CENTER.
    layout.VerticalAlign = 1;
    layout.RowAlign = 1;
    layout.Border = 2;
    layout.CellPadding = 4;
    layout.TableAlign = 2;
    layout.Title = std::string(title);
    layout.TableFlags = kHtmlBold | kHtmlWidthPercent;
    // The header alone; BuildObjectHtmlTable sets the real row count.
    layout.RowCount = 1;
    layout.Cells.assign(2, std::vector<HtmlCell>(5));
    const char* headers[] = {"Image Object A", "Description Object A", "Image Object B",
                             "Description Object B"};
    for (size_t c = 0; c < 4; ++c) layout.Cells[0][c].Text = headers[c];
    return layout;
}

bool BuildObjectHtmlTable(std::string_view path, ObjectTable& table, const std::vector<int32_t>& foundList,
                          int32_t foundCount, std::string_view description, HtmlTableLayout& layout,
                          const HtmlProgressFn& progress) {
    if (table.count <= 0) {
        platform::Ui().Message("ERROR: no object in table", platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
        return false;
    }
    // Every record in the table, found or not, is cut to its bare file name, so the caller's table
    // is edited in place.
    for (int32_t i = 0; i < table.count && static_cast<size_t>(i) < table.records.size(); ++i) {
        auto& record = table.records[static_cast<size_t>(i)];
        record.ImageFile = GetFileName(record.ImageFile);
    }
    layout.Description = std::string(description);
    // The count is clamped to the list's length and to zero, so a larger foundCount cannot read
    // past foundList.
    const int32_t found =
        std::max<int32_t>(0, std::min<int32_t>(foundCount, static_cast<int32_t>(foundList.size())));
    // Two objects a row plus the header. With 5 found this gives (5 + 1) / 2 + 1 = 4 rows: the
    // header and three data rows, the last with only columns 0 and 1 filled.
    layout.RowCount = (found + 1) / 2 + 1;
    // Data rows are replaced by empty cells, while row 0 keeps the headers from the layout.
    layout.Cells.resize(static_cast<size_t>(layout.RowCount) + 1);
    for (size_t r = 1; r < layout.Cells.size(); ++r)
        layout.Cells[r].assign(static_cast<size_t>(layout.ColumnCount) + 1, HtmlCell{});
    int32_t j = 0;
    for (int32_t r = 1; r < layout.RowCount && j < found; ++r) {
        if (progress) progress(layout.RowCount, r);
        // Even columns take a record's picture and the next column its text. j moves on only after
        // the text cell, so each record fills one pair.
        for (int32_t c = 0; c < layout.ColumnCount && j < found; ++c) {
            const int32_t index = foundList[static_cast<size_t>(j)];
            if (index < 0 || index >= table.count) return false; // a stale list: never read past the table
            const ObjectImageRecord& record = table.records[static_cast<size_t>(index)];
            HtmlCell& cell = layout.Cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
            if (c % 2 == 0) {
                cell = {record.ImageFile, true};
            } else {
                // The fields go in unescaped here; WriteHtmlTable escapes them and turns the CR LF
                // separators into <BR> breaks.
                cell = {"[Object] " + record.ObjectName + "\r\n[Type] " + std::to_string(record.ObjectType) +
                            "\r\n[Tr4_File] " + record.Tr4File + "\r\n[Level] " + record.LevelName +
                            "\r\n[Note] " + record.Remarks,
                        false};
                ++j;
            }
        }
    }
    const std::string page = WriteHtmlTable(layout, progress);
    // A failed write returns false with no message and leaves the progress bar as WriteHtmlTable
    // left it.
    if (!WriteTextFile(path, page)) return false;
    if (progress) progress(1, 0);
    return true;
}

int CopyObjectHtmlPictures(const HtmlTableLayout& layout, std::string_view imageFolder,
                           std::string_view pageFolder, const HtmlProgressFn& progress) {
    int copied = 0;
    for (int32_t r = 1; r < layout.RowCount; ++r) {
        if (progress) progress(layout.RowCount, r);
        for (int32_t c = 0; c < layout.ColumnCount; ++c) {
            const HtmlCell& cell = CellAt(layout, r, c);
            if (!cell.IsImage) continue;
            const std::string source = ObjectImagePath(imageFolder, cell.Text);
            const std::string target = ObjectImagePath(pageFolder, cell.Text);
            // ObjectImagePath gives an empty path for an empty, "." or ".." name. Together with
            // the check that the name is already bare, this means only plain file names are
            // copied.
            if (source.empty() || target.empty() || GetFileName(cell.Text) != cell.Text) continue;
            // A picture of the same name already in the page folder is replaced, and only
            // successful copies are counted.
            if (CopyFileOverwrite(source, target)) ++copied;
        }
    }
    if (progress) progress(1, 0);
    return copied;
}

} // namespace tavrel
