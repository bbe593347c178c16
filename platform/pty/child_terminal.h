#pragma once
// The terminal a child program writes to, drawn into text video memory:
// libvterm, set up as a TERM=xterm program expects (UTF-8, the alternate
// screen), over the screen as it stood when the child started. Its output is
// first repaired to well-formed UTF-8 and cut to what libvterm survives
// (sequence_guard.h); UTF-8 becomes CP437 where the PC has the glyph,
// colours the 16 attributes. Keys from the BIOS buffer go back to the child
// as a terminal sends them.
#include <cstddef>
#include <cstdint>

namespace pc::pty {

struct ChildTerminal;

// A terminal of the current screen's size, showing what the screen shows.
ChildTerminal* OpenChildTerminal();
void CloseChildTerminal(ChildTerminal* terminal);

// Where its answers (cursor reports, device attributes) and typed keys go.
void SetChildTerminalOutput(ChildTerminal& terminal, int fd);

// The child's bytes as read, in any pieces.
void FeedChildOutput(ChildTerminal& terminal, const char* bytes, std::size_t length);

// What changed since the last call, into video memory and the cursor.
void ShowChildTerminal(ChildTerminal& terminal);

// A key word from the BIOS buffer.
void SendKeyToChild(ChildTerminal& terminal, std::uint16_t word);

}  // namespace pc::pty
