#pragma once
// The display of one ANSI file, and capture files of the text screen.
#include <cstdint>

// Shows the file named in App.AnsiFile in the text mode, drawing one element
// at a time and polling the keyboard between them: ESC aborts, P pauses, S
// takes a snapshot. Waits for a key or a click at the end.
void ShowAnsiFile(std::uint16_t delayMs, std::uint16_t mode);

// Writes the colour text memory (2000 cells, 4000 in mode 259) as the next
// capture file whose name is free in the current directory.
void WriteSnapshot(std::uint16_t mode);
// Shows the capture file named in App.CaptureFile until Enter.
void ViewCapture(std::uint16_t mode);
