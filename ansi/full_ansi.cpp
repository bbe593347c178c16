#include "ansi/full_ansi.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "ansi/art_formats.h"
#include "ansi/music.h"
#include "ansi/sequence.h"
#include "app/state/appstate.h"
#include "app/state/key_bytes.h"
#include "files/sauce.h"
#include "platform/canvas.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/timer.h"

namespace {

constexpr char kBell = 7, kTab = 9, kLF = 10, kCR = 13, kShiftOut = 14;
constexpr char kCancel = 24, kSubstitute = 26, kEsc = 27;
// The longest OSC kept to be read (a palette of 16 entries takes some 400).
constexpr std::size_t kMaxOscKept = 4096;

// What the bytes read so far are part of.
constexpr std::uint8_t kText = 0;
constexpr std::uint8_t kAfterEscape = 1;
// ESC, then intermediates up to a final byte (ESC ( B ...)
constexpr std::uint8_t kEscapeIntermediate = 2;
constexpr std::uint8_t kSequence = 3;  // ESC [ up to the final byte
constexpr std::uint8_t kOsc = 4;       // ESC ] ... up to BEL or ESC \, kept to be read
// ESC P, X, ^ or _ ... up to ESC \ or BEL, swallowed
constexpr std::uint8_t kString = 5;
// An ESC inside one of those: \ ends it, anything else begins anew.
constexpr std::uint8_t kOscEscape = 6;
constexpr std::uint8_t kStringEscape = 7;
constexpr std::uint8_t kMusic = 8;  // ESC [ M ... up to SO

FullDisplayRecord& Full() { return App.FullDisplay; }


// The machine's canvas, found once: the reader reaches it at every run of text.
pc::Canvas& gPicture = pc::TheCanvas();
pc::Canvas& Picture() { return gPicture; }

// The rows the canvas let go from its top move every row number held.
void FollowDroppedRows() {
    FullDisplayRecord& f = Full();
    const std::size_t gone = pc::CanvasRowsDropped() - f.DroppedSeen;
    if (gone == 0) return;
    f.DroppedSeen += gone;
    f.Row = f.Row > gone ? f.Row - gone : 0;
    f.SavedRow = f.SavedRow > gone ? f.SavedRow - gone : 0;
    f.ViewTop = f.ViewTop > gone ? f.ViewTop - gone : 0;
}

std::uint8_t* RowCells(std::size_t row) {
    pc::Canvas& canvas = Picture();
    if (row < canvas.rows)
        return canvas.cells.data() + 2 * row * static_cast<std::size_t>(canvas.columns);
    std::uint8_t* cells = pc::CanvasCells(row);
    FollowDroppedRows();
    return cells;
}

// The cursor's row, brought into being.
std::uint8_t* CursorRowCells() { return RowCells(Full().Row); }

// The one of the 16 (ANSI order) that stands for a colour of 24 bits in the attribute.
int NearestOf(std::uint32_t rgb) {
    return Nearest16OfRgb(static_cast<int>(rgb >> 16), static_cast<int>(rgb >> 8 & 0xFF),
                          static_cast<int>(rgb & 0xFF));
}

// Bit 7 blinks, or brightens the background where blink is switched off (iCE).
void ApplyAttribute() {
    FullDisplayRecord& f = Full();
    // A colour of 24 bits is exact in the cell's own colours, and the
    // attribute takes the nearest of the 16. It leaves bold and the bright
    // background as they were for the 16 colours that follow it, and as a
    // background it takes bit 7 only where that brightens: its text must not
    // blink.
    const bool foreOwn = f.ForeRgb != pc::kAttributeColour;
    const bool backOwn = f.BackRgb != pc::kAttributeColour;
    const int foreNear = foreOwn ? NearestOf(f.ForeRgb) : 0;
    const int backNear = backOwn ? NearestOf(f.BackRgb) : 0;
    const int foreColour = kPcColour[foreOwn ? foreNear & 7 : f.Fore];
    const int backColour = kPcColour[backOwn ? backNear & 7 : f.Back];
    const bool foreBright = foreOwn ? foreNear >= 8 : f.Bold;
    const bool backBright = backOwn ? backNear >= 8 && Picture().ice : f.BrightBack;
    int fore = foreColour | (foreBright ? 8 : 0);
    int back = backColour;
    bool high = f.Blink || backBright;
    std::uint32_t foreRgb = f.ForeRgb, backRgb = f.BackRgb;
    // Reverse swaps the two colours and leaves the intensity and blink bits
    // where they are, as ANSI.SYS and ansilove do: bold red on blue reversed
    // is light blue on red.
    if (f.Reverse) {
        fore = backColour | (foreBright ? 8 : 0);
        back = foreColour;
        std::swap(foreRgb, backRgb);
    }
    if (f.Conceal) {
        fore = back | (high && Picture().ice ? 8 : 0);
        foreRgb = backRgb;
    }
    f.Attribute = static_cast<std::uint8_t>(fore | back << 4 | (high ? 0x80 : 0));
    f.Colours = pc::CellColours{foreRgb, backRgb};
}

void SetFore16(int colour) {
    Full().Fore = static_cast<std::uint8_t>(colour & 7);
    Full().Bold = colour >= 8;
    Full().ForeRgb = pc::kAttributeColour;
}

void SetBack16(int colour) {
    Full().Back = static_cast<std::uint8_t>(colour & 7);
    Full().BrightBack = colour >= 8;
    Full().BackRgb = pc::kAttributeColour;
}

void SetForeRgb(std::uint32_t rgb) { Full().ForeRgb = rgb; }
void SetBackRgb(std::uint32_t rgb) { Full().BackRgb = rgb; }

std::uint32_t RgbOf(int red, int green, int blue) {
    return static_cast<std::uint32_t>(std::clamp(red, 0, 255) << 16 |
                                      std::clamp(green, 0, 255) << 8 | std::clamp(blue, 0, 255));
}

// 38 or 48 at i, with ;5;n or ;2;r;g;b. used is how many parameters it
// took; an unknown form takes the rest.
void ExtendedColour(const FullSequence& s, std::size_t i, std::size_t& used) {
    const bool fore = s.params[i] == 38;
    const int kind = FullParam(s, i + 1, -1);
    if (kind == 5 && i + 2 < s.params.size()) {
        const int index = FullParam(s, i + 2, 0);
        used = 3;
        if (index < 0 || index > 255) return;
        if (index < 16)
            fore ? SetFore16(index) : SetBack16(index);
        else
            fore ? SetForeRgb(XtermColour(index)) : SetBackRgb(XtermColour(index));
        return;
    }
    if (kind == 2 && i + 4 < s.params.size()) {
        const std::uint32_t rgb =
            RgbOf(FullParam(s, i + 2, 0), FullParam(s, i + 3, 0), FullParam(s, i + 4, 0));
        fore ? SetForeRgb(rgb) : SetBackRgb(rgb);
        used = 5;
        return;
    }
    used = s.params.size() - i;
}

void SelectGraphicRendition(const FullSequence& s) {
    FullDisplayRecord& f = Full();
    const std::size_t count = std::max<std::size_t>(s.params.size(), 1);
    for (std::size_t i = 0; i < count;) {
        const int p = FullParam(s, i, 0);
        std::size_t used = 1;
        if (p == 0) {
            SetFore16(7);
            SetBack16(0);
            f.Blink = f.Reverse = f.Conceal = false;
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
            f.ForeRgb = pc::kAttributeColour;
        } else if (p == 39) {
            f.Fore = 7;
            f.ForeRgb = pc::kAttributeColour;
        } else if (p >= 40 && p <= 47) {
            SetBack16(p - 40);
        } else if (p == 49) {
            SetBack16(0);
        } else if (p >= 90 && p <= 97) {
            SetFore16(p - 90 + 8);
        } else if (p >= 100 && p <= 107) {
            SetBack16(p - 100 + 8);
        } else if (p == 38 || p == 48) {
            ExtendedColour(s, i, used);
        }
        i += used;
    }
    ApplyAttribute();
}

// PabloDraw's 24-bit colour: ESC [ 0 ; r ; g ; b t the background, 1 the foreground.
void PabloColour(const FullSequence& s) {
    if (s.params.size() != 4) return;
    const std::uint32_t rgb = RgbOf(FullParam(s, 1, 0), FullParam(s, 2, 0), FullParam(s, 3, 0));
    if (FullParam(s, 0, 0) == 0)
        SetBackRgb(rgb);
    else if (FullParam(s, 0, 0) == 1)
        SetForeRgb(rgb);
    else
        return;
    ApplyAttribute();
}

int LastColumn() { return Picture().columns - 1; }

void SetColumn(int column) { Full().Column = std::clamp(column, 0, LastColumn()); }

// Erased cells take the current colours, as the editors erase.
void EraseCells(std::size_t row, int from, int to) {
    if (from > to) return;
    RowCells(row);
    pc::BlankCanvasCells(row, from, to, Full().Attribute);
    if (Full().Colours != pc::CellColours{})
        for (int c = from; c <= to; ++c) pc::SetCanvasColours(row, c, Full().Colours);
}

void EraseInDisplay(int how) {
    FullDisplayRecord& f = Full();
    if (how == 0) {
        EraseCells(f.Row, f.Column, LastColumn());
        for (std::size_t row = f.Row + 1; row < Picture().rows; ++row)
            EraseCells(row, 0, LastColumn());
    } else if (how == 1) {
        for (std::size_t row = 0; row < f.Row; ++row) EraseCells(row, 0, LastColumn());
        EraseCells(f.Row, 0, f.Column);
    } else if (how == 2 || how == 3) {
        // As ANSI.SYS does, the whole screen also homes the cursor; the
        // picture starts again on an empty canvas.
        pc::Canvas& c = Picture();
        c.rows = 0;
        c.cells.clear();
        c.colours.clear();
        f.Column = 0;
        f.Row = 0;
        f.ViewTop = 0;
        f.ViewLeft = 0;
    }
}

void EraseInLine(int how) {
    FullDisplayRecord& f = Full();
    if (how == 0) EraseCells(f.Row, f.Column, LastColumn());
    if (how == 1) EraseCells(f.Row, 0, f.Column);
    if (how == 2) EraseCells(f.Row, 0, LastColumn());
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A colour of an OSC: rgb:R/G/B with 1 to 4 hex digits each, or #RRGGBB.
bool ParseOscColour(std::string_view text, std::uint32_t& rgb) {
    std::array<int, 3> channel{};
    if (text.size() == 7 && text[0] == '#') {
        for (std::size_t i = 0; i < 3; ++i) {
            const int high = HexDigit(text[1 + 2 * i]), low = HexDigit(text[2 + 2 * i]);
            if (high < 0 || low < 0) return false;
            channel[i] = high * 16 + low;
        }
        rgb = RgbOf(channel[0], channel[1], channel[2]);
        return true;
    }
    if (text.substr(0, 4) != "rgb:") return false;
    text.remove_prefix(4);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t slash = text.find('/');
        if ((slash == std::string_view::npos) != (i == 2)) return false;
        const std::string_view digits = text.substr(0, slash);
        if (digits.empty() || digits.size() > 4) return false;
        int value = 0;
        for (const char c : digits) {
            if (HexDigit(c) < 0) return false;
            value = value * 16 + HexDigit(c);
        }
        const int most = (1 << (4 * static_cast<int>(digits.size()))) - 1;
        channel[i] = (value * 255 + most / 2) / most;
        if (slash != std::string_view::npos) text.remove_prefix(slash + 1);
    }
    rgb = RgbOf(channel[0], channel[1], channel[2]);
    return true;
}

// The palette entry of an ANSI colour number 0-15, in BIOS order.
std::size_t PaletteSlot(int ansi) {
    return static_cast<std::size_t>(kPcColour[static_cast<std::size_t>(ansi & 7)] | (ansi & 8));
}

bool ParseIndex(std::string_view text, int& index) {
    if (text.empty() || text.size() > 3) return false;
    index = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        index = index * 10 + (c - '0');
    }
    return true;
}

