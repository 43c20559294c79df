/*
 * Drives the OCB calculator and frame picker dialogs of the level tools through a started main
 * window, clicking their buttons and checking labels, messages, clipboard text and saved pictures.
 * Each test builds a LevelTools fixture, which installs the tools on the window. Open then clicks
 * a named button, runs pending events and deletions, and finds the dialog among the window's
 * children. Messages, queued answers to input and file prompts, and the clipboard all go through
 * the world's ui, so tests fill inputAnswers or fileAnswers before a click and clear shown before
 * checking what a click reports. The frame picker needs Default_bckground.jpg in the program
 * folder, and CopyDefaultPicture provides it.
 */
#include "shared/widgets/click_handlers.h"
#include "tavrel/app/level_tools.h"
#include "tavrel/frame/ui_font.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/tools/level/dialog_finestra.h"
#include "tavrel/tools/level/dialog_ocb_calculator.h"
#include "tavrel/tools/level/frame_picker_view.h"
#include "tests/support/window_pictures.h"
#include "tests/tavrel/frame/settings_window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tavrel;
using frame_testing::StartedWindow;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// A started main window with the level tools' buttons wired.
struct LevelTools {
    // The started window that every helper and test reads; InstallLevelTools runs in the
    // constructor body, after this member is built.
    StartedWindow s;
    LevelTools() { InstallLevelTools(s.window); }

    // Null when the control is missing or is not a push button, because qobject_cast returns null
    // on a type mismatch.
    QPushButton* Button(const char* name) const { return qobject_cast<QPushButton*>(s.window.Control(name)); }
    // Returns the first Dialog child of the window after the click, or null when the button is
    // missing or the click made no dialog; a disabled button fails the expectation, and Qt ignores
    // a click on a disabled button.
    template <typename Dialog> Dialog* Open(const char* button) {
        QPushButton* b = Button(button);
        EXPECT_NE(b, nullptr);
        if (!b) return nullptr;
        EXPECT_TRUE(b->isEnabled()) << button;
        b->click();
        // Runs posted events, then the deleteLater deletions that processEvents leaves queued, so
        // a dialog closed or replaced by the click is gone before findChild looks.
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return s.window.findChild<Dialog*>();
    }
    // The frame picker refuses to open without this file, so tests that need a picker call this
    // before Open.
    void CopyDefaultPicture() const {
        std::filesystem::copy_file(std::string(SUITE_SOURCE_DIR) + "/data/Default_bckground.jpg",
                                   s.Path("program/Default_bckground.jpg"));
    }
};

void SavePicture(QWidget& window, const QString& name) {
    testing_support::SaveWindowPicture(window, name);
}

std::string Text(const QLabel* label) {
    return label->text().toStdString();
}

} // namespace

