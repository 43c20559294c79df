// The sample level-editor folder on its own is enough to try the tool windows: each window opens
// the sample's file from the folder it starts its file dialog in and does its main job on it. The
// sample's files are what make_sample_wads and make_sample_files write now.
#include "platform/atomic_file.h"
#include "platform/shell.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "shared/widgets/click_handlers.h"
#include "tavrel/app/cabinet_tool.h"
#include "tavrel/app/doctor_tools.h"
#include "tavrel/app/media_tools.h"
#include "tavrel/app/mesh_tools.h"
#include "tavrel/app/video_tools.h"
#include "tavrel/frame/first_run.h"
#include "tavrel/frame/objects_h.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/settings_fields.h"
#include "tavrel/frame/ui_texts.h"
#include "tavrel/plugins/dialog_doctor.h"
#include "tavrel/tools/level/cabinet_file.h"
#include "tavrel/tools/level/dialog_metacabinet.h"
#include "tavrel/tools/media/audio_formats.h"
#include "tavrel/tools/media/dialog_convertaudio.h"
#include "tavrel/tools/media/dialog_convertnomeaudio.h"
#include "tavrel/tools/media/dialog_encode.h"
#include "tavrel/tools/mesh/dialog_fast3d.h"
#include "tavrel/tools/mesh/dialog_remapskin.h"
#include "tavrel/tools/mesh/dialog_texturedxf.h"
#include "tavrel/tools/mesh/dxf_restore.h"
#include "tavrel/tools/wad/anim_fixer.h"
#include "tavrel/tools/wad/dialog_animazioniwad.h"
#include "tavrel/tools/wad/dialog_animeditor.h"
#include "tavrel/tools/wad/dialog_fonteditor.h"
#include "tavrel/tools/wad/dialog_icona.h"
#include "tavrel/tools/wad/dialog_sprite.h"
#include "tavrel/tools/wad/font_block.h"
#include "tests/tavrel/frame/window_pictures.h"
#include "tests/tavrel/tools/wad/wad_world.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

using namespace tavrel;
using platform::MsgResult;

namespace {

const std::string kSample = std::string(SUITE_SOURCE_DIR) + "/data/sample_trle";

std::string Slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string Bytes(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(platform::ReadFileBytes(path, bytes)) << path;
    return bytes;
}

// A copy of the sample folder, as scripts/run.sh makes it (with the built tomb4.exe), loaded as
// the current level-editor folder with its own objects.h.
class SampleFolderTest : public ::testing::Test {
  protected:
    SampleFolderTest() {
        std::filesystem::copy(kSample, world.trle,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(SUITE_SAMPLE_TOMB4, world.trle + "/tomb4.exe",
                                   std::filesystem::copy_options::overwrite_existing);
        world.dir.Write("program/setfont.bin", Bytes(std::string(SUITE_PROGRAM_DIR) + "/setfont.bin"));
        world.scope.state().TrleLogFolder = world.dir.MakeFolder("trle/TEMP_LOGs");
        EXPECT_TRUE(ReadObjectsH(world.trle + "/objects.h"));
    }

    // Answers the next file dialog with the sample file `name` of the folder the dialog starts in,
    // which must be the sample's wads folder.
    void Choose(const std::string& name) { world.ui.fileAnswers.push_back(world.wads + "/" + name); }
    void ExpectDialogStartedInWads() {
        ASSERT_FALSE(world.ui.fileRequests.empty());
        EXPECT_EQ(Slashes(world.ui.fileRequests.back().initialFolder), world.wads);
    }
    static void SavePicture(QWidget& window, const char* name) {
        window.show();
        QApplication::processEvents();
        frame_testing::SaveWindowPicture(window, name);
    }

    // Clicks the tool button `name` of a main window that has the tools of `install`.
    static void ClickToolButton(void (*install)(Principale&), const char* name) {
        Principale window;
        install(window);
        auto* button = qobject_cast<QPushButton*>(window.Control(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }

    wad_testing::WadWorld world;
};

// Outside programs start for real while it lives, in place of the fixture's recording.
struct RealPrograms {
    platform::Launcher* recording = platform::SetLauncher(nullptr);
    ~RealPrograms() { platform::SetLauncher(recording); }
};

// Runs `act` on the first visible top-level window of the class once the event loop runs: a
// modal tool window, while its button's click waits for it.
template <typename Window> void WhenShown(std::function<void(Window&)> act) {
    QTimer::singleShot(0, [act] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<Window*>(top); window && window->isVisible()) return act(*window);
        ADD_FAILURE() << "no window shown";
    });
}

} // namespace

TEST(SampleFolder, FilesAreWhatTheGeneratorsWrite) {
    testing_support::TempDir dir;
    const std::string out = dir.MakeFolder("out");
    const std::string wads = dir.MakeFolder("out/graphics/wads");
    const std::string makeWads = std::string("'") + SUITE_MAKE_SAMPLE_WADS + "' '" + SUITE_PROGRAM_DIR +
                                 "/setfont.bin' '" + wads + "'";
    ASSERT_EQ(std::system(makeWads.c_str()), 0);
    const std::string makeFiles = std::string("'") + SUITE_MAKE_SAMPLE_FILES + "' '" + out + "'";
    ASSERT_EQ(std::system(makeFiles.c_str()), 0);
    // Every file written is checked in as written, and the folders that only the generators fill
    // hold nothing else.
    std::set<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = std::filesystem::relative(entry.path(), out).string();
        EXPECT_TRUE(Bytes(entry.path().string()) == Bytes(kSample + "/" + name)) << name;
        written.insert(name);
    }
    for (const char* folder : {"audio", "graphics/wads", "maps", "movies"})
        for (const auto& entry : std::filesystem::directory_iterator(kSample + "/" + folder)) {
            const std::string name = std::filesystem::relative(entry.path(), kSample).string();
            EXPECT_TRUE(written.contains(name)) << name << " is not written by a generator";
        }
}