// OSC 4 (set palette entries) and OSC 104 (give them back): the drawing's own
// palette. Anything else (hyperlinks, titles) is dropped.
void ActOnOsc(std::string_view text) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t semicolon = text.find(';');
        fields.push_back(text.substr(0, semicolon));
        if (semicolon == std::string_view::npos) break;
        text.remove_prefix(semicolon + 1);
    }
    std::array<std::uint32_t, 16>& palette = Picture().palette;
    if (fields[0] == "4") {
        for (std::size_t i = 1; i + 1 < fields.size(); i += 2) {
            int index = 0;
            std::uint32_t rgb = 0;
            if (ParseIndex(fields[i], index) && index < 16 && ParseOscColour(fields[i + 1], rgb))
                palette[PaletteSlot(index)] = rgb;
        }
    } else if (fields[0] == "104") {
        if (fields.size() == 1 || (fields.size() == 2 && fields[1].empty())) {
            palette = pc::kVgaColours;
            return;
        }
        for (std::size_t i = 1; i < fields.size(); ++i) {
            int index = 0;
            if (ParseIndex(fields[i], index) && index < 16)
                palette[PaletteSlot(index)] = pc::kVgaColours[PaletteSlot(index)];
        }
    }
}

void LineFeed() {
    Full().Row += 1;
    Full().Column = 0;
}

