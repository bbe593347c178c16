/*
 * Keeps the interrupt vector table in emulated memory and ties far addresses to C++ routines. A
 * vector holds just an address; CallHandler looks that up among the routines PlaceRoutine
 * registered, so a handler can be read, saved and replaced as plain data. ResetInterrupts has to
 * come first: it fills the table, notes the boot handlers and installs the run-time library's own
 * set, which SwapInterruptVectors later exchanges with the saved one.
 */
#include "platform/interrupts.h"

#include <array>
#include <unordered_map>
#include <vector>

namespace pc {
namespace {

// Where the IBM BIOS keeps its handlers; F000:FF53 is its bare IRET.
constexpr FarPtr kBiosTimer{0xF000, 0xFEA5};
constexpr FarPtr kBiosKeyboard{0xF000, 0xE987};
constexpr FarPtr kBiosIret{0xF000, 0xFF53};
// The program's own routines are placed in its code segment, 16 bytes apart.
constexpr std::uint16_t kProgramCodeSegment = 0x1000;

// The run-time library's start hooks these vectors with its own handlers and
// keeps the ones it found; SwapInterruptVectors exchanges the two sets.
constexpr std::array<std::uint8_t, 19> kRuntimeVectors{0x00, 0x02, 0x1B, 0x21, 0x23, 0x24, 0x34,
                                                       0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B,
                                                       0x3C, 0x3D, 0x3E, 0x3F, 0x75};
constexpr std::uint16_t kRuntimeSegment = 0x0F00;

// Keyed by linear address, so 1000:0010 and 1001:0000, which name the same byte, reach the same
// routine.
std::unordered_map<std::uint32_t, InterruptRoutine> gRoutines;
// A routine's index here fixes its offset, so entries are only appended until the next reset.
std::vector<InterruptRoutine> gProgramRoutines;
std::array<FarPtr, kRuntimeVectors.size()> gRuntimeSaved{};
FarPtr gBootTimer, gBootKeyboard;
bool gInInterrupt = false;

// Each vector takes 4 bytes from address 0, so vector 8 lies at 0x20.
std::uint8_t* VectorBytes(std::uint8_t number) { return Memory() + 4u * number; }

void RuntimeHandler() {}

}  // namespace

void PlaceRoutine(FarPtr address, InterruptRoutine routine) {
    gRoutines[address.Linear()] = routine;
}

FarPtr BiosTimerHandler() { return gBootTimer; }
FarPtr BiosKeyboardHandler() { return gBootKeyboard; }

bool InInterrupt() { return gInInterrupt; }

// The earlier value is kept so that a nested interrupt, on ending, does not clear the flag for the
// one around it.
InterruptScope::InterruptScope() : outer_(gInInterrupt) { gInInterrupt = true; }
InterruptScope::~InterruptScope() { gInInterrupt = outer_; }

void ResetInterrupts(InterruptRoutine biosTimer, InterruptRoutine biosKeyboard) {
    gInInterrupt = false;
    gRoutines.clear();
    gProgramRoutines.clear();
    // Nothing is placed at kBiosIret here, so raising an interrupt nobody has hooked does nothing.
    // The counter is an int because an 8-bit one would never reach 256.
    for (int n = 0; n < 256; ++n) SetVector(static_cast<std::uint8_t>(n), kBiosIret);
    PlaceRoutine(kBiosTimer, biosTimer);
    PlaceRoutine(kBiosKeyboard, biosKeyboard);
    SetVector(0x08, kBiosTimer);
    SetVector(0x09, kBiosKeyboard);
    gBootTimer = kBiosTimer;
    gBootKeyboard = kBiosKeyboard;
    for (std::size_t i = 0; i < kRuntimeVectors.size(); ++i) {
        // The old vector must be read before it is overwritten below, or the saved set would hold
        // the library's own handlers.
        gRuntimeSaved[i] = GetVector(kRuntimeVectors[i]);
        const FarPtr own{kRuntimeSegment, static_cast<std::uint16_t>(16 * i)};
        PlaceRoutine(own, RuntimeHandler);
        SetVector(kRuntimeVectors[i], own);
    }
}

void RestoreBootTimerAndKeyboard() {
    SetVector(0x09, gBootKeyboard);
    SetVector(0x08, gBootTimer);
}

void RaiseInterrupt(std::uint8_t number) {
    // The scope's destructor also resets the flag when a handler leaves by an exception, as Halt
    // does.
    InterruptScope scope;
    CallHandler(GetVector(number));
}

}  // namespace pc

FarPtr GetVector(std::uint8_t number) {
    const std::uint8_t* v = pc::VectorBytes(number);
    // Offset first, then segment, low byte first in both: F000:FEA5 is stored as A5 FE 00 F0.
    return FarPtr{static_cast<std::uint16_t>(v[2] | v[3] << 8),
                  static_cast<std::uint16_t>(v[0] | v[1] << 8)};
}

void SetVector(std::uint8_t number, FarPtr handler) {
    std::uint8_t* v = pc::VectorBytes(number);
    v[0] = static_cast<std::uint8_t>(handler.offset);
    v[1] = static_cast<std::uint8_t>(handler.offset >> 8);
    v[2] = static_cast<std::uint8_t>(handler.segment);
    v[3] = static_cast<std::uint8_t>(handler.segment >> 8);
}

FarPtr RoutineAddress(InterruptRoutine routine) {
    // Looking for the routine first gives it the same address on every call, so addresses can be
    // compared. The second distinct routine gets 1000:0010.
    std::size_t index = 0;
    while (index < pc::gProgramRoutines.size() && pc::gProgramRoutines[index] != routine) ++index;
    if (index == pc::gProgramRoutines.size()) pc::gProgramRoutines.push_back(routine);
    const FarPtr address{pc::kProgramCodeSegment, static_cast<std::uint16_t>(16 * index)};
    pc::PlaceRoutine(address, routine);
    return address;
}

void CallHandler(FarPtr handler) {
    const auto found = pc::gRoutines.find(handler.Linear());
    // An address with no routine behind it acts as a handler that returns at once.
    if (found != pc::gRoutines.end()) found->second();
}

void SwapInterruptVectors() {
    for (std::size_t i = 0; i < pc::kRuntimeVectors.size(); ++i) {
        // What is in the table now goes into the saved set, so hooks the program made itself
        // survive and a second call puts them back.
        const FarPtr current = GetVector(pc::kRuntimeVectors[i]);
        SetVector(pc::kRuntimeVectors[i], pc::gRuntimeSaved[i]);
        pc::gRuntimeSaved[i] = current;
    }
}
