#pragma once
// The event loop's watch over started programs (ExitWatcher of platform/process.h): a program
// whose end makes a descriptor readable is watched through it, any other is asked now and then.
// Each watch lives under the application object, so a program that quits while a watched one
// still runs simply drops the watch and leaves that program to run.
#include "platform/process.h"

namespace platform {

class QtExitWatcher final : public ExitWatcher {
  public:
    void Watch(std::shared_ptr<ChildProcess> child, std::function<void(int exitCode)> ended) override;
};

// The watcher of the programs; InstallDesktopServices installs it.
QtExitWatcher& DesktopExitWatcher();

} // namespace platform