void EndString() {
    Full().Mode = kText;
    Full().Pending.clear();
    Full().StringBytes = 0;
}

void StartSequence(char introducer) {
    FullDisplayRecord& f = Full();
    f.Pending.clear();
    f.StringBytes = 0;
    if (introducer == '[')
        f.Mode = kSequence;
    else if (introducer == ']')
        f.Mode = kOsc;
    else if (introducer == 'P' || introducer == 'X' || introducer == '^' || introducer == '_')
        f.Mode = kString;
    else if (introducer >= 0x20 && introducer <= 0x2F)
        f.Mode = kEscapeIntermediate;
    else
        f.Mode = kText;  // ESC and one character: nothing we draw
}

// The decision of the sequence being read, whose parameters keep their room
// from one sequence to the next.
FullDecision gDecision;

// Acts on the sequence decided from the characters after ESC [.
void ActOnDecided(std::string_view fetched) {
    FullDisplayRecord& f = Full();
    DecideFullSequenceInto('[', fetched, gDecision);
    if (gDecision.needMore) return;
    f.Mode = kText;
    const FullSequence& s = gDecision.sequence;
    if (s.final == 'M' && s.params.empty() && s.marker == 0 && !s.intermediate) {
        f.Mode = kMusic;
        f.Pending.clear();
        return;
    }
    ActOnFullSequence(s);
}

