#pragma once
#include <cstdint>
#include <string>
// The program: start-up, the main loop and shutdown.

// Runs the whole program on the machine; ends through Halt.
void ProgramMain();

void StartUp();
void MainLoop();
[[noreturn]] void ShutDown();
// Runs the command of a main-menu entry; a value outside 1..13 runs nothing.
void RunMenuCommand(std::uint16_t entry);
// Reads lines 5 and 7 of the configuration file; false when it cannot be opened.
bool ReadConfigFile(int& error);
// The same for a configuration file named by its host path.
bool ReadHostConfigFile(const std::string& hostPath, int& error);