TEST_F(SampleFolderTest, AnimationWatcherAndFixerShowTheSampleWad) {
    Dialog_AnimazioniWad watcher;
    watcher.ImpostaValori();
    Choose("sample.wad");
    watcher.Pul_ScegliFile_Click();
    ExpectDialogStartedInWads();
    EXPECT_EQ(Slashes(State().MainWad.WadPath), world.wads + "/sample.wad");
    EXPECT_TRUE(watcher.Combo_Slot->currentText().endsWith(": LARA"));
    EXPECT_EQ(watcher.List_Animazioni->count(), 3);
    SavePicture(watcher, "sample_animation_watcher");
    watcher.close();

    // The fixer's first view lists the one faulty animation: ANIMATING1's that leads into the
    // character's.
    Dialog_AnimEditor fixer;
    fixer.ImpostaValori();
    Choose("sample.wad");
    fixer.Pul_ChooseWad_Click();
    ExpectDialogStartedInWads();
    ASSERT_EQ(fixer.List_Anim->count(), 1);
    EXPECT_TRUE(fixer.List_Anim->item(0)->text().startsWith("  27"));
    EXPECT_TRUE(fixer.List_Anim->item(0)->text().endsWith("Invalid Next Animation Index"));
    SavePicture(fixer, "sample_animation_fixer");
    EXPECT_TRUE(world.ui.Messages().empty()) << world.ui.Messages().front();
}

TEST_F(SampleFolderTest, SkinRemappingRemapsTheSampleCharacter) {
    const std::string wad = world.wads + "/sample.wad";
    const std::string before = Bytes(wad);
    Dialog_RemapSkin window;
    window.ImpostaValori();
    Choose("sample.wad");
    window.Pul_SfogliaWad_Click();
    ExpectDialogStartedInWads();
    EXPECT_EQ(window.Combo_LaraSkin->currentText(), "LARA_SKIN");
    window.Pul_Start_Click();
    ASSERT_FALSE(world.ui.Messages().empty());
    EXPECT_EQ(world.ui.Messages().back(), GetUiText(245)); // neither errors nor warnings
    EXPECT_GT(window.Remapper().Stats.JointsElaborated, 0);
    EXPECT_TRUE(Bytes(wad) != before);
    EXPECT_TRUE(Bytes(world.wads + "/sample_OLD_1.wad") == before);
    SavePicture(window, "sample_skin_remapping");
}