bool InSequenceBody(char c) { return c >= 0x20 && c <= 0x3F; }

// One byte of a sequence after ESC [: parameter and intermediate bytes wait
// for the final one (or the bound) to be decided with it.
void SequenceByte(char c) {
    FullDisplayRecord& f = Full();
    f.Pending.push_back(c);
    if (InSequenceBody(c) && f.Pending.size() < kLongestFullSequence) return;
    ActOnDecided(f.Pending);
}

// A sequence whose characters the block holds whole, from its ESC: decided
// where it lies. How many bytes it took, or 0 to read it a byte at a time.
std::size_t WholeSequence(const char* bytes, std::size_t left) {
    if (left < 3 || bytes[1] != '[') return 0;
    const std::size_t most = std::min(left - 2, kLongestFullSequence);
    const char* body = bytes + 2;
    // Digits and semicolons, the form nearly every sequence of art has, are
    // read into the parameters on the way, as DecideFullSequence reads them.
    std::vector<int>& params = gDecision.sequence.params;
    params.clear();
    bool plain = true;
    int value = -1;
    std::size_t n = 0;
    for (; n < most && InSequenceBody(body[n]); ++n) {
        const char c = body[n];
        if (c >= '0' && c <= '9') {
            value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), 65535);
        } else if (c == ';') {
            params.push_back(value);
            value = -1;
        } else {
            plain = false;
        }
    }
    if (n == most) return 0;
    const char final = body[n];
    if (plain && final >= 0x40 && final <= 0x7E) {
        if (n > 0) params.push_back(value);
        FullSequence& s = gDecision.sequence;
        s.final = final;
        s.marker = 0;
        s.intermediate = false;
        if (final == 'M' && params.empty()) {
            Full().Mode = kMusic;
            Full().Pending.clear();
        } else {
            ActOnFullSequence(s);
        }
        return n + 3;
    }
    Full().Mode = kSequence;
    ActOnDecided(std::string_view(body, n + 1));
    if (Full().Mode == kMusic) Full().Pending.clear();
    return n + 3;
}

// One byte of a control string.
void StringByte(char c) {
    FullDisplayRecord& f = Full();
    const bool osc = f.Mode == kOsc || f.Mode == kOscEscape;
    if (f.Mode == kOscEscape || f.Mode == kStringEscape) {
        if (c == '\\') {
            if (osc) ActOnOsc(f.Pending);
            EndString();
        } else {
            // An ESC inside a string ends it and begins a sequence of its own.
            EndString();
            StartSequence(c);
        }
        return;
    }
    // BEL, CAN and SUB end it; so does its byte past the limit (ESC is
    // not one of its bytes).
    const bool ends = c == kBell || c == kCancel || c == kSubstitute ||
                      (c != kEscape && ++f.StringBytes >= kMaxControlStringBytes);
    if (c == kBell && osc) ActOnOsc(f.Pending);
    if (ends) {
        EndString();
    } else if (c == kEsc) {
        f.Mode = osc ? kOscEscape : kStringEscape;
    } else if (osc && f.Pending.size() < kMaxOscKept) {
        f.Pending.push_back(c);
    }
}

