#include "ansi/full_ansi.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "ansi/sequence.h"
#include "app/state/appstate.h"
#include "app/state/key_bytes.h"
#include "files/sauce.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/textfile.h"

namespace {

// A picture of more rows than this keeps only its last ones (at least half as many).
constexpr std::size_t kMaxKeptRows = 20000;
constexpr char kCR = 13, kLF = 10;

FullDisplayRecord& Full() { return App.FullDisplay; }

// Bit 7 blinks, or brightens the background where blink is switched off (iCE).
void ApplyAttribute() {
    const FullDisplayRecord& f = Full();
    int fore = kPcColour[f.Fore] | (f.Bold ? 8 : 0);
    int back = kPcColour[f.Back];
    bool high = f.Blink || f.BrightBack;
    if (f.Reverse) {
        fore = kPcColour[f.Back] | (f.BrightBack ? 8 : 0);
        back = kPcColour[f.Fore];
        high = f.Blink || f.Bold;
    }
    if (f.Conceal) fore = back;
    SetForeground(static_cast<std::uint8_t>(fore + (high ? 16 : 0)));
    SetBackground(static_cast<std::uint8_t>(back));
}

// 38 or 48 at i, with ;5;n or ;2;r;g;b: false for any other form. used is
// how many parameters it took; an unknown form takes the rest.
bool ExtendedColour(const FullSequence& s, std::size_t i, std::uint8_t& colour, std::size_t& used) {
    const int kind = FullParam(s, i + 1, -1);
    if (kind == 5 && i + 2 < s.params.size()) {
        colour = Nearest16OfTable(FullParam(s, i + 2, 0));
        used = 3;
        return true;
    }
    if (kind == 2 && i + 4 < s.params.size()) {
        colour =
            Nearest16OfRgb(FullParam(s, i + 2, 0), FullParam(s, i + 3, 0), FullParam(s, i + 4, 0));
        used = 5;
        return true;
    }
    used = s.params.size() - i;
    return false;
}

void SetFore16(std::uint8_t colour) {
    Full().Fore = colour & 7;
    Full().Bold = colour >= 8;
}

void SetBack16(std::uint8_t colour) {
    Full().Back = colour & 7;
    Full().BrightBack = colour >= 8;
}

void SelectGraphicRendition(const FullSequence& s) {
    FullDisplayRecord& f = Full();
    const std::size_t count = std::max<std::size_t>(s.params.size(), 1);
    for (std::size_t i = 0; i < count;) {
        const int p = FullParam(s, i, 0);
        std::size_t used = 1;
        if (p == 0) {
            f.Fore = 7;
            f.Back = 0;
            f.Bold = f.Blink = f.BrightBack = f.Reverse = f.Conceal = false;
        } else if (p == 1) {
            f.Bold = true;
        } else if (p == 5 || p == 6) {
            f.Blink = true;
        } else if (p == 7) {
            f.Reverse = true;
        } else if (p == 8) {
            f.Conceal = true;
        } else if (p == 21 || p == 22) {  // 2, faint, has no attribute on the PC
            f.Bold = false;
        } else if (p == 25) {
            f.Blink = false;
        } else if (p == 27) {
            f.Reverse = false;
        } else if (p == 28) {
            f.Conceal = false;
        } else if (p >= 30 && p <= 37) {
            f.Fore = static_cast<std::uint8_t>(p - 30);
        } else if (p == 39) {
            f.Fore = 7;
        } else if (p >= 40 && p <= 47) {
            f.Back = static_cast<std::uint8_t>(p - 40);
            f.BrightBack = false;
        } else if (p == 49) {
            f.Back = 0;
            f.BrightBack = false;
        } else if (p >= 90 && p <= 97) {
            SetFore16(static_cast<std::uint8_t>(p - 90 + 8));
        } else if (p >= 100 && p <= 107) {
            SetBack16(static_cast<std::uint8_t>(p - 100 + 8));
        } else if (p == 38 || p == 48) {
            std::uint8_t colour = 0;
            if (ExtendedColour(s, i, colour, used)) {
                if (p == 38)
                    SetFore16(colour);
                else
                    SetBack16(colour);
            }
        }
        i += used;
    }
    ApplyAttribute();
}

struct Size {
    int columns, rows;
};
Size ScreenSize() {
    const pc::ScreenView view = pc::CurrentScreen();
    return Size{view.columns, view.rows};
}

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

void MoveClamped(int column, int row) {
    const Size size = ScreenSize();
    MoveCursor(Clamp(column, 1, size.columns), Clamp(row, 1, size.rows));
}

// Blanks cells from..to (0-based, inclusive, row-major) in the current attribute.
void BlankCells(int from, int to) {
    std::uint8_t* cells = TextVideoMemory();
    const std::uint8_t attr = CurrentAttr();
    for (int i = from; i <= to; ++i) {
        cells[2 * i] = ' ';
        cells[2 * i + 1] = attr;
    }
}

void EraseInDisplay(int how) {
    const Size size = ScreenSize();
    const int here = (CursorRow() - 1) * size.columns + CursorColumn() - 1;
    const int last = size.columns * size.rows - 1;
    if (how == 0) {
        BlankCells(here, last);
    } else if (how == 1) {
        BlankCells(0, here);
    } else if (how == 2 || how == 3) {
        // As ANSI.SYS does, the whole screen also homes the cursor; the
        // picture starts again, so the rows kept of the one before go.
        ClearWindow();
        MoveCursor(1, 1);
        Full().KeptRows.clear();
    }
}

void EraseInLine(int how) {
    const Size size = ScreenSize();
    const int rowStart = (CursorRow() - 1) * size.columns;
    const int here = rowStart + CursorColumn() - 1;
    if (how == 0) BlankCells(here, rowStart + size.columns - 1);
    if (how == 1) BlankCells(rowStart, here);
    if (how == 2) BlankCells(rowStart, rowStart + size.columns - 1);
}

void KeepTopRow() {
    FullDisplayRecord& f = Full();
    const Size size = ScreenSize();
    const std::size_t rowBytes = static_cast<std::size_t>(2 * size.columns);
    if (f.KeptColumns != size.columns) {
        f.KeptRows.clear();
        f.KeptColumns = size.columns;
    }
    // The older half goes at once, so a picture of any length costs one copy a row.
    if (f.KeptRows.size() >= kMaxKeptRows * rowBytes)
        f.KeptRows.erase(f.KeptRows.begin(), f.KeptRows.begin() + static_cast<std::ptrdiff_t>(
                                                                      kMaxKeptRows / 2 * rowBytes));
    const std::uint8_t* top = TextVideoMemory();
    f.KeptRows.insert(f.KeptRows.end(), top, top + rowBytes);
}

// True when writing ch at the cursor scrolls the screen up.
bool Scrolls(char ch, const Size& size) {
    if (CursorRow() != size.rows) return false;
    if (ch == kLF) return true;
    if (ch == 7 || ch == 8 || ch == kCR) return false;
    return CursorColumn() == size.columns;
}

// Shows rows top.. of the whole picture: the kept rows, then the screen as it ended.
void ShowPictureFrom(std::size_t top, const std::vector<std::uint8_t>& picture, const Size& size) {
    const std::size_t rowBytes = static_cast<std::size_t>(2 * size.columns);
    std::memcpy(TextVideoMemory(), picture.data() + top * rowBytes,
                rowBytes * static_cast<std::size_t>(size.rows));
    WriteConsole("");  // a safe point, so the host presents the new rows
}

}  // namespace

