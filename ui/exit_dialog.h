#pragma once
#include <cstdint>

// Main-menu entry 13: leaves menuChoice at 13 to end the program, or sets it
// to 11 after No and after a shell.
void ExitDialog(std::uint16_t& menuChoice);
