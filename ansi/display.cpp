#include "ansi/display.h"

#include <string>

#include "ansi/full_ansi.h"
#include "ansi/interpreter.h"
#include "app/state/appstate.h"
#include "app/state/key_bytes.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "services/mouse_support.h"

namespace {

// Without a delay the elements between two key polls run as one stretch, so
// short that a key still counts at once: up to 256 elements, some tens of
// microseconds even of screen clears or scrolls.
constexpr std::uint32_t kElementsPerPoll = 256;
// Full ANSI reads a block between two polls (some 70 us), costed as elements
// of about this many bytes each (a sequence or a few characters).
constexpr std::size_t kFullBytesPerElement = 4;

// True when a key ended the wait, false for a click. A key poll with no work
// since the last one sleeps until the next tick, so after a click none is made.
bool WaitForKeyOrClick() {
    IgnoreHeldButtons();
    for (;;) {
        if (App.MouseEnabled) {
            ReadMouseState();
            if (MouseButtonDown()) return false;
        }
        if (KeyWaiting()) return true;
    }
}

// The key poll between two stretches of elements, each of which would have
// polled on its own; false when ESC ends the display.
bool PollDisplayKeys(std::uint16_t mode, std::uint32_t elements) {
    if (!KeyWaitingAfter(elements)) return true;
    App.LastKey = ReadKeyCode();
    if (App.LastKey == kEscape) return false;
    if (App.LastKey == 'p' || App.LastKey == 'P') {
        while (!KeyWaiting()) {}
        App.LastKey = ReadKeyCode();
    }
    if (App.LastKey == 's' || App.LastKey == 'S') WriteSnapshot(mode);
    return true;
}

// The ESC that stopped a music sequence is the display's own key.
bool MusicStoppedByEscape() {
    if (App.MusicStopped == 0) return false;
    App.MusicStopped = 0;
    TakeWaitingEscape();
    App.LastKey = kEscape;
    return true;
}

}  // namespace

void ShowAnsiFile(std::uint16_t delayMs, std::uint16_t mode) {
    MoveCursor(1, 1);
    SetTextMode(mode);
    StartDisplayState();
    const std::string name = App.AnsiFile.name;
    const bool full = Launch.fullAnsi;
    if (full) {
        StartFullDisplay(name);
    } else {
        OpenTextFile(App.AnsiFile, name);
        // The DOS interpreter's attribute bit 7 is the BIOS's: --ice switches its blink off.
        if (Launch.ice) SetBlinkEnabled(false);
    }

    bool more = true;
    std::uint32_t elements = 1;
    while (more) {
        bool escape = !PollDisplayKeys(mode, elements);
        if (!escape) {
            if (full) {
                std::size_t bytes = 0;
                more = FullDisplayStep(kFullBlockBytes, delayMs, bytes);
                elements = static_cast<std::uint32_t>(bytes / kFullBytesPerElement + 1);
            } else if (delayMs == 0) {
                elements = AnsiElements(kElementsPerPoll, more);
            } else {
                more = AnsiElement(delayMs);
            }
            escape = MusicStoppedByEscape();
        }
        if (escape) {
            SetTextMode(3);
            if (full)
                EndFullDisplay();
            else
                CloseTextFile(App.AnsiFile);
            return;
        }
    }
    if (full)
        EndFullDisplay();
    else
        CloseTextFile(App.AnsiFile);

    if (Launch.atEndWait != nullptr) Launch.atEndWait(full);
    if (Launch.fullAnsi && TallPictureKept()) {
        if (ScrollTallPicture(WaitForKeyOrClick) && App.LastKey == 's') WriteSnapshot(mode);
    } else if (WaitForKeyOrClick()) {
        App.LastKey = ReadKeyCode();
        if (App.LastKey == 's') WriteSnapshot(mode);
    }
    if (App.LineMode == 25) SetTextMode(3);
    if (App.LineMode == 50) SetTextMode(259);
}
