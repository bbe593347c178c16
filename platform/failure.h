#pragma once
// Ending the program: normally, or on a fatal file failure.
#include <string>
#include <string_view>

// Ends the program with the exit code. The machine puts back what the program
// left hooked, and the host restores the terminal.
[[noreturn]] void Halt(int exitCode);

// A file or directory operation failed and nobody handles it: the run-time
// error report (error number and what failed) is printed after everything is
// restored, and the program ends with the error number as its exit code.
[[noreturn]] void IoFailure(int error, std::string_view what);

namespace pc {

// Text from outside (a file or folder name, a setting) made safe to print on
// a terminal: control bytes become ^X, bytes from 128 up \xNN.
std::string VisibleText(std::string_view text);

// The last run-time error report, as printed; empty until one in this run.
const std::string& LastFailureReport();
void ResetFailureReport();

// Thrown by Halt through the program's frames up to the machine's entry.
struct ProgramHalt {
    int exitCode = 0;
};

}  // namespace pc
