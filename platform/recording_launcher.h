#pragma once
// A Launcher for tests: it records every start and every shell "open" and answers from a queue
// of results the test fills, without starting anything. Constructing it installs it as the
// current launcher; its destructor puts back the previous one.
#include "platform/shell.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class RecordingLauncher : public Launcher {
  public:
    // What the next start gives.
    struct Result {
        bool started = true;
        std::string error; // the reason given when not started
        int exitCode = 0;
        std::string output; // what the program writes, read back when its output is captured
        // The program runs until it is waited for (Wait, which then ends it) or terminated;
        // otherwise it has ended as soon as it starts.
        bool keepsRunning = false;
    };
    // What became of a started fake program; shared with the handle the caller holds.
    struct ChildState {
        bool waited = false;
        bool terminated = false;
        int terminateCode = 0;
        std::string input; // what was written to its input pipe
        bool inputClosed = false;
    };
    struct Call {
        enum class Kind { Start, Open };
        Kind kind = Kind::Start;
        std::string program;
        std::vector<std::string> arguments;
        std::string workingFolder;
        bool hidden = false;
        bool captureOutput = false;
        bool captureErrors = true;
        bool inputPipe = false;
        std::string outputFile;
        std::string errorFile;
        std::shared_ptr<ChildState> child; // null when the start failed
    };

    RecordingLauncher();
    ~RecordingLauncher() override;
    RecordingLauncher(const RecordingLauncher&) = delete;
    RecordingLauncher& operator=(const RecordingLauncher&) = delete;

    std::vector<Call> calls;
    std::deque<Result> results; // one per call, in order; when empty, `defaultResult`
    Result defaultResult;

    std::unique_ptr<ChildProcess> Start(const StartRequest& request, std::string& error) override;
    std::unique_ptr<ChildProcess> Open(const StartRequest& request, std::string& error) override;

  private:
    std::unique_ptr<ChildProcess> Record(Call::Kind kind, const StartRequest& request, std::string& error);

    Launcher* previous_ = nullptr;
};

} // namespace platform
