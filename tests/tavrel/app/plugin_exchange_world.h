#pragma once
// A Tavrel main window with a program folder, a level-editor folder and one plug-in "Kit" whose
// buttons each start the plug-in's program with one argument text; the program answers through
// the plug-in message.
#include "tavrel/app/tavrel_parts.h"
#include "tavrel/frame/principale.h"
#include "tavrel/plugins/plugins_tab.h"
#include "tests/tavrel/frame/frame_fixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

struct ExchangeWorld {
    frame_testing::FrameWorld world;
    tavrel::Principale window;
    tavrel::TavrelParts parts;
    std::string plugin;

    ExchangeWorld(const std::string& programName, std::string_view programBytes,
                  const std::vector<std::string>& buttonArguments) {
        setenv("TAVREL_TEST_CLIENT", (std::string(SUITE_PROGRAM_DIR) + "/tavrel-plugin-message").c_str(), 1);
        world.MakeEngineFolder();
        for (const char* help : {"help_new_script_command.txt", "help_old_script_command.txt"})
            std::filesystem::copy_file(std::string(SUITE_SOURCE_DIR) + "/data/" + help, world.dir / ("program/" + std::string(help)));
        std::filesystem::copy(std::string(SUITE_SOURCE_DIR) + "/data/sample_trle", world.trle,
                              std::filesystem::copy_options::recursive);
        world.WriteSettings({world.trle});
        std::string buttons = "NAME#Kit\r\n";
        for (const std::string& argument : buttonArguments)
            buttons += "BUTTON#Run " + argument + "#" + programName + "#" + argument + "\r\n";
        world.dir.Write("program/plugin_kit.btn", buttons);
        plugin = world.dir.Write("program/plugin_kit/" + programName, programBytes);
        ::chmod(plugin.c_str(), 0755);
        parts = tavrel::InstallTavrelParts(window);
    }

    // Clicks the button and lets the window run until the plug-in has noted its reply.
    std::string RunButton(int button, const std::string& index) {
        parts.Plugins->Pul_PluginButton1_Click(button);
        const std::string reply = "program/plugin_kit/reply" + index + ".txt";
        QElapsedTimer timer;
        timer.start();
        while (!world.dir.Exists(reply) && timer.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return world.dir.Exists(reply) ? world.dir.Read(reply) : "no reply";
    }
};
