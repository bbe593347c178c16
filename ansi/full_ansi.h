#pragma once
// The full-ANSI display, chosen at start: every colour and cursor sequence,
// SAUCE, files with LF line ends, iCE colours and the rows of a tall picture
// that scrolled off. The DOS interpreter's own path is left as it is.
#include <string>
#include <string_view>

#include "ansi/full_sequence.h"

// After the file named in App.AnsiFile is opened and the mode set: reads its
// SAUCE record and line ends, and starts the colours and the kept rows.
void StartFullDisplay(const std::string& name);
void ActOnFullSequence(const FullSequence& s);
// Writes plain text or a line end, keeping each row that scrolls off the top.
void FullWrite(std::string_view text);
// The end wait over a picture taller than the screen: the arrows, PgUp,
// PgDn, Home and End scroll through it; any other key (then in App.LastKey)
// or a click ends it. waitForKeyOrClick is the display's own end wait.
// Returns what that wait returns: true for a key.
bool ScrollTallPicture(bool (*waitForKeyOrClick)());
bool TallPictureKept();
