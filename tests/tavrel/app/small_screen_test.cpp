// The main window and the tool windows on a small screen (1024 x 600, a netbook's): every tab keeps
// its controls on its page, and each tool window opens with its title bar and its bottom on the
// screen, whatever the main window's place. The tests also run with taller fonts
// (tests/tavrel/app/CMakeLists.txt).
#include "shared/file_ops.h"
#include "tavrel/app/tavrel_parts.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/dialog_doctor.h"
#include "tavrel/tools/level/dialog_finestra.h"
#include "tavrel/tools/level/dialog_metacabinet.h"
#include "tavrel/tools/level/dialog_mostraoggetti.h"
#include "tavrel/tools/level/dialog_ocb_calculator.h"
#include "tavrel/tools/media/dialog_convertaudio.h"
#include "tavrel/tools/media/dialog_convertnomeaudio.h"
#include "tavrel/tools/media/dialog_encode.h"
#include "tavrel/tools/mesh/dialog_fast3d.h"
#include "tavrel/tools/mesh/dialog_hairmanuall.h"
#include "tavrel/tools/mesh/dialog_remapskin.h"
#include "tavrel/tools/mesh/dialog_showmetasequoia.h"
#include "tavrel/tools/mesh/dialog_showvertices.h"
#include "tavrel/tools/mesh/dialog_texturedxf.h"
#include "tavrel/tools/wad/dialog_animazioniwad.h"
#include "tavrel/tools/wad/dialog_animeditor.h"
#include "tavrel/tools/wad/dialog_fonteditor.h"
#include "tavrel/tools/wad/dialog_icona.h"
#include "tavrel/tools/wad/dialog_sprite.h"
#include "tests/support/window_checks.h"
#include "tests/tavrel/app/tall_tool_windows.h"
#include "tests/tavrel/frame/frame_fixtures.h"
#include "tests/tavrel/frame/window_pictures.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

using namespace tavrel;
using ::testing::IsEmpty;

namespace {

// The title bar and the bottom on the screen; a window wider than this small test screen keeps its
// left edge on it at its narrowest.
void ExpectFrameOnScreen(const QWidget& window, const QRect& area) {
    const QRect frame = window.frameGeometry();
    EXPECT_GE(frame.top(), area.top());
    EXPECT_LE(frame.bottom(), area.bottom()) << frame.height() << " on " << area.height();
    EXPECT_GE(frame.left(), area.left());
    EXPECT_TRUE(frame.right() <= area.right() || window.width() == window.minimumWidth())
        << frame.width() << " on " << area.width();
}

// A real window manager's title bar and borders (25-30 pixels), with as much again to spare.
constexpr int kTitleBarRoom = 60;

using WindowMaker = std::function<std::unique_ptr<QWidget>(QWidget*)>;

// A window made and set up as its opener sets it up before showing it.
template <typename Window> WindowMaker Make(std::function<void(Window&)> setUp = {}) {
    return [setUp](QWidget* parent) {
        auto made = std::make_unique<Window>(parent);
        if (setUp) setUp(*made);
        return std::unique_ptr<QWidget>(std::move(made));
    };
}

// The window's least size leaves room for a title bar on the screen, and every button is in reach
// at its opening size and at its least.
void ExpectFitsBelowATitleBar(QWidget& window, const QRect& area, const QString& picture) {
    EXPECT_LE(std::max(window.minimumHeight(), window.minimumSizeHint().height()),
              area.height() - kTitleBarRoom);
    EXPECT_LE(window.minimumWidth(), area.width());
    EXPECT_EQ(testing_support::CoveredButtons(window), std::vector<std::string>{});
    window.resize(window.minimumSizeHint().expandedTo(window.minimumSize()));
    QApplication::processEvents();
    EXPECT_EQ(testing_support::CoveredButtons(window), std::vector<std::string>{});
    frame_testing::SaveWindowPicture(window, picture);
}

// The shown tab's frame and its visible controls that reach past the border of the tab's page, each
// as "<name>: <place> past <page>". Controls inside a list or editor (scrolled there) are not looked
// at.
std::vector<std::string> ControlsPastThePage(const Principale& window) {
    const QWidget* page = window.TabStrip1->currentWidget();
    const QRect pageRect(page->mapTo(&window, QPoint(0, 0)), page->size());
    const auto describe = [](const QRect& r) {
        return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    QWidget* frame = window.FrameOfTag(window.CurrentTabTag());
    std::vector<QWidget*> shown{frame};
    for (QWidget* control : frame->findChildren<QWidget*>()) {
        bool scrolled = false;
        for (const QWidget* up = control->parentWidget(); up != frame && !scrolled; up = up->parentWidget())
            scrolled = qobject_cast<const QAbstractScrollArea*>(up) != nullptr;
        if (control->isVisible() && !scrolled) shown.push_back(control);
    }
    std::vector<std::string> past;
    for (const QWidget* control : shown) {
        const QRect place(control->mapTo(&window, QPoint(0, 0)), control->size());
        if (!pageRect.contains(place))
            past.push_back(control->objectName().toStdString() + " (" + control->metaObject()->className() +
                           "): " + describe(place) + " past " + describe(pageRect));
    }
    return past;
}

} // namespace

// The main window shown at the top-left corner of the screen, in the UI language's fonts.
class SmallScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(app_testing::PrepareToolWindows(world));
        window = std::make_unique<Principale>();
        InstallTavrelParts(*window);
        window->show();
        area = window->screen()->availableGeometry();
        window->move(area.topLeft());
        QApplication::processEvents();
    }

    frame_testing::FrameWorld world;
    std::unique_ptr<Principale> window;
    QRect area;
};

