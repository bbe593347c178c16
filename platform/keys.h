#pragma once
// Scan codes and the BIOS's key codes for a US keyboard, shared by every
// host that has to turn what it receives into what the BIOS would give.
#include <cstdint>
#include <optional>

// What the keyboard controller reports for one key: its scan code, whether it
// went down or up, and the character the BIOS makes of it (0 for keys that
// have none, such as arrows and function keys).
struct KeyEvent {
    std::uint8_t scan = 0;
    std::uint8_t ascii = 0;
    bool press = true;
};

namespace pc::scan {
inline constexpr std::uint8_t Esc = 0x01, Backspace = 0x0E, Tab = 0x0F, Enter = 0x1C,
                              LeftCtrl = 0x1D, LeftShift = 0x2A, RightShift = 0x36, LeftAlt = 0x38,
                              Space = 0x39, CapsLock = 0x3A, F1 = 0x3B, F2 = 0x3C, F3 = 0x3D,
                              F4 = 0x3E, F5 = 0x3F, F6 = 0x40, F7 = 0x41, F8 = 0x42, F9 = 0x43,
                              F10 = 0x44, Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B,
                              Right = 0x4D, End = 0x4F, Down = 0x50, PgDn = 0x51, Ins = 0x52,
                              Del = 0x53, F11 = 0x85, F12 = 0x86;
}  // namespace pc::scan

namespace pc {

enum class Modifier : std::uint8_t { None = 0, Shift = 1, Ctrl = 2, Alt = 4 };
inline Modifier operator|(Modifier a, Modifier b) {
    return static_cast<Modifier>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
inline bool Has(Modifier set, Modifier m) {
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(m)) != 0;
}

// The key press of a printable character or control code (1-31, 127) as the
// BIOS reports it; nothing for bytes a US keyboard cannot type.
std::optional<KeyEvent> KeyForChar(std::uint8_t ch);

// The character of a character key (by scan code) on a US keyboard, with
// Shift or without; 0 for a key that has none.
std::uint8_t CharOfKey(std::uint8_t scan, bool shifted);

// Alt with a letter or digit: character 0 and the key's scan code (Alt+A is
// 0, 30), as the BIOS gives it.
std::optional<KeyEvent> KeyForAltChar(std::uint8_t ch);

// A key that has no character (arrows, Home, F1-F12 ...), with modifiers,
// given as its unmodified scan code; the BIOS's extended code for the
// combination (Ctrl+Left is 0, 115; Shift+F1 is 0, 84).
std::optional<KeyEvent> KeyForExtended(std::uint8_t scan, Modifier mods = Modifier::None);

}  // namespace pc