// Music from the character after M up to SO. One cut by a CR or the file's
// end is not played, as in the DOS mode: a real music sequence always has
// its SO, and without it the text of the picture would sound.
bool MusicByte(char c) {
    FullDisplayRecord& f = Full();
    if (c == kShiftOut) {
        f.Mode = kText;
        App.MusicText = f.Pending.size() > 1 ? f.Pending.substr(1) : std::string();
        f.Pending.clear();
        PlayMusic(App.MusicText);
        return true;
    }
    if (c == kCR) {
        f.Mode = kText;
        f.Pending.clear();
        f.Column = 0;
        return false;
    }
    if (f.Pending.size() <= kMusicTextLength) f.Pending.push_back(c);
    return false;
}

// The next byte of the file, or false at the picture's end.
bool NextBlock() {
    FullDisplayRecord& f = Full();
    if (f.Ended || f.ArtLeft == 0) return false;
    const std::uint32_t want = std::min<std::uint32_t>(f.ArtLeft, kFullBlockBytes);
    f.Block.resize(want);
    const std::uint32_t got =
        ReadFileBlock(f.File, reinterpret_cast<std::uint8_t*>(f.Block.data()), want);
    f.Block.resize(got);
    f.Next = 0;
    f.ArtLeft = got < want ? 0 : f.ArtLeft - got;
    return got > 0;
}

// The video memory the screen shows: mode 7's is the monochrome one.
std::uint8_t* ScreenCells(const pc::ScreenView& view) {
    return view.biosMode == 7 ? MonoVideoMemory() : TextVideoMemory();
}

// Shows the canvas from top and left on the screen, the cursor where it is in
// it when that is among the first shownRows rows (what the display shows).
void ShowView(int shownRows) {
    FullDisplayRecord& f = Full();
    const pc::Canvas& canvas = Picture();
    const pc::ScreenView view = pc::CurrentScreen();
    std::uint8_t* screen = ScreenCells(view);
    const int across = std::clamp(canvas.columns - f.ViewLeft, 0, view.columns);
    pc::ScreenColourPlane& plane = pc::TheScreenColours();
    const bool coloured = !canvas.colours.empty() || canvas.palette != pc::kVgaColours;
    const bool font = !canvas.font.empty() || !canvas.fontName.empty();
    // A picture of other columns, spacing or aspect than the screen's is
    // drawn by the window from the canvas itself.
    const bool shape = canvas.columns != view.columns || canvas.eightDotCells || !canvas.squarePixels;
    plane.active = coloured || font || shape;
    plane.palette = canvas.palette;
    if (plane.font != canvas.font) plane.font = canvas.font;
    plane.fontHeight = canvas.fontHeight;
    plane.fontName = canvas.fontName;
    plane.cells.assign(coloured ? static_cast<std::size_t>(view.columns * view.rows) : 0, {});
    for (int r = 0; r < view.rows; ++r) {
        std::uint8_t* out = screen + 2 * r * view.columns;
        const std::size_t row = f.ViewTop + static_cast<std::size_t>(r);
        int from = 0;
        if (row < canvas.rows) {
            const std::size_t first =
                row * static_cast<std::size_t>(canvas.columns) + static_cast<std::size_t>(f.ViewLeft);
            std::memcpy(out, canvas.cells.data() + 2 * first, static_cast<std::size_t>(2 * across));
            if (!canvas.colours.empty())
                std::copy_n(canvas.colours.begin() + static_cast<std::ptrdiff_t>(first), across,
                            plane.cells.begin() + r * view.columns);
            from = across;
        }
        for (int c = from; c < view.columns; ++c) {
            out[2 * c] = ' ';
            out[2 * c + 1] = pc::kBlankAttribute;
        }
    }
    const int column = f.Column - f.ViewLeft + 1;
    const long row = static_cast<long>(f.Row) - static_cast<long>(f.ViewTop) + 1;
    // A view moved away from the cursor (in the end wait) shows no cursor at
    // its edge, where the cursor is not; it comes back with the view. The
    // hidden one stands on the first row, so a display that shows fewer rows
    // than the screen's (a terminal one row short) shows the view's top rows,
    // those the end wait pages by.
    const bool inView = column >= 1 && column <= view.columns && row >= 1 && row <= shownRows;
    MoveCursor(std::clamp(column, 1, view.columns), inView ? static_cast<int>(row) : 1);
    if (!inView && !f.CursorHidden && !view.cursor.Hidden()) {
        HideCursor();
        f.CursorHidden = true;
    } else if (inView && f.CursorHidden) {
        RestoreCursor();
        f.CursorHidden = false;
    }
    pc::CanvasView& shown = plane.view;
    shown.shown = plane.active;
    shown.top = f.ViewTop;
    shown.left = f.ViewLeft;
    shown.notice.clear();
    shown.screen.assign(screen, screen + 2 * view.columns * view.rows);
    ++shown.drawn;
}