// Opening from the button gives the generic-flags kind with value 0 and no message. No caption may
// show an error placeholder, and each kind's frame is computed with its defaults and pictured.
TEST(OcbCalculatorWindow, OpensFromItsButtonOnTheGenericKind) {
    LevelTools tools;
    auto* ocb = tools.Open<Dialog_OCB_Calculator>("Pul_OcbCalculator");
    ASSERT_NE(ocb, nullptr);
    EXPECT_TRUE(ocb->isVisible());
    // gtest only evaluates the streamed message when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(tools.s.world.ui.shown.empty()) << tools.s.world.ui.Messages().front();
    EXPECT_EQ(ocb->windowTitle(), UiQString(GetUiText(383)));
    EXPECT_EQ(ocb->Kind(), OcbKind::GenericFlags);
    EXPECT_TRUE(ocb->Frame_GenericOCBCreartor->isVisible());
    EXPECT_EQ(Text(ocb->Label_OcbValore), "0");
    // The sample objects.h has no slot 491 or 385: our names, told apart.
    std::vector<std::string> kinds;
    // The item texts are collected so the whole list is compared in order; entry i is the index
    // SelectListIndex takes below.
    for (int i = 0; i < ocb->Combo_Oggetto->count(); ++i)
        kinds.push_back(ocb->Combo_Oggetto->itemText(i).toStdString());
    EXPECT_THAT(kinds, ElementsAre(GetUiText(398), "Fish emitter (slot 491)", GetUiText(421),
                                   "PUSHABLE_OBJECTS", "Waterfall mist (slot 385)"));
    // Every caption is a real text.
    for (const QAbstractButton* b : ocb->findChildren<QAbstractButton*>())
        EXPECT_THAT(b->text().toStdString(), ::testing::Not(HasSubstr("INTERNAL ERROR")))
            << b->objectName().toStdString();
    for (const QLabel* l : ocb->findChildren<QLabel*>())
        EXPECT_THAT(Text(l), ::testing::Not(HasSubstr("INTERNAL ERROR"))) << l->objectName().toStdString();

    // Each kind's frame with its default value, pictured.
    const struct {
        int entry;
        // A pointer to member, so one loop can click each kind's own compute button through
        // ocb->*compute.
        QPushButton* Dialog_OCB_Calculator::*compute;
        const char* value;
        const char* picture;
    } kindsShown[] = {
        {0, &Dialog_OCB_Calculator::Pul_CalcOcbGemeroc, "0 ($0000)", "ocb_generic"},
        {1, &Dialog_OCB_Calculator::Pul_CalcolaOcbFish, "1032 ($0408)", "ocb_fish"},
        {3, &Dialog_OCB_Calculator::Pul_CalcolaOcbPushable, "68 ($0044)", "ocb_pushable"},
        {4, &Dialog_OCB_Calculator::Pul_CalcOcb_Waterfall, "1459 ($05B3)", "ocb_mist"},
    };
    // Entry 2, the keypad, is left out of the loop because its two modes are checked after it.
    for (const auto& k : kindsShown) {
        SCOPED_TRACE(k.picture);
        ASSERT_TRUE(SelectListIndex(ocb->Combo_Oggetto, k.entry));
        (ocb->*k.compute)->click();
        // The label shows the decimal value, then the 16-bit hex after $; for example 1032 is
        // $0408.
        EXPECT_EQ(Text(ocb->Label_OcbValore), k.value);
        SavePicture(*ocb, k.picture);
    }
    // Keypad: secret code 5809 by default, single key 1 to 3.
    ASSERT_TRUE(SelectListIndex(ocb->Combo_Oggetto, 2));
    // Switching kind resets the shown value to 0 before any compute click.
    EXPECT_EQ(Text(ocb->Label_OcbValore), "0");
    EXPECT_TRUE(ocb->Frame_KeypadCodeNumber->isVisible());
    // Code mode is the default, so the single-key frame starts hidden.
    EXPECT_FALSE(ocb->Frame_Keypad_SingleKeyMaxNumber->isVisible());
    ocb->Pul_CalcolaOCBKeypad->click();
    EXPECT_EQ(Text(ocb->Label_OcbValore), "22193 ($56B1)");
    SavePicture(*ocb, "ocb_keypad_code");
    // Choosing single-key mode swaps which of the two keypad frames is visible.
    ocb->Opt_Keypad_Mode_Single->click();
    EXPECT_FALSE(ocb->Frame_KeypadCodeNumber->isVisible());
    EXPECT_TRUE(ocb->Frame_Keypad_SingleKeyMaxNumber->isVisible());
    ocb->Pul_CalcolaOCBKeypad->click();
    EXPECT_EQ(Text(ocb->Label_OcbValore), "26387 ($6713)");
    SavePicture(*ocb, "ocb_keypad_single");
}

