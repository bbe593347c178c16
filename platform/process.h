#pragma once
// Running child programs: argv, never a shell command string.
#include <string_view>

// Runs a program and waits for it; LastDosError then holds 0, or 2 file not
// found, 3 path not found, 5 access denied, 8 not enough memory. The
// command interpreter "C:\COMMAND.COM" is the user's shell.
void RunProgram(std::string_view path, std::string_view tail);
