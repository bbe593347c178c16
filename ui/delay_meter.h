#pragma once
#include <cstdint>

// Main-menu entry 7: the display delay in milliseconds (0..20) on a vertical
// gauge. Returns the new value, or the one it opened with after ESC.
std::uint8_t DelayMeter(std::uint8_t delay);