// Covers fish options, mist colour wrapping, decoding a typed value, Clear, Copy and a bad keypad
// code, each checked through the labels and the ui's records.
TEST(OcbCalculatorWindow, OptionsReactAndCopyGoesToTheClipboard) {
    LevelTools tools;
    auto* ocb = tools.Open<Dialog_OCB_Calculator>("Pul_OcbCalculator");
    ASSERT_NE(ocb, nullptr);
    auto& ui = tools.s.world.ui;

    // Friend enables Timid; fierce unticks and disables it.
    ASSERT_TRUE(SelectListIndex(ocb->Combo_Oggetto, 1));
    // Timid starts disabled for the default fish behaviour and becomes usable only once Friend is
    // chosen.
    EXPECT_FALSE(ocb->Check_FishTimid->isEnabled());
    ocb->Opt_FishFriend->click();
    ASSERT_TRUE(ocb->Check_FishTimid->isEnabled());
    ocb->Check_FishTimid->click();
    ocb->Check_FishClown->click();
    ocb->Pul_CalcolaOcbFish->click();
    // When bit 15 is set, the label adds the signed 16-bit reading: 36104 - 65536 = -29432.
    EXPECT_EQ(Text(ocb->Label_OcbValore), "36104 / -29432 ($8D08)");
    ocb->Opt_FierceFish->click();
    EXPECT_FALSE(ocb->Check_FishTimid->isChecked());
    EXPECT_FALSE(ocb->Check_FishTimid->isEnabled());

    // Mist colours wrap both ways.
    ASSERT_TRUE(SelectListIndex(ocb->Combo_Oggetto, 4));
    // Next undoes Previous across the wrap point, so the colour the mist kind starts on is 128,
    // 128, 128.
    ocb->Pul_ColorePrima->click();
    EXPECT_EQ(Text(ocb->Label_ColorRgb), "0, 255, 0");
    ocb->Pul_ColoreDopo->click();
    EXPECT_EQ(Text(ocb->Label_ColorRgb), "128, 128, 128");

    // Decode: a value ticks its bits; a word or a number past 32 bits changes nothing.
    ASSERT_TRUE(SelectListIndex(ocb->Combo_Oggetto, 0));
    // Each decode click takes the next queued input answer; -1 sets all 16 bits, which shows as
    // 65535 / -1.
    ui.inputAnswers = {"-1"};
    ocb->Pul_CalcolaReverseOcb->click();
    EXPECT_EQ(Text(ocb->Label_OcbValore), "65535 / -1 ($FFFF)");
    // The two answers feed the next two clicks. A word and 2^40 are both refused, so bit 15 and
    // the value decoded from -1 stay.
    ui.inputAnswers = {"abc", "1099511627776"};
    ocb->Pul_CalcolaReverseOcb->click();
    ocb->Pul_CalcolaReverseOcb->click();
    EXPECT_TRUE(ocb->Check_Flag[15]->isChecked());
    EXPECT_EQ(Text(ocb->Label_OcbValore), "65535 / -1 ($FFFF)");
    // 65536 fits in 32 bits but has none of the low 16 bits set, so the value becomes 0.
    ui.inputAnswers = {"65536"};
    ocb->Pul_CalcolaReverseOcb->click();
    EXPECT_EQ(Text(ocb->Label_OcbValore), "0 ($0000)");
    // Ticking only flag 15 and computing gives 32768, whose signed reading is -32768.
    ocb->Check_Flag[15]->click();
    ocb->Pul_CalcOcbGemeroc->click();
    EXPECT_EQ(Text(ocb->Label_OcbValore), "32768 / -32768 ($8000)");
    ocb->Pul_ClearGeneric->click();
    EXPECT_FALSE(ocb->Check_Flag[15]->isChecked());
    EXPECT_EQ(Text(ocb->Label_OcbValore), "32768 / -32768 ($8000)") << "Clear leaves the value";

    // Copy: the whole label text, then UI text 366.
    ui.shown.clear();
    // Copy takes the label text exactly as shown, including the signed part and the hex.
    ocb->Pul_Copy->click();
    EXPECT_EQ(ui.clipboard, "32768 / -32768 ($8000)");
    EXPECT_THAT(ui.Messages(), ElementsAre(GetUiText(366)));

    // A bad secret code: its error box, and the value stays.
    ASSERT_TRUE(SelectListIndex(ocb->Combo_Oggetto, 2));
    // 10000 is one past the 0 to 9999 range that the error text names.
    ocb->Text_SecretCode->setText("10000");
    ui.shown.clear();
    ocb->Pul_CalcolaOCBKeypad->click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "ERROR: the secret code you typed is not in valid range: 0 / 9999");
    EXPECT_EQ(ui.shown[0].icon, platform::MsgIcon::Error);
    // The failed compute leaves the 0 that switching to the keypad kind had set.
    EXPECT_EQ(Text(ocb->Label_OcbValore), "0");
}

// A second click on the calculator button reuses the open dialog and resets it to the generic
// kind, value 0 and cleared options; only Quit removes it.
TEST(OcbCalculatorWindow, ASecondClickStartsTheSameWindowOver) {
    LevelTools tools;
    auto* ocb = tools.Open<Dialog_OCB_Calculator>("Pul_OcbCalculator");
    ASSERT_NE(ocb, nullptr);
    ASSERT_TRUE(SelectListIndex(ocb->Combo_Oggetto, 3));
    ocb->Check_Push_Climb_East->click();
    ocb->Pul_CalcolaOcbPushable->click();
    // Climb East adds $2000 (8192) to the pushable default of 68.
    EXPECT_EQ(Text(ocb->Label_OcbValore), "8260 ($2044)");

    auto* again = tools.Open<Dialog_OCB_Calculator>("Pul_OcbCalculator");
    EXPECT_EQ(again, ocb);
    EXPECT_EQ(tools.s.window.findChildren<Dialog_OCB_Calculator*>().size(), 1u);
    EXPECT_EQ(ocb->Kind(), OcbKind::GenericFlags);
    EXPECT_EQ(Text(ocb->Label_OcbValore), "0");
    EXPECT_FALSE(ocb->Check_Push_Climb_East->isChecked());
    EXPECT_EQ(ocb->Combo_Oggetto->count(), 5);

    // Quit unloads it; the next click makes a new one.
    ocb->Pul_Quit->click();
    // The dialog removed by Quit only disappears once the deferred deletions have run.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tools.s.window.findChildren<Dialog_OCB_Calculator*>().empty());
    EXPECT_NE(tools.Open<Dialog_OCB_Calculator>("Pul_OcbCalculator"), nullptr);
}

