#include "platform/keyboard.h"

#include <array>
#include <deque>

#include "platform/interrupts.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/timer.h"

namespace pc {
namespace {

// The BIOS key buffer: 16 words, of which 15 can be held (head == tail is empty).
struct KeyBuffer {
    std::array<std::uint16_t, 16> words{};
    std::size_t head = 0, tail = 0;

    bool Empty() const { return head == tail; }
    void Push(std::uint16_t word) {
        const std::size_t next = (tail + 1) % words.size();
        if (next == head) return;  // full: the keystroke is lost
        words[tail] = word;
        tail = next;
    }
    std::uint16_t Pop() {
        const std::uint16_t word = words[head];
        head = (head + 1) % words.size();
        return word;
    }
    // The place of the first word of this key, or tail.
    std::size_t Find(std::uint8_t scan) const {
        std::size_t at = head;
        while (at != tail && (words[at] >> 8) != scan) at = (at + 1) % words.size();
        return at;
    }
    void Remove(std::size_t at) {
        for (std::size_t next = (at + 1) % words.size(); next != tail;
             at = next, next = (next + 1) % words.size())
            words[at] = words[next];
        tail = (tail + words.size() - 1) % words.size();
    }
};

KeyBuffer gBuffer;
// Events from the host not yet delivered. A key that would find the BIOS
// buffer full waits here, with everything behind it, until the program has
// read a key: typing ahead loses nothing. A flood beyond kMostPendingEvents
// (4096 keys, each a press and a release) is cut.
std::deque<KeyEvent> gPending;
constexpr std::size_t kMostPendingEvents = 2 * 4096;
KeyEvent gPort60;
// The scan code ReadKeyCode still owes after handing out the 0 of an extended key.
std::uint8_t gOwedScan = 0;

bool IsModifier(std::uint8_t scan) {
    return scan == scan::LeftShift || scan == scan::RightShift || scan == scan::LeftCtrl ||
           scan == scan::LeftAlt || scan == scan::CapsLock;
}

}  // namespace

void HostKeyEvent(const KeyEvent& event) {
    if (gPending.size() < kMostPendingEvents) gPending.push_back(event);
    WakeSafePoints();
}

int KeyBufferFree() {
    const std::size_t held =
        (gBuffer.tail + gBuffer.words.size() - gBuffer.head) % gBuffer.words.size();
    return static_cast<int>(gBuffer.words.size() - 1 - held);
}

const KeyEvent& CurrentKeyEvent() { return gPort60; }

void ResetKeyboard() {
    gBuffer = KeyBuffer{};
    gPending.clear();
    gPort60 = KeyEvent{};
    gOwedScan = 0;
}

void BiosKeyboardInterrupt() {
    const KeyEvent& event = gPort60;
    if (!event.press || IsModifier(event.scan)) return;
    gBuffer.Push(static_cast<std::uint16_t>(event.scan << 8 | event.ascii));
}

bool TakesBufferRoom(const KeyEvent& event) { return event.press && !IsModifier(event.scan); }

bool KeyEventsQueued() { return !gPending.empty(); }

void DeliverKeyEvents() {
    while (!gPending.empty()) {
        if (TakesBufferRoom(gPending.front()) && KeyBufferFree() == 0) return;
        gPort60 = gPending.front();
        gPending.pop_front();
        RaiseInterrupt(0x09);
    }
}

}  // namespace pc

bool KeyWaiting() { return KeyWaitingAfter(1); }

bool KeyWaitingAfter(std::uint32_t passes) {
    if (passes > 1) pc::BusyPasses(passes - 1);
    pc::SafePoint();
    if (pc::gOwedScan != 0 || !pc::gBuffer.Empty()) return true;
    pc::IdlePoll();
    return !pc::gBuffer.Empty();
}

bool pc::TakeBufferedKey(std::uint16_t& word) {
    if (gBuffer.Empty()) return false;
    word = gBuffer.Pop();
    return true;
}

bool EscapeWaiting() { return pc::gBuffer.Find(pc::scan::Esc) != pc::gBuffer.tail; }

void TakeWaitingEscape() {
    const std::size_t at = pc::gBuffer.Find(pc::scan::Esc);
    if (at != pc::gBuffer.tail) pc::gBuffer.Remove(at);
}

std::uint8_t ReadKeyCode() {
    if (pc::gOwedScan != 0) {
        const std::uint8_t scan = pc::gOwedScan;
        pc::gOwedScan = 0;
        return scan;
    }
    for (;;) {
        pc::SafePoint();
        if (!pc::gBuffer.Empty()) break;
        pc::CurrentHost().AwaitInput();
        pc::CurrentHost().Idle(pc::NextTickDueUs());
    }
    const std::uint16_t word = pc::gBuffer.Pop();
    const auto ascii = static_cast<std::uint8_t>(word & 0xFF);
    const auto scan = static_cast<std::uint8_t>(word >> 8);
    if (ascii == 0) {
        // Ctrl+Space and Ctrl+2 give character 0 with scan code 3: a 0 then a 3.
        pc::gOwedScan = scan;
    }
    return ascii;
}
