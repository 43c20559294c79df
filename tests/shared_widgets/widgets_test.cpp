/*
 * Tests the shared widget helpers on real Qt widgets: progress bars, click handlers on lists,
 * combo boxes, check boxes and option buttons, top-most windows, sideways list scrolling, picture
 * size, area inversion, key state, number reading and keeping windows on screen. Tests that drive
 * widgets with QTest mouse or key events, or that count paints, first show the widget and wait
 * until it is exposed. ClickFixture registers a counting handler on each control before filling
 * the lists. That way any handler run caused by filling or by code-driven selection shows up in
 * the counts. Expected values come from Qt itself (invertPixels, scroll ranges, screen geometry)
 * wherever the helper should match it.
 */
#include "shared/widgets/click_handlers.h"
#include "shared/widgets/controls.h"

#include "platform/fake_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    // Running total of paint events since the filter was installed; tests compare snapshots of it
    // before and after processing events.
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning false passes the event on, so the widget still paints normally.
        return false;
    }
};

TEST(SetProgressBar, SetsThePercentOfThePart) {
    struct Case {
        double total, part;
        int value;
    };
    // The cases show truncation, not rounding: 1 of 3 gives 33 and 2 of 3 gives 66, a part above
    // the total caps at 100, and a zero total gives 0.
    const Case cases[] = {
        {3, 1, 33},
        {3, 2, 66},
        {10, 20, 100},
        {0, 0, 0},
        {200, 50, 25},
        {1, 1, 100},
        {10, -5, 7},           // refused by the bar: the value stays
        {10, std::nan(""), 7}, // no number: the value stays
    };
    for (const Case& c : cases) {
        QProgressBar bar;
        // Starting every bar at 7 lets the refused cases prove the value was left alone.
        bar.setValue(7);
        SetProgressBar(&bar, c.total, c.part);
        EXPECT_EQ(bar.value(), c.value) << c.total << " " << c.part;
    }
}

TEST(SetProgressBar, RedrawsOnlyWhenTheValueChanges) {
    QProgressBar bar;
    bar.resize(200, 24);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // Flushes the paints caused by showing, so the counter installed next only sees paints caused
    // by SetProgressBar.
    QApplication::processEvents();
    PaintCounter counter;
    bar.installEventFilter(&counter);

    SetProgressBar(&bar, 3, 1);
    const int afterFirst = counter.paints;
    EXPECT_GE(afterFirst, 1); // redrawn at once, not only at the next turn of the event loop
    QApplication::processEvents();
    const int settled = counter.paints;
    // Setting the same fraction again must not schedule a repaint, so the count after the event
    // loop stays at the settled value.
    SetProgressBar(&bar, 3, 1);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, settled);
    EXPECT_EQ(bar.value(), 33);
}

// A list, a combo box, a check box and two option buttons, each with a handler that counts
// its runs and remembers what it saw.
struct ClickFixture : ::testing::Test {
    QWidget window;
    QComboBox* box = new QComboBox(&window);
    QListWidget* list = new QListWidget(&window);
    QCheckBox* check = new QCheckBox("Check", &window);
    QRadioButton* option1 = new QRadioButton("One", &window);
    QRadioButton* option2 = new QRadioButton("Two", &window);
    int boxRuns = 0, listRuns = 0, checkRuns = 0, option1Runs = 0, option2Runs = 0;
    // -2 is a value that neither currentIndex nor currentRow reports, so it still being there
    // means the handler never ran.
    int seenBoxIndex = -2, seenListRow = -2;

    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{box, list, check, option1, option2})
            layout->addWidget(w);
        // Handlers are set before the items are added, so a handler run caused by the first fill
        // would show in the counts the tests check.
        SetClickHandler(box, [this] {
            ++boxRuns;
            seenBoxIndex = box->currentIndex();
        });
        SetClickHandler(list, [this] {
            ++listRuns;
            seenListRow = list->currentRow();
        });
        SetClickHandler(check, [this] { ++checkRuns; });
        SetClickHandler(option1, [this] { ++option1Runs; });
        SetClickHandler(option2, [this] { ++option2Runs; });
        box->addItems({"alpha", "beta", "gamma"});
        list->addItems({"alpha", "beta", "gamma"});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

