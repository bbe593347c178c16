#pragma once
// The keyboard: key events from the host raise interrupt 09h; the BIOS
// handler behind it turns a press into a key code in the BIOS key buffer,
// which KeyWaiting and ReadKeyCode read.
#include <cstdint>

#include "platform/keys.h"

bool KeyWaiting();
// KeyWaiting for a loop that ran `passes` of its passes, each of which would
// have polled, since its last poll: the time they take passes first.
bool KeyWaitingAfter(std::uint32_t passes);
// Waits for a key; an extended key gives 0, then its scan code on the next call.
std::uint8_t ReadKeyCode();
// True while the key buffer holds the ESC key anywhere; TakeWaitingEscape takes
// the first one out and leaves the keys around it in their order.
bool EscapeWaiting();
void TakeWaitingEscape();

namespace pc {

// ---- from the host ----
void HostKeyEvent(const KeyEvent& event);

// Room left in the BIOS key buffer, in keys.
int KeyBufferFree();

// The event the keyboard controller holds while interrupt 09h runs (port 60h).
const KeyEvent& CurrentKeyEvent();

void ResetKeyboard();
void BiosKeyboardInterrupt();
// Delivers the host's queued key events through interrupt 09h, in order.
void DeliverKeyEvents();
// Key events that wait for room in the BIOS buffer.
bool KeyEventsQueued();
// Takes the next key word (ASCII code low, scan code high) out of the BIOS
// buffer without waiting, as a child program reads its keys: false when none.
bool TakeBufferedKey(std::uint16_t& word);

}  // namespace pc
