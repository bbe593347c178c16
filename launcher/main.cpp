#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/state/appstate.h"
#include "launcher/command_line.h"
#include "launcher/png_jobs.h"
#include "platform/boot.h"
#include "platform/canvas.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/font_names.h"
#include "platform/headless/headless_host.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/render/render.h"
#include "platform/render/sauce_fonts.h"
#include "platform/sdl_loader/sdl_module.h"
#include "platform/settings.h"
#include "platform/terminal/terminal_host.h"

namespace {

// A headless run prints the screen it ends on, so scripts can look at it.
std::vector<std::string> ScreenRows() {
    const pc::ScreenView view = pc::CurrentScreen();
    std::vector<std::string> rows;
    for (int y = 0; y < view.rows; ++y) {
        std::string line;
        for (int x = 0; x < view.columns; ++x) {
            const std::uint8_t ch = view.cells[2 * (y * view.columns + x)];
            line.push_back(ch >= 32 && ch < 127 ? static_cast<char>(ch) : ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        rows.push_back(line);
    }
    return rows;
}

void PrintScreen() {
    for (const std::string& row : ScreenRows()) std::printf("%s\n", row.c_str());
}

// --png: the headless host runs the program over the files; at each end
// wait the screen (with a tall picture's kept rows) goes to its PNG file and
// a key ends the wait.
struct PngRun {
    pc::HeadlessHost* host = nullptr;
    const CommandLine* line = nullptr;
    pc::render::Fonts fonts;
    bool fontsLoaded = false;
    std::size_t written = 0;
    std::string error;
};
PngRun gPng;

// The font a picture is drawn in: its own, else the one SAUCE names, else
// null for the screen's (also for a name we have no font for, as the
// information screen tells).
const pc::render::Font* PictureFont(const pc::Canvas& canvas) {
    const pc::FontSource source = pc::SauceFontSource(canvas.fontName);
    // The VGA font is the screen's own.
    const bool screens = source.file.empty() || (source.vga437 && source.height == 16);
    return pc::render::PictureFont(canvas.font, canvas.fontHeight,
                                   screens ? "" : pc::kConsoleFontFolder + source.file,
                                   source.height, source.vga437, 0);
}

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
    int screenRows = view.rows;
    if (canvas) {
        // The picture whole, as wide and as tall as it is, in its own colours.
        const pc::Canvas& c = pc::TheCanvas();
        if (c.droppedRows > 0)
            std::fprintf(stderr,
                         "ansiview: %s: only the last %zu rows are drawn, %zu above them are not kept\n",
                         pc::VisibleText(gPng.line->pngFiles.at(gPng.written)).c_str(), c.rows,
                         c.droppedRows);
        picture.columns = c.columns;
        picture.rows = std::max<int>(1, static_cast<int>(c.rows));
        static const std::uint8_t kBlankRow[2 * pc::kMaxCanvasColumns] = {};
        picture.cells = c.rows > 0 ? c.cells.data() : kBlankRow;
        for (const pc::CellColours& own : c.colours) colours.push_back({own.fore, own.back});
        if (!colours.empty()) picture.colours = colours.data();
        picture.palette = &c.palette;
        picture.eightDotCells = c.eightDotCells;
        picture.blink = !c.ice;
        if (!c.fontName.empty() && c.font.empty() && pc::SauceFontSource(c.fontName).file.empty())
            std::fprintf(stderr, "ansiview: %s: no font \"%s\" here, drawn in IBM VGA\n",
                         gPng.line->pngFiles.at(gPng.written).c_str(),
                         pc::VisibleText(c.fontName).c_str());
        if (const pc::render::Font* font = PictureFont(c)) pc::render::DrawIn(*font, picture);
        stretched = Launch.stretched;
        // Stretched as the screen its font was made for (IBM VGA50's 50 rows) filled a 4:3 monitor.
        pc::render::Screen screen = picture;
        screen.rows = view.rows;
        screenRows = pc::render::FontScreenRows(view.rows, pc::render::CellPixelHeight(screen),
                                                pc::SauceFontSource(c.fontName).screenLines);
    }
    // Blinking characters as they look half the time, and no cursor: the art, not the moment.
    const std::string& path = gPng.line->pngFiles.at(gPng.written);
    errno = 0;
    if (!pc::render::WritePicturePng(picture, screenRows, gPng.fonts,
                                     pc::render::Phases{true, false}, path, gPng.line->force,
                                     stretched)) {
        const int reason = errno;
        gPng.error =
            "cannot write " + path + (reason != 0 ? ": " + std::string(std::strerror(reason)) : "");
        throw pc::HostStop{};
    }
    ++gPng.written;
    const std::uint64_t now = gPng.host->NowUs();
    gPng.host->AtKey(now, KeyEvent{pc::scan::Enter, '\r', true});
    gPng.host->AtKey(now, KeyEvent{pc::scan::Enter, '\r', false});
}

int RenderPictures(const pc::MachineOptions& machine, const CommandLine& line) {
    std::string error;
    if (!gPng.fontsLoaded && !pc::render::LoadFonts(gPng.fonts, error)) {
        std::fprintf(stderr, "ansiview: %s\n", error.c_str());
        return 2;
    }
    // A process of --jobs draws its share of the batch a part at a time.
    gPng.fontsLoaded = true;
    gPng.written = 0;
    gPng.error.clear();
    Launch.files = line.options.files;
    // A day of the machine's time: no picture takes that long with no delay.
    pc::HeadlessHost host(24ULL * 3600 * 1'000'000);
    host.SetAudioOutput(false);
    gPng.host = &host;
    gPng.line = &line;
    Launch.atEndWait = WriteEndWaitPicture;
    Launch.delayMs = 0;  // the delay changes when a cell is drawn, never what it shows
    pc::RunMachine(host, machine, ProgramMain);
    if (gPng.error.empty() && gPng.written < line.pngFiles.size())
        gPng.error = "no picture drawn for " + line.pngFiles[gPng.written];
    if (!gPng.error.empty()) {
        std::fprintf(stderr, "ansiview: %s\n", pc::VisibleText(gPng.error).c_str());
        return 2;
    }
    return 0;
}

// Started from a desktop: a display and no controlling terminal, so nobody
// sees stderr. (A test run from a terminal has one, whatever it redirects.)
bool StartedFromDesktop() {
    if (!pc::DisplayNamed()) return false;
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return true;
    ::close(tty);
    return false;
}

// The one line of an error on stderr, and in a message box too where stderr
// goes unseen (when the SDL module loads, which shows it).
int Fail(const std::string& message) {
    const std::string line = pc::VisibleText(message);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::string error;
    if (StartedFromDesktop())
        if (const pc::sdl::Module* sdl = pc::sdl::LoadModule(error)) sdl->showError(line.c_str());
    return 2;
}

// The text of the screen a run ended on, for a box: what the program
// printed before it ended with an error (its missing configuration file).
std::string ScreenText() {
    std::string text;
    for (const std::string& row : ScreenRows())
        if (!row.empty()) text += row + "\n";
    return text;
}

// Runs the program on the host and ends as the run did. The host goes first,
// so the terminal or window is put back before a signal that ended the run
// ends the process the same way.
int RunOn(std::unique_ptr<pc::Host> host, const pc::MachineOptions& machine) {
    const int code = pc::RunMachine(*host, machine, ProgramMain);
    const int endSignal = host->EndSignal();
    host.reset();
    if (endSignal != 0) {
        std::signal(endSignal, SIG_DFL);
        std::raise(endSignal);
    }
    return code == pc::kStoppedByHost ? 0 : code;
}

}  // namespace

int main(int argc, char** argv) {
    // Past a file size limit a write fails (EFBIG) and its writer takes back
    // what it wrote, instead of SIGXFSZ ending the run with a file half
    // written. Children start with every signal at its default again.
    std::signal(SIGXFSZ, SIG_IGN);
    pc::Settings settings = pc::ReadSettings();
    if (!settings.error.empty()) return Fail("ansiview: " + settings.error);
    const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                              pc::Env, settings.machine.startDir);
    if (line.action == LaunchAction::Print) {
        std::fputs(line.text.c_str(), stdout);
        return 0;
    }
    if (line.action == LaunchAction::Fail) return Fail(line.text);
    for (const std::string& warning : line.warnings)
        std::fprintf(stderr, "ansiview: %s\n", pc::VisibleText(warning).c_str());
    ServeMemoryFiles(line);
    Launch = line.options;
    if (!line.pngFiles.empty())
        return RenderInJobs(
            line, line.jobs != 0 ? line.jobs : CoresPresent(),
            [&](const CommandLine& part) { return RenderPictures(settings.machine, part); });
    if (!line.startDir.empty()) settings.machine.startDir = line.startDir;
    if (settings.host == pc::HostKind::Headless) {
        const int code =
            RunOn(std::make_unique<pc::HeadlessHost>(settings.headlessMs * 1000), settings.machine);
        PrintScreen();
        return code;
    }
    // Standard input held the picture: the keys come from the terminal, as less takes them.
    int keys = STDIN_FILENO;
    if (line.readsStandardInput) keys = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    const bool terminal = keys >= 0 && ::isatty(keys) && ::isatty(STDOUT_FILENO);
    // Started from a desktop (no terminal, a display): the window.
    if (settings.host == pc::HostKind::Window ||
        (!settings.hostChosen && !terminal && pc::DisplayNamed())) {
        std::string error;
        const pc::sdl::Module* sdl = pc::sdl::LoadModule(error);
        if (sdl == nullptr) error = "cannot open a window: " + error;
        std::unique_ptr<pc::Host> host =
            sdl != nullptr ? sdl->openWindow(settings.aspect, error) : nullptr;
        if (host == nullptr) return Fail("ansiview: " + error);
        const int code = RunOn(std::move(host), settings.machine);
        if (code != 0 && StartedFromDesktop())
            sdl->showError(("ansiview ended with exit code " + std::to_string(code) + ":\n\n" +
                            ScreenText()).c_str());
        return code;
    }
    if (!terminal && line.readsStandardInput)
        return Fail("ansiview: no terminal (/dev/tty) to take the keys from while "
                    "standard input holds the picture (or set ANSIVIEW_HOST=window)");
    if (!terminal)
        return Fail(
            "ansiview: standard input and output must be a terminal (or set "
            "ANSIVIEW_HOST=window or headless)");
    return RunOn(std::make_unique<pc::term::TerminalHost>(
                     pc::term::TerminalOptions{settings.colours, keys, STDOUT_FILENO}),
                 settings.machine);
}
