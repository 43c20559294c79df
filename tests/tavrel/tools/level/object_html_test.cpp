/*
 * Checks how an object table becomes an HTML page: colour and alignment names, the exact page
 * text, row counts, failures and copying pictures beside the page. Lines joins lines with CRLF,
 * and kHeaderRows, ImageCell and TextCell rebuild the fixed header and cells, so an expected page
 * can be written as one string. HtmlWorld gives each test a temporary folder, a FakeUi that
 * records messages and a three-object table with a spare empty record. BuildObjectHtmlTable takes
 * the table, the indices of the objects to show in page order and their count, and fills the
 * layout it is given.
 */
#include "platform/fake_ui.h"
#include "tavrel/tools/level/object_html.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tavrel;

namespace {

// Every line, the last one included, ends in CRLF.
std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string out;
    for (std::string_view line : lines) (out += line) += "\r\n";
    return out;
}

const std::string kHeaderRows = Lines({
    "<TR BGCOLOR=FF0000 ALIGN=LEFT VALIGN=TOP>",
    "<TD WIDTH=17% >",
    "<B>",
    "<FONT COLOR=FFFF00>",
    "Image Object A</FONT>",
    "</B>",
    "</TD>",
    "<TD WIDTH=33% >",
    "<B>",
    "<FONT COLOR=FFFF00>",
    "Description Object A</FONT>",
    "</B>",
    "</TD>",
    "<TD WIDTH=17% >",
    "<B>",
    "<FONT COLOR=FFFF00>",
    "Image Object B</FONT>",
    "</B>",
    "</TD>",
    "<TD WIDTH=33% >",
    "<B>",
    "<FONT COLOR=FFFF00>",
    "Description Object B</FONT>",
    "</B>",
    "</TD>",
    "</TR>",
});

// An image cell names only the picture; the width percentage is passed as text.
std::string ImageCell(std::string_view width, std::string_view name) {
    return Lines({"<TD WIDTH=" + std::string(width) + "% >", "<B><FONT COLOR=000000>",
                  "<IMG SRC=\"" + std::string(name) + "\">", "</FONT>", "</B></TD>"});
}
std::string TextCell(std::string_view width, std::string_view text) {
    return Lines({"<TD WIDTH=" + std::string(width) + "% >", "<B><FONT COLOR=000000>",
                  std::string(text) + "</FONT>", "</B></TD>"});
}

struct HtmlWorld {
    testing_support::TempDir dir;
    platform::FakeUi ui;
    ObjectTable table;
    // Record 0 has a Windows path and a two-line note, records 1 and 2 hold characters that need
    // escaping, and the fourth is the empty spare beyond count.
    HtmlWorld() {
        table.count = 3;
        table.records = {
            {"C:\\old\\ObjImage1.jpg", "Kokoro Mask", "karnak.tr4", "Karnak", 0, "gold face\r\non a wall"},
            {"ObjImage2.jpg", "Torch <lit>", "cave.tr4", "Caves & Tombs", 2, ""},
            {"ObjImage3.jpg", "Stone \"big\"", "", "", 1, ""},
            {},
        };
    }
};

// Record 0's text cell: each field on its own line ending in <BR>, and the note's inner CRLF also
// gets a <BR>.
const std::string kObject1Text =
    "[Object] Kokoro Mask<BR>\r\n[Type] 0<BR>\r\n[Tr4_File] karnak.tr4<BR>\r\n[Level] Karnak<BR>\r\n"
    "[Note] gold face<BR>\r\non a wall";

} // namespace

TEST(ObjectHtml, ColoursAndAlignNames) {
    // Colours hold red in the low byte, and ColourToHtml writes the bytes in reverse, so 0x123456
    // becomes 563412.
    EXPECT_EQ(ColourToHtml(0x0000FF), "FF0000");
    EXPECT_EQ(ColourToHtml(0), "000000");
    EXPECT_EQ(ColourToHtml(0xFFFF80), "80FFFF");
    EXPECT_EQ(ColourToHtml(0x123456), "563412");
    // Only values 2 and 4 are checked; 4 has no horizontal name but is BASELINE vertically.
    EXPECT_EQ(AlignName(2), "CENTER");
    EXPECT_EQ(AlignName(4), "");
    EXPECT_EQ(VerticalAlignName(4), "BASELINE");
    EXPECT_EQ(VerticalAlignName(0), "");
}

TEST(ObjectHtml, OneObjectWithHeadingGivesTheWholePage) {
    HtmlWorld w;
    // The heading is escaped like any other text. The description's CRLF becomes <BR>, and FONT
    // closes after its last line.
    HtmlTableLayout layout = ObjectHtmlTableLayout("My <objects>");
    const std::string page = w.dir / "table.html";
    ASSERT_TRUE(BuildObjectHtmlTable(page, w.table, {0}, 1, "First line\r\nSecond & last", layout));
    // RowCount counts the header row plus one row per two objects, but not the heading row: here 1
    // + 1.
    EXPECT_EQ(layout.RowCount, 2);
    const std::string expected =
        Lines({"<TABLE WIDTH=95% BORDER=2 BGCOLOR=80FFFF ALIGN=CENTER CELLPADDING=4>", " <TR>",
               " <TD COLSPAN=4 BGCOLOR=80FFFF>", "<B><FONT COLOR=000000>",
               "<CENTER><H2>My &lt;objects&gt;</H2></CENTER>", "First line<BR>", "Second &amp; last</FONT>",
               "</B></TD>", "</TR>"}) +
        kHeaderRows + Lines({"<TR BGCOLOR=80FFFF ALIGN=LEFT VALIGN=TOP>"}) +
        ImageCell("17", "ObjImage1.jpg") + TextCell("33", kObject1Text) + TextCell("17", "") +
        TextCell("33", "") + Lines({"</TR>", "</TABLE>"});
    EXPECT_EQ(w.dir.Read("table.html"), expected);
    // Building also cuts the table's own image path down to the bare name.
    EXPECT_EQ(w.table.records[0].ImageFile, "ObjImage1.jpg");
}

