#include "platform/failure.h"

#include <cstdio>
#include <string>

#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/speaker.h"

namespace pc {
namespace {
std::string gLastReport;

const char* ErrorName(int error) {
    switch (error) {
        case 2:
            return "File not found";
        case 3:
            return "Path not found";
        case 4:
            return "Too many open files";
        case 5:
            return "File access denied";
        case 6:
            return "Invalid file handle";
        case 8:
            return "Not enough memory";
        case 11:
            return "Invalid format";
        case 15:
            return "Invalid drive number";
        case 100:
            return "Disk read error";
        case 101:
            return "Disk write error";
        case 103:
            return "File not open";
        case 203:
            return "Heap overflow error";
        case 204:
            return "Invalid pointer operation";
        default:
            return "I/O error";
    }
}
}  // namespace

std::string VisibleText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else if (byte < 0x20 || byte == 0x7F) {
            out += '^';
            out += static_cast<char>(byte ^ 0x40);
        } else {
            out += c;
        }
    }
    return out;
}

const std::string& LastFailureReport() { return gLastReport; }

}  // namespace pc

void Halt(int exitCode) { throw pc::ProgramHalt{exitCode}; }

void IoFailure(int error, std::string_view what) {
    // Nothing of the ended program may stay hooked to the timer or keyboard.
    pc::RestoreBootTimerAndKeyboard();
    if (pc::SpeakerTone() != 0) SpeakerOff();
    pc::ShutdownHost();
    pc::gLastReport = "Runtime error " + std::to_string(error) + " (" + pc::ErrorName(error) +
                      "): " + pc::VisibleText(what);
    std::fprintf(stderr, "%s\n", pc::gLastReport.c_str());
    Halt(error > 0 && error < 256 ? error : 1);
}
