#pragma once
// The text console: BIOS text modes, the text window, the cursor, writing and
// reading through the current attribute. Coordinates are 1-based; those of the
// cursor are inside the window.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/canvas.h"
#include "platform/text_run.h"

// Low byte: BIOS mode 0, 1, 2, 3 or 7 (others act as 3); add 256 for the
// 8 x 8 font (50 rows in the colour modes).
void SetTextMode(std::uint16_t mode);
void ClearWindow();
void ClearToLineEnd();
void InsertLineAtCursor();
void SetTextWindow(int x1, int y1, int x2, int y2);
void MoveCursor(int column, int row);
int CursorColumn();
int CursorRow();
void SetForeground(std::uint8_t colour);
void SetBackground(std::uint8_t colour);
// Both at one safe point, as a colour sequence sets them: a negative colour
// leaves its half of the attribute as it is.
void SetColours(int foreground, int background);
void WriteConsole(std::string_view text);
// WriteConsole of the run's text up to the first stopA or stopB in it: how
// many codes that was. Its slack lets the codes go in sixteen a look.
std::size_t WriteConsoleUntil(TextRun run, std::uint8_t stopA, std::uint8_t stopB);
// Echoed line input up to 255 characters, ended by Enter.
std::string ReadLine();
void HideCursor();
void RestoreCursor();

// The video BIOS's blink switch (int 10h, AX 1003h): off, attribute bit 7
// brightens the background instead. Every mode set turns it on again.
void SetBlinkEnabled(bool enabled);

std::uint8_t CurrentAttr();
std::uint8_t NormalAttr();

// The console unit's own start: NormalAttr from the cell under the cursor,
// and mode 3 if the current mode is not a text mode it knows.
void StartConsole();

namespace pc {

inline constexpr std::size_t kMaxLineInput = 255;

struct CursorShape {
    std::uint8_t start = 6;
    std::uint8_t end = 7;
    bool Hidden() const { return (start & 0x20) != 0; }
};

// What a host needs to present the screen.
struct ScreenView {
    std::uint16_t mode = 3;     // as last set, with the font bit
    std::uint8_t biosMode = 3;  // 0, 1, 2, 3 or 7
    int columns = 80;
    int rows = 25;
    const std::uint8_t* cells = nullptr;  // character, attribute; rows x columns
    int cursorX = 0;                      // 0-based screen cell
    int cursorY = 0;
    CursorShape cursor;
    bool blink = true;  // attribute bit 7 blinks; off, it is the background's brightness
    // The full mode's colours of the cells shown, beside the attributes; null in the DOS program.
    const ScreenColourPlane* colours = nullptr;
};
ScreenView CurrentScreen();
// A cell of the rectangle has its blink bit set (whatever the blink switch
// says: a host asks so it knows whether blinking needs frames at all).
bool AnyBlinkBit(const ScreenView& screen, int left, int top, int columns, int rows);
// The display's view of the canvas is what the screen shows now: nothing
// (the screen saver) has drawn over it since, so its colours still belong.
bool ShowsCanvas(const ScreenView& view);
// How many rows of the screen the display shows at once (1 to its rows):
// fewer in a smaller terminal, which shows the rest as the cursor moves.
int ShownRows();

// Boot state: mode 3, 80 x 25, blank in attribute 07h, cursor top-left.
void ResetConsole();

}  // namespace pc