TEST_F(SampleFolderTest, SpriteToolsAndFontEditorOpenTheSampleSwd) {
    Dialog_Sprite formatter;
    formatter.ImpostaValori();
    Choose("sample.swd");
    formatter.Pul_ScegliWad_Click();
    ExpectDialogStartedInWads();
    ASSERT_EQ(formatter.Combo_Sprites->count(), 3);
    EXPECT_EQ(formatter.Combo_Sprites->itemText(0), "35: DEFAULT_SPRITES  Textures=4");
    formatter.close();

    Dialog_EditorSprite editor;
    editor.ImpostaValori();
    Choose("sample.swd");
    editor.Pul_ScegliWad_Click();
    ExpectDialogStartedInWads();
    ASSERT_EQ(editor.Combo_Texture->count(), 4);
    const QImage sprite = editor.Picture1->Image();
    ASSERT_EQ(sprite.size(), QSize(64, 64));
    EXPECT_NE(sprite.pixel(32, 32), qRgb(255, 0, 255)); // the ring's centre is drawn
    EXPECT_EQ(sprite.pixel(0, 0), qRgb(255, 0, 255));   // its corner is transparent
    SavePicture(editor, "sample_sprite_editor");
    editor.close();

    // The font editor reads the formatting block stored in the font slot: the shipped one.
    Dialog_FontEditor font;
    ASSERT_TRUE(font.ImpostaValori());
    State().Font = FontFormatting{};
    Choose("sample.swd");
    font.Pul_ScegliWad_Click();
    ExpectDialogStartedInWads();
    EXPECT_TRUE(world.ui.Messages().empty()) << world.ui.Messages().front();
    EXPECT_TRUE(SerializeFontFormatting(State().Font) == Bytes(world.program + "/setfont.bin"));
    SavePicture(font, "sample_font_editor");
}

TEST_F(SampleFolderTest, IconReplacerWritesTheSampleExecutablesIcon) {
    const std::string exe = world.trle + "/tomb4.exe";
    const std::string before = Bytes(exe);
    std::string text;
    EXPECT_EQ(IdentifyTomb4Exe(exe, text), 1);
    Dialog_Icona window;
    window.ImpostaValori();
    EXPECT_TRUE(world.ui.Messages().empty()) << world.ui.Messages().front();
    EXPECT_EQ(window.Label_Size->text(), "32x32");
    window.Picture_Icona->Image().fill(qRgb(200, 40, 40));
    window.show();
    window.Pul_ReplaceIcona_Click();
    EXPECT_TRUE(world.ui.Messages().empty()) << world.ui.Messages().front();
    EXPECT_FALSE(window.isVisible());
    const std::string after = Bytes(exe);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(Bytes(world.trle + "/tomb4_icon_backup.exe") == before);
    // Only the icon's colour table, pixels and mask changed: the program's icon image, whose
    // header stays in front of them.
    constexpr size_t kColours = 0xC0330, kEnd = 0xC0B30 + 128;
    EXPECT_TRUE(after.substr(0, kColours) == before.substr(0, kColours));
    EXPECT_TRUE(after.substr(kEnd) == before.substr(kEnd));
    EXPECT_TRUE(after.substr(kColours, kEnd - kColours) != before.substr(kColours, kEnd - kColours));
    EXPECT_EQ(after.substr(kColours - 40, 4), std::string("\x28\0\0\0", 4)); // the image header
    EXPECT_EQ(IdentifyTomb4Exe(exe, text), 1);
}

// The stand-in reads as a release-1 build: a loaded folder keeps it while the engine folder has no
// game executable, and takes the engine folder's one (here a prepared release-2 build) over it.
TEST_F(SampleFolderTest, TheStandInExecutableGivesWayToTheEngineFoldersOne) {
    const std::string exe = world.trle + "/tomb4.exe";
    const std::string standIn = Bytes(exe);
    world.dir.MakeFolder("program/zarnak");
    UpdateTrleEngineFiles(world.trle);
    EXPECT_TRUE(Bytes(exe) == standIn);

    std::string game(kTomb4SizeRelease2, '\x5a');
    game[kTomb4ReleaseOffset] = char(4952 & 0xff);
    game[kTomb4ReleaseOffset + 1] = char(4952 >> 8);
    game.replace(kTomb4LibraryNameOffset, kEngineLibraryName.size(), kEngineLibraryName);
    world.dir.Write("program/zarnak/tomb4.exe", game);
    UpdateTrleEngineFiles(world.trle);
    EXPECT_TRUE(Bytes(exe) == game);
}

