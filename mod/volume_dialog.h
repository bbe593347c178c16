#pragma once
// Main-menu entry 9, Change MOD Volume: ModVolume on a gauge from 0% to
// 100%, handed to the MOD player kit however the dialog is left.
#include <cstdint>

void VolumeDialog(std::uint16_t& modVolume);

// Whole-number conversions, each rounded to the nearest.
std::int16_t PercentFromVolume(std::uint16_t volume);
std::uint16_t VolumeFromPercent(std::int16_t percent);

// The gauge cell that shows a percentage: its column on row 10 and its glyph.
struct GaugeCell {
    int column;
    std::uint8_t glyph;
};
GaugeCell GaugeCellOf(std::int16_t percent);
