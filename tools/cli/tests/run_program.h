// Runs the ovilen program as a user would and captures what it prints.
#pragma once
#include <string>
#include <vector>

struct ProgramRun {
    int exitStatus = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs ovilen with arguments; extraEnvironment holds "NAME=value" entries
// added to (or replacing those of) the test's own environment.
ProgramRun RunOvilen(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& extraEnvironment = {});
