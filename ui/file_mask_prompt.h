#pragma once
#include <string>

// Main-menu entry 2: the mask typed (its first 12 characters, as typed), or
// the current one for an empty line.
std::string FileMaskPrompt(const std::string& currentMask);