// Without a usable default picture the picker shows one error and creates no dialog, whether the
// file is missing or is not a picture.
TEST(FramePickerWindow, WithoutTheDefaultPictureThereIsOnlyTheMessage) {
    LevelTools tools;
    EXPECT_EQ(tools.Open<Dialog_Finestra>("Pul_GetFrameScreen"), nullptr);
    EXPECT_THAT(tools.s.world.ui.Messages(),
                ElementsAre("ERROR: missing Default_Bckground.jpg image in  Tavrel folder"));
    EXPECT_TRUE(tools.s.window.findChildren<Dialog_Finestra*>().empty());

    // A default picture that is no picture is reported too.
    tools.s.world.dir.Write("program/Default_bckground.jpg", "not a picture");
    tools.s.world.ui.shown.clear();
    EXPECT_EQ(tools.Open<Dialog_Finestra>("Pul_GetFrameScreen"), nullptr);
    EXPECT_THAT(tools.s.world.ui.Messages(), ElementsAre(HasSubstr("Default_bckground.jpg")));
}

// The picker opens on the 800 x 600 default picture in micro units. Its labels, Copy, zoom, manual
// origin and size, and reopening are then checked in turn.
TEST(FramePickerWindow, OpensOnTheDefaultPictureAndSelects) {
    LevelTools tools;
    tools.CopyDefaultPicture();
    auto* picker = tools.Open<Dialog_Finestra>("Pul_GetFrameScreen");
    ASSERT_NE(picker, nullptr);
    auto& ui = tools.s.world.ui;
    EXPECT_TRUE(ui.shown.empty()) << ui.Messages().front();
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->Picture2().size(), QSize(800, 600));
    EXPECT_TRUE(picker->Opt_MicroUnits->isChecked());
    EXPECT_EQ(picker->HScroll1->maximum(), 380);
    EXPECT_EQ(picker->VScroll1->maximum(), 234);
    EXPECT_EQ(Text(picker->Label_Selezione), "");

    // One right click is no selection for Copy.
    picker->Picture1_MouseDown(Qt::RightButton, 80, 60);
    EXPECT_EQ(Text(picker->Label_Selezione), "") << "labels wait for the second corner";
    picker->Pul_CopiaDati->click();
    EXPECT_THAT(ui.Messages(), ElementsAre(kFrameNoSelection));
    EXPECT_EQ(ui.clipboard, "");

    // At zoom 2, a drag from (160, 120) to (319, 239): x 200 to 399 (398.75), y 200 to 398
    // (398.33) micro units.
    picker->Pul_ZoomPiu->click();
    EXPECT_EQ(Text(picker->Label_Zoom), "Zoom 2x");
    EXPECT_EQ(picker->HScroll1->maximum(), 590);
    picker->HScroll1->setValue(100);
    picker->VScroll1->setValue(80);
    // Labels show origin then size. The corners (160, 120) and (319, 239) give a 160 x 120 pixel
    // frame. 1000 micro units span each picture side, so 160 px of 800 is 200, and the micro
    // height is 398 - 200 + 1 = 199.
    picker->Picture1_MouseDown(Qt::LeftButton, 120, 80);
    picker->Picture1_MouseMove(Qt::LeftButton, 200, 150);
    picker->Picture1_MouseMove(Qt::LeftButton, 438, 318);
    EXPECT_EQ(Text(picker->Label_Selezione), "(160, 120)-(160, 120)");
    EXPECT_EQ(Text(picker->Label_SelezioneMill), "(200, 200)-(200, 199)");
    ui.shown.clear();
    picker->Pul_CopiaDati->click();
    // Copy writes the micro-unit origin and size, separated by commas.
    EXPECT_EQ(ui.clipboard, "200, 200, 200, 199");
    EXPECT_THAT(ui.Messages(),
                ElementsAre("The Origin and Size of frame (in micro units) have been saved in clicpboard"));
    SavePicture(*picker, "frame_picker_zoom2");

    // Manual size in pixels; a text that is no number leaves the selection.
    picker->Opt_PixelUnits->click();
    // "$10" reads as hex 16. The label then shows 17 and 8, one more than each typed number.
    picker->Text_SetX->setText("$10");
    picker->Text_SetY->setText("7");
    picker->Pul_SetSize->click();
    EXPECT_EQ(Text(picker->Label_Selezione), "(160, 120)-(17, 8)");
    ui.shown.clear();
    // A text that is not a number gives the parser's error first, then the Y message.
    picker->Text_SetY->setText("seven");
    picker->Pul_SetOrigine->click();
    EXPECT_THAT(ui.Messages(), ElementsAre("ERROR: text 'seven' is not a valid decimal value",
                                           "Not numeric value for Y value"));
    EXPECT_EQ(Text(picker->Label_Selezione), "(160, 120)-(17, 8)");
    // A number that would carry the frame off the picture is refused and Copy keeps the frame.
    ui.shown.clear();
    picker->Text_SetX->setText("2147483647");
    picker->Text_SetY->setText("0");
    picker->Pul_SetOrigine->click();
    EXPECT_THAT(ui.Messages(), ElementsAre(kFrameOutOfRange));
    EXPECT_EQ(Text(picker->Label_Selezione), "(160, 120)-(17, 8)");
    picker->Pul_CopiaDati->click();
    // Copy still gives the 17 x 8 frame in micro units: 17 px of 800 is 21.25 and 8 px of 600 is
    // 13.33, cut to 21 and 13.
    EXPECT_EQ(ui.clipboard, "200, 200, 21, 13");

    // A second click loads the picture again without the selection and keeps the zoom.
    EXPECT_EQ(tools.Open<Dialog_Finestra>("Pul_GetFrameScreen"), picker);
    EXPECT_FALSE(picker->Picker().Start().IsSet());
    EXPECT_EQ(picker->Picker().Zoom(), 2);
}

