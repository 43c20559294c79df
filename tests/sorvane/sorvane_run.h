#pragma once
// A level-editor installation on a wine drive C: for Sorvane's tests: a project naming its map
// by a Windows path (in another letter case than the file on disk), the map itself, the program
// folder for the log, and the fakes for messages, dialogs and the shell.
#include "platform/fake_ui.h"
#include "platform/program_folder.h"
#include "platform/recording_launcher.h"
#include "sorvane/conversion.h"
#include "sorvane/formats/tga_reader.h"
#include "tests/sorvane/sorvane_fixtures.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvane_test {

// Records what a run shows in the status line and the progress bar.
class RecordingView : public sorvane::RunView {
  public:
    std::vector<std::string> infos;
    std::vector<int> progress;
    std::function<void(std::string_view)> onInfo;
    void ShowInfo(std::string_view text) override {
        infos.emplace_back(text);
        if (onInfo) onInfo(text);
    }
    void ShowProgress(int percent) override { progress.push_back(percent); }
};

// Each pixel tells where it came from: x in the high bits, y in the low ones.
inline uint32_t Marked(int x, int y) {
    return static_cast<uint32_t>(x) << 12 | static_cast<uint32_t>(y);
}

inline sorvane::CBitmap MarkedMap(int width, int height) {
    sorvane::CBitmap map(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) map.SetPixel(x, y, Marked(x, y));
    return map;
}

class SorvaneRun : public ::testing::Test {
  public:
    static constexpr const char* kMapName = "C:\\TRLE\\maps\\LEVEL.tga";

    void SetUp() override {
        if (const char* old = std::getenv("WINEPREFIX")) oldPrefix_ = old;
        setenv("WINEPREFIX", (dir / "wine").c_str(), 1);
        dir.MakeFolder("wine/dosdevices");
        dir.MakeFolder("cdrive/TRLE/Maps");
        dir.MakeFolder("cdrive/TRLE/projects");
        dir.MakeFolder("prog");
        std::filesystem::create_directory_symlink(dir / "cdrive", dir / "wine/dosdevices/c:");
        platform::SetProgramFolderOverride(dir / "prog");
    }
    void TearDown() override {
        platform::SetProgramFolderOverride("");
        if (oldPrefix_.empty()) {
            unsetenv("WINEPREFIX");
        } else {
            setenv("WINEPREFIX", oldPrefix_.c_str(), 1);
        }
    }

    std::string MapFile() const { return dir / "cdrive/TRLE/Maps/level.tga"; }
    std::string ProjectFile() const { return dir / "cdrive/TRLE/projects/level.prj"; }

    void WriteMap(const sorvane::CBitmap& map) { dir.Write("cdrive/TRLE/Maps/level.tga", Tga24(map)); }
    void WriteProject(const std::vector<sorvane::TailInfo>& records, uint16_t version = 49) {
        ProjectShape p;
        p.mapName = kMapName;
        p.records = records;
        p.version = version;
        dir.Write("cdrive/TRLE/projects/level.prj", ProjectBytes(p));
    }

    // The "Project File" action with the project chosen in the dialog.
    bool Load() {
        ui.fileAnswers.push_back(ProjectFile());
        return sorvane::LoadProject(state);
    }
    bool Convert(int source, int target, bool repair = false, bool byteSearch = false) {
        sorvane::ConversionRequest r;
        r.sourceAlignment = source;
        r.targetAlignment = target;
        r.repair = repair;
        r.byteSearch = byteSearch;
        return sorvane::ConvertProject(state, r, view);
    }

    // A conversion cut short between its writes, as by a kill: in another process, which ends
    // where the run starts to update the project (the map is written, the project not). Whether
    // the run was cut there.
    bool ConvertCutBetweenItsWrites(int source, int target) {
        const pid_t child = fork();
        if (child < 0) return false;
        if (child == 0) {
            view.onInfo = [](std::string_view text) {
                if (text.starts_with("Updating project")) _exit(0);
            };
            Convert(source, target);
            _exit(1);
        }
        int status = -1;
        return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::vector<sorvane::TailInfo> ProjectRecords() const {
        const std::string bytes = dir.Read("cdrive/TRLE/projects/level.prj");
        sorvane::ProjectTailTable table;
        int count = 0;
        EXPECT_EQ(sorvane::ReadTailTable(bytes, sorvane::FindTailMarker(bytes, false), table, count),
                  sorvane::TailTableResult::Ok);
        return table.records;
    }
    int ProjectVersion() const {
        uint32_t v = 0;
        platform::ReadU32At(dir.Read("cdrive/TRLE/projects/level.prj"), 8, v);
        return static_cast<int>(v & 0xFFFF);
    }
    sorvane::CBitmap MapOnDisk() const {
        sorvane::TgaHeader h;
        sorvane::CBitmap pic;
        std::string error;
        EXPECT_TRUE(sorvane::DecodeTGA(dir.Read("cdrive/TRLE/Maps/level.tga"), h, pic, error)) << error;
        return pic;
    }

    testing_support::TempDir dir;
    platform::FakeUi ui;
    platform::RecordingLauncher launcher;
    RecordingView view;
    sorvane::SorvaneState state;

  private:
    std::string oldPrefix_;
};

} // namespace sorvane_test
