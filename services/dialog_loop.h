#pragma once
// The loop every dialog shares: keys and clicks on button areas, tested in
// the dialog's own order.
#include <cstdint>
#include <string_view>

#include "app/state/button_area.h"
#include "screens/screens.h"

struct DialogAction {
    std::uint8_t key;
    ButtonArea area;
};

// Mode from LineMode (3 or 259; any other leaves it), ClearWindow, the
// dialog's picture, the optional wait, and the pointer shown at 1, 1.
void EnterDialog(const CrunchedScreen& screen, std::uint32_t waitMs);

// Waits for the next pass: a button held, or one of the dialog's keys read
// into key (the variable keeps a rejected key, and whatever it held before
// when a click ends the wait). A dialog key clears the pointer's position
// for this pass. With capitals, letters are read as capitals.
void NextDialogPass(std::uint8_t& key, std::string_view dialogKeys, bool capitals);

// The action's key was read, or the pointer lies inside its area.
bool ActionFires(std::uint8_t key, const DialogAction& action);

// Hides the pointer this dialog showed, unless an action already hid it.
void LeaveDialog(bool pointerAlreadyHidden);