TEST_F(ClickFixture, FillingRunsNoHandler) {
    list->clear();
    list->addItems({"one", "two"});
    box->clear();
    box->addItems({"one", "two"}); // Qt shows the first entry of its own accord
    EXPECT_EQ(boxRuns, 0);
    EXPECT_EQ(listRuns, 0);
}

TEST_F(ClickFixture, ComboSelectionFromCodeOrUserRunsTheHandlerOnce) {
    // Index 2 is the last of the three entries; index 3 is out of range, so the call returns false
    // and runs no handler.
    EXPECT_TRUE(SelectListIndex(box, 2));
    EXPECT_EQ(boxRuns, 1);
    EXPECT_EQ(seenBoxIndex, 2);
    EXPECT_TRUE(SelectListIndex(box, 2)); // the same entry again runs it again
    EXPECT_EQ(boxRuns, 2);
    EXPECT_FALSE(SelectListIndex(box, 3));
    EXPECT_EQ(boxRuns, 2);

    box->setFocus();
    // Key Up moves the combo from entry 2 to entry 1, which the handler must see as the current
    // index.
    QTest::keyClick(box, Qt::Key_Up); // the user's choice by key
    EXPECT_EQ(boxRuns, 3);
    EXPECT_EQ(seenBoxIndex, 1);
}

TEST_F(ClickFixture, ListSelectionFromCodeOrUserRunsTheHandlerOnce) {
    EXPECT_TRUE(SelectListIndex(list, 1));
    EXPECT_EQ(listRuns, 1);
    EXPECT_EQ(seenListRow, 1);
    EXPECT_TRUE(list->item(1)->isSelected());
    EXPECT_TRUE(SelectListIndex(list, 1));
    EXPECT_EQ(listRuns, 2);

    // The item rectangle is in viewport coordinates, so the clicks go to the viewport and not to
    // the list widget.
    const QPoint onGamma = list->visualItemRect(list->item(2)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onGamma);
    EXPECT_EQ(listRuns, 3);
    EXPECT_EQ(seenListRow, 2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onGamma); // no change: no click
    EXPECT_EQ(listRuns, 3);

    list->setFocus();
    // Key Up from row 2 selects row 1, a change made by the user, so the handler runs.
    QTest::keyClick(list->viewport(), Qt::Key_Up);
    EXPECT_EQ(listRuns, 4);
    EXPECT_EQ(seenListRow, 1);

    // After deleting row 1 the list holds alpha and gamma; neither this nor setCurrentRow counts
    // as a click.
    delete list->takeItem(1); // Qt selects the next entry: no click
    list->setCurrentRow(0);   // not through SelectListIndex: no click
    EXPECT_EQ(listRuns, 4);
    // Index -1 clears the selection, and this still counts as a selection through the helper.
    EXPECT_TRUE(SelectListIndex(list, -1));
    EXPECT_EQ(listRuns, 5);
    EXPECT_TRUE(list->selectedItems().isEmpty());
}

TEST_F(ClickFixture, CheckBoxRunsItsHandlerOnEachChange) {
    SetChecked(check, true);
    EXPECT_EQ(checkRuns, 1);
    SetChecked(check, true); // no change
    EXPECT_EQ(checkRuns, 1);
    // The check box was checked by the calls above, so this click unchecks it, and the change runs
    // the handler a second time.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(checkRuns, 2);
}

TEST_F(ClickFixture, OptionRunsItsHandlerWhenItBecomesTheChosenOne) {
    SetChecked(option1, true);
    EXPECT_EQ(option1Runs, 1);
    // Option buttons with the same parent are auto-exclusive in Qt, so choosing option2 clears
    // option1.
    QTest::mouseClick(option2, Qt::LeftButton, {}, QPoint(4, option2->height() / 2));
    EXPECT_TRUE(option2->isChecked());
    EXPECT_FALSE(option1->isChecked());
    EXPECT_EQ(option1Runs, 1); // cleared by the choice: no click
    EXPECT_EQ(option2Runs, 1);
    SetChecked(option2, false); // code may leave no option chosen
    EXPECT_FALSE(option2->isChecked());
    EXPECT_FALSE(option1->isChecked());
    EXPECT_EQ(option2Runs, 1);
    SetChecked(option1, true);
    EXPECT_EQ(option1Runs, 2);
}

