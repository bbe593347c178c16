// A small program of its own on the terminal host, for the tests that drive
// a real terminal under tmux: text in colours and blink, the mouse pointer,
// every key echoed; r runs "sh child.sh". Arguments: "crash" (c raises
// SIGSEGV), "tall" (80 x 50), "forty" (mode 1).
#include <csignal>
#include <cstdio>
#include <string>

#include "platform/boot.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/terminal/terminal_host.h"

namespace {

// Set by main before the machine runs, because DemoProgram takes no arguments.
bool gCrashOnKey = false;
bool gTall = false;
bool gForty = false;

std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

// The row is cleared before the text is written, so a shorter text leaves no rest of a longer one.
void Show(int row, const std::string& text) {
    MoveCursor(1, row);
    ClearToLineEnd();
    WriteConsole(text);
}

void DemoProgram() {
    SetTextMode(gTall ? 259 : gForty ? 1 : 3);
    SetForeground(14);
    SetBackground(1);
    Show(1, "HELLO TERMINAL");
    // The 16 added to colour 12 asks for blinking.
    SetForeground(12 + 16);
    SetBackground(0);
    Show(2, "BLINKING");
    SetForeground(7);
    Show(3, "\xC9\xCD\xBB \x01 \xB0\xB1\xB2\xDB");
    if (gTall) Show(50, "BOTTOM ROW");
    // Mouse interrupt 0x33: function 0 resets the driver, 1 shows the pointer, and 3, in the loop,
    // reads the position into cx and dx and the buttons into bx.
    Registers r;
    r.ax = 0;
    CallInterrupt(0x33, r);
    r = Registers{};
    r.ax = 1;
    CallInterrupt(0x33, r);
    std::string typed;
    std::string lastMouse;
    for (;;) {
        Registers m;
        m.ax = 3;
        CallInterrupt(0x33, m);
        const std::string mouse = "MOUSE " + std::to_string(m.cx) + " " + std::to_string(m.dx) +
                                  " " + std::to_string(m.bx);
        // Written on a change only; lastMouse starts empty, so the first pass writes the row.
        if (mouse != lastMouse) {
            Show(6, mouse);
            lastMouse = mouse;
        }
        // ReadKeyCode would wait for a key and stop the mouse row from following the pointer.
        if (!KeyWaiting()) continue;
        const std::uint8_t key = ReadKeyCode();
        // A 0 announces an extended key, whose second code must be read at once or it would pass
        // for a key of its own.
        if (key == 0) {
            Show(5, "KEY 00 " + Hex(ReadKeyCode()));
            continue;
        }
        Show(5, "KEY " + Hex(key));
        if (key >= 32 && key < 127) typed.push_back(static_cast<char>(key));
        Show(7, "TYPED " + typed);
        if (key == 'q') return;
        if (key == 'c' && gCrashOnKey) std::raise(SIGSEGV);
        if (key == 'f') IoFailure(2, "DEMO.DAT");
        if (key == 'r') RunProgram("/bin/sh", "child.sh");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    gCrashOnKey = mode == "crash";
    gTall = mode == "tall";
    gForty = mode == "forty";
    const pc::Settings settings = pc::ReadSettings();
    int code = 0;
    int endSignal = 0;
    {
        pc::term::TerminalHost host(pc::term::TerminalOptions{settings.colours, 0, 1});
        code = pc::RunMachine(host, settings.machine, DemoProgram);
        endSignal = host.EndSignal();
    }
    // Raised after the host's block has ended, with the default action back in place, so that the
    // parent process sees a death by this signal and not an exit code.
    if (endSignal != 0) {
        std::signal(endSignal, SIG_DFL);
        std::raise(endSignal);
    }
    return code;
}
