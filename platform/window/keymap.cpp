/*
 * Translates an SDL key into the event a PC keyboard and its BIOS would give. TranslateKey looks
 * the scan code up with ScanOf, drops unknown and lock keys, and answers releases and shift keys
 * with the bare code. Other presses go to Press, which picks the character from the key and the
 * shift states. Nothing is remembered between calls, so the caller must pass the states that held
 * at that key.
 */
#include "platform/window/keymap.h"

#include <array>
#include <utility>

namespace pc::window {
namespace {

constexpr std::uint8_t kNumLock = 0x45, kScrollLock = 0x46;

// Codes repeat: Home and keypad 7 are both 0x47, and the left and right Ctrl both 0x1D. What must
// tell such keys apart has to look at the SDL key, not the code.
constexpr std::array<std::pair<SDL_Scancode, std::uint8_t>, 101> kScans{{
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_RCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_RALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, kNumLock},
    {SDL_SCANCODE_SCROLLLOCK, kScrollLock},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_F11, scan::F11},
    {SDL_SCANCODE_F12, scan::F12},
    {SDL_SCANCODE_KP_ENTER, 0x1C},
    {SDL_SCANCODE_KP_DIVIDE, 0x35},
    {SDL_SCANCODE_HOME, 0x47},
    {SDL_SCANCODE_UP, 0x48},
    {SDL_SCANCODE_PAGEUP, 0x49},
    {SDL_SCANCODE_LEFT, 0x4B},
    {SDL_SCANCODE_RIGHT, 0x4D},
    {SDL_SCANCODE_END, 0x4F},
    {SDL_SCANCODE_DOWN, 0x50},
    {SDL_SCANCODE_PAGEDOWN, 0x51},
    {SDL_SCANCODE_INSERT, 0x52},
    {SDL_SCANCODE_DELETE, 0x53},
}};

// Relies on SDL numbering the keypad from divide to period without a gap; Num Lock lies just
// before that range.
bool IsKeypad(SDL_Scancode key) {
    return key >= SDL_SCANCODE_KP_DIVIDE && key <= SDL_SCANCODE_KP_PERIOD;
}

// The character Ctrl makes with a character key, or -1 for none.
int CtrlChar(std::uint8_t plain) {
    // Ctrl+A gives 1 and Ctrl+Z gives 26.
    if (plain >= 'a' && plain <= 'z') return plain - 'a' + 1;
    switch (plain) {
        case '[':
            return 27;
        case '\\':
            return 28;
        case ']':
            return 29;
        case '6':
            return 30;
        case '-':
            return 31;
        // A real result of 0, which is why no character is -1.
        case '2':
            return 0;
        default:
            return -1;
    }
}

Modifier ModsOf(const ShiftState& s) {
    Modifier m = Modifier::None;
    if (s.shift) m = m | Modifier::Shift;
    if (s.ctrl) m = m | Modifier::Ctrl;
    if (s.alt) m = m | Modifier::Alt;
    return m;
}

// Keypad keys are settled first, by SDL key, because their scan codes are shared with the cursor
// keys. An empty result means that the press yields nothing.
std::optional<KeyEvent> Press(SDL_Scancode key, std::uint8_t scanCode, const ShiftState& s) {
    if (IsKeypad(key)) {
        // Enter, divide and multiply must leave here, since their codes lie below 0x47 and would
        // index before the start of the string that follows.
        if (key == SDL_SCANCODE_KP_ENTER) return KeyForChar(13);
        if (key == SDL_SCANCODE_KP_DIVIDE) return KeyEvent{0x35, '/', true};
        if (key == SDL_SCANCODE_KP_MULTIPLY) return KeyEvent{0x37, '*', true};
        // The keys from 7 (47h) to the point (53h), in scan code order.
        const char ch = "789-456+1230."[scanCode - 0x47];
        // Minus and plus type themselves whatever the shift states and Num Lock.
        if (ch == '-' || ch == '+') return KeyEvent{scanCode, static_cast<std::uint8_t>(ch), true};
        // Num Lock, or Shift against it, makes the digit keys type digits.
        if (s.numLock != s.shift && !s.alt && !s.ctrl)
            return KeyEvent{scanCode, static_cast<std::uint8_t>(ch), true};
        if (scanCode == 0x4C) return std::nullopt;  // 5 with no digit: nothing
        // With Num Lock off, keypad 7 becomes the extended key 0x47, Home. Only Ctrl changes it;
        // Shift and Alt are not passed on.
        return KeyForExtended(scanCode, s.ctrl ? Modifier::Ctrl : Modifier::None);
    }
    switch (scanCode) {
        case scan::Esc:
            return KeyForChar(27);
        case scan::Backspace:
            // Alt makes the BIOS's extended 0E00, which a child gets as ESC DEL.
            if (s.alt) return KeyEvent{scan::Backspace, 0, true};
            return KeyForChar(s.ctrl ? 127 : 8);
        case scan::Space:
            return KeyForChar(32);
        case scan::Enter:
            if (s.alt) return KeyForExtended(scan::Enter, Modifier::Alt);
            // The dereference gives both branches the same type and counts on KeyForChar(13)
            // having a value.
            return s.ctrl ? KeyEvent{scan::Enter, 10, true} : *KeyForChar(13);
        default:
            break;
    }
    // The unshifted character sorts the keys: 0 means one without a character, such as F1 or an
    // arrow, which goes out as an extended key with its modifiers.
    const std::uint8_t plain = CharOfKey(scanCode, false);
    if (plain == 0) return KeyForExtended(scanCode, ModsOf(s));
    // Tested before Ctrl, so Alt wins when both are held.
    if (s.alt) return KeyForAltChar(plain);
    if (s.ctrl) {
        const int ch = CtrlChar(plain);
        // Ctrl+5, for example, makes nothing.
        if (ch < 0) return std::nullopt;
        if (ch == 0) return KeyForChar(0);
        return KeyEvent{scanCode, static_cast<std::uint8_t>(ch), true};
    }
    const bool letter = plain >= 'a' && plain <= 'z';
    // Caps Lock reverses Shift for letters alone: with it on, A types a capital, Shift+A a small
    // letter, and 1 stays 1.
    return KeyForChar(CharOfKey(scanCode, s.shift != (letter && s.capsLock)));
}

}  // namespace

std::uint8_t ScanOf(SDL_Scancode key) {
    for (const auto& [sdl, scanCode] : kScans)
        if (sdl == key) return scanCode;
    return 0;
}

// Right Ctrl and right Alt need no test of their own, as the table gives them the left keys'
// codes.
bool IsShiftKey(std::uint8_t scanCode) {
    return scanCode == scan::LeftShift || scanCode == scan::RightShift ||
           scanCode == scan::LeftCtrl || scanCode == scan::LeftAlt || scanCode == scan::CapsLock;
}

std::optional<KeyEvent> TranslateKey(SDL_Scancode key, bool press, const ShiftState& state) {
    const std::uint8_t scanCode = ScanOf(key);
    // The lock keys go unreported on press and release alike; Num Lock takes effect through
    // state.numLock.
    if (scanCode == 0 || scanCode == kNumLock || scanCode == kScrollLock) return std::nullopt;
    // Releases carry character 0, so Press deals with presses alone.
    if (!press || IsShiftKey(scanCode)) return KeyEvent{scanCode, 0, press};
    return Press(key, scanCode, state);
}

}  // namespace pc::window
