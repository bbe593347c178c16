/*
 * Turns elapsed microseconds into timer interrupts. DeliverTicks raises interrupt 08h once for
 * each tick whose time has come, while BiosTimerInterrupt advances the count in BIOS memory and
 * then calls the 1Ch handler. Due times are worked out from an origin, a time and a tick number,
 * which ResetTimer and SkipMissedTicks move. The two waits measure against the same clock.
 */
#include "platform/timer.h"

#include <algorithm>

#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"

namespace pc {
namespace {

// The BIOS's count of ticks since midnight, at 0040:006C, wraps at this value.
constexpr std::uint32_t kTicksPerDay = 0x1800B0;
constexpr std::uint32_t kBiosTickCountAddress = 0x46C;

std::uint64_t gRaised = 0;
// Tick numbering restarts from here after the machine stood still.
std::uint64_t gOriginUs = 0;
std::uint64_t gOriginTick = 0;
std::uint64_t gNextDueUs = 0;

void ScheduleNext() {
    gNextDueUs = gOriginUs + TickDueUs(gRaised + 1 - gOriginTick);
    WakeSafePoints();
}

}  // namespace

// Multiplying before dividing keeps rounding from adding up: tick 1 falls due at 54945 and tick
// 1092 at exactly 60000000.
std::uint64_t TickDueUs(std::uint64_t n) { return n * 60'000'000 / kTicksPerMinute; }
std::uint64_t NextTickDueUs() { return gNextDueUs; }
std::uint64_t TicksRaised() { return gRaised; }

std::uint32_t BiosTickCount() {
    const std::uint8_t* p = Memory() + kBiosTickCountAddress;
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
}

void ResetTimer() {
    gRaised = 0;
    gOriginUs = NowUs();
    gOriginTick = 0;
    ScheduleNext();
}

void BiosTimerInterrupt() {
    std::uint32_t count = BiosTickCount() + 1;
    // The count runs up to 1800AFh and then starts again at 0.
    if (count >= kTicksPerDay) count = 0;
    std::uint8_t* p = Memory() + kBiosTickCountAddress;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(count >> (8 * i));
    CallHandler(GetVector(0x1C));
}

void DeliverTicks() {
    while (NowUs() >= gNextDueUs) {
        // Count and due time move on before the interrupt, so a handler that gets back here does
        // not raise this tick twice.
        ++gRaised;
        ScheduleNext();
        RaiseInterrupt(0x08);
    }
}

void SkipMissedTicks() {
    // gRaised is kept; the next tick falls due a full interval from now.
    gOriginUs = NowUs();
    gOriginTick = gRaised;
    ScheduleNext();
}

}  // namespace pc

void WaitMs(std::uint32_t ms) {
    pc::MarkWork();
    if (ms == 0) return;
    pc::WaitUntilUs(pc::NowUs() + std::uint64_t{ms} * 1000);
}

bool WaitMsOrEscape(std::uint32_t ms) {
    pc::MarkWork();
    const std::uint64_t deadlineUs = pc::NowUs() + std::uint64_t{ms} * 1000;
    for (;;) {
        pc::SafePoint();
        if (EscapeWaiting()) return true;
        const std::uint64_t now = pc::NowUs();
        if (now >= deadlineUs) return false;
        // Idles no longer than to the next tick, so SafePoint gets its turn when that is due.
        pc::CurrentHost().Idle(std::min(deadlineUs, pc::NextTickDueUs()));
    }
}
