#pragma once
// The timer of a host whose clock is the real one: it wakes the machine's
// safe points when the next falls due, so they read no clock of their own.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace pc {

class SafePointAlarm {
  public:
    // The host's time 0 on CLOCK_MONOTONIC, in nanoseconds.
    explicit SafePointAlarm(std::uint64_t epochNs);
    ~SafePointAlarm();
    SafePointAlarm(const SafePointAlarm&) = delete;
    SafePointAlarm& operator=(const SafePointAlarm&) = delete;

    // The next safe point is due at this time of the host's (main thread).
    void At(std::uint64_t dueUs);
    // The host's wait came back at this time: a due time it passed wakes the
    // safe points now, not when the timer's thread gets round to it.
    void Check(std::uint64_t nowUs);

  private:
    static constexpr std::uint64_t kNever = ~std::uint64_t{0};
    void Run();

    const std::uint64_t epochNs_;
    std::uint64_t armedUs_ = kNever;  // the main thread's own copy of dueUs_
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t dueUs_ = kNever;
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once everything it uses is there
};

}  // namespace pc
