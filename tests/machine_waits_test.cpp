#include <gtest/gtest.h>

#include <string>

#include "platform/boot.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace {

// Notes when the machine tells the host that the program waits for input.
class WaitWatchingHost final : public pc::Host {
  public:
    std::string log;
    std::uint64_t NowUs() override { return nowUs_; }
    void Pump() override {}
    void Idle(std::uint64_t deadlineUs) override {
        log += "idle ";
        nowUs_ = deadlineUs;
        if (nowUs_ > 1'000'000) throw pc::HostStop{};
    }
    void BusyPoll(std::uint64_t) override { log += "busy "; }
    void AwaitInput() override { log += "await "; }

  private:
    std::uint64_t nowUs_ = 0;
};

WaitWatchingHost* gHost = nullptr;

TEST(MachineWaits, TheHostHearsOfAWaitForInputOnlyOnceTheProgramStopsDrawing) {
    WaitWatchingHost host;
    gHost = &host;
    pc::RunMachine(host, pc::MachineOptions{}, [] {
        SetTextMode(3);
        WriteConsole("drawn");
        // Drawn since the last poll: a busy wait, the drawing may go on.
        KeyWaiting();
        gHost->log += "| ";
        // Nothing drawn since: the program waits.
        KeyWaiting();
        gHost->log += "| ";
        WriteConsole("more");
        KeyWaiting();
        gHost->log += "| ";
        // A key read waits at once.
        ReadKeyCode();
    });
    EXPECT_EQ(host.log.substr(0, 34), "busy | await idle | busy | await i");
}

}  // namespace