TEST(SelectComboByItemData, SelectsTheFirstEntryWithTheValue) {
    QComboBox box;
    box.addItem("five", 5);
    box.addItem("seven", 7);
    // Entries 1 and 2 share the value 7; the search must stop at index 1.
    box.addItem("seven again", 7);
    int runs = 0;
    SetClickHandler(&box, [&] { ++runs; });
    box.setCurrentIndex(0);

    SelectComboByItemData(&box, 7);
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(runs, 1);
    SelectComboByItemData(&box, 8); // no entry has it: nothing changes
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(runs, 1);
}

TEST(SetTopMost, KeepsTheWindowWhereItIs) {
    QWidget window;
    window.setGeometry(100, 120, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The geometry is read after exposure, so any placement by the window system is already in it.
    const QRect before = window.geometry();

    SetTopMost(&window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), before);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Both the widget's flags and the native window's flags are checked, so the hint must reach
    // the platform window too.
    EXPECT_TRUE(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));

    ClearTopMost(&window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), before);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(SetTopMost, LeavesAModalDialogOpen) {
    QDialog dialog;
    bool stillOpen = false;
    // A zero timeout fires on the first turn of the dialog's own event loop, after exec has
    // started.
    QTimer::singleShot(0, &dialog, [&] {
        SetTopMost(&dialog);
        // Hiding the dialog, even for a moment, would end its loop before this next turn.
        QTimer::singleShot(0, &dialog, [&] {
            stillOpen = dialog.isVisible();
            dialog.done(QDialog::Accepted);
        });
    });
    // Accepted can only come from the inner timer's done call, and stillOpen records whether the
    // dialog was still visible on that turn.
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(SetListHorizontalExtent, LetsTheListScrollSideways) {
    QListWidget list;
    list.addItems({"short", "lines"});
    list.resize(120, 100);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    SetListHorizontalExtent(&list, 600);
    QApplication::processEvents();
    // The scroll range must reach at least the extent minus the visible viewport width, so the
    // full 600 pixels can be scrolled into view.
    EXPECT_GE(list.horizontalScrollBar()->maximum(), 600 - list.viewport()->width());
    list.addItem("more");
    list.resize(150, 100); // the list works its range out anew
    QApplication::processEvents();
    EXPECT_GE(list.horizontalScrollBar()->maximum(), 600 - list.viewport()->width());
}

TEST(GetPictureSizePixels, GivesThePictureSizeOrFalse) {
    QLabel picture;
    int w = 7, h = 7;
    // With no pixmap the call fails and resets both outputs from 7 to 0.
    EXPECT_FALSE(GetPictureSizePixels(&picture, w, h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    QPixmap pixmap(40, 30);
    pixmap.fill(Qt::red);
    picture.setPixmap(pixmap);
    EXPECT_TRUE(GetPictureSizePixels(&picture, w, h));
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
}

TEST(InvertArea, InvertsTheAreaOnlyAndTwiceRestores) {
    // Mono and Grayscale8 are included; the expected result is QImage::invertPixels on a copy, so
    // each format's own inversion rule is the reference.
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888,
                                        QImage::Format_Grayscale8, QImage::Format_Mono}) {
        QImage original(9, 5, QImage::Format_RGB32);
        for (int y = 0; y < original.height(); ++y) {
            for (int x = 0; x < original.width(); ++x)
                original.setPixel(x, y, qRgb(x * 25, y * 40, (x + y) % 2 ? 255 : 0));
        }
        original = original.convertToFormat(format);
        QImage inverted = original.copy();
        inverted.invertPixels();

        QImage image = original.copy();
        InvertArea(image, 2, 1, 7, 4); // right and bottom are outside the area
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The area is half-open: columns 2 to 6 and rows 1 to 3, 15 pixels in all.
                const bool inside = x >= 2 && x < 7 && y >= 1 && y < 4;
                EXPECT_EQ(image.pixel(x, y), (inside ? inverted : original).pixel(x, y))
                    << format << " at " << x << "," << y;
            }
        }
        InvertArea(image, 2, 1, 7, 4);
        EXPECT_EQ(image, original) << format;

        // The image is the original again at this point, so inverting the whole clipped area must
        // give exactly the fully inverted copy.
        InvertArea(image, -50, -50, 500, 500); // clipped to the image
        EXPECT_EQ(image, inverted) << format;
        InvertArea(image, 20, 20, 30, 30); // wholly outside: nothing
        InvertArea(image, 5, 3, 2, 1);     // turned round: nothing
        EXPECT_EQ(image, inverted) << format;
    }
}

