#pragma once
// The program's own pieces run the way several tests run them: after the
// start-up, a dialog until it returns, a picture drawn from a file.
#include <cstdint>
#include <functional>

#include "tests/harness/session.h"

namespace harness {

// The program's own start-up, the mouse driver reset and in use when asked,
// then the body in place of the main menu.
int RunAfterStartUp(Session& s, std::uint64_t stopMs, bool withMouse, std::function<void()> body);

// What a menu or dialog run by RunUntilReturn did: whether it returned and,
// with the mouse on, whether every show of the pointer had its one hide.
struct DialogRun {
    bool withMouse = false;
    bool returned = false;
    bool pointerBalanced = false;
};

// The dialog after the start-up; its return is noted and the program ends.
int RunUntilReturn(Session& s, DialogRun& run, std::uint64_t stopMs, std::function<void()> dialog);

// Draws ART.ANS from the session's folder on a fresh console in the mode,
// with the delay after each shown element; returns the exit code and the
// virtual time the drawing ended at, in microseconds.
struct Drawn {
    int exit = 0;
    std::uint64_t endUs = 0;
};
Drawn DrawArt(Session& s, std::uint16_t mode = 3, std::uint16_t delayMs = 0);

// A dialog opened on a value that gives one back (the delay, the saver's
// timeout, the video mode): what it returned, and when.
inline constexpr int kStillOpen = -1;
struct ValueRun {
    int openWith = 0;
    bool withMouse = false;
    int result = kStillOpen;
    std::uint64_t returnedAtUs = 0;
};

// The dialog after the start-up, in the 25-line layout.
void RunValueDialog(Session& s, ValueRun& run, std::uint64_t stopMs,
                    std::function<int(int)> dialog);

}  // namespace harness