TEST_F(SmallScreen, TheScreenIsTheSmallOne) {
    // The program runs on the small test screen; otherwise the test below proves nothing.
    EXPECT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1024, 600));
}

TEST_F(SmallScreen, EveryTabKeepsItsControlsOnItsPage) {
    // The Plugins tab as a first start shows it: no plug-in, the default logo.
    world.dir.Write("program/def_plugin_logo.jpg",
                    ReadWholeFile(std::string(SUITE_SOURCE_DIR) + "/data/def_plugin_logo.jpg"));
    ASSERT_TRUE(State().Hooks.ShowDefaultPluginLogo);
    State().Hooks.ShowDefaultPluginLogo(world.dir / "program/def_plugin_logo.jpg");
    ASSERT_FALSE(window->Control("Image_Plugin")->isHidden());
    window->SetMainWindowTexts();
    window->LeggeVersioni();

    // As the program opens it (shrunk onto the screen), and at its design size.
    const QSize designSize = window->size();
    window->ShowMainWindow();
    for (const bool opened : {true, false}) {
        if (!opened) window->resize(designSize);
        QApplication::processEvents();
        SCOPED_TRACE(opened ? "as opened" : "at the design size");
        if (opened) {
            EXPECT_LE(window->frameGeometry().width(), area.width());
        }
        for (int i = 0; i < window->TabStrip1->count(); ++i) {
            window->TabStrip1->setCurrentIndex(i);
            QApplication::processEvents();
            const std::string tag = window->CurrentTabTag();
            SCOPED_TRACE(tag);
            EXPECT_THAT(ControlsPastThePage(*window), IsEmpty());
            frame_testing::SaveWindowPicture(*window, QString("main_%1_%2").arg(opened ? "small" : "design",
                                                                                 QString::fromStdString(tag)));
        }
    }
}

TEST_F(SmallScreen, TallToolWindowsOpenWithTheirFrameOnTheScreen) {
    for (const auto& [button, name] : app_testing::kTallToolWindows) {
        SCOPED_TRACE(name);
        QWidget* tool = app_testing::OpenToolWindow(*window, button, name);
        QApplication::processEvents();
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(tool->isVisible());
        ExpectFrameOnScreen(*tool, area);
        frame_testing::SaveWindowPicture(*tool, QString("on_screen_") + name);
        tool->close();
    }
}