// The audio tools start in the sample's audio folder (the renamer) or are pointed at its tracks
// (the converter): the short track names get their long names, and the standard track is
// converted to the game's 4-bit layout and, through lame and madplay, to an mp3 and back.
TEST_F(SampleFolderTest, AudioToolsWorkOnTheSampleTracks) {
    RealPrograms real; // lame and madplay
    world.dir.Write("program/chronicles_track_names.txt",
                    Bytes(std::string(SUITE_SOURCE_DIR) + "/data/chronicles_track_names.txt"));
    const std::string audio = world.trle + "/audio";
    WhenShown<Dialog_ConvertNomeAudio>([&](Dialog_ConvertNomeAudio& renamer) {
        EXPECT_EQ(Slashes(renamer.AudioFolder()), audio);
        renamer.Pul_Tomb4_Short2Long_Click();
        SavePicture(renamer, "sample_track_renamer");
        renamer.Pul_Esci_Click();
    });
    ClickToolButton(InstallMediaTools, "Pul_SuoniWav");
    ASSERT_FALSE(world.ui.Messages().empty());
    EXPECT_EQ(world.ui.Messages().back(),
              "Found 3 short audio tracks\r\nRenamed 3 audio track in long format name");
    for (const char* name : {"000_Attack_part_i.wav", "005_Secret.wav", "047_dig.wav"})
        EXPECT_TRUE(FileExists(audio + "/" + name)) << name;

    struct Direction {
        const char* button;
        std::string source, target;
    };
    const std::string out = world.dir.MakeFolder("out");
    for (const Direction& direction :
         {Direction{"Pul_ConvWav2Wav", audio + "/000_Attack_part_i.wav", out + "/000_Attack_part_i.wav"},
          Direction{"Pul_ConvWav2Mp3", audio + "/000_Attack_part_i.wav", out + "/000_Attack_part_i.mp3"},
          Direction{"Pul_ConvMp32Wav", out + "/000_Attack_part_i.mp3",
                    world.dir.MakeFolder("decoded") + "/000_Attack_part_i.wav"}}) {
        SCOPED_TRACE(direction.button);
        world.ui.shown.clear();
        WhenShown<Dialog_ScegliConvAudio>([&](Dialog_ScegliConvAudio& chooser) {
            WhenShown<Dialog_ConvertAudio>([&](Dialog_ConvertAudio& converter) {
                world.ui.fileAnswers.push_back(direction.source);
                converter.Pul_AddFile_Click();
                EXPECT_EQ(converter.WorkFileCount, 1);
                world.ui.folderAnswers.push_back(Slashes(GetFileFolder(direction.target)));
                converter.Pul_SfogliaDirOut_Click();
                SavePicture(converter, "sample_audio_converter");
                world.ui.messageAnswers = {MsgResult::No, MsgResult::Yes}; // no listening; leave
                converter.Pul_Converti_Click();
                EXPECT_TRUE(converter.ExitValue);
                if (converter.isVisible()) converter.reject();
            });
            chooser.findChild<QPushButton*>(direction.button)->click();
        });
        ClickToolButton(InstallMediaTools, "Pul_AudioConverter");
        EXPECT_TRUE(world.ui.ShowedMessageContaining("Audio convertion complete"))
            << testing::PrintToString(world.ui.Messages());
        ASSERT_TRUE(FileExists(direction.target));
    }
    // Both wav targets are in the game's 4-bit layout, the window's first choice.
    for (const std::string& wav :
         {out + "/000_Attack_part_i.wav", world.dir / "decoded/000_Attack_part_i.wav"}) {
        const WavHead head = ReadWavHead(wav);
        EXPECT_EQ(head.BitsPerSample, 4) << wav;
        EXPECT_EQ(head.Channels, 2) << wav;
        EXPECT_EQ(head.SampleRate, 44100) << wav;
    }
    EXPECT_GT(FirstMp3BitRate(Bytes(out + "/000_Attack_part_i.mp3")), 0);
}

