#pragma once
// A command line run through sh in a folder, as a user's shell runs it: its
// exit status (as pclose gives it) and everything it wrote to stdout and stderr.
#include <cstdio>
#include <filesystem>
#include <string>

namespace harness {

struct Ran {
    int status = -1;
    std::string output;
};

inline Ran ShellIn(const std::filesystem::path& dir, const std::string& command) {
    const std::string line = "cd '" + dir.string() + "' && " + command + " 2>&1";
    Ran run;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
    run.status = ::pclose(pipe);
    return run;
}

}  // namespace harness
