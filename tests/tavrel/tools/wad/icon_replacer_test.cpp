// The icon replacer on synthesized game executables of 798,720 bytes: the bytes at the icon's
// offsets for both icon sizes, the mask, the backup copy, and the builds that are refused.
#include "shared/widgets/click_handlers.h"
#include "tavrel/frame/first_run.h"
#include "tavrel/tools/wad/dialog_icona.h"
#include "tests/tavrel/tools/wad/picture_files.h"
#include "tests/tavrel/tools/wad/wad_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/wait.h>

#include "platform/binary_io.h"
#include "tests/support/window_pictures.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QRadioButton>

using namespace tavrel;
using wad_testing::WadWorld;

namespace {

// A prepared executable of the kind's release word (0: not prepared).
std::string Executable(uint16_t release, bool prepared = true) {
    // Every byte starts as 0x5a. Only the release word, stored low byte first, and the library
    // name differ, so the release alone decides which build the replacer recognises: 4340 gives a
    // 32-pixel icon, 7796 a 64-pixel one, and 1234 neither.
    std::string bytes(798720, '\x5a');
    bytes[kTomb4ReleaseOffset] = char(release & 0xff);
    bytes[kTomb4ReleaseOffset + 1] = char(release >> 8);
    // With prepared false the name is left out, so a file with a known release word but no library
    // name can be shown to be refused too.
    if (prepared) bytes.replace(kTomb4LibraryNameOffset, 11, "Morvesk.dll");
    return bytes;
}

// The names of the files (not folders) in a folder, sorted.
std::vector<std::string> Files(const std::string& folder) {
    std::vector<std::string> names;
    // Folders are skipped so the folder that blocks the backup name in the last test is not
    // listed. Sorting makes the list comparable with a fixed vector whatever order the directory
    // gives.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (!entry.is_directory()) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(IconReplacer, WritesTheIconAtTheBuildsOffsetsAndKeepsABackup) {
    struct Case {
        uint16_t release;
        int side;
        size_t maskAt;
    };
    // The mask offsets follow the pixel bytes directly: 788272 + 32*32 = 789296 and 788272 + 64*64
    // = 792368.
    for (const Case c : {Case{4340, 32, 789296}, Case{7796, 64, 792368}}) {
        SCOPED_TRACE(c.side);
        WadWorld world;
        const std::string old = Executable(c.release);
        const std::string path = world.dir.Write("trle/tomb4.exe", old);
        Dialog_Icona window;
        window.ImpostaValori();
        // The label shows the path the system reports for the written file, so the comparison uses
        // the path `Write` returned, not one built by hand.
        EXPECT_EQ(window.Label_NomeTomb4->text().toStdString(), path); // spelled as the system spells it
        EXPECT_EQ(window.Label_Size->text(), QString("%1x%1").arg(c.side));
        ASSERT_EQ(window.Picture_Icona->Image().size(), QSize(c.side, c.side));
        QImage& image = window.Picture_Icona->Image();
        image.fill(qRgb(0, 0, 255));
        image.setPixel(0, 0, qRgb(255, 0, 0)); // the top-left pixel is the transparent colour
        // Clicking pixel 0,0 takes its red as the transparent colour and must switch the option
        // on; without it the mask checks below would find all zeros.
        window.Picture_Icona_MouseDown(0, 0);
        EXPECT_TRUE(window.Opt_TransparentColor->isChecked());
        window.show();
        window.Pul_ReplaceIcona_Click();
        // The streamed message is only evaluated when the expectation fails, that is when
        // Messages() is not empty, so at(0) cannot throw here.
        EXPECT_TRUE(world.ui.Messages().empty()) << world.ui.Messages().at(0);
        // The dialog closes itself only after a successful write; the read-only case in a later
        // test checks that it stays open on failure.
        EXPECT_FALSE(window.isVisible()); // closed after success
        const std::string now = world.dir.Read("trle/tomb4.exe");
        ASSERT_EQ(now.size(), old.size());
        EXPECT_TRUE(world.dir.Read("trle/tomb4_icon_backup.exe") == old);
        const size_t pixels = size_t(c.side * c.side);
        // Only the three areas changed.
        EXPECT_TRUE(now.substr(0, 787248) == old.substr(0, 787248));
        EXPECT_TRUE(now.substr(788272 + pixels, c.maskAt - 788272 - pixels) ==
                    old.substr(788272 + pixels, c.maskAt - 788272 - pixels));
        // The mask holds one bit per pixel, pixels / 8 bytes: 128 for 32x32 and 512 for 64x64.
        // Nothing after it may change.
        EXPECT_TRUE(now.substr(c.maskAt + pixels / 8) == old.substr(c.maskAt + pixels / 8));
        // The red pixel's index points at red in the table, the blue ones at blue.
        const auto colour = [&](size_t at) {
            const size_t index = uint8_t(now[at]);
            // Each table entry stores blue, green, red at +0, +1, +2, so red is read from index*4
            // + 2.
            return qRgb(uint8_t(now[787248 + index * 4 + 2]), uint8_t(now[787248 + index * 4 + 1]),
                        uint8_t(now[787248 + index * 4]));
        };
        // Rows are stored bottom-up, so the top-left pixel is the first byte of the last row:
        // 788272 + (side-1)*side, for example 788272 + 31*32 for the small icon.
        EXPECT_EQ(colour(788272 + (c.side - 1) * size_t(c.side)), qRgb(255, 0, 0)); // top row stored last
        EXPECT_EQ(colour(788272), qRgb(0, 0, 255));
        // The mask: only the top-left pixel, the first bit of the last row's bytes.
        const size_t topRow = c.maskAt + pixels / 8 - size_t(c.side) / 8;
        EXPECT_EQ(uint8_t(now[topRow]), 0x80);
        if (c.side == 64) {
            // For 64: 512 - 8 = 504 bytes into the mask.
            EXPECT_EQ(topRow - c.maskAt, 504u);
        }
        for (size_t i = c.maskAt; i < c.maskAt + pixels / 8; ++i)
            if (i != topRow) {
                ASSERT_EQ(now[i], 0) << i;
            }

        // No transparency writes an all-zero mask; the one backup still holds the executable as it
        // was before any replacement.
        Dialog_Icona again;
        again.ImpostaValori();
        again.Picture_Icona->Image().fill(qRgb(255, 0, 0));
        again.Picture_Icona_MouseDown(1, 1);
        SetChecked(again.Opt_NoTrasparenza, true);
        again.Pul_ReplaceIcona_Click();
        const std::string third = world.dir.Read("trle/tomb4.exe");
        EXPECT_EQ(third.substr(c.maskAt, pixels / 8), std::string(pixels / 8, '\0'));
        EXPECT_TRUE(world.dir.Read("trle/tomb4_icon_backup.exe") == old);
        // Exactly two files: the replacement leaves no work or temporary file beside the
        // executable.
        EXPECT_EQ(Files(world.trle), (std::vector<std::string>{"tomb4.exe", "tomb4_icon_backup.exe"}));
        if (c.side == 64) {
            window.show();
            // Only the 64-pixel case saves a picture of the first window, reshown after it closed
            // itself.
            testing_support::SaveWindowPicture(window, "icon_replacer");
        }
    }
}

// A BMP or an icon cut short: refused with the file named; the picture and the executable stay.
TEST(IconReplacer, APictureCutShortIsRefusedAndChangesNothing) {
    QImage red(32, 32, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const std::string icon = wad_testing::Encoded(red, "ico");
    for (const auto& [name, bytes] :
         {std::pair<std::string, std::string>{"half.bmp", wad_testing::HalfBmp(32, qRgb(255, 0, 0))},
          {"half.ico", icon.substr(0, icon.size() / 2)}}) {
        SCOPED_TRACE(name);
        WadWorld world;
        const std::string old = Executable(4340);
        world.dir.Write("trle/tomb4.exe", old);
        Dialog_Icona window;
        window.ImpostaValori();
        window.Picture_Icona->Image().fill(qRgb(0, 0, 255));
        // copy() takes a deep copy, so the later comparison is against the picture as it was
        // before the load, not a shared image that the load could change.
        const QImage shown = window.Picture_Icona->Image().copy();
        const std::string path = world.dir.Write(name, bytes);
        // The queued answer is the path the file dialog returns to Pul_LoadBmp_Click.
        world.ui.fileAnswers.push_back(path);
        window.Pul_LoadBmp_Click();
        ASSERT_EQ(world.ui.Messages().size(), 1u);
        // The message names the file and the expected size. Only its start is fixed, so the rest
        // of the reason may vary between the BMP and the icon.
        EXPECT_TRUE(world.ui.Messages()[0].starts_with(
            "Error trying to import image: " + path +
            "\r\nError Mexage: the file ends before its pixels do: the 32 x 32 "))
            << world.ui.Messages()[0];
        EXPECT_EQ(window.Picture_Icona->Image(), shown);
        EXPECT_TRUE(world.dir.Read("trle/tomb4.exe") == old);
    }
}

TEST(IconReplacer, RefusesOtherBuildsAndPicturesOfTheWrongSize) {
    WadWorld world;
    // Both a 4340 build without the library name and a prepared build of an unknown release are
    // refused the same way.
    for (const std::string& bytes : {Executable(4340, false), Executable(1234)}) {
        world.ui.shown.clear();
        const std::string path = world.dir.Write("trle/tomb4.exe", bytes);
        Dialog_Icona window;
        window.ImpostaValori();
        EXPECT_EQ(world.ui.Messages(),
                  std::vector<std::string>{"ERROR: cann't recognize a valid zarnak tomb4 executable"});
        EXPECT_TRUE(window.Label_NomeTomb4->text().isEmpty());
        window.Pul_ReplaceIcona_Click();
        // After a refused load the dialog holds no path, so the message ends with an empty name.
        EXPECT_EQ(world.ui.Messages().back(), "Cann't recognize icona data in exe file: ");
        std::string error;
        QImage picture(32, 32, QImage::Format_RGB32);
        // Calling the writer directly shows that it refuses the file on its own, not just because
        // the dialog rejected it.
        EXPECT_FALSE(WriteExeIcon(path, picture, {}, error));
        EXPECT_TRUE(world.dir.Read("trle/tomb4.exe") == bytes);
    }
    const std::string path = world.dir.Write("trle/tomb4.exe", Executable(7796));
    std::string error;
    QImage small(32, 32, QImage::Format_RGB32);
    EXPECT_FALSE(WriteExeIcon(path, small, {}, error));
    // A known build of the wrong icon size is refused before any backup is made; the file list
    // that follows shows no backup appeared.
    EXPECT_EQ(error, "the picture is not 64x64 pixels");
    EXPECT_EQ(Files(world.trle), std::vector<std::string>{"tomb4.exe"});
    // A missing executable.
    world.ui.shown.clear();
    world.dir.Write("trle/tomb4.exe", "");
    QFile::remove(QString::fromStdString(path));
    Dialog_Icona window;
    window.ImpostaValori();
    // The dialog reports the missing file by its full path as its first message.
    EXPECT_EQ(world.ui.Messages().at(0), "Cann't find tomb4.exe: " + path);
}

TEST(IconReplacer, AFailedWriteLeavesNoCopyAndKeepsTheOneBackup) {
    // Without a backup the first successful write makes one; an earlier one is never replaced.
    for (const bool earlierBackup : {false, true}) {
        SCOPED_TRACE(earlierBackup ? "an earlier backup" : "no backup yet");
        WadWorld world;
        const std::string exe = Executable(4340);
        const std::string path = world.dir.Write("trle/tomb4.exe", exe);
        const std::string earlier = "the executable before an earlier icon";
        if (earlierBackup) world.dir.Write("trle/tomb4_icon_backup.exe", earlier);
        const std::vector<std::string> before =
            earlierBackup ? std::vector<std::string>{"tomb4.exe", "tomb4_icon_backup.exe"}
                          : std::vector<std::string>{"tomb4.exe"};
        // The user made the executable read-only: the write is refused and leaves nothing behind.
        std::filesystem::permissions(path,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        Dialog_Icona window;
        window.ImpostaValori();
        window.Picture_Icona->Image().fill(qRgb(0, 255, 0));
        window.show();
        window.Pul_ReplaceIcona_Click();
        // Permissions are restored right after the click, before any assertion can end the test
        // early. The second click below needs them too.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        ASSERT_EQ(world.ui.Messages().size(), 1u);
        EXPECT_TRUE(world.ui.Messages()[0].starts_with("ERROR: cannot write the icon into "))
            << world.ui.Messages()[0];
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(world.dir.Read("trle/tomb4.exe") == exe);
        // The failed write leaves no backup or work copy behind, and an earlier backup is
        // untouched.
        EXPECT_EQ(Files(world.trle), before);
        if (earlierBackup) {
            EXPECT_EQ(world.dir.Read("trle/tomb4_icon_backup.exe"), earlier);
        }

        // Once it may be written, the write goes through.
        window.Pul_ReplaceIcona_Click();
        // Still one message: the successful write adds none.
        EXPECT_EQ(world.ui.Messages().size(), 1u);
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(world.dir.Read("trle/tomb4.exe") == exe);
        // With no earlier backup the unchanged executable becomes the backup. An earlier backup
        // wins over the current file.
        EXPECT_TRUE(world.dir.Read("trle/tomb4_icon_backup.exe") == (earlierBackup ? earlier : exe));
        EXPECT_EQ(Files(world.trle), (std::vector<std::string>{"tomb4.exe", "tomb4_icon_backup.exe"}));
    }
}

TEST(IconReplacer, ABackupThatCannotTakeItsNameIsNeverWrittenOver) {
    WadWorld world;
    const std::string old = Executable(4340);
    const std::string path = world.dir.Write("trle/tomb4.exe", old);
    // The backup's name is taken by a folder that is not empty: the first copy keeps its work name.
    world.dir.Write("trle/tomb4_icon_backup.exe/notes.txt", "the user's");
    const std::string where = "The executable as it was before its first icon replacement is kept as " +
                              world.trle + "/tomb4_icon_backup.tmp";
    // Two passes show that the second replacement keeps the original in the .tmp copy and does not
    // replace it with the red version. Each pass shows the same single message.
    for (const QRgb colour : {qRgb(255, 0, 0), qRgb(0, 255, 0)}) {
        SCOPED_TRACE(QColor(colour).name().toStdString());
        world.ui.shown.clear();
        Dialog_Icona window;
        window.ImpostaValori();
        window.Picture_Icona->Image().fill(colour);
        SetChecked(window.Opt_NoTrasparenza, true);
        window.show();
        window.Pul_ReplaceIcona_Click();
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(world.dir.Read("trle/tomb4.exe") == old);
        EXPECT_TRUE(world.dir.Read("trle/tomb4_icon_backup.tmp") == old) << "the original is kept";
        EXPECT_EQ(world.ui.Messages(), std::vector<std::string>{where});
    }
    // Once the name is free, the backup takes it.
    std::filesystem::remove_all(world.trle + "/tomb4_icon_backup.exe");
    world.ui.shown.clear();
    QImage white(32, 32, QImage::Format_RGB32);
    white.fill(Qt::white);
    std::string error, backup;
    // The empty braces are passed as they are in the other direct calls. The last argument
    // receives the backup path the writer used.
    ASSERT_TRUE(WriteExeIcon(path, white, {}, error, &backup)) << error;
    EXPECT_EQ(backup, IconBackupPath(path));
    EXPECT_TRUE(world.dir.Read("trle/tomb4_icon_backup.exe") == old);
    // The .tmp copy no longer exists: its content, the original executable, now has the backup
    // name.
    EXPECT_EQ(Files(world.trle), (std::vector<std::string>{"tomb4.exe", "tomb4_icon_backup.exe"}));
}
