/*
 * Turns characters and modified keys into the key presses the BIOS would report, and scan codes
 * back into characters, by searching two constant tables. Ordinary characters go through the key
 * caps; arrows, function keys and the like go through the extended rows, where the modifier picks
 * the code. A result with character 0 carries its meaning in the scan code. No state is kept
 * between calls.
 */
#include "platform/keys.h"

#include <array>
#include <cstring>

namespace pc {
namespace {

// Scan codes of the US layout by unshifted and shifted character.
struct KeyCap {
    std::uint8_t scan;
    char plain;
    char shifted;
};
// The 47 keys give two characters each, which together cover codes 33 to 126 once. The lower-case
// letters must all stay here: KeyForChar and KeyForAltChar dereference what ScanOf returns for
// them without a check.
constexpr std::array<KeyCap, 47> kKeyCaps{{
    {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},
}};

// Either half of a cap matches, so 'a' and 'A' both give 0x1E; KeyForChar keeps the case by
// passing the character on itself.
std::optional<std::uint8_t> ScanOf(std::uint8_t ch) {
    for (const KeyCap& cap : kKeyCaps)
        if (cap.plain == static_cast<char>(ch) || cap.shifted == static_cast<char>(ch))
            return cap.scan;
    return std::nullopt;
}

KeyEvent Press(std::uint8_t scanCode, std::uint8_t ascii) {
    return KeyEvent{scanCode, ascii, true};
}

// Extended codes of a key with Shift, Ctrl or Alt held (0: the plain code).
struct ExtendedRow {
    std::uint8_t plain, shift, ctrl, alt;
};
constexpr std::array<ExtendedRow, 24> kExtended{{
    {scan::F1, 0x54, 0x5E, 0x68},       {scan::F2, 0x55, 0x5F, 0x69},
    {scan::F3, 0x56, 0x60, 0x6A},       {scan::F4, 0x57, 0x61, 0x6B},
    {scan::F5, 0x58, 0x62, 0x6C},       {scan::F6, 0x59, 0x63, 0x6D},
    {scan::F7, 0x5A, 0x64, 0x6E},       {scan::F8, 0x5B, 0x65, 0x6F},
    {scan::F9, 0x5C, 0x66, 0x70},       {scan::F10, 0x5D, 0x67, 0x71},
    {scan::F11, 0x87, 0x89, 0x8B},      {scan::F12, 0x88, 0x8A, 0x8C},
    {scan::Home, 0, 0x77, 0x97},        {scan::Up, 0, 0x8D, 0x98},
    {scan::PgUp, 0, 0x84, 0x99},        {scan::Left, 0, 0x73, 0x9B},
    {scan::Right, 0, 0x74, 0x9D},       {scan::End, 0, 0x75, 0x9F},
    {scan::Down, 0, 0x91, 0xA0},        {scan::PgDn, 0, 0x76, 0xA1},
    {scan::Ins, 0, 0x92, 0xA2},         {scan::Del, 0, 0x93, 0xA3},
    {scan::Tab, scan::Tab, 0x94, 0xA5}, {scan::Enter, 0, 0, 0xA6},
}};

}  // namespace

std::optional<KeyEvent> KeyForChar(std::uint8_t ch) {
    switch (ch) {
        case 0:
            return Press(0x03, 0);  // Ctrl+2
        case 8:
            return Press(scan::Backspace, 8);
        case 9:
            return Press(scan::Tab, 9);
        case 13:
            return Press(scan::Enter, 13);
        case 27:
            return Press(scan::Esc, 27);
        case 28:
            return Press(0x2B, 28);
        case 29:
            return Press(0x1B, 29);
        case 30:
            return Press(0x07, 30);
        case 31:
            return Press(0x0C, 31);
        case 32:
            return Press(scan::Space, 32);
        case 127:
            return Press(scan::Backspace, 127);  // Ctrl+Backspace
        default:
            break;
    }
    if (ch >= 1 && ch <= 26) return Press(*ScanOf(static_cast<std::uint8_t>('a' + ch - 1)), ch);
    // Characters above 127 are typed with Alt and the numeric keypad.
    if (ch >= 128) return Press(0, ch);
    if (const auto s = ScanOf(ch)) return Press(*s, ch);
    return std::nullopt;
}

std::uint8_t CharOfKey(std::uint8_t scanCode, bool shifted) {
    for (const KeyCap& cap : kKeyCaps)
        if (cap.scan == scanCode)
            return static_cast<std::uint8_t>(shifted ? cap.shifted : cap.plain);
    return 0;
}

std::optional<KeyEvent> KeyForAltChar(std::uint8_t ch) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<std::uint8_t>(ch + 32);
    // These codes run on from 0x78 in key order and are not the digits' own scan codes: '3' gives
    // 0x78 + 2 = 0x7A, and '0' comes after '9' at 0x81.
    if (ch >= '1' && ch <= '9') return Press(static_cast<std::uint8_t>(0x78 + ch - '1'), 0);
    if (ch == '0') return Press(0x81, 0);
    if (ch == '-') return Press(0x82, 0);
    if (ch == '=') return Press(0x83, 0);
    if (ch >= 'a' && ch <= 'z') return Press(*ScanOf(ch), 0);
    return std::nullopt;
}

std::optional<KeyEvent> KeyForExtended(std::uint8_t scanCode, Modifier mods) {
    for (const ExtendedRow& row : kExtended) {
        if (row.plain != scanCode) continue;
        std::uint8_t code = 0;
        // Only one modifier counts, Alt before Ctrl before Shift: Ctrl+Alt+F1 gives 0x68, not
        // 0x5E.
        if (Has(mods, Modifier::Alt))
            code = row.alt;
        else if (Has(mods, Modifier::Ctrl))
            code = row.ctrl;
        else if (Has(mods, Modifier::Shift))
            code = row.shift;
        // A 0 in the row, or no modifier at all, falls back to the plain code: Shift+Home finds 0
        // and gives 0x47.
        if (code == 0) code = row.plain;
        // Tab and Enter keep their characters unless a modifier makes them extended.
        if (scanCode == scan::Tab && mods == Modifier::None) return Press(scan::Tab, 9);
        // Enter can be told by its code: Shift+Enter falls back to 13, while Alt+Enter gives 0xA6
        // with character 0. Tab cannot, since Shift+Tab has the same code as Tab alone; only the
        // test of mods separates them.
        if (scanCode == scan::Enter && code == scan::Enter) return Press(scan::Enter, 13);
        return Press(code, 0);
    }
    return std::nullopt;
}

}  // namespace pc
