/*
 * Ends the program by throwing, so that control unwinds to the machine's entry. IoFailure first
 * unhooks the interrupts, silences the speaker and shuts the host down, and only then prints its
 * report and leaves through Halt. The report is also kept, so it can still be read after the
 * unwinding.
 */
#include "platform/failure.h"

#include <cstdio>
#include <string>

#include "platform/dos_errors.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/speaker.h"

namespace pc {
namespace {
std::string gLastReport;

// Numbers without a case of their own share "I/O error"; IoFailure prints the number beside it, so
// they can still be told apart.
const char* ErrorName(int error) {
    switch (error) {
        case doserror::FileNotFound:
            return "File not found";
        case doserror::PathNotFound:
            return "Path not found";
        case doserror::TooManyOpenFiles:
            return "Too many open files";
        case doserror::AccessDenied:
            return "File access denied";
        case doserror::InvalidHandle:
            return "Invalid file handle";
        case doserror::NotEnoughMemory:
            return "Not enough memory";
        case doserror::InvalidFormat:
            return "Invalid format";
        case doserror::InvalidDrive:
            return "Invalid drive number";
        case doserror::DiskRead:
            return "Disk read error";
        case doserror::DiskWrite:
            return "Disk write error";
        case doserror::FileNotOpen:
            return "File not open";
        case doserror::HeapOverflow:
            return "Heap overflow error";
        case doserror::InvalidPointer:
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
        // Where char is signed, bytes from 0x80 up would be negative and miss the first test
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else if (byte < 0x20 || byte == 0x7F) {
            out += '^';
            // Flipping bit 6 gives the caret letter: 0x1B becomes "^[" and 0x7F becomes "^?".
            out += static_cast<char>(byte ^ 0x40);
        } else {
            out += c;
        }
    }
    return out;
}

const std::string& LastFailureReport() { return gLastReport; }
void ResetFailureReport() { gLastReport.clear(); }

}  // namespace pc

// An exception, unlike a call to exit, runs the destructors of the frames it leaves.
void Halt(int exitCode) { throw pc::ProgramHalt{exitCode}; }

void IoFailure(int error, std::string_view what) {
    // Nothing of the ended program may stay hooked to the timer or keyboard.
    pc::RestoreBootTimerAndKeyboard();
    if (pc::SpeakerTone() != 0) SpeakerOff();
    pc::ShutdownHost();
    pc::gLastReport = "Runtime error " + std::to_string(error) + " (" + pc::ErrorName(error) +
                      "): " + pc::VisibleText(what);
    // The report goes through "%s" because a file name in it may contain a percent sign.
    std::fprintf(stderr, "%s\n", pc::gLastReport.c_str());
    // 203 stays 203, while 0, negative numbers and those from 256 up become 1, so a failure never
    // ends with the code for success.
    Halt(error > 0 && error < 256 ? error : 1);
}
