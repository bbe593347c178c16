#pragma once
#include <cstdint>

// Main-menu entry 10: the screen saver's idle time, shown and changed in
// whole minutes (1..30) and stored back as timer ticks.
void SaverTimerDialog(std::uint16_t& saverTicks);

// The large clock n:00 over rows 10 to 17; nothing for n outside 1..30.
void ShowSaverMinutes(int minutes);
