#include "platform/qt/picture_file.h"

#include "tests/support/temp_dir.h"

#include <QColor>
#include <gtest/gtest.h>

namespace {

// A picture is read by its content, whatever its extension says; a larger one than asked is not
// decoded, and a file that holds none gives none.
TEST(PictureFile, ReadsByContentAndRefusesWhatIsTooLarge) {
    testing_support::TempDir dir;
    QImage drawn(40, 20, QImage::Format_RGB32);
    drawn.fill(QColor(200, 30, 60));
    ASSERT_TRUE(drawn.save(QString::fromStdString(dir / "true.png"), "PNG"));
    ASSERT_TRUE(drawn.save(QString::fromStdString(dir / "named.jpg"), "PNG"));
    ASSERT_TRUE(drawn.save(QString::fromStdString(dir / "no_extension"), "BMP"));
    dir.Write("text.png", "not a picture");
    struct Case {
        std::string file;
        int maxSide;
        bool read;
        bool tooLarge;
    };
    const std::vector<Case> cases = {
        {"true.png", 0, true, false},  {"named.jpg", 0, true, false}, {"no_extension", 40, true, false},
        {"true.png", 39, false, true}, {"text.png", 0, false, false}, {"missing.png", 0, false, false},
    };
    for (const Case& c : cases) {
        bool tooLarge = !c.tooLarge;
        const QImage read = platform::ReadPictureFile(dir / c.file, c.maxSide, &tooLarge);
        EXPECT_EQ(!read.isNull(), c.read) << c.file;
        EXPECT_EQ(tooLarge, c.tooLarge) << c.file;
        if (c.read) {
            EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), drawn) << c.file;
        }
    }
}

} // namespace
