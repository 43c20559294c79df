// Every window of Tavrel at its opening size: each button can be clicked.
#include "tavrel/app/tavrel_parts.h"
#include "tavrel/builder/dialog_compila.h"
#include "tavrel/frame/constants_file.h"
#include "tavrel/frame/dialog_progresso.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/tavrel_state.h"
#include "tavrel/plugins/dialog_doctor.h"
#include "tavrel/plugins/dialog_installplugin.h"
#include "tavrel/plugins/dialog_scegliversione.h"
#include "tavrel/plugins/dialog_showwarnings.h"
#include "tavrel/tools/level/dialog_addobject.h"
#include "tavrel/tools/level/dialog_finestra.h"
#include "tavrel/tools/level/dialog_metacabinet.h"
#include "tavrel/tools/level/dialog_mostraoggetti.h"
#include "tavrel/tools/level/dialog_ocb_calculator.h"
#include "tavrel/tools/media/dialog_advancedencoding.h"
#include "tavrel/tools/media/dialog_convertaudio.h"
#include "tavrel/tools/media/dialog_convertimp3.h"
#include "tavrel/tools/media/dialog_convertnomeaudio.h"
#include "tavrel/tools/media/dialog_encode.h"
#include "tavrel/tools/media/wav_converter.h"
#include "tavrel/tools/mesh/dialog_fast3d.h"
#include "tavrel/tools/mesh/dialog_hairmanuall.h"
#include "tavrel/tools/mesh/dialog_remapskin.h"
#include "tavrel/tools/mesh/dialog_showmetasequoia.h"
#include "tavrel/tools/mesh/dialog_showvertices.h"
#include "tavrel/tools/mesh/dialog_texturedxf.h"
#include "tavrel/tools/wad/dialog_animazioniwad.h"
#include "tavrel/tools/wad/dialog_animeditor.h"
#include "tavrel/tools/wad/dialog_bordi.h"
#include "tavrel/tools/wad/dialog_fonteditor.h"
#include "tavrel/tools/wad/dialog_icona.h"
#include "tavrel/tools/wad/dialog_select.h"
#include "tavrel/tools/wad/dialog_sprite.h"
#include "tests/support/window_checks.h"
#include "tests/tavrel/frame/frame_fixtures.h"
#include "tests/tavrel/frame/window_pictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QTabWidget>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>

using namespace tavrel;
using ::testing::IsEmpty;
using testing_support::CoveredButtons;

namespace {

using WindowMaker = std::function<std::unique_ptr<QWidget>()>;
// Builds a factory rather than a window, so every entry of the table has one type and each window
// is created only when its own check runs.
template <typename Window> WindowMaker Make() {
    return [] { return std::make_unique<Window>(); };
}

// One table entry: name labels the failure trace and the saved picture; make builds a fresh window
// on each call.
struct Opened {
    const char* name;
    WindowMaker make;
};

// Builds one window, expects CoveredButtons to report none, saves its picture as layout_ plus the
// name, and hides it.
void ExpectEveryButtonReachable(const Opened& window) {
    SCOPED_TRACE(window.name);
    // Owned here: the window is destroyed when this function returns, so at most one window from
    // the table exists at a time.
    const std::unique_ptr<QWidget> shown = window.make();
    EXPECT_THAT(CoveredButtons(*shown), IsEmpty());
    // The picture is saved even when buttons are covered, so a failing layout can be looked at.
    frame_testing::SaveWindowPicture(*shown, QString("layout_") + window.name);
    shown->hide();
}

} // namespace

// The main window with its parts installed is checked once per tab, because each tab's page holds
// its own buttons.
TEST(WindowLayout, EveryButtonOfTheMainWindowCanBeClickedOnEveryTab) {
    frame_testing::FrameWorld world;
    // Both tests load the built-in constants into the shared State before building any window and
    // stop if that load fails.
    ASSERT_TRUE(CaricaCostanti(State().Constants.BuiltInConstants, kConstantsFromBuiltIn));
    Principale window;
    InstallTavrelParts(window);
    // Shown, so the checks see the window as it is laid out on screen.
    window.show();
    for (int i = 0; i < window.TabStrip1->count(); ++i) {
        // Each tab is made current in turn; the trace names the tab when a check inside the loop
        // fails.
        window.TabStrip1->setCurrentIndex(i);
        SCOPED_TRACE(window.TabStrip1->tabText(i).toStdString());
        EXPECT_THAT(CoveredButtons(window), IsEmpty());
    }
}

