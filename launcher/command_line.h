#pragma once
// The command line and the ANSIVIEW_ANSI setting, read before the machine
// boots: what to run, or what to print and the exit code to end with.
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
    bool force = false;  // write over a picture that is there
    int jobs = 0;        // --jobs: processes drawing at once; 0, one a core
};

// A lookup of the process's environment, so tests can give their own.
using EnvLookup = std::function<std::string(const char*)>;

// args without the program's name. Files and folders are looked up on the
// host; relative ones from cwd.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const EnvLookup& env,
                             const std::string& cwd);
