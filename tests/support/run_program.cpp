/*
 * Starts a program through platform::StartProcess with its output captured, reads that output in 4
 * KiB pieces until ReadOutput returns zero or less, then waits for the exit status.
 */
#include "tests/support/run_program.h"

#include "platform/process.h"

namespace testing_support {

std::string RunToEnd(const std::string& program, const std::vector<std::string>& arguments, int& code) {
    platform::StartRequest request;
    request.program = program;
    request.arguments = arguments;
    request.captureOutput = true;
    std::string error;
    auto child = platform::StartProcess(request, error);
    // Set before the start check, so a program that cannot start reports -1.
    code = -1;
    if (!child) return "cannot start: " + error;
    std::string out;
    char buffer[4096];
    long n;
    while ((n = child->ReadOutput(buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    code = child->Wait();
    return out;
}

} // namespace testing_support
