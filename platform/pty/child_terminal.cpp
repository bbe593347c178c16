/*
 * Keeps a libvterm terminal between a child program and the PC's text screen. Opening one seeds it
 * with escape sequences that redraw the present screen. The child's output is then repaired,
 * guarded and parsed by libvterm, which changes cells in the shared ChildScreen and marks their
 * columns. Showing copies just the marked columns to video memory, turning characters into CP437
 * and colours into attribute bytes, and then moves the cursor. Keys go the other way: each BIOS
 * key word becomes terminal bytes, which leave through the same output descriptor as libvterm's
 * own answers.
 */
#include "platform/pty/child_terminal.h"

#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/console.h"
#include "platform/glyphs/cp437.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/posix.h"
#include "platform/pty/child_screen.h"
#include "platform/pty/sequence_guard.h"
#include "platform/pty/utf8_repair.h"
#include "platform/render/render.h"

namespace pc::pty {

struct ChildTerminal {
    VTerm* vt = nullptr;
    // Belongs to vt and goes with it in vterm_free, so it is never freed by itself.
    VTermState* state = nullptr;
    ChildScreen screen;
    // Stays -1 until SetChildTerminalOutput; the seed is written before that, but holds only
    // cursor moves, colours and text, which ask for no answer.
    int output = -1;
    int rows = 25, columns = 80;
    // This and the guard last from read to read, since a character or a sequence may be split
    // between two.
    Utf8Carry carry;
    SequenceGuard guard;
    std::string repaired, guarded;  // kept to save two allocations a read
};

namespace {

// The PC's colour order against the terminal's (red and blue, brown and cyan trade places).
constexpr std::array<int, 8> kAnsiOfPc{0, 4, 2, 6, 1, 5, 3, 7};

// Takes the length from the view and checks nothing, so it must be given exactly one whole
// character. The bytes C3 A9 give 0x03 << 6 | 0x29 = 0xE9.
std::uint32_t DecodeUtf8(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    if (s.empty()) return 0;
    if (b(0) < 0x80) return b(0);
    if (s.size() == 2) return (b(0) & 0x1Fu) << 6 | (b(1) & 0x3Fu);
    if (s.size() == 3) return (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu);
    return (b(0) & 0x07u) << 18 | (b(1) & 0x3Fu) << 12 | (b(2) & 0x3Fu) << 6 | (b(3) & 0x3Fu);
}

// The PC's glyph for a character, where it has one.
std::uint8_t Cp437Of(std::uint32_t ch) {
    static const std::unordered_map<std::uint32_t, std::uint8_t> table = [] {
        std::unordered_map<std::uint32_t, std::uint8_t> t;
        // Counting down lets the lower code win where two codes share a character.
        for (int code = 255; code >= 1; --code)
            t[DecodeUtf8(term::kCp437[static_cast<std::size_t>(code)])] =
                static_cast<std::uint8_t>(code);
        t[' '] = ' ';
        return t;
    }();
    // A wide character fills two cells: its glyph, or '?', goes in the left one and a space in the
    // right.
    if (ch == 0 || ch == kWideRightHalf) return ' ';
    const auto it = table.find(ch);
    return it != table.end() ? it->second : '?';
}

int NearestVgaColour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        const render::Rgb c = render::kVgaPalette[static_cast<std::size_t>(i)];
        const long dr = static_cast<long>((c >> 16) & 0xFF) - r;
        const long dg = static_cast<long>((c >> 8) & 0xFF) - g;
        const long db = static_cast<long>(c & 0xFF) - b;
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lower colour number on a tie.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// The colour is taken by value because the conversion to RGB overwrites it in place.
int PcColour(const VTermState* state, VTermColor colour, int fallback) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return fallback;
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
        const int idx = colour.indexed.idx;
        // The table only swaps pairs, so it serves both directions. Terminal colour 9, bright red,
        // becomes 4 | 8 = 12.
        return kAnsiOfPc[static_cast<std::size_t>(idx & 7)] | (idx & 8);
    }
    vterm_state_convert_color_to_rgb(state, &colour);
    return NearestVgaColour(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

// Bold text in default colours gives 15 on 0, or 0x0F. Reversed it is 0xF0, and with the blink
// switch on 0x70, as the top bit then means blinking and not a bright background.
std::uint8_t Attribute(const VTermState* state, const ChildCell& cell, bool reverseScreen,
                       bool blinkSwitch) {
    int fg = PcColour(state, cell.fg, 7);
    int bg = PcColour(state, cell.bg, 0);
    // Done before the swap, so that the brightness travels with the text colour when the cell is
    // reversed.
    if (cell.bold && fg < 8) fg |= 8;
    // Two reversals cancel: a reversed cell on a reversed screen looks normal.
    if (cell.reverse != reverseScreen) std::swap(fg, bg);
    if (blinkSwitch) {
        bg &= 7;
        if (cell.blink) bg |= 8;
    }
    return static_cast<std::uint8_t>(bg << 4 | fg);
}

// The screen as it stands, in the terminal's terms: the child starts over it
// (a shell's prompt below the dialog that started it) and scrolls it up.
std::string SeedOf(const ScreenView& view) {
    std::string seed;
    char buf[96];
    for (int y = 0; y < view.rows; ++y)
        for (int x = 0; x < view.columns; ++x) {
            const std::uint8_t* cell = view.cells + 2 * (y * view.columns + x);
            const int fg = cell[1] & 0x0F;
            int bg = cell[1] >> 4;
            const bool blink = view.blink && (bg & 8) != 0;
            if (view.blink) bg &= 7;
            const int fgCode = (fg < 8 ? 30 : 90) + kAnsiOfPc[static_cast<std::size_t>(fg & 7)];
            const int bgCode = (bg < 8 ? 40 : 100) + kAnsiOfPc[static_cast<std::size_t>(bg & 7)];
            // Each cell carries its own position and full colours, so nothing depends on wrapping
            // at the right edge. Attribute 0x1E in the top left corner gives ESC[1;1H and
            // ESC[0;93;44m.
            std::snprintf(buf, sizeof buf, "\x1b[%d;%dH\x1b[0;%s%d;%dm", y + 1, x + 1,
                          blink ? "5;" : "", fgCode, bgCode);
            seed += buf;
            seed += cell[0] == 0 || cell[0] == 255 ? std::string_view(" ") : term::kCp437[cell[0]];
        }
    std::snprintf(buf, sizeof buf, "\x1b[0m\x1b[%d;%dH", view.cursorY + 1, view.cursorX + 1);
    return seed + buf;
}

// The terminal's answers (cursor reports, device attributes) and the bytes of typed keys.
void ToChild(const char* bytes, std::size_t length, void* user) {
    WriteAll(static_cast<ChildTerminal*>(user)->output, bytes, length);
}

// What the terminal shows, into video memory and the BIOS cursor.
void Show(ChildTerminal& s) {
    const ScreenView view = CurrentScreen();
    // Leaves before ClearChanges, so the marked columns wait and are drawn once the sizes agree
    // again.
    if (view.columns != s.columns || view.rows != s.rows) return;  // the child's mode is its own
    std::uint8_t* cells = view.biosMode == 7 ? MonoVideoMemory() : TextVideoMemory();
    bool any = false;
    for (int y = 0; y < s.rows; ++y) {
        const ChildScreen::Span span = s.screen.changed[static_cast<std::size_t>(y)];
        if (span.first >= span.end) continue;
        any = true;
        for (int x = span.first; x < span.end; ++x) {
            const ChildCell& cell = CellAt(s.screen, y, x);
            std::uint8_t* at = cells + 2 * (y * s.columns + x);
            at[0] = Cp437Of(cell.ch);
            at[1] = Attribute(s.state, cell, s.screen.reverseScreen, view.blink);
        }
    }
    if (any) {
        ClearChanges(s.screen);
        MarkWork();
    }
    VTermPos cursor{};
    vterm_state_get_cursorpos(s.state, &cursor);
    if (cursor.col != view.cursorX || cursor.row != view.cursorY) {
        // The cursor in the program's text window, as its console counts it.
        const int left = view.cursorX - CursorColumn() + 1;
        const int top = view.cursorY - CursorRow() + 1;
        MoveCursor(std::min(cursor.col, s.columns - 1) - left + 1, cursor.row - top + 1);
    }
}

// A key from the BIOS buffer as a terminal sends it.
void SendKey(ChildTerminal& s, std::uint16_t word) {
    const auto ascii = static_cast<std::uint8_t>(word & 0xFF);
    const auto scanCode = static_cast<std::uint8_t>(word >> 8);
    // 0xE0 marks a grey key only beside a scan code; with none it is the CP437 character itself.
    const bool extended = ascii == 0 || (ascii == 0xE0 && scanCode != 0);
    if (!extended) {
        // The scan code tells Backspace from Ctrl+H, which has the same ASCII 8 but must reach the
        // child as that byte.
        switch (scanCode) {
            case scan::Backspace:
                if (ascii == 8)
                    return vterm_keyboard_key(s.vt, VTERM_KEY_BACKSPACE, VTERM_MOD_NONE);
                break;
            case scan::Enter:
                if (ascii == 13) return vterm_keyboard_key(s.vt, VTERM_KEY_ENTER, VTERM_MOD_NONE);
                break;
            default:
                break;
        }
        // Control characters pass here unchanged: Ctrl+C, word 0x2E03, sends the byte 3.
        if (ascii < 0x80) {
            const char byte = static_cast<char>(ascii);
            return ToChild(&byte, 1, &s);
        }
        const std::uint32_t ch = DecodeUtf8(term::kCp437[ascii]);
        return vterm_keyboard_unichar(s.vt, ch, VTERM_MOD_NONE);
    }
    struct Extended {
        std::uint8_t scan;
        VTermKey key;
        VTermModifier mod;
    };
    static constexpr Extended kKeys[] = {
        {0x48, VTERM_KEY_UP, VTERM_MOD_NONE},
        {0x50, VTERM_KEY_DOWN, VTERM_MOD_NONE},
        {0x4B, VTERM_KEY_LEFT, VTERM_MOD_NONE},
        {0x4D, VTERM_KEY_RIGHT, VTERM_MOD_NONE},
        {0x47, VTERM_KEY_HOME, VTERM_MOD_NONE},
        {0x4F, VTERM_KEY_END, VTERM_MOD_NONE},
        {0x49, VTERM_KEY_PAGEUP, VTERM_MOD_NONE},
        {0x51, VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE},
        {0x52, VTERM_KEY_INS, VTERM_MOD_NONE},
        {0x53, VTERM_KEY_DEL, VTERM_MOD_NONE},
        {0x73, VTERM_KEY_LEFT, VTERM_MOD_CTRL},
        {0x74, VTERM_KEY_RIGHT, VTERM_MOD_CTRL},
        {0x77, VTERM_KEY_HOME, VTERM_MOD_CTRL},
        {0x75, VTERM_KEY_END, VTERM_MOD_CTRL},
        {0x0F, VTERM_KEY_TAB, VTERM_MOD_SHIFT},
        {scan::Backspace, VTERM_KEY_BACKSPACE, VTERM_MOD_ALT},  // ESC DEL, as xterm sends it
        {0x85, static_cast<VTermKey>(VTERM_KEY_FUNCTION(11)), VTERM_MOD_NONE},
        {0x86, static_cast<VTermKey>(VTERM_KEY_FUNCTION(12)), VTERM_MOD_NONE},
    };
    // A key found neither here nor in the ranges below sends nothing.
    for (const Extended& k : kKeys)
        if (k.scan == scanCode) return vterm_keyboard_key(s.vt, k.key, k.mod);
    if (scanCode >= 0x3B && scanCode <= 0x44)
        return vterm_keyboard_key(
            s.vt, static_cast<VTermKey>(VTERM_KEY_FUNCTION(scanCode - 0x3B + 1)), VTERM_MOD_NONE);
    // Alt with a letter or digit: the terminal's ESC before it.
    static constexpr std::string_view kAltRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr std::uint8_t kRowStarts[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r) {
        // Scan code 0x1F is 15 past the first row's start, beyond its ten letters, but 1 past the
        // second's, which gives 's'.
        const int i = scanCode - kRowStarts[r];
        if (i >= 0 && i < static_cast<int>(kAltRows[r].size()))
            return vterm_keyboard_unichar(s.vt, static_cast<std::uint32_t>(kAltRows[r][i]),
                                          VTERM_MOD_ALT);
    }
    // The digits run 1 to 9 and then 0, so 0x80 is '9' and 0x81 needs its own case.
    if (scanCode >= 0x78 && scanCode <= 0x81)
        return vterm_keyboard_unichar(s.vt, scanCode == 0x81 ? '0' : '1' + (scanCode - 0x78),
                                      VTERM_MOD_ALT);
}

}  // namespace

// The caller owns the result and ends it with CloseChildTerminal. It lives on the heap because
// libvterm keeps its address for the output callback.
ChildTerminal* OpenChildTerminal() {
    const ScreenView view = CurrentScreen();
    auto* s = new ChildTerminal;
    s->rows = view.rows;
    s->columns = view.columns;
    s->vt = vterm_new(s->rows, s->columns);
    vterm_set_utf8(s->vt, 1);
    vterm_output_set_callback(s->vt, ToChild, s);
    s->state = vterm_obtain_state(s->vt);
    // Full-screen programs (less, vim) draw on the screen's alternate one, so
    // quitting them brings the shell's back, as xterm does.
    AttachChildScreen(s->screen, s->state, s->rows, s->columns);
    const std::string seed = SeedOf(view);
    vterm_input_write(s->vt, seed.data(), seed.size());
    ClearChanges(s->screen);  // what the seed drew is on the screen already
    return s;
}

// Frees libvterm before the struct its callback points to. The output descriptor is left open for
// its owner to close.
void CloseChildTerminal(ChildTerminal* terminal) {
    if (terminal == nullptr) return;
    vterm_free(terminal->vt);
    delete terminal;
}

void SetChildTerminalOutput(ChildTerminal& terminal, int fd) { terminal.output = fd; }

// Repair comes first because the guard relies on well-formed UTF-8. Answers to the child's queries
// go out during the vterm_input_write call, so the output must be set by then; video memory waits
// for ShowChildTerminal.
void FeedChildOutput(ChildTerminal& terminal, const char* bytes, std::size_t length) {
    terminal.repaired.clear();
    RepairUtf8(terminal.carry, std::string_view(bytes, length), terminal.repaired);
    terminal.guarded.clear();
    GuardSequences(terminal.guard, terminal.repaired, terminal.guarded);
    vterm_input_write(terminal.vt, terminal.guarded.data(), terminal.guarded.size());
}

void ShowChildTerminal(ChildTerminal& terminal) { Show(terminal); }

void SendKeyToChild(ChildTerminal& terminal, std::uint16_t word) { SendKey(terminal, word); }

}  // namespace pc::pty
