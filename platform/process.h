#pragma once
// Running child programs: argv, never a shell command string.
#include <string_view>

// Runs a program and waits for it, in the current DOS directory's host
// folder; the tail is split on blanks into its arguments. A name without a
// folder is taken from the current directory, never searched for on PATH.
// A DOS executable (.com, or .exe with the MZ header) runs through the DOS
// emulator, when one is set and installed. "C:\\COMMAND.COM" (any case) is
// the user's shell. LastDosError then holds 0, or 2 file not found (also:
// no emulator, no shell), 3 path not found, 5 access denied (not
// executable, a folder), 8 not enough memory, 11 not a program format the
// host can run. The child's exit code is not read.
void RunProgram(std::string_view path, std::string_view tail);
