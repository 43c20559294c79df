#pragma once
// Every question whose Yes gives up the user's work, each in the state where a user meets it: a
// window with unsaved work, or a file of the user's that Yes would replace or delete. Shared by
// the table that answers through the scripted services and the one that answers the real boxes.
#include "platform/fake_ui.h"
#include "platform/ui_services.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lost_work {

struct Scene {
    std::shared_ptr<void> world;             // the folders, the program state and the windows
    platform::FakeUi* ui = nullptr;          // the scripted services the scene installed
    std::vector<platform::MsgResult> before; // the answers to the questions asked first
    std::string question;                    // a part of the question's text
    std::function<void()> ask;               // what the user does that asks the question
    std::function<void()> expectKept;        // checks that the work is still there
};

struct Question {
    const char* name;
    std::function<Scene()> make;
};

std::vector<Question> Questions();

} // namespace lost_work