// Browsing to a truncated file, or to a picture too wide for the scroll bars, reports that file
// and keeps the old picture and selection; a good picture replaces both.
TEST(FramePickerWindow, ABrokenBrowseKeepsThePicture) {
    LevelTools tools;
    tools.CopyDefaultPicture();
    auto* picker = tools.Open<Dialog_Finestra>("Pul_GetFrameScreen");
    ASSERT_NE(picker, nullptr);
    auto& ui = tools.s.world.ui;
    // Two right clicks make a full selection, so a failed browse can be seen to keep it.
    picker->Picture1_MouseDown(Qt::RightButton, 10, 10);
    picker->Picture1_MouseDown(Qt::RightButton, 50, 40);
    const std::string broken = tools.s.world.dir.Write("broken.jpg", "\xFF\xD8 truncated");
    ui.fileAnswers = {broken};
    picker->Pul_Sfoglia->click();
    // The open-file prompt is recorded in shown with kind "open" and its title as text.
    EXPECT_EQ(ui.shown.at(0).kind, "open");
    EXPECT_EQ(ui.shown.at(0).text, "Select image used as background image reference");
    EXPECT_THAT(ui.Messages(), ElementsAre(HasSubstr(broken)));
    EXPECT_EQ(picker->Picture2().size(), QSize(800, 600));
    EXPECT_THAT(picker->PicturePath(), HasSubstr("Default_bckground.jpg"));
    EXPECT_TRUE(picker->Picker().HasSelection());

    // So does a picture wider than the scroll bars can reach.
    QImage wide(32768, 1, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    const std::string widePath = tools.s.world.dir / "wide.bmp";
    ASSERT_TRUE(wide.save(QString::fromStdString(widePath)));
    ui.shown.clear();
    ui.fileAnswers = {widePath};
    picker->Pul_Sfoglia->click();
    EXPECT_THAT(ui.Messages(), ElementsAre(AllOf(HasSubstr("32767"), HasSubstr(widePath))));
    EXPECT_EQ(picker->Picture2().size(), QSize(800, 600));
    EXPECT_TRUE(picker->Picker().HasSelection());

    // A good one replaces picture and selection; the view is grey past its edge.
    QImage small(100, 50, QImage::Format_RGB32);
    small.fill(Qt::red);
    const std::string smallPath = tools.s.world.dir / "small.bmp";
    ASSERT_TRUE(small.save(QString::fromStdString(smallPath)));
    ui.fileAnswers = {smallPath};
    picker->Pul_Sfoglia->click();
    EXPECT_EQ(picker->Picture2().size(), QSize(100, 50));
    EXPECT_FALSE(picker->Picker().Start().IsSet());
    // The horizontal scroll bar is disabled for the 100 x 50 picture, and view pixels past its
    // 100-pixel width are kFrameViewBackground.
    EXPECT_FALSE(picker->HScroll1->isEnabled());
    EXPECT_EQ(picker->ViewPicture().pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(picker->ViewPicture().pixel(200, 10), kFrameViewBackground);
}