// The view as little moved as holds the cursor.
void FollowCursor() {
    FullDisplayRecord& f = Full();
    const pc::ScreenView view = pc::CurrentScreen();
    const auto rows = static_cast<std::size_t>(view.rows);
    if (f.Row < f.ViewTop) f.ViewTop = f.Row;
    if (f.Row >= f.ViewTop + rows) f.ViewTop = f.Row - rows + 1;
    if (f.Column < f.ViewLeft) f.ViewLeft = f.Column;
    if (f.Column >= f.ViewLeft + view.columns) f.ViewLeft = f.Column - view.columns + 1;
    ShowView(view.rows);
}

// The control characters text stops at. Every other one is a glyph of code
// page 437 here, as the editors and ansilove draw it (a bell, a backspace too).
constexpr std::uint32_t kStops = 1u << kEsc | 1u << kCR | 1u << kLF | 1u << kTab | 1u << kSubstitute;
bool StopsText(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code < 32 && ((kStops >> code) & 1) != 0;
}

// Plain text up to the next control character, straight into the rows: how
// many characters it was.
std::size_t WriteText(const char* text, std::size_t n) {
    FullDisplayRecord& f = Full();
    const int last = LastColumn();
    const std::uint8_t attr = f.Attribute;
    const pc::CellColours colours = f.Colours;
    const bool plain = colours == pc::CellColours{} && Picture().colours.empty();
    std::size_t i = 0;
    while (i < n && !StopsText(text[i])) {
        std::uint8_t* row = CursorRowCells();
        const std::size_t rowIndex = f.Row;
        int column = f.Column;
        bool wrapped = false;
        // Up to the row's end, in locals: the row's bytes may alias anything.
        for (; i < n && !StopsText(text[i]); ++i) {
            row[2 * column] = static_cast<std::uint8_t>(text[i]);
            row[2 * column + 1] = attr;
            if (!plain) pc::SetCanvasColours(rowIndex, column, colours);
            if (column == last) {
                // A line that fills the width goes on at the start of the next
                // row at once, as ansilove reads it: a line end right behind
                // a full line gives a blank row.
                wrapped = true;
                ++i;
                break;
            }
            ++column;
        }
        if (wrapped) {
            LineFeed();
        } else {
            f.Column = column;
        }
    }
    return i;
}

// A control character of the text; false when it ends the picture.
bool ControlCharacter(char c) {
    FullDisplayRecord& f = Full();
    switch (c) {
        case kEsc:
            f.Mode = kAfterEscape;
            break;
        case kCR:
            f.Column = 0;
            break;
        case kLF:
            LineFeed();
            break;
        case kTab:
            SetColumn((f.Column / 8 + 1) * 8);
            break;
        case kSubstitute:
            f.Ended = true;
            return false;
        default:
            break;
    }
    return true;
}

// The art of a file read whole is at most this large: a picture of these
// formats is its cells, and 100,000 rows of 160 columns take 32 MB.
constexpr std::uint32_t kMaxArtBytes = 64u << 20;

// A format other than ANSI, read whole by its reader into the canvas and
// shown from its top. Bytes that are not of the format are said in red on
// the canvas, where the picture would be.
void DrawArtPicture(ArtFormat format) {
    FullDisplayRecord& f = Full();
    std::string art(std::min(f.Sauce.artBytes, kMaxArtBytes), '\0');
    SeekByteFile(f.File, 0);
    art.resize(ReadFileBlock(f.File, reinterpret_cast<std::uint8_t*>(art.data()),
                             static_cast<std::uint32_t>(art.size())));
    f.Ended = true;
    ArtPicture picture;
    std::string error;
    if (!ReadArt(format, art, ArtHintsOf(f.Sauce), picture, error)) {
        pc::ResetCanvas(80);
        std::uint8_t* row = RowCells(0);
        for (std::size_t i = 0; i < error.size() && i < 80; ++i) {
            row[2 * i] = static_cast<std::uint8_t>(error[i]);
            row[2 * i + 1] = 0x0C;
        }
        return;
    }
    const pc::Canvas before = Picture();
    pc::ResetCanvas(picture.columns);
    pc::Canvas& canvas = Picture();
    canvas.eightDotCells = before.eightDotCells;
    canvas.squarePixels = before.squarePixels;
    canvas.fontName = before.fontName;
    canvas.ice = picture.ice || Launch.ice;
    f.Ice = canvas.ice;
    SetBlinkEnabled(!canvas.ice);
    if (picture.hasPalette) canvas.palette = picture.palette;
    if (!picture.font.empty() && picture.fontGlyphs >= 256) {
        canvas.font = picture.font;
        canvas.fontHeight = picture.fontHeight;
    }
    const auto columns = static_cast<std::size_t>(picture.columns);
    for (int r = 0; r < picture.rows; ++r) {
        const std::size_t first = static_cast<std::size_t>(r) * columns;
        std::copy_n(picture.cells.data() + 2 * first, 2 * columns, RowCells(static_cast<std::size_t>(r)));
        if (picture.colours.empty()) continue;
        for (std::size_t c = 0; c < columns; ++c) {
            const ArtCellColours& own = picture.colours[first + c];
            if (own.fore != kArtAttributeColour || own.back != kArtAttributeColour)
                pc::SetCanvasColours(static_cast<std::size_t>(r), static_cast<int>(c),
                                     pc::CellColours{own.fore, own.back});
        }
    }
}

}  // namespace

