#pragma once
#include <string>

// Main-menu entry 1: asks for a directory until one can be entered or the
// line is empty; the current directory (and drive) is then the one asked for.
void DirectoryPrompt(const std::string& startDir, std::string& currentDir);
