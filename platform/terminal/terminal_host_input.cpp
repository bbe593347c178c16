#include "platform/terminal/terminal_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/terminal/terminal_host_parts.h"

namespace pc::term {
namespace {

// A paste this long is a mistake, not input: the rest is dropped rather than
// typed for half an hour.
constexpr std::size_t kMostPastedKeys = 4096;

}  // namespace

void TerminalHost::ReadInput(std::uint64_t nowUs) {
    for (;;) {
        pollfd fd{options_.inFd, POLLIN, 0};
        if (::poll(&fd, 1, 0) <= 0) return;
        if ((fd.revents & POLLIN) == 0) {
            // The terminal went away (its window closed) without a SIGHUP reaching us.
            inputClosed_ = (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
            return;
        }
        char buffer[4096];
        const ssize_t n = ::read(options_.inFd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (n <= 0) {
            inputClosed_ = true;
            return;
        }
        input_.append(buffer, static_cast<std::size_t>(n));
        lastInputUs_ = nowUs;
        if (static_cast<std::size_t>(n) < sizeof buffer) return;
    }
}

void TerminalHost::DecodeInputBytes(std::uint64_t nowUs) {
    std::size_t at = 0;
    while (at < input_.size()) {
        const bool timedOut = nowUs - lastInputUs_ >= kEscTimeoutUs;
        const DecodeResult result = DecodeInput(std::string_view(input_).substr(at), timedOut);
        if (result.status == DecodeStatus::NeedMore) break;
        if (result.status == DecodeStatus::Accepted) Handle(result.event);
        at += std::max<std::size_t>(result.length, 1);
    }
    input_.erase(0, at);
}

void TerminalHost::Handle(const InputEvent& event) {
    switch (event.type) {
        case InputType::Reply:
            NoteReply(event.reply, features_);
            return;
        case InputType::Mouse:
            HandleMouse(event.mouse);
            return;
        case InputType::PasteBegin:
            pasting_ = true;
            return;
        case InputType::PasteEnd:
            pasting_ = false;
            return;
        case InputType::Key:
            break;
    }
    // Pushed kitty flags make Ctrl+C, Ctrl+\ and Ctrl+Z keys (CSI 99;5u)
    // where the line discipline would have raised its signal: they raise it
    // as the terminal would, so they end and suspend the run as anywhere.
    if (event.kitty) {
        if (const int signal = tty_.SignalFor(event.key.ascii); signal != 0) {
            if (event.key.press) tty_.SignalForeground(signal);
            return;
        }
    }
    if (pasting_) {
        if (event.key.press && paste_.size() < kMostPastedKeys) paste_.push_back(event.key);
        return;
    }
    if (Pan(event)) return;
    if (features_.kitty) {
        HostKeyEvent(event.key);
        return;
    }
    KeyEvent release = event.key;
    release.press = false;
    HostKeyEvent(event.key);
    HostKeyEvent(release);
}

void TerminalHost::HandleMouse(const MouseReport& report) {
    if (report.button >= 64) {
        if (view_.clipped && report.press) {
            view_ = PanViewport(CurrentScreen(), view_, 0, report.button == 64 ? -3 : 3);
            panned_ = true;
        }
        return;
    }
    const DriverPoint at = DriverPointFor(report.column, report.row, CurrentScreen(), view_);
    HostMouseMove(at.x, at.y);
    if (!report.motion) {
        // SGR reports name the button: 0 left, 1 middle, 2 right. The driver's bits: 1 left, 2
        // right, 4 middle.
        constexpr std::uint8_t kBits[] = {1, 4, 2, 0};
        const std::uint8_t bit = kBits[report.button & 3];
        mouseButtons_ = report.press ? (mouseButtons_ | bit) : (mouseButtons_ & ~bit);
        HostMouseButtons(mouseButtons_);
    }
}

void TerminalHost::FeedPaste() {
    // The BIOS buffer holds 15 keys: a paste goes in one key per wait of
    // the program, and no faster than one key in kPasteEveryUs.
    KeyEvent key = paste_.front();
    paste_.pop_front();
    HostKeyEvent(key);
    key.press = false;
    HostKeyEvent(key);
    lastPasteUs_ = NowUs();
}

}  // namespace pc::term
