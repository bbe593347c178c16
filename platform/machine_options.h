#pragma once
// What a machine is booted with: its folders, drives, mouse driver and the
// programs that stand for DOS's own.
#include <cstdint>
#include <map>
#include <string>

namespace pc {

enum class MouseDriverKind : std::uint8_t { None, Microsoft, Logitech };

struct MachineOptions {
    // Host folder that is the current directory at start.
    std::string startDir;
    // Drive letters (capitals) and the host folders they stand for; C: is /
    // unless given here.
    std::map<char, std::string> drives;
    MouseDriverKind mouse = MouseDriverKind::Microsoft;
    std::uint32_t randomSeed = 0;
    // Runs DOS executables; empty: none installed.
    std::string dosEmulator = "dosbox";
    // The user's shell, which stands for the command interpreter.
    std::string shell = "/bin/sh";
};

}  // namespace pc
