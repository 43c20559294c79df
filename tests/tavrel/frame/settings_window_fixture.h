#pragma once
// A main window started on a test-built level-editor folder, with the Settings tab and the
// launch buttons attached, a scripted UI and a launcher that records every start.
#include "platform/recording_launcher.h"
#include "tavrel/frame/launch_buttons.h"
#include "tavrel/frame/principale.h"
#include "tavrel/frame/settings_tab.h"
#include "tavrel/frame/trle_folders.h"
#include "tests/tavrel/frame/frame_fixtures.h"

#include <QApplication>
#include <QComboBox>
#include <string>
#include <vector>

namespace frame_testing {

class StartedWindow {
  public:
    // `folders` are level-editor folders below the test folder, the first one current.
    explicit StartedWindow(const std::vector<std::string>& folders = {"trle"}) {
        world.MakeEngineFolder();
        std::vector<std::string> paths;
        for (const std::string& folder : folders) paths.push_back(MakeFullTrleFolder(folder));
        world.WriteSettings(paths);
        settings = tavrel::SettingsTab::Attach(window);
        launch = tavrel::LaunchButtons::Attach(window, *settings);
        QObject::connect(&window, &tavrel::Principale::ProgramEnded, [this] { ++ended; });
        window.Form_Load();
        QApplication::processEvents();
    }

    std::string MakeFullTrleFolder(const std::string& relative) const {
        return world.MakeFullTrleFolder(relative);
    }

    std::string Path(std::string_view relative) const { return world.dir / relative; }

    FrameWorld world;
    tavrel::Principale window;
    tavrel::SettingsTab* settings = nullptr;
    tavrel::LaunchButtons* launch = nullptr;
    int ended = 0;
};

} // namespace frame_testing
