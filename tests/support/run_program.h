#pragma once
// Running an outside program to its end from a test.
#include <string>
#include <vector>

namespace testing_support {

// Runs the program with the arguments and returns its standard output and error together; code
// is its exit status, or -1 when it could not start (the text then says why).
std::string RunToEnd(const std::string& program, const std::vector<std::string>& arguments, int& code);

} // namespace testing_support
