#pragma once
// The HTML table of the object catalogue: a small general table writer driven by a parameter
// record, and the filling of that record with found objects, two to a row, each as a picture
// cell and a text cell. The pictures are copied beside the page so that both move together.
#include "tavrel/tools/level/object_database.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

struct HtmlCell {
    std::string Text; // a picture file name when IsImage
    bool IsImage = false;
};

inline constexpr uint32_t kHtmlBold = 1;         // heading and data texts in bold
inline constexpr uint32_t kHtmlWidthPercent = 2; // TableWidth is a percentage

struct HtmlTableLayout {
    int32_t ColumnCount = 0;
    int32_t TableWidth = 0;
    std::vector<int32_t> ColumnWidths; // per cent, one a column
    uint32_t TextColour = 0;           // colours: red in the low byte
    uint32_t BackColour = 0;
    uint32_t HeaderTextColour = 0;
    uint32_t HeaderBackColour = 0;
    int32_t VerticalAlign = 0;
    int32_t RowAlign = 0;
    int32_t Border = 0;
    int32_t CellPadding = 0;
    int32_t TableAlign = 0;
    std::string Title;
    std::string Description; // CR LF between lines
    uint32_t TableFlags = 0;
    int32_t RowCount = 0; // rows including the header row 0
    // Cells[row][column], rows 0 .. RowCount, columns 0 .. ColumnCount.
    std::vector<std::vector<HtmlCell>> Cells;
};

// Receives (total, part) as the progress bar's SetProgressBar does; (1, 0) empties it.
using HtmlProgressFn = std::function<void(double total, double part)>;

// Six hexadecimal digits red, green, blue.
std::string ColourToHtml(uint32_t colour);
std::string AlignName(int32_t value);
std::string VerticalAlignName(int32_t value);
// & < > and " as entities, so that catalogue texts cannot change the page's mark-up.
std::string EscapeHtml(std::string_view text);

// The mark-up, every line ending with CR LF.
std::string WriteHtmlTable(const HtmlTableLayout& layout, const HtmlProgressFn& progress = {});

// The export's fixed layout: four columns, the colours and the header row, the given title.
HtmlTableLayout ObjectHtmlTableLayout(std::string_view title);

// Fills the data rows of `layout` with the found records of `table`, two to a row, and writes the
// page to `path`. Every record's ImageFile becomes its bare name. False when the table is empty
// (with the message "ERROR: no object in table") or the page cannot be written.
bool BuildObjectHtmlTable(std::string_view path, ObjectTable& table, const std::vector<int32_t>& foundList,
                          int32_t foundCount, std::string_view description, HtmlTableLayout& layout,
                          const HtmlProgressFn& progress = {});

// Copies the picture of every image cell of the data rows from the image folder into the page's
// folder under the same name; a picture that cannot be copied, or whose name would leave either
// folder, is passed over. Returns the number copied.
int CopyObjectHtmlPictures(const HtmlTableLayout& layout, std::string_view imageFolder,
                           std::string_view pageFolder, const HtmlProgressFn& progress = {});

} // namespace tavrel
