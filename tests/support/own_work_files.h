#pragma once
// The functions that change only the programs' own work files (logs, their channels' sockets and
// shared memory, temporary and private folders, downloads and unpacks into places the programs
// name), each with why. The source checks let them change files beside the save helpers and do
// not count their changes against the functions that call them.
#include <string>
#include <vector>

namespace sourcecheck {

struct NamedFunction {
    std::string function; // qualified, as the finder names it
    std::string why;
};

const std::vector<NamedFunction>& OwnWorkFileWriters();

} // namespace sourcecheck