ArtHints ArtHintsOf(const SauceRecord& sauce) {
    if (!sauce.present) return {};
    constexpr std::uint8_t kCharacter = 1;
    return ArtHints{sauce.dataType, sauce.fileType,
                    sauce.dataType == kCharacter ? sauce.tInfo[0] : std::uint16_t{0},
                    sauce.ice};
}

void StartFullDisplay(const std::string& name) {
    FullDisplayRecord& f = Full();
    f = FullDisplayRecord{};
    OpenByteFile(f.File, name);
    std::uint32_t fileBytes = 0;
    f.Sauce = ReadSauce(f.File, fileBytes);
    f.ArtLeft = f.Sauce.artBytes;
    pc::ResetCanvas(f.Sauce.width > 0 ? f.Sauce.width : 80);
    pc::Canvas& canvas = Picture();
    canvas.eightDotCells = f.Sauce.letterSpacing == 8;
    canvas.squarePixels = !f.Sauce.stretched;
    f.Ice = Launch.ice || f.Sauce.ice;
    canvas.ice = f.Ice;
    if (f.Ice) SetBlinkEnabled(false);
    f.DroppedSeen = pc::CanvasRowsDropped();
    ApplyAttribute();
    canvas.fontName = f.Sauce.fontName;
    const ArtFormat format = ChooseArtFormat(name, ArtHintsOf(f.Sauce));
    if (format != ArtFormat::Ansi) DrawArtPicture(format);
}

void EndFullDisplay() {
    FullDisplayRecord& f = Full();
    if (f.File.handle >= 0) CloseByteFile(f.File);
    f.Block = {};
}

bool FullDisplayStep(std::size_t most, std::uint16_t delayMs, std::size_t& done) {
    FullDisplayRecord& f = Full();
    done = 0;
    if (delayMs > 0) most = 1;
    bool more = true;
    while (done < most) {
        if (f.Next >= f.Block.size() && !NextBlock()) {
            more = false;
            break;
        }
        const char* bytes = f.Block.data() + f.Next;
        const std::size_t left = std::min(f.Block.size() - f.Next, most - done);
        std::size_t used = 1;
        const char c = bytes[0];
        switch (f.Mode) {
            case kText:
                if (delayMs > 0 && static_cast<unsigned char>(c) >= 32) {
                    ++App.DisplayState.PlainCount;
                    if (App.DisplayState.PlainCount % 2 == 0) WaitMs(delayMs);
                }
                used = WriteText(bytes, left);
                if (used == 0 && c == kEsc) used = WholeSequence(bytes, left);
                if (used == 0) {
                    used = 1;
                    if (!ControlCharacter(c)) more = false;
                }
                break;
            case kAfterEscape:
                StartSequence(c);
                break;
            case kEscapeIntermediate:
                if (c < 0x20 || c > 0x2F) f.Mode = kText;
                break;
            case kSequence:
                SequenceByte(c);
                break;
            case kMusic:
                f.Next += 1;
                done += 1;
                if (MusicByte(c)) {
                    FollowCursor();
                    return true;  // a tune takes time: the key poll comes next
                }
                continue;
            default:
                StringByte(c);
                break;
        }
        f.Next += used;
        done += used;
        if (!more) break;
    }
    FollowCursor();
    return more;
}

