#include "platform/recording_launcher.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

class FakeChild final : public ChildProcess {
  public:
    FakeChild(long id, const RecordingLauncher::Result& result, bool captured,
              std::shared_ptr<RecordingLauncher::ChildState> state)
        : id_(id), exitCode_(result.exitCode), output_(result.output), captured_(captured),
          ended_(!result.keepsRunning), state_(std::move(state)) {}

    long Id() const override { return id_; }
    bool Running() override { return !ended_; }
    int Wait() override {
        state_->waited = true;
        ended_ = true;
        return exitCode_;
    }
    bool WaitFor(int) override { return ended_; }
    std::optional<int> ExitCode() override {
        if (!ended_) return std::nullopt;
        return exitCode_;
    }
    long ReadOutput(char* buffer, size_t size) override {
        if (!captured_) return -1;
        const size_t n = std::min(size, output_.size() - readPos_);
        if (n > 0) std::memcpy(buffer, output_.data() + readPos_, n);
        readPos_ += n;
        return static_cast<long>(n);
    }
    void Terminate(int exitCode) override {
        if (ended_) return;
        ended_ = true;
        exitCode_ = exitCode;
        state_->terminated = true;
        state_->terminateCode = exitCode;
    }

  private:
    long id_;
    int exitCode_;
    std::string output_;
    size_t readPos_ = 0;
    bool captured_;
    bool ended_;
    std::shared_ptr<RecordingLauncher::ChildState> state_;
};

} // namespace

RecordingLauncher::RecordingLauncher() {
    previous_ = SetLauncher(this);
}

RecordingLauncher::~RecordingLauncher() {
    SetLauncher(previous_);
}

std::unique_ptr<ChildProcess> RecordingLauncher::Start(const StartRequest& request, std::string& error) {
    return Record(Call::Kind::Start, request, error);
}

std::unique_ptr<ChildProcess> RecordingLauncher::Open(const StartRequest& request, std::string& error) {
    return Record(Call::Kind::Open, request, error);
}

std::unique_ptr<ChildProcess> RecordingLauncher::Record(Call::Kind kind, const StartRequest& request,
                                                        std::string& error) {
    Result result = defaultResult;
    if (!results.empty()) {
        result = results.front();
        results.pop_front();
    }
    Call call;
    call.kind = kind;
    call.program = request.program;
    call.arguments = request.arguments;
    call.workingFolder = request.workingFolder;
    call.hidden = request.hidden;
    call.captureOutput = request.captureOutput;
    call.outputFile = request.outputFile;
    call.errorFile = request.errorFile;
    error.clear();
    if (!result.started) {
        error = result.error;
        calls.push_back(std::move(call));
        return nullptr;
    }
    call.child = std::make_shared<ChildState>();
    auto child = std::make_unique<FakeChild>(static_cast<long>(100000 + calls.size()), result,
                                             request.captureOutput, call.child);
    calls.push_back(std::move(call));
    return child;
}

} // namespace platform