TEST(ObjectHtml, ThreeObjectsWithoutHeadingTwoToARowInFoundOrderEscaped) {
    HtmlWorld w;
    HtmlTableLayout layout = ObjectHtmlTableLayout("");
    std::vector<std::pair<double, double>> steps;
    // The indices set the page order, so record 2 comes first. An odd count leaves the B cells of
    // the last row empty.
    ASSERT_TRUE(BuildObjectHtmlTable(w.dir / "t.html", w.table, {2, 0, 1}, 3, "", layout,
                                     [&](double total, double part) { steps.emplace_back(total, part); }));
    EXPECT_EQ(layout.RowCount, 3);
    const std::string row = "<TR BGCOLOR=80FFFF ALIGN=LEFT VALIGN=TOP>";
    const std::string expected =
        Lines({"<TABLE WIDTH=95% BORDER=2 BGCOLOR=80FFFF ALIGN=CENTER CELLPADDING=4>"}) + kHeaderRows +
        Lines({row}) + ImageCell("17", "ObjImage3.jpg") +
        TextCell("33", "[Object] Stone &quot;big&quot;<BR>\r\n[Type] 1<BR>\r\n[Tr4_File] <BR>\r\n[Level] "
                       "<BR>\r\n[Note] ") +
        ImageCell("17", "ObjImage1.jpg") + TextCell("33", kObject1Text) + Lines({"</TR>", row}) +
        ImageCell("17", "ObjImage2.jpg") +
        TextCell("33", "[Object] Torch &lt;lit&gt;<BR>\r\n[Type] 2<BR>\r\n[Tr4_File] cave.tr4<BR>\r\n"
                       "[Level] Caves &amp; Tombs<BR>\r\n[Note] ") +
        TextCell("17", "") + TextCell("33", "") + Lines({"</TR>", "</TABLE>"});
    EXPECT_EQ(w.dir.Read("t.html"), expected);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), std::make_pair(1.0, 0.0));
    EXPECT_TRUE(std::find(steps.begin(), steps.end(), std::make_pair(12.0, 12.0)) != steps.end());
}

TEST(ObjectHtml, OnlyADescriptionGivesAnEmptyTitleAndFiveObjectsThreeRows) {
    HtmlWorld w;
    w.table.count = 5;
    // Records 4 and 5 are new p.jpg records. Five shown objects need three object rows, so
    // RowCount is 1 + 3.
    w.table.records.resize(6, ObjectImageRecord{"p.jpg", "o", "", "", 0, ""});
    HtmlTableLayout layout = ObjectHtmlTableLayout("");
    ASSERT_TRUE(BuildObjectHtmlTable(w.dir / "t.html", w.table, {0, 1, 2, 3, 4}, 5, "intro", layout));
    EXPECT_EQ(layout.RowCount, 4);
    // With no heading text, a description still brings an empty H2.
    EXPECT_NE(w.dir.Read("t.html").find("<CENTER><H2></H2></CENTER>\r\nintro</FONT>\r\n"), std::string::npos);
}

TEST(ObjectHtml, EmptyTableOrUnwritablePageFails) {
    HtmlWorld w;
    ObjectTable empty;
    HtmlTableLayout layout = ObjectHtmlTableLayout("t");
    // An empty table shows an error and creates no file.
    EXPECT_FALSE(BuildObjectHtmlTable(w.dir / "a.html", empty, {}, 0, "", layout));
    ASSERT_EQ(w.ui.Messages(), std::vector<std::string>{"ERROR: no object in table"});
    EXPECT_EQ(w.ui.shown[0].icon, platform::MsgIcon::Error);
    EXPECT_FALSE(w.dir.Exists("a.html"));
    // A page inside a folder that does not exist also fails.
    EXPECT_FALSE(BuildObjectHtmlTable(w.dir / "no folder/a.html", w.table, {0}, 1, "", layout));
}

TEST(ObjectHtml, PicturesAreCopiedBesideThePageButNeverFromOutsideTheImageFolder) {
    HtmlWorld w;
    w.dir.Write("db/ObjImages/ObjImage1.jpg", "one");
    w.dir.Write("db/ObjImages/ObjImage3.jpg", "three");
    w.dir.Write("db/secret.jpg", "secret");
    // ".." is not a picture name, so record 1 gives nothing to copy.
    w.table.records[1].ImageFile = "..";
    const std::string pageFolder = w.dir.MakeFolder("page");
    HtmlTableLayout layout = ObjectHtmlTableLayout("t");
    ASSERT_TRUE(BuildObjectHtmlTable(pageFolder + "/t.html", w.table, {0, 1, 2}, 3, "", layout));
    // Cut to its last part, this name looks up secret.jpg inside the image folder, where there is
    // no such file.
    layout.Cells[2][2].Text = "../secret.jpg"; // a name put in by hand
    // Only ObjImage1 and ObjImage3 are copied, so the count is 2.
    EXPECT_EQ(CopyObjectHtmlPictures(layout, w.dir / "db/ObjImages", pageFolder), 2);
    EXPECT_EQ(w.dir.Read("page/ObjImage1.jpg"), "one");
    EXPECT_EQ(w.dir.Read("page/ObjImage3.jpg"), "three");
    EXPECT_FALSE(w.dir.Exists("page/secret.jpg"));
    EXPECT_FALSE(w.dir.Exists("secret.jpg"));
}