void ActOnFullSequence(const FullSequence& s) {
    FullDisplayRecord& f = Full();
    if (s.intermediate) return;
    if (s.marker != 0) {
        // PabloDraw's and others' switch for iCE colours.
        if (s.marker == '?' && FullParam(s, 0, 0) == 33 && (s.final == 'h' || s.final == 'l')) {
            Picture().ice = s.final == 'h';
            SetBlinkEnabled(s.final == 'l');
        }
        return;
    }
    const int n = std::max(1, FullParam(s, 0, 1));
    switch (s.final) {
        case 'A':
            f.Row = f.Row > static_cast<std::size_t>(n) ? f.Row - static_cast<std::size_t>(n) : 0;
            break;
        case 'B':
            f.Row += static_cast<std::size_t>(n);
            break;
        case 'C':
            SetColumn(f.Column + n);
            break;
        case 'D':
            SetColumn(f.Column - n);
            break;
        case 'E':
            f.Row += static_cast<std::size_t>(n);
            f.Column = 0;
            break;
        case 'F':
            f.Row = f.Row > static_cast<std::size_t>(n) ? f.Row - static_cast<std::size_t>(n) : 0;
            f.Column = 0;
            break;
        case 'G':
            SetColumn(n - 1);
            break;
        case 'd':
            f.Row = static_cast<std::size_t>(n - 1);
            break;
        case 'H':
        case 'f':
            f.Row = static_cast<std::size_t>(n - 1);
            SetColumn(std::max(1, FullParam(s, 1, 1)) - 1);
            break;
        case 'J':
            EraseInDisplay(FullParam(s, 0, 0));
            break;
        case 'K':
            EraseInLine(FullParam(s, 0, 0));
            break;
        case 's':
            f.SavedColumn = f.Column;
            f.SavedRow = f.Row;
            break;
        case 'u':
            f.Column = f.SavedColumn;
            f.Row = f.SavedRow;
            break;
        case 'm':
            SelectGraphicRendition(s);
            break;
        case 't':
            PabloColour(s);
            break;
        default:
            break;  // swallowed whole
    }
}

bool TallPictureKept() {
    const pc::ScreenView view = pc::CurrentScreen();
    return Picture().rows > static_cast<std::size_t>(pc::ShownRows()) ||
           Picture().columns > view.columns;
}

void ShowCanvasAt(std::size_t top, int left) {
    Full().ViewTop = top;
    Full().ViewLeft = left;
    ShowView(pc::ShownRows());
    // The top of a picture too tall to keep whole says what is missing above it.
    if (top == 0 && pc::CanvasRowsDropped() > 0) {
        // Appended, not " " + ...: g++ 12 at -O3 sees a false overlap in the
        // latter (-Wrestrict) and a Release build with warnings as errors fails.
        std::string notice = " ";
        notice += std::to_string(pc::CanvasRowsDropped());
        notice += " rows above these are not kept ";
        std::uint8_t* cells = ScreenCells(pc::CurrentScreen());
        const std::size_t shown =
            std::min<std::size_t>(notice.size(), static_cast<std::size_t>(pc::CurrentScreen().columns));
        for (std::size_t i = 0; i < shown; ++i) {
            cells[2 * i] = static_cast<std::uint8_t>(notice[i]);
            cells[2 * i + 1] = pc::kNoticeAttribute;
        }
        pc::CanvasView& view = pc::TheScreenColours().view;
        view.notice = notice;
        std::copy_n(cells, 2 * shown, view.screen.begin());
    }
    WriteConsole("");  // a safe point, so the host presents the new rows
}

bool ScrollTallPicture(bool (*waitForKeyOrClick)()) {
    const pc::ScreenView view = pc::CurrentScreen();
    const pc::Canvas& canvas = Picture();
    const int right = std::max(0, canvas.columns - view.columns);
    std::size_t top = Full().ViewTop;
    int left = std::min(Full().ViewLeft, right);
    for (;;) {
        if (!waitForKeyOrClick()) return false;
        App.LastKey = ReadKeyCode();
        if (App.LastKey != kExtendedKey) return true;
        const std::uint8_t scan = ReadKeyCode();
        // A page is what the display shows, which a terminal resized
        // meanwhile changes: in one row short, 24 rows, none passed over.
        const auto page = static_cast<std::size_t>(pc::ShownRows());
        const std::size_t bottom = canvas.rows > page ? canvas.rows - page : 0;
        top = std::min(top, bottom);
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
        else if (scan == kLeft)
            left = std::max(0, left - 1);
        else if (scan == kRight)
            left = std::min(right, left + 1);
        else
            return true;
        ShowCanvasAt(top, left);
    }
}