TEST_F(SmallScreen, TheSkinRemappingWindowOpensWithItsFrameOnTheScreen) {
    auto* button = qobject_cast<QAbstractButton*>(window->Control("Pul_RemapSkin"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    bool seen = false;
    // The window is modal: it is looked at once it is up, then closed.
    QTimer::singleShot(0, [&] {
        auto* remap = qobject_cast<Dialog_RemapSkin*>(QApplication::activeModalWidget());
        if (remap == nullptr) return;
        seen = true;
        ExpectFrameOnScreen(*remap, area);
        frame_testing::SaveWindowPicture(*remap, "on_screen_Dialog_RemapSkin");
        remap->Pul_Cancel->click();
    });
    button->click();
    EXPECT_TRUE(seen);
}

TEST_F(SmallScreen, ToolWindowsFitTheScreenBelowATitleBar) {
    // The windows the Tools tabs open, and those they open in turn; made directly, as some open
    // only with a level or an encoder at hand.
    const std::pair<const char*, WindowMaker> windows[] = {
        {"Dialog_AnimazioniWad", Make<Dialog_AnimazioniWad>()},
        {"Dialog_Sprite", Make<Dialog_Sprite>()},
        {"Dialog_EditorSprite", Make<Dialog_EditorSprite>()},
        {"Dialog_Icona", Make<Dialog_Icona>()},
        {"Dialog_FontEditor", Make<Dialog_FontEditor>()},
        {"Dialog_Finestra", Make<Dialog_Finestra>()},
        {"Dialog_ConvertNomeAudio", Make<Dialog_ConvertNomeAudio>()},
        {"Dialog_Encode", Make<Dialog_Encode>()},
        {"Dialog_MostraOggetti", Make<Dialog_MostraOggetti>()},
        {"Dialog_Doctor", Make<Dialog_Doctor>()},
        {"Dialog_RemapSkin", Make<Dialog_RemapSkin>()},
        // Each shows one head's frame, as it opens.
        {"Dialog_HairManuall", Make<Dialog_HairManuall>([](auto& hair) { hair.ImpostaValori(); })},
        {"Dialog_HairManuall_young", Make<Dialog_HairManuall>([](auto& hair) {
             hair.ImpostaValori();
             hair.Combo_TipoHair->setCurrentIndex(1);
             hair.Combo_TipoHair_Click();
         })},
        {"Dialog_ShowImage", Make<Dialog_ShowImage>()},
        {"Dialog_ShowVertices", Make<Dialog_ShowVertices>()},
        {"Dialog_ShowMetaSequoia", Make<Dialog_ShowMetaSequoia>()},
        {"Dialog_TextureDxf", Make<Dialog_TextureDxf>()},
        {"Dialog_OCB_Calculator", Make<Dialog_OCB_Calculator>()},
        // One operation's frame, as it opens; the next test tries each.
        {"Dialog_Fast3d", Make<Dialog_Fast3d>([](auto& fast3d) { fast3d.ImpostaValori(); })},
        // Wav to mp3 shows the encoder's settings, wav to wav the format choice instead.
        {"Dialog_ConvertAudio",
         Make<Dialog_ConvertAudio>([](auto& convert) { convert.ImpostaValori(false, true); })},
        {"Dialog_ConvertAudio_wav",
         Make<Dialog_ConvertAudio>([](auto& convert) { convert.ImpostaValori(false, false); })},
        {"Dialog_AnimEditor", Make<Dialog_AnimEditor>()},
        {"Dialog_MetaCabinet", Make<Dialog_MetaCabinet>()},
    };
    for (const auto& [name, make] : windows) {
        SCOPED_TRACE(name);
        const std::unique_ptr<QWidget> tool = make(window.get());
        tool->show();
        QApplication::processEvents();
        ExpectFitsBelowATitleBar(*tool, area, QString("least_") + name);
        tool->close();
    }
}

TEST_F(SmallScreen, EachFast3dOperationFitsTheScreenBelowATitleBar) {
    Dialog_Fast3d fast3d(window.get());
    fast3d.ImpostaValori();
    fast3d.show();
    ASSERT_GT(fast3d.Combo_Operazione->count(), 1);
    for (int i = 0; i < fast3d.Combo_Operazione->count(); ++i) {
        SCOPED_TRACE(fast3d.Combo_Operazione->itemText(i).toStdString());
        fast3d.Combo_Operazione->setCurrentIndex(i);
        fast3d.Combo_Operazione_Click();
        QApplication::processEvents();
        ExpectFitsBelowATitleBar(fast3d, area, QString("least_Dialog_Fast3d_%1").arg(i));
    }
}
