#pragma once
// The attribute bits of a DOS directory entry.
#include <cstdint>

namespace dosattr {
inline constexpr std::uint8_t ReadOnly = 0x01, Hidden = 0x02, System = 0x04, Volume = 0x08,
                              Directory = 0x10, Archive = 0x20;
}
