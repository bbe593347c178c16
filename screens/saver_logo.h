#pragma once
// The screen saver's logo: 14 rows of 80 cells in text-screen layout
// (character, attribute), 160 bytes a row, block letters on black.
#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kSaverLogoRows = 14;
extern const std::array<std::uint8_t, kSaverLogoRows * 160> SaverLogo;
