#pragma once
// SDL's keys as a PC keyboard gives them: set-1 scan codes, press and
// release, and the character the BIOS makes of a press with the shift states
// held, on a US layout.
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>

#include "platform/keys.h"

namespace pc::window {

struct ShiftState {
    bool shift = false, ctrl = false, alt = false, capsLock = false, numLock = false;
};

// The key's scan code in the convention of keys.h (set 1; F11 and F12 by
// their BIOS codes), or 0 for a key the PC keyboard does not have.
std::uint8_t ScanOf(SDL_Scancode key);

// The event the keyboard controller reports for the key; nothing for a
// key the PC would not report or the BIOS make nothing of.
std::optional<KeyEvent> TranslateKey(SDL_Scancode key, bool press, const ShiftState& state);

// Shift, Ctrl and Alt report themselves and make no key code.
bool IsShiftKey(std::uint8_t scan);

}  // namespace pc::window
