#pragma once
// The full-ANSI display, chosen at start: the file read as the scene's
// editors read it into the machine's canvas (as wide as SAUCE says, as tall
// as the picture, colours in 24 bits beside the attributes), a screenful of
// which the screen shows. The DOS interpreter's own path is left as it is.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ansi/art_formats.h"
#include "ansi/full_sequence.h"
#include "app/state/appstate.h"

// Control strings (OSC, DCS, APC, PM, SOS) are swallowed up to BEL or ESC \;
// an ESC of anything else, CAN or SUB ends one as terminals end it. One that
// never ends stops being swallowed after this many bytes, so the rest of a
// file cannot vanish in it: the art behind such a string is drawn.
inline constexpr std::size_t kMaxControlStringBytes = 1 << 20;
// Bytes read at a time, and at most between two key polls.
inline constexpr std::size_t kFullBlockBytes = 16384;

// What a SAUCE record says of the file's kind, for the format readers.
ArtHints ArtHintsOf(const SauceRecord& sauce);

// Opens the file (a failure is fatal, as for the DOS interpreter's), reads its
// SAUCE record from its tail and starts the canvas at its width.
void StartFullDisplay(const std::string& name);
// Reads and draws up to `most` bytes; false once the picture has ended. With
// a delay, every second character waits delayMs first.
bool FullDisplayStep(std::size_t most, std::uint16_t delayMs, std::size_t& done);
void EndFullDisplay();
// Acts on one sequence at the cursor in the canvas.
void ActOnFullSequence(const FullSequence& s);

// The canvas is larger than the screen: the end wait moves the view over it.
bool TallPictureKept();
// The end wait over such a picture: the arrows, PgUp, PgDn, Home and End move
// the view; any other key (then in App.LastKey) or a click ends it.
// waitForKeyOrClick is the display's own end wait. Returns what that wait
// returns: true for a key.
bool ScrollTallPicture(bool (*waitForKeyOrClick)());
// Shows the canvas from that row and column on the screen.
void ShowCanvasAt(std::size_t top, int left);
