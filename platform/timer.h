#pragma once
// The 18.2 Hz timer tick (1092 a minute) raising interrupt 08h, and waits.
#include <cstdint>

// Busy wait of n milliseconds; the ticks and key events due meanwhile are
// delivered as they fall due. 0 returns at once.
void WaitMs(std::uint32_t ms);
// The same wait, cut short when an ESC key code is waiting in the key
// buffer (behind other keys or not): true then, and the ESC stays waiting.
bool WaitMsOrEscape(std::uint32_t ms);

namespace pc {

inline constexpr std::uint64_t kTicksPerMinute = 1092;

// When tick number n (from 1) falls due, in microseconds from boot.
std::uint64_t TickDueUs(std::uint64_t n);
std::uint64_t NextTickDueUs();
// Ticks raised since boot, and the BIOS's own count (0040:006C).
std::uint64_t TicksRaised();
std::uint32_t BiosTickCount();

void ResetTimer();
void BiosTimerInterrupt();
// Raises interrupt 08h for every tick that has fallen due.
void DeliverTicks();
// Forgets the ticks that fell due while the machine stood still (a child
// program or a suspended process held the console).
void SkipMissedTicks();

}  // namespace pc
