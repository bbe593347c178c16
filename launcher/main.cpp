#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/program.h"
#include "launcher/command_line.h"
#include "platform/boot.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/settings.h"
#include "platform/terminal/terminal_host.h"
#include "platform/window/window_host.h"

namespace {

// A headless run prints the screen it ends on, so scripts can look at it.
void PrintScreen() {
    const pc::ScreenView view = pc::CurrentScreen();
    for (int y = 0; y < view.rows; ++y) {
        std::string line;
        for (int x = 0; x < view.columns; ++x) {
            const std::uint8_t ch = view.cells[2 * (y * view.columns + x)];
            line.push_back(ch >= 32 && ch < 127 ? static_cast<char>(ch) : ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::printf("%s\n", line.c_str());
    }
}

std::string EnvValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
    pc::Settings settings = pc::ReadSettings();
    if (!settings.error.empty()) {
        std::fprintf(stderr, "ansiview: %s\n", pc::VisibleText(settings.error).c_str());
        return 2;
    }
    const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                              EnvValue, settings.machine.startDir);
    if (line.action == LaunchAction::Print) {
        std::fputs(line.text.c_str(), stdout);
        return 0;
    }
    if (line.action == LaunchAction::Fail) {
        std::fprintf(stderr, "%s\n", pc::VisibleText(line.text).c_str());
        return 2;
    }
    Launch = line.options;
    if (!line.startDir.empty()) settings.machine.startDir = line.startDir;
    if (settings.host == pc::HostKind::Headless) {
        pc::HeadlessHost host(settings.headlessMs * 1000);
        const int code = pc::RunMachine(host, settings.machine, ProgramMain);
        PrintScreen();
        return code == pc::kStoppedByHost ? 0 : code;
    }
    const bool terminal = ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
    // Started from a desktop (no terminal, a display): the window.
    if (settings.host == pc::HostKind::Window ||
        (!settings.hostChosen && !terminal && pc::window::DisplayAvailable())) {
        int code = 0;
        int endSignal = 0;
        {
            pc::window::WindowHost host(settings.aspect);
            std::string error;
            if (!host.Open(error)) {
                std::fprintf(stderr, "ansiview: %s\n", error.c_str());
                return 2;
            }
            code = pc::RunMachine(host, settings.machine, ProgramMain);
            endSignal = host.EndSignal();
        }
        if (endSignal != 0) {
            std::signal(endSignal, SIG_DFL);
            std::raise(endSignal);
        }
        return code == pc::kStoppedByHost ? 0 : code;
    }
    if (!terminal) {
        std::fprintf(stderr,
                     "ansiview: standard input and output must be a terminal (or set "
                     "ANSIVIEW_HOST=window or headless)\n");
        return 2;
    }
    int code = 0;
    int endSignal = 0;
    {
        pc::term::TerminalHost host(
            pc::term::TerminalOptions{settings.colours, STDIN_FILENO, STDOUT_FILENO});
        code = pc::RunMachine(host, settings.machine, ProgramMain);
        endSignal = host.EndSignal();
    }
    // Ended by a signal: the terminal is back as found; end as that signal would.
    if (endSignal != 0) {
        std::signal(endSignal, SIG_DFL);
        std::raise(endSignal);
    }
    return code == pc::kStoppedByHost ? 0 : code;
}
