#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/state/appstate.h"
#include "app/program.h"
#include "launcher/command_line.h"
#include "platform/boot.h"
#include "platform/canvas.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/headless/headless_host.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/render/render.h"
#include "platform/sdl_loader/sdl_module.h"
#include "platform/settings.h"
#include "platform/terminal/terminal_host.h"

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

// --png: the headless host runs the program over the files; at each end
// wait the screen (with a tall picture's kept rows) goes to its PNG file and
// a key ends the wait.
struct PngRun {
    pc::HeadlessHost* host = nullptr;
    const CommandLine* line = nullptr;
    pc::render::Fonts fonts;
    std::size_t written = 0;
    std::string error;
};
PngRun Png;

void WriteEndWaitPicture(bool canvas) {
    const pc::ScreenView view = pc::CurrentScreen();
    pc::render::Screen picture;
    picture.biosMode = view.biosMode;
    picture.columns = view.columns;
    picture.rows = view.rows;
    picture.cells = view.cells;
    picture.blink = view.blink;
    std::vector<pc::render::CellRgb> colours;
    bool stretched = false;
    if (canvas) {
        // The picture whole, as wide and as tall as it is, in its own colours.
        const pc::Canvas& c = pc::TheCanvas();
        if (c.droppedRows > 0)
            std::fprintf(stderr, "ansiview: %s: only the last %zu rows are drawn, %zu above them are not kept\n",
                         Png.line->pngFiles.at(Png.written).c_str(), c.rows, c.droppedRows);
        picture.columns = c.columns;
        picture.rows = std::max<int>(1, static_cast<int>(c.rows));
        static const std::uint8_t kBlankRow[2 * pc::kMaxCanvasColumns] = {};
        picture.cells = c.rows > 0 ? c.cells.data() : kBlankRow;
        for (const pc::CellColours& own : c.colours) colours.push_back({own.fore, own.back});
        if (!colours.empty()) picture.colours = colours.data();
        picture.palette = &c.palette;
        picture.eightDotCells = c.eightDotCells;
        picture.blink = !c.ice;
        stretched = Launch.stretched || !c.squarePixels;
    }
    // Blinking characters as they look half the time, and no cursor: the art, not the moment.
    const std::string& path = Png.line->pngFiles.at(Png.written);
    if (!pc::render::WritePicturePng(picture, view.rows, Png.fonts, pc::render::Phases{true, false},
                                     path, Png.line->force, stretched)) {
        Png.error = "cannot write " + path;
        throw pc::HostStop{};
    }
    ++Png.written;
    const std::uint64_t now = Png.host->NowUs();
    Png.host->AtKey(now, KeyEvent{pc::scan::Enter, '\r', true});
    Png.host->AtKey(now, KeyEvent{pc::scan::Enter, '\r', false});
}

int RenderPictures(const pc::MachineOptions& machine, const CommandLine& line) {
    std::string error;
    if (!pc::render::LoadFonts(Png.fonts, error)) {
        std::fprintf(stderr, "ansiview: %s\n", error.c_str());
        return 2;
    }
    // A day of the machine's time: no picture takes that long with no delay.
    pc::HeadlessHost host(24ULL * 3600 * 1'000'000);
    host.SetAudioOutput(false);
    Png.host = &host;
    Png.line = &line;
    Launch.atEndWait = WriteEndWaitPicture;
    Launch.delayMs = 0;  // the delay changes when a cell is drawn, never what it shows
    pc::RunMachine(host, machine, ProgramMain);
    if (Png.error.empty() && Png.written < line.pngFiles.size())
        Png.error = "no picture drawn for " + line.pngFiles[Png.written];
    if (!Png.error.empty()) {
        std::fprintf(stderr, "ansiview: %s\n", pc::VisibleText(Png.error).c_str());
        return 2;
    }
    return 0;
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
    if (!line.pngFiles.empty()) return RenderPictures(settings.machine, line);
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
        (!settings.hostChosen && !terminal && pc::sdl::DisplayAvailable())) {
        int code = 0;
        int endSignal = 0;
        {
            std::string error;
            const pc::sdl::Module* sdl = pc::sdl::LoadModule(error);
            if (sdl == nullptr) error = "cannot open a window: " + error;
            const std::unique_ptr<pc::Host> host =
                sdl != nullptr ? sdl->openWindow(settings.aspect, error) : nullptr;
            if (host == nullptr) {
                std::fprintf(stderr, "ansiview: %s\n", pc::VisibleText(error).c_str());
                return 2;
            }
            code = pc::RunMachine(*host, settings.machine, ProgramMain);
            endSignal = sdl->windowEndSignal(*host);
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