// The DXF restorer pairs the sample box as the mesh editor left it with the wad tool's export and
// writes it with the export's texture layers; Fast 3D turns the exported box and saves it.
TEST_F(SampleFolderTest, DxfToolsWorkOnTheSampleBox) {
    WhenShown<Dialog_TextureDxf>([&](Dialog_TextureDxf& restorer) {
        Choose("sample_box.dxf");
        restorer.Pul_SfogliaDfxStrPix_Click();
        ExpectDialogStartedInWads();
        Choose("sample_box_meta.dxf");
        restorer.Pul_SfogliaMetaSequoia_Click();
        ExpectDialogStartedInWads();
        SetChecked(restorer.Check_FacceDubbio, true);
        SavePicture(restorer, "sample_dxf_restorer");
        restorer.Pul_TextureDxf_Click();
        if (restorer.isVisible()) restorer.reject();
    });
    ClickToolButton(InstallMeshTools, "Pul_TexturizeDxfFile");
    const std::string restored = world.wads + "/sample_box_meta_RE_TEX.dxf";
    ASSERT_TRUE(FileExists(restored)) << testing::PrintToString(world.ui.Messages());
    EXPECT_EQ(world.ui.Messages().back(),
              GetUiText(347, Slashes(restored), "5", "5", "0") + GetUiText(348, "4", "3", "1", "1"));
    DxfMesh mesh;
    ASSERT_TRUE(ReadDxfFile(restored, mesh, false, {}));
    std::vector<std::string> faces;
    for (const DxfFace& face : mesh.Faces) faces.push_back(face.Layer.Name);
    EXPECT_EQ(faces, (std::vector<std::string>{"TEXTUR_0001_1_0", "TEXTUR_0002_1_0", "TEXTUR_0003_2_0",
                                               "FLIPED_0004_1_0", "TEXTUR_0000_0_0"}));

    Principale window;
    InstallMeshTools(window);
    qobject_cast<QPushButton*>(window.Control("Pul_Fast3d"))->click();
    Dialog_Fast3d* fast3d = OpenFast3dWindow(window);
    ASSERT_NE(fast3d, nullptr);
    Choose("sample_box.dxf");
    fast3d->Pul_ChooseDxf_Click();
    ExpectDialogStartedInWads();
    ASSERT_EQ(fast3d->Fast3dMesh.FaceCount(), 4);
    EXPECT_EQ(fast3d->Label_SizeX->text(), "400");
    EXPECT_EQ(fast3d->Label_SizeY->text(), "400");
    EXPECT_EQ(fast3d->Label_SizeZ->text(), "200");
    const std::string turned = world.wads + "/sample_box_turned.dxf";
    world.ui.fileAnswers.push_back(turned);
    fast3d->Pul_Rotate_Click();
    EXPECT_EQ(world.ui.Messages().back(), "Saved dxf ok");
    DxfMesh saved;
    ASSERT_TRUE(ReadDxfFile(turned, saved, false, {true, true}));
    EXPECT_EQ(saved.FaceCount(), 4);
    EXPECT_NE(saved.MaxX, fast3d->Fast3dMesh.MaxX);
    SavePicture(*fast3d, "sample_fast3d");
}

// The doctor starts its project dialog in the sample's maps folder and examines the sample
// project: a sound version-49 table of 64-pixel textures and a QV header. The project names its
// map and wad in a level-editor folder at C:\trle, which this installation has not.
TEST_F(SampleFolderTest, DoctorExaminesTheSampleProject) {
    const char* savedPrefix = std::getenv("WINEPREFIX");
    const std::string saved = savedPrefix ? savedPrefix : "";
    setenv("WINEPREFIX", world.dir.MakeFolder("wine").c_str(), 1);
    std::string report;
    WhenShown<Dialog_Doctor>([&](Dialog_Doctor& doctor) {
        world.ui.fileAnswers.push_back(world.trle + "/maps/sample.prj");
        doctor.Pul_SfogliaPrj_Click();
        ASSERT_FALSE(world.ui.fileRequests.empty());
        EXPECT_EQ(Slashes(world.ui.fileRequests.back().initialFolder), world.trle + "/maps");
        doctor.Pul_Start_Click();
        report = doctor.Text_Responso->toPlainText().toStdString();
        SavePicture(doctor, "sample_doctor");
        doctor.Pul_Quit_Click();
    });
    ClickToolButton(InstallDoctorTools, "Pul_Doctor");
    if (savedPrefix)
        setenv("WINEPREFIX", saved.c_str(), 1);
    else
        unsetenv("WINEPREFIX");

    const std::string project = world.trle + "/maps/sample.prj";
    for (const std::string& line :
         {"Last Project .. : \"" + project + "\"", std::string("\tVersion: 49"),
          std::string("\tTgaPath: \"C:\\trle\\maps\\sample.tga\""), std::string("\tTotTails: 256"),
          std::string("\tExtra QV Header: 1.0.0.0 version"),
          std::string("WARNING: cann't find the tga path file: \"C:\\trle\\maps\\sample.tga\""),
          std::string("WARNING the path of wad file in the project doesn't exist: "
                      "\"C:\\trle\\graphics\\wads\\sample.swd\"")})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    for (const char* fault : {"failed parsing", "tail infos is not valid", "ubnormal size",
                              "Extra QV Header in", "animated textures", "aniamted textures"})
        EXPECT_EQ(report.find(fault), std::string::npos) << fault << "\n" << report;
}