void StartFullDisplay(const std::string& name) {
    FullDisplayRecord& f = Full();
    f = FullDisplayRecord{};
    const std::string bytes = ReadWholeFile(name);
    f.Sauce = ParseSauce(bytes);
    const std::string_view art = std::string_view(bytes).substr(0, f.Sauce.artBytes);
    const std::size_t eof = art.find('\x1a');
    f.NoCarriageReturn = art.substr(0, eof).find(kCR) == std::string_view::npos;
    f.Ice = Launch.ice || f.Sauce.ice;
    if (f.Ice) SetBlinkEnabled(false);
    f.KeptColumns = ScreenSize().columns;
    EndTextFileAt(App.AnsiFile, f.Sauce.artBytes);
}

void ActOnFullSequence(const FullSequence& s) {
    if (s.intermediate) return;
    if (s.marker != 0) {
        // PabloDraw's and others' switch for iCE colours.
        if (s.marker == '?' && FullParam(s, 0, 0) == 33 && (s.final == 'h' || s.final == 'l'))
            SetBlinkEnabled(s.final == 'l');
        return;
    }
    const int n = std::max(1, FullParam(s, 0, 1));
    const int column = CursorColumn(), row = CursorRow();
    switch (s.final) {
        case 'A':
            MoveClamped(column, row - n);
            break;
        case 'B':
            MoveClamped(column, row + n);
            break;
        case 'C':
            MoveClamped(column + n, row);
            break;
        case 'D':
            MoveClamped(column - n, row);
            break;
        case 'E':
            MoveClamped(1, row + n);
            break;
        case 'F':
            MoveClamped(1, row - n);
            break;
        case 'G':
            MoveClamped(n, row);
            break;
        case 'd':
            MoveClamped(column, n);
            break;
        case 'H':
        case 'f':
            MoveClamped(std::max(1, FullParam(s, 1, 1)), n);
            break;
        case 'J':
            EraseInDisplay(FullParam(s, 0, 0));
            break;
        case 'K':
            EraseInLine(FullParam(s, 0, 0));
            break;
        case 's':
            App.DisplayState.SavedColumn = static_cast<std::uint16_t>(column);
            App.DisplayState.SavedRow = static_cast<std::uint16_t>(row);
            break;
        case 'u':
            MoveCursor(App.DisplayState.SavedColumn, App.DisplayState.SavedRow);
            break;
        case 'm':
            SelectGraphicRendition(s);
            break;
        default:
            break;  // swallowed whole
    }
}

