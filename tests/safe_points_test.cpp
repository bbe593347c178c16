#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/boot.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/safe_point_alarm.h"
#include "platform/timer.h"

namespace {

// A host whose clock stands at one time, counting how often the machine reads
// it and pumps it; with a timer of its own or without.
class CountingClockHost final : public pc::Host {
  public:
    explicit CountingClockHost(bool timed) : timed_(timed) {}
    std::uint64_t NowUs() override {
        ++clockReads;
        return 1'000;
    }
    void Pump() override { ++pumps; }
    // Nothing falls due before the test says so.
    std::uint64_t PumpDueUs() override { return 1'000'000; }
    void Idle(std::uint64_t) override {}
    bool TimesSafePoints() override { return timed_; }
    void WakeSafePointsAt(std::uint64_t us) override { askedUs = us; }

    int clockReads = 0, pumps = 0, readsWhileWriting = -1;
    std::uint64_t askedUs = 0;

  private:
    bool timed_;
};

CountingClockHost* gCounting = nullptr;

TEST(SafePoints, AWakeFromAnotherThreadIsSeenAtTheNextSafePoint) {
    struct Case {
        bool timed;
        int clockReadsFor100Writes;
    };
    // With a timer of its own the host's clock is not read between wakes;
    // without, once a console call, as before.
    for (const Case& c : {Case{true, 0}, Case{false, 100}}) {
        CountingClockHost host(c.timed);
        gCounting = &host;
        pc::RunMachine(host, pc::MachineOptions{}, [] {
            SetTextMode(3);
            pc::SafePoint();  // the boot's own wake taken
            CountingClockHost& h = *gCounting;
            if (h.TimesSafePoints()) {
                EXPECT_EQ(h.askedUs, pc::NextTickDueUs()) << "the host hears when the next is due";
            }
            const int pumps = h.pumps, reads = h.clockReads;
            for (int i = 0; i < 100; ++i) WriteConsole("x");
            EXPECT_EQ(h.pumps, pumps) << "nothing was due";
            h.readsWhileWriting = h.clockReads - reads;
            std::thread([] { pc::WakeSafePoints(); }).join();
            pc::SafePoint();
            EXPECT_EQ(h.pumps, pumps + 1);
            pc::SafePoint();
            EXPECT_EQ(h.pumps, pumps + 1) << "one wake, one pass";
        });
        EXPECT_EQ(host.readsWhileWriting, c.clockReadsFor100Writes)
            << (c.timed ? "with a timer" : "without");
    }
}

bool Woken() { return (pc::gSafePointLook.load() & pc::kSafePointWoken) != 0; }

void TakeWake() { pc::gSafePointLook.fetch_and(static_cast<std::uint8_t>(~pc::kSafePointWoken)); }

std::uint64_t MonotonicNs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

TEST(SafePointAlarm, WakesAtTheDueTimeOrAtAWaitThatPassedIt) {
    const std::uint64_t epochNs = MonotonicNs();
    const auto nowUs = [epochNs] { return (MonotonicNs() - epochNs) / 1000; };
    pc::SafePointAlarm alarm(epochNs);
    TakeWake();

    // The timer's thread wakes the safe points once the time has come, not before.
    const std::uint64_t dueUs = nowUs() + 20'000;
    alarm.At(dueUs);
    while (!Woken()) std::this_thread::yield();
    EXPECT_GE(nowUs(), dueUs);

    // A sooner time than the one armed is taken at once.
    TakeWake();
    alarm.At(nowUs() + 60'000'000);
    const std::uint64_t soonUs = nowUs() + 1'000;
    alarm.At(soonUs);
    while (!Woken()) std::this_thread::yield();
    EXPECT_GE(nowUs(), soonUs);

    // A wait that came back before the time wakes nothing; one after it does,
    // without waiting for the thread.
    TakeWake();
    alarm.At(nowUs() + 60'000'000);
    alarm.Check(nowUs());
    EXPECT_FALSE(Woken());
    alarm.At(5);
    TakeWake();
    alarm.Check(10);
    EXPECT_TRUE(Woken());
}

}  // namespace