// The WMV encoder, with our utility (which drives ffmpeg), turns the sample's AVI movie into a WMV
// movie.
TEST_F(SampleFolderTest, WmvEncoderEncodesTheSampleMovie) {
    RealPrograms real;
    // A first start's preferences, with our utility as the encoder.
    ProgramSettings& settings = State().Settings;
    const std::string trle = settings.CurrentTrleFolder.Value();
    SetNewRecordDefaults(settings, 0);
    FillEncoderListDefaults(settings);
    settings.CurrentTrleFolder.Set(trle);
    settings.WmvEncoderPath.Set(std::string(SUITE_PROGRAM_DIR) + "/wm8eutil");
    Principale window;
    InstallVideoTools(window);
    qobject_cast<QPushButton*>(window.Control("Pul_WmvEncoder"))->click();
    auto* encoder = window.findChild<Dialog_Encode*>("Dialog_Encode");
    ASSERT_NE(encoder, nullptr);
    world.ui.fileAnswers.push_back(world.trle + "/movies/sample.avi");
    encoder->Pul_Browse_Click();
    EXPECT_EQ(encoder->SourceInfo.FrameWidth, 32);
    EXPECT_EQ(encoder->SourceInfo.FrameHeight, 24);
    EXPECT_EQ(encoder->SourceInfo.FrameRate, 10);
    EXPECT_EQ(encoder->SourceInfo.DurationMs, 1000);
    EXPECT_TRUE(world.ui.Messages().empty()) << world.ui.Messages().front();

    const std::string wmv = world.dir / "sample.wmv";
    world.ui.fileAnswers.push_back(wmv);
    world.ui.messageAnswers = {MsgResult::No}; // not played
    encoder->Pul_Encode_Click();
    EXPECT_EQ(world.ui.Messages(), std::vector<std::string>{GetUiText(330, wmv)}) << encoder->LastReport;
    SavePicture(*encoder, "sample_wmv_encoder");
    std::string bytes;
    ASSERT_TRUE(platform::ReadFileBytes(wmv, bytes));
    // An ASF file: its header object's identifier.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x30\x26\xB2\x75"));
    EXPECT_GT(encoder->TargetInfo.FrameWidth, 0);
    encoder->Pul_Close_Click();
}

// The MetaTr cabinet starts its level dialog in the sample's data and its cabinet dialog in
// graphics/wads, where the cabinet takes the name of the sample's wad without a question.
TEST_F(SampleFolderTest, MetaCabinetMakesACabinetOfTheSampleLevel) {
    const std::string level = world.trle + "/data/sample.tr4";
    const std::string cabinet = world.wads + "/sample.mtcab";
    WhenShown<Dialog_MetaCabinet>([&](Dialog_MetaCabinet& window) {
        world.ui.shown.clear();
        world.ui.fileAnswers = {level, cabinet};
        window.Pul_Crea_MetaCabinet_Click();
        ASSERT_EQ(world.ui.fileRequests.size(), 2u);
        EXPECT_EQ(Slashes(world.ui.fileRequests[0].initialFolder), world.trle + "/data");
        EXPECT_EQ(Slashes(world.ui.fileRequests[1].initialFolder), world.wads);
        SavePicture(window, "sample_metacabinet");
        window.reject();
    });
    ClickToolButton(InstallCabinetTool, "Pul_MetaCabinet");
    EXPECT_EQ(world.ui.Messages(), std::vector<std::string>{"Created successfully cabinet file: " + cabinet});
    CabinetHeader header;
    std::string error;
    ASSERT_TRUE(ReadCabinetHeader(cabinet, header, error)) << error;
    // The level was kept as it was in data/CAB_COPY, which the cabinet names.
    EXPECT_TRUE(Bytes(world.trle + "/data/CAB_COPY/sample.tr4") == Bytes(level));
    EXPECT_NE(header.MetaTr4Path.find("CAB_COPY"), std::string::npos) << header.MetaTr4Path;
}
