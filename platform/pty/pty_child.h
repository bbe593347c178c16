#pragma once
// A child program on a pseudo-terminal of the screen's size. Its output goes
// through a terminal emulator into text video memory (UTF-8 to CP437 where the
// PC has the glyph, colours to the 16 attributes); keys that reach the BIOS
// buffer go to it as a terminal sends them. While it runs, the machine's safe
// points go on: ticks reach 08h and key events 09h, so whatever hooks them
// (the saver, the music's timer) keeps running over the child.
#include "platform/host.h"

namespace pc::pty {

// Runs the child and waits for it: 0, or the errno why it could not start.
// A host that shows the emulated screen calls this from its RunChild.
int RunOnPty(const ChildCommand& child);

}  // namespace pc::pty
