// A child's output through the terminal the window gives it: libvterm set up
// as for a child (UTF-8, the alternate screen, the screen it starts over),
// the repair to well-formed UTF-8 before it, and the cells drawn into video
// memory, on the headless host. The first byte picks the text mode and the
// size of the reads the output arrives in, so sequences split between reads
// are tried too; the rest is the output. Keys are typed between reads.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/boot.h"
#include "platform/console.h"
#include "platform/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/pty/child_terminal.h"

namespace {

std::string_view gOutput;
std::uint16_t gMode = 3;
std::size_t gRead = 1;

void Program() {
    SetTextMode(gMode);
    WriteConsole("a screen to start over\r\n");
    pc::pty::ChildTerminal* terminal = pc::pty::OpenChildTerminal();
    // Answers to the child (cursor reports) go nowhere.
    pc::pty::SetChildTerminalOutput(*terminal, -1);
    constexpr std::uint16_t kKeys[] = {0x1E61, 0x4800, 0x0E00, 0x3B00, 0x1C0D};
    std::size_t keys = 0;
    for (std::string_view rest = gOutput; !rest.empty();) {
        const std::string_view read = rest.substr(0, gRead);
        rest.remove_prefix(read.size());
        pc::pty::FeedChildOutput(*terminal, read.data(), read.size());
        pc::pty::ShowChildTerminal(*terminal);
        pc::pty::SendKeyToChild(*terminal, kKeys[keys++ % 5]);
    }
    const pc::ScreenView view = pc::CurrentScreen();
    if (view.cursorX < 0 || view.cursorX >= view.columns || view.cursorY < 0 ||
        view.cursorY >= view.rows)
        std::abort();
    pc::pty::CloseChildTerminal(terminal);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    constexpr std::uint16_t kModes[] = {3, 259, 1, 7};
    gMode = kModes[data[0] & 3];
    constexpr std::size_t kReads[] = {1, 2, 3, 5, 16, 255, 4096, 65536};
    gRead = kReads[(data[0] >> 2) & 7];
    gOutput = std::string_view(reinterpret_cast<const char*>(data + 1), size - 1);
    pc::HeadlessHost host(60ull * 1'000'000);
    pc::MachineOptions options;
    options.startDir = "/tmp";
    const int exitCode = pc::RunMachine(host, options, Program);
    if (exitCode != 0 && exitCode != pc::kStoppedByHost) std::abort();
    return 0;
}
