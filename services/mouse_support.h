#pragma once
// The mouse driver operations the menus, dialogs and the saver use.
#include <cstdint>

#include "app/state/button_area.h"
#include "platform/mouse.h"

// The mouse unit's start: cell divisors 8 and 8, before the main program runs.
void StartMouseSupport();

Registers MouseCall(Registers regs);
// True when a driver reports itself installed; the pointer is then hidden.
bool MouseReset();
void MouseShow();
void MouseHide();
void MouseMoveTo(std::uint16_t x, std::uint16_t y);
// Fills MouseState from the driver.
void ReadMouseState();
// Forgets where the pointer was, so no button area counts as clicked until
// the next ReadMouseState.
void ClearMousePosition();
// MouseState's position lies inside the area.
bool PointerIn(const ButtonArea& area);
// True while the mouse is on and MouseState has a button down.
bool MouseButtonDown();
// A button still held when a menu, dialog or wait begins belongs to the click
// that led there: from now on ReadMouseState reports it up until it has been
// let go, so one click acts once.
void IgnoreHeldButtons();
// True when the interrupt-33h driver carries the Logitech signature.
bool IsLogitechDriver();