TEST(AreKeysDown, FollowsTheKeysPressedAndReleased) {
    QLineEdit target;
    constexpr int kShift = 0x10, kA = 0x41, kB = 0x42, kF5 = 0x74, kNumpad5 = 0x65, kFive = 0x35,
                  kLeftShift = 0xA0;
    // Modifiers given to QTest would press and release their own keys: the keys go one by one.
    QTest::keyPress(&target, Qt::Key_Shift);
    QTest::keyPress(&target, Qt::Key_A);
    EXPECT_TRUE(AreKeysDown(kShift, kA));
    EXPECT_TRUE(AreKeysDown(kA, 0, kB, kB)); // keys after a 0 are not looked at
    // The left-shift code is reported as down while the generic Shift key is pressed.
    EXPECT_TRUE(AreKeysDown(kLeftShift));
    EXPECT_FALSE(AreKeysDown(kA, kB));
    // A lone 0 names no key at all, and the result is false.
    EXPECT_FALSE(AreKeysDown(0));

    QTest::keyRelease(&target, Qt::Key_A);
    EXPECT_FALSE(AreKeysDown(kShift, kA));
    EXPECT_TRUE(AreKeysDown(kShift));
    QTest::keyRelease(&target, Qt::Key_Shift);
    EXPECT_FALSE(AreKeysDown(kShift));

    QTest::keyPress(&target, Qt::Key_F5);
    // The keypad 5 counts as kNumpad5 but not as kFive, so keypad digits and main-row digits are
    // told apart.
    QTest::keyPress(&target, Qt::Key_5, Qt::KeypadModifier);
    EXPECT_TRUE(AreKeysDown(kF5, kNumpad5));
    EXPECT_FALSE(AreKeysDown(kFive));
    QTest::keyRelease(&target, Qt::Key_F5);
    QTest::keyRelease(&target, Qt::Key_5, Qt::KeypadModifier);
    EXPECT_FALSE(AreKeysDown(kF5));
}

TEST(ReadNumberFromTextBox, ReadsTheBoxText) {
    // FakeUi collects the messages the code shows, so the error text can be checked below.
    platform::FakeUi ui;
    // The surrounding spaces are skipped and the $ prefix is read as hexadecimal, giving 31.
    QLineEdit box(" $1f ");
    int32_t value = 0;
    EXPECT_TRUE(ReadNumberFromTextBox(&box, value));
    EXPECT_EQ(value, 31);
    box.setText("1x");
    EXPECT_FALSE(ReadNumberFromTextBox(&box, value));
    // A failed read leaves the value from the last successful read.
    EXPECT_EQ(value, 31);
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"ERROR: text '1x' is not a valid decimal value"}));
}

} // namespace

TEST(KeepOnScreen, AWindowTallerThanTheScreenShrinksOntoItAndAFixedOneKeepsItsTitleBarOnIt) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget resizable;
    resizable.resize(300, area.height() + 400);
    // The window starts 150 pixels above the available area and is 400 pixels taller than it.
    resizable.move(area.left() + 20, area.top() - 150);
    resizable.show();
    KeepOnScreen(&resizable);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&resizable)); // placed once exposed with its frame
    EXPECT_TRUE(area.contains(resizable.frameGeometry()));
    // Only the height is shrunk to fit; the width stays as it was.
    EXPECT_EQ(resizable.width(), 300);

    QWidget fixed;
    // A fixed-size window cannot shrink, so its frame top is placed on the area top to keep its
    // title bar reachable, and it still hangs below the area.
    fixed.setFixedSize(300, area.height() + 400);
    fixed.move(area.left() + 20, area.top() - 150);
    fixed.show();
    KeepOnScreen(&fixed);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixed)); // placed once exposed with its frame
    EXPECT_EQ(fixed.frameGeometry().top(), area.top());
    EXPECT_EQ(fixed.height(), area.height() + 400);

    QWidget low; // one that fits but hangs below the screen moves up
    low.resize(200, 100);
    // The window starts 50 pixels from the right edge and 20 from the bottom, so it overhangs on
    // both sides and has to move left and up.
    low.move(area.right() - 50, area.bottom() - 20);
    low.show();
    KeepOnScreen(&low);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&low)); // placed once exposed with its frame
    EXPECT_TRUE(area.contains(low.frameGeometry()));
}
