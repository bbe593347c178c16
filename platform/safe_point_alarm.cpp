#include "platform/safe_point_alarm.h"

#include <chrono>

#include "platform/machine.h"

namespace pc {

SafePointAlarm::SafePointAlarm(std::uint64_t epochNs)
    : epochNs_(epochNs), thread_([this] { Run(); }) {}

SafePointAlarm::~SafePointAlarm() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_one();
    thread_.join();
}

void SafePointAlarm::At(std::uint64_t dueUs) {
    armedUs_ = dueUs;
    bool sooner = false;
    {
        const std::lock_guard lock(mutex_);
        sooner = dueUs < dueUs_;
        dueUs_ = dueUs;
    }
    // A later time needs no word: the thread, woken at the earlier one, finds
    // it moved and sleeps on.
    if (sooner) changed_.notify_one();
}

void SafePointAlarm::Check(std::uint64_t nowUs) {
    if (nowUs < armedUs_) return;
    armedUs_ = kNever;
    WakeSafePoints();
}

void SafePointAlarm::Run() {
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (dueUs_ == kNever) {
            changed_.wait(lock);
            continue;
        }
        // steady_clock is CLOCK_MONOTONIC, the clock the host counts on.
        const Clock::time_point due{std::chrono::nanoseconds(epochNs_ + dueUs_ * 1000)};
        if (Clock::now() < due) {
            changed_.wait_until(lock, due);
            continue;
        }
        dueUs_ = kNever;
        WakeSafePoints();
    }
}

}  // namespace pc
