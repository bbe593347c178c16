/*
 * Runs the machine on a clock that moves only when the program waits. Scripted input and probes
 * share one list sorted by time; Idle jumps to the nearest of deadline, stop time and next event,
 * and Pump delivers what has come due. Each clock move also pulls music, so the recorded samples
 * keep step with virtual time.
 */
#include "platform/headless/headless_host.h"

#include <algorithm>

#include "platform/sound/music_source.h"
#include "platform/machine.h"
#include "platform/mouse.h"

namespace pc {

// The search starts at next_, so an event for a time already past still lands among the
// undelivered ones.
void HeadlessHost::Add(std::uint64_t atUs, std::function<void()> deliver) {
    Event event{atUs, added_++, std::move(deliver)};
    const auto at =
        std::upper_bound(events_.begin() + static_cast<std::ptrdiff_t>(next_), events_.end(), event,
                         [](const Event& a, const Event& b) {
                             return a.atUs != b.atUs ? a.atUs < b.atUs : a.order < b.order;
                         });
    events_.insert(at, std::move(event));
    WakeSafePoints();
}

void HeadlessHost::AtKey(std::uint64_t atUs, const KeyEvent& event) {
    Add(atUs, [event] { HostKeyEvent(event); });
}

void HeadlessHost::AtMouseMove(std::uint64_t atUs, int x, int y) {
    Add(atUs, [x, y] { HostMouseMove(x, y); });
}

void HeadlessHost::AtMouseButtons(std::uint64_t atUs, std::uint8_t buttons) {
    Add(atUs, [buttons] { HostMouseButtons(buttons); });
}

void HeadlessHost::AtProbe(std::uint64_t atUs, std::function<void()> probe) {
    Add(atUs, std::move(probe));
}

void HeadlessHost::Pump() {
    while (next_ < events_.size() && events_[next_].atUs <= nowUs_) {
        // Taken out first: a probe may add events of its own.
        std::function<void()> deliver = std::move(events_[next_].deliver);
        // Moved on before the call, because an Add made by the probe searches from next_ and may
        // shift or reallocate the list.
        ++next_;
        deliver();
    }
}

std::uint64_t HeadlessHost::PumpDueUs() {
    return next_ < events_.size() ? events_[next_].atUs : ~std::uint64_t{0};
}

void HeadlessHost::BusyPoll(std::uint64_t polls) {
    // About what one pass of a busy poll loop costs on the machine.
    constexpr std::uint64_t kBusyPollUs = 1;
    if (nowUs_ >= stopAtUs_) throw HostStop{};
    AdvanceTo(nowUs_ + polls * kBusyPollUs);
}

bool HeadlessHost::RunChild(const ChildCommand& child, int& spawnError) {
    if (!childRunner_) return false;
    spawnError = childRunner_(child);
    return true;
}

void HeadlessHost::Idle(std::uint64_t deadlineUs) {
    if (nowUs_ >= stopAtUs_) throw HostStop{};
    std::uint64_t until = std::min(deadlineUs, stopAtUs_);
    if (next_ < events_.size()) until = std::min(until, events_[next_].atUs);
    // An overdue deadline or event must not turn the clock back.
    AdvanceTo(std::max(nowUs_, until));
}

void HeadlessHost::AdvanceTo(std::uint64_t us) {
    nowUs_ = us;
    PullMusic();
}

// Counting from the stretch's start keeps rounding from adding up: 500,000 us at 22,050 Hz makes
// 11,025 samples due, and only those not yet held are rendered. With no source they stay zero,
// which is silence.
void HeadlessHost::PullMusic() {
    if (music_.empty()) return;
    MusicStretch& stretch = music_.back();
    const std::uint64_t due =
        (nowUs_ - stretch.startUs) * static_cast<std::uint64_t>(stretch.rateHz) / 1'000'000;
    if (due <= stretch.samples.size()) return;
    const std::size_t from = stretch.samples.size();
    stretch.samples.resize(due);
    if (source_ != nullptr)
        source_->Render(stretch.samples.data() + from, static_cast<int>(due - from));
}

bool HeadlessHost::PlayMusic(audio::MusicSource* source) {
    if (!audioOutput_) return false;
    // The old source has to render up to now before it is replaced.
    PullMusic();
    source_ = source;
    if (source != nullptr) music_.push_back(MusicStretch{nowUs_, source->RateHz(), {}});
    return true;
}

}  // namespace pc