void FullWrite(std::string_view text) {
    const Size size = ScreenSize();
    for (const char ch : text) {
        const bool lineEnd = ch == kLF && Full().NoCarriageReturn;
        if (Scrolls(ch, size)) KeepTopRow();
        WriteConsole(lineEnd ? std::string_view("\r\n") : std::string_view(&ch, 1));
    }
}

bool TallPictureKept() { return !Full().KeptRows.empty(); }

bool ScrollTallPicture(bool (*waitForKeyOrClick)()) {
    const Size size = ScreenSize();
    const std::size_t rowBytes = static_cast<std::size_t>(2 * size.columns);
    std::vector<std::uint8_t> picture = Full().KeptRows;
    const std::uint8_t* screen = TextVideoMemory();
    picture.insert(picture.end(), screen, screen + rowBytes * static_cast<std::size_t>(size.rows));
    const std::size_t bottom = picture.size() / rowBytes - static_cast<std::size_t>(size.rows);
    const std::size_t page = static_cast<std::size_t>(size.rows);
    std::size_t top = bottom;
    for (;;) {
        if (!waitForKeyOrClick()) return false;
        App.LastKey = ReadKeyCode();
        if (App.LastKey != kExtendedKey) return true;
        const std::uint8_t scan = ReadKeyCode();
        if (scan == kUp)
            top = top > 0 ? top - 1 : 0;
        else if (scan == kDown)
            top = std::min(top + 1, bottom);
        else if (scan == kPgUp)
            top = top > page ? top - page : 0;
        else if (scan == kPgDn)
            top = std::min(top + page, bottom);
        else if (scan == kHome)
            top = 0;
        else if (scan == kEnd)
            top = bottom;
        else
            return true;
        ShowPictureFrom(top, picture, size);
    }
}
