#pragma once
// The one-byte key values menus and dialogs compare: the character code, or
// after a 0 the scan code of an extended key. Characters and scan codes share
// the one space, so capital H is also the Up arrow's 72. ESC is the same byte
// as a key and as the character that opens an escape sequence in a file.
#include <cstdint>

#include "platform/keys.h"

// The 0 that comes before the scan code of an extended key.
inline constexpr std::uint8_t kExtendedKey = 0;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEscape = 27;

inline constexpr std::uint8_t kF1 = pc::scan::F1;
inline constexpr std::uint8_t kF10 = pc::scan::F10;
inline constexpr std::uint8_t kHome = pc::scan::Home;
inline constexpr std::uint8_t kUp = pc::scan::Up;
inline constexpr std::uint8_t kPgUp = pc::scan::PgUp;
inline constexpr std::uint8_t kLeft = pc::scan::Left;
inline constexpr std::uint8_t kRight = pc::scan::Right;
inline constexpr std::uint8_t kEnd = pc::scan::End;
inline constexpr std::uint8_t kDown = pc::scan::Down;
inline constexpr std::uint8_t kPgDn = pc::scan::PgDn;