TEST(WindowLayout, EveryButtonOfEveryToolWindowCanBeClicked) {
    frame_testing::FrameWorld world;
    ASSERT_TRUE(CaricaCostanti(State().Constants.BuiltInConstants, kConstantsFromBuiltIn));
    // Declared before the table and alive to the loop's end: two of the lambdas below capture
    // these by reference and pass them to the windows they build.
    AudioConverters tools;
    EncodingJob job;
    const Opened windows[] = {
        {"Dialog_Progresso", Make<Dialog_Progresso>()},
        {"Dialog_Compila", Make<Dialog_Compila>()},
        {"Dialog_Doctor", Make<Dialog_Doctor>()},
        {"Dialog_InstallPlugin", Make<Dialog_InstallPlugin>()},
        {"Dialog_ScegliVersione", Make<Dialog_ScegliVersione>()},
        {"Dialog_ShowWarnings", Make<Dialog_ShowWarnings>()},
        // Expanded, as after a capture: the compact strip shows the capture button only.
        {"Dialog_AddObject",
         [] {
             auto window = std::make_unique<Dialog_AddObject>();
             window->Pul_Cattura_Click();
             return window;
         }},
        {"Dialog_Finestra", Make<Dialog_Finestra>()},
        {"Dialog_MetaCabinet", Make<Dialog_MetaCabinet>()},
        {"Dialog_MostraOggetti", Make<Dialog_MostraOggetti>()},
        {"Dialog_OCB_Calculator", Make<Dialog_OCB_Calculator>()},
        {"Dialog_AdvancedEncoding", [&job] { return std::make_unique<Dialog_AdvancedEncoding>(job); }},
        {"Dialog_ConvertAudio", Make<Dialog_ConvertAudio>()},
        {"Dialog_ScegliConvAudio", Make<Dialog_ScegliConvAudio>()},
        {"Dialog_ConvertiMp3",
         [&tools] { return std::make_unique<Dialog_ConvertiMp3>(tools, WavConverter); }},
        {"Dialog_ConvertNomeAudio", Make<Dialog_ConvertNomeAudio>()},
        {"Dialog_Encode", Make<Dialog_Encode>()},
        {"Dialog_Fast3d",
         [] {
             auto window = std::make_unique<Dialog_Fast3d>();
             // ImpostaValori runs on the new window before the check, so the layout is measured in
             // the state that call leaves it in.
             window->ImpostaValori();
             return window;
         }},
        {"Dialog_HairManuall", Make<Dialog_HairManuall>()},
        {"Dialog_ShowImage", Make<Dialog_ShowImage>()},
        {"Dialog_RemapSkin", Make<Dialog_RemapSkin>()},
        {"Dialog_ShowMetaSequoia", Make<Dialog_ShowMetaSequoia>()},
        {"Dialog_ShowVertices", Make<Dialog_ShowVertices>()},
        {"Dialog_TextureDxf", Make<Dialog_TextureDxf>()},
        {"Dialog_AnimazioniWad", Make<Dialog_AnimazioniWad>()},
        {"Dialog_AnimEditor", Make<Dialog_AnimEditor>()},
        {"Dialog_Bordi", Make<Dialog_Bordi>()},
        {"Dialog_FontEditor", Make<Dialog_FontEditor>()},
        {"Dialog_Icona", Make<Dialog_Icona>()},
        {"Dialog_Select", Make<Dialog_Select>()},
        {"Dialog_Sprite", Make<Dialog_Sprite>()},
        {"Dialog_EditorSprite", Make<Dialog_EditorSprite>()},
    };
    // Windows are checked one after another in table order; because the checks use EXPECT, a
    // failure in one does not stop the rest.
    for (const Opened& window : windows) ExpectEveryButtonReachable(window);
}
