/*
 * Test launcher in which Start and Open both go through Record. Record takes the next queued
 * Result, or defaultResult, and appends a Call describing the request. It then either reports the
 * queued error or returns a FakeChild. The FakeChild and its Call share a ChildState, so a test
 * reads from `calls` what the code under test did with the handle: waits, termination and input
 * written. Output comes from the Result's string, or from a real pipe once a descriptor is asked
 * for.
 */
#include "platform/recording_launcher.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

class FakeChild final : public ChildProcess {
  public:
    // A child made with keepsRunning false starts out already ended, so Running is false and
    // ExitCode is available at once.
    FakeChild(long id, const RecordingLauncher::Result& result, bool captured, bool inputPipe,
              std::shared_ptr<RecordingLauncher::ChildState> state)
        : id_(id), exitCode_(result.exitCode), output_(result.output), captured_(captured),
          inputPipe_(inputPipe), ended_(!result.keepsRunning), state_(std::move(state)) {}
    ~FakeChild() override {
        for (const int fd : pipe_)
            if (fd >= 0) close(fd);
    }
    FakeChild(const FakeChild&) = delete;
    FakeChild& operator=(const FakeChild&) = delete;

    long Id() const override { return id_; }
    bool Running() override { return !ended_; }
    // Never blocks: it closes the pipe's writing end so a reader sees end of output, then ends the
    // child with its exit code.
    int Wait() override {
        state_->waited = true;
        EndOutput();
        ended_ = true;
        return exitCode_;
    }
    // The timeout is ignored; the answer is only whether the child has already ended.
    bool WaitFor(int) override { return ended_; }
    std::optional<int> ExitCode() override {
        if (!ended_) return std::nullopt;
        return exitCode_;
    }
    // Returns -1 when output is not captured. Once OutputDescriptor has moved the rest into a
    // pipe, reads come from the pipe, and they return 0 only after the writing end is closed.
    // Otherwise bytes are copied from output_, and 0 means all of it was read.
    long ReadOutput(char* buffer, size_t size) override {
        if (!captured_) return -1;
        if (pipe_[0] >= 0) {
            for (;;) {
                const ssize_t n = read(pipe_[0], buffer, size);
                if (n < 0 && errno == EINTR) continue;
                return static_cast<long>(n);
            }
        }
        const size_t n = std::min(size, output_.size() - readPos_);
        if (n > 0) std::memcpy(buffer, output_.data() + readPos_, n);
        readPos_ += n;
        return static_cast<long>(n);
    }
    // The output not read yet moves into a real pipe (small outputs only), whose writing end
    // stays open while the program runs.
    int OutputDescriptor() override {
        if (!captured_) return -1;
        if (pipe_[0] < 0 && pipe2(pipe_, O_CLOEXEC) == 0) {
            const std::string rest = output_.substr(readPos_);
            readPos_ = output_.size();
            // Writes are retried on EINTR; any other failure, or a write of zero, stops with the
            // output cut short.
            for (size_t done = 0; done < rest.size();) {
                const ssize_t n = write(pipe_[1], rest.data() + done, rest.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            // For a child that has already ended, the writing end closes at once, so reads reach
            // end of file after the rest.
            if (ended_) EndOutput();
        }
        return pipe_[0];
    }
    bool WriteInput(std::string_view data) override {
        // Input is refused without an input pipe, after CloseInput, or once the child has ended.
        // Accepted data is appended to the shared state for the test to inspect.
        if (!inputPipe_ || state_->inputClosed || ended_) return false;
        state_->input.append(data);
        return true;
    }
    void CloseInput() override {
        if (inputPipe_) state_->inputClosed = true;
    }
    void Terminate(int exitCode) override {
        // Terminating a child that has already ended changes nothing, so terminateCode records the
        // first termination only.
        if (ended_) return;
        EndOutput();
        ended_ = true;
        exitCode_ = exitCode;
        state_->terminated = true;
        state_->terminateCode = exitCode;
    }

  private:
    void EndOutput() {
        if (pipe_[1] >= 0) close(pipe_[1]);
        pipe_[1] = -1;
    }

    long id_;
    int exitCode_;
    std::string output_;
    size_t readPos_ = 0;
    bool captured_;
    bool inputPipe_;
    bool ended_;
    int pipe_[2] = {-1, -1};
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
    // Results are used up one per call in order, failed starts included; once the queue is empty,
    // every call gets defaultResult.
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
    call.captureErrors = request.captureErrors;
    call.inputPipe = request.inputPipe;
    call.outputFile = request.outputFile;
    call.errorFile = request.errorFile;
    error.clear();
    // A failed start is still recorded with a null child, and the caller gets the queued error.
    if (!result.started) {
        error = result.error;
        calls.push_back(std::move(call));
        return nullptr;
    }
    call.child = std::make_shared<ChildState>();
    // Ids start at 100000 and grow with the number of recorded calls, so failed starts use up an
    // id too. For example, the first call gets 100000 and the third gets 100002.
    auto child = std::make_unique<FakeChild>(static_cast<long>(100000 + calls.size()), result,
                                             request.captureOutput, request.inputPipe, call.child);
    calls.push_back(std::move(call));
    return child;
}

} // namespace platform
