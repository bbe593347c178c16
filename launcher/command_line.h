#pragma once
// The command line and the ANSIVIEW_ANSI setting, read before the machine
// boots: what to run, or what to print and the exit code to end with.
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/state/appstate.h"

enum class LaunchAction { Run, Print, Fail };

struct CommandLine {
    LaunchAction action = LaunchAction::Run;
    std::string text;      // Print: for stdout; Fail: the one line for stderr
    std::string startDir;  // the folder to start in; empty: the current one
    LaunchOptions options;
    // --png: one picture a file, in the order of options.files.
    std::vector<std::string> pngFiles;
    std::vector<std::string> pngNames;  // each file's name in a folder of pictures
    bool force = false;                 // write over a picture that is there
    int jobs = 0;                       // --jobs: processes drawing at once; 0, one a core
    // Pack members and standard input, read whole before the machine boots,
    // and served from memory under the names the program opens.
    struct MemoryFile {
        std::string name;
        std::string bytes;
        std::uint32_t packedTime = 0;
    };
    std::vector<MemoryFile> memoryFiles;
    bool readsStandardInput = false;  // the keys then come from the terminal
    // Members of a pack left out (encrypted, damaged, too large), one line each.
    std::vector<std::string> warnings;
};

// Standard input is read up to this size: it cannot be sized before it is
// read, and a pipe that never ends must not fill memory.
inline constexpr std::size_t kStandardInputLimit = 64u << 20;

// A lookup of the process's environment, so tests can give their own.
using EnvLookup = std::function<std::string(const char*)>;

// args without the program's name. Files and folders are looked up on the
// host; relative ones from cwd.
// "-" reads standardInput.
CommandLine ParseCommandLine(std::vector<std::string> args, const EnvLookup& env,
                             const std::string& cwd, int standardInput = STDIN_FILENO);

// Serves line's memory files; line must stay where it is for the whole run.
void ServeMemoryFiles(const CommandLine& line);
