#include "platform/window/window_host.h"

#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/audio/mixer.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/posix.h"
#include "platform/pty/pty_child.h"
#include "platform/settings.h"
#include "platform/window/fit.h"

namespace pc::window {
namespace {

constexpr std::uint64_t kFrameUs = 14'286;  // the VGA's 70 frames a second
constexpr std::uint64_t kEventsEveryUs = 1'000;
constexpr std::uint64_t kRepeatDelayUs = 500'000;
constexpr std::uint64_t kRepeatEveryUs = 91'743;  // 10.9 a second

// The frame has a blinking character (whatever the blink switch says).
bool AnyBlinking(const render::Screen& screen) {
    if (!screen.blink) return false;
    const std::size_t cells = static_cast<std::size_t>(screen.columns * screen.rows);
    for (std::size_t i = 0; i < cells; ++i)
        if ((screen.cells[2 * i + 1] & 0x80) != 0) return true;
    return false;
}

bool SameRgb(const std::vector<render::CellRgb>& a, const std::vector<render::CellRgb>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const render::CellRgb& x, const render::CellRgb& y) {
                          return x.fore == y.fore && x.back == y.back;
                      });
}

// Long enough for a display on a loaded machine or across a network, short
// enough that a start that cannot succeed says so.
constexpr auto kAnswerTime = std::chrono::seconds(5);

// SDL's connect to the display (XOpenDisplay, a Wayland round trip) waits for
// ever on one that takes the connection and never answers (a stopped X
// server, a stale forwarded display), and nothing of ours runs meanwhile to
// end it. Past kAnswerTime this ends the process with the reason: nothing is
// open yet that would need putting back. A display asked beforehand on a
// connection of our own was no cure: Xvfb now and then refuses the connection
// that follows another at once, which would be SDL's.
class StartWatch {
  public:
    explicit StartWatch(int reportFd) : reportFd_(reportFd) {
        sigset_t all, old;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &old);  // signals stay the main thread's
        try {
            thread_ = std::thread([this] { Watch(); });
        } catch (const std::system_error&) {}
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    ~StartWatch() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        answered_.notify_one();
        if (thread_.joinable()) thread_.join();
    }
    StartWatch(const StartWatch&) = delete;
    StartWatch& operator=(const StartWatch&) = delete;

  private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (answered_.wait_for(lock, kAnswerTime, [this] { return done_; })) return;
        std::string names;
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
            if (!Env(name).empty()) names += (names.empty() ? "" : ", ") + std::string(name) + "=" + Env(name);
        const std::string message = "ansiview: cannot open a window: the display (" + names +
                                    ") did not answer in " +
                                    std::to_string(kAnswerTime.count()) + " seconds\n";
        WriteAll(reportFd_, message.data(), message.size());
        ::_exit(2);
    }

    int reportFd_;
    std::mutex mutex_;
    std::condition_variable answered_;
    bool done_ = false;
    std::thread thread_;
};

// The signals that end a run as in a terminal: the first one caught ends it
// at the next safe point, the window and the children put away first, and
// the launcher then ends the process by it. SDL's own handlers would make
// SIGINT and SIGTERM a close of the window, which is the user's quit.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
std::atomic<int> gCaught{0};
struct sigaction gPrevious[NSIG] = {};
bool gTaken[NSIG] = {};

void Catch(int signal) {
    int none = 0;
    gCaught.compare_exchange_strong(none, signal);
}

void TakeEndSignals() {
    gCaught = 0;
    for (const int signal : kEndSignals) {
        struct sigaction now {};
        // One the parent set to be ignored (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = Catch;
        sigemptyset(&action.sa_mask);
        gTaken[signal] = ::sigaction(signal, &action, &gPrevious[signal]) == 0;
    }
}

void GiveBackEndSignals() {
    for (const int signal : kEndSignals)
        if (gTaken[signal]) {
            ::sigaction(signal, &gPrevious[signal], nullptr);
            gTaken[signal] = false;
        }
}

}  // namespace

WindowHost::WindowHost(Aspect aspect)
    : aspect_(aspect), epochNs_(MonotonicNs()), alarm_(epochNs_) {}

WindowHost::~WindowHost() { Shutdown(); }

bool WindowHost::Open(std::string& error, int reportFd) {
    if (!render::LoadFonts(fonts_, error)) return false;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    int failed = 0;
    {
        const StartWatch watch(reportFd);
        failed = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (failed != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    // Where no display answers, SDL falls back to drawing nowhere: a viewer
    // nobody can see or type into. Only a driver asked for by name may do that.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool nowhere = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 ||
                                               std::strcmp(driver, "dummy") == 0);
    if (nowhere && std::getenv("SDL_VIDEODRIVER") == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = "cannot open a window: no X11 or Wayland display answered";
        return false;
    }
    TakeEndSignals();
    return true;
}

int WindowHost::EndSignal() const { return gCaught; }

std::uint64_t WindowHost::NowUs() { return (MonotonicNs() - epochNs_) / 1000; }

void WindowHost::Teletype(std::string_view text) {
    // Once the window is up, text given here is dropped.
    if (active_) return;
    // Before the display starts, as on the PC's screen before the program's
    // own: where the program was started from, if anywhere.
    if (::write(STDOUT_FILENO, text.data(), text.size()) < 0) return;
}

void WindowHost::Activate() {
    if (active_) return;
    // The desktop's own frame buffer: a frame of a few changed cells needs no
    // GPU, nor a software GL behind the surface where there is none.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window_ =
        SDL_CreateWindow("ansiview", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, render::kWidth,
                         render::kHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    // There is no return value to report the failure through, so it stops the program the way a
    // closed window does.
    if (window_ == nullptr) throw HostStop{};
    FitWindow();
    SDL_ShowCursor(SDL_DISABLE);
    mixer_ = std::make_unique<audio::Mixer>();
    mixer_->Start(NowUs());
    const Uint32 wake = SDL_RegisterEvents(1);
    // SDL answers -1 when it has no event numbers left; wakeEvent_ is then not set here, and
    // CanWakeIdle reads 0 as no wake.
    if (wake != static_cast<Uint32>(-1)) wakeEvent_ = wake;
    // Must precede Present, which does nothing while inactive.
    active_ = true;
    Present(NowUs(), true);
}

void WindowHost::FitWindow() {
    // The largest picture the desktop has room for, its panels and the
    // window's frame left out: a screen smaller than 720 x 400 gets a window
    // that fits it, not one cut off.
    const Place room = DesktopRoom();
    const Fit fit = FitPicture(room.w, room.h, aspect_);
    SDL_SetWindowSize(window_, fit.w, fit.h);
    SDL_SetWindowMinimumSize(window_, std::min(fit.w, render::kWidth / 2),
                             std::min(fit.h, render::kHeight / 2));
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// The usable part of the desktop for the window's picture: its panels and
// the window's frame left out.
WindowHost::Place WindowHost::DesktopRoom() const {
    SDL_Rect usable{0, 0, render::kWidth, render::kHeight};
    SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_), &usable);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    return ClientRoom(Area{usable.x, usable.y, usable.w, usable.h}, top, left, bottom, right);
}

// A picture the window cannot show at scale 1 (one wider than the screen)
// makes the window as large as the desktop lets it be for that picture, so
// its glyphs stay legible; the window takes its own place and size again
// for the next one, unless it was sized meanwhile. (Its place alone is no
// sign: a window manager may put a window elsewhere than asked.)
void WindowHost::RoomFor(const Shape& shape) {
    if (fullscreen_ || window_ == nullptr) return;
    Place now;
    SDL_GetWindowPosition(window_, &now.x, &now.y);
    SDL_GetWindowSize(window_, &now.w, &now.h);
    Place target = now;
    if (grown_ && now.w == grownTo_.w && now.h == grownTo_.h) target = grownFrom_;
    grown_ = false;
    const Place grown = WindowForPicture(DesktopRoom(), target, shape);
    if (grown.w != target.w || grown.h != target.h) {
        grownFrom_ = target;
        target = grown;
        grown_ = true;
    }
    if (target.w != now.w || target.h != now.h) SDL_SetWindowSize(window_, target.w, target.h);
    if (target.x != now.x || target.y != now.y) SDL_SetWindowPosition(window_, target.x, target.y);
    if (grown_) SDL_GetWindowSize(window_, &grownTo_.w, &grownTo_.h);
    exposed_ = true;
}

void WindowHost::Shutdown() {
    GiveBackEndSignals();
    if (mixer_) mixer_.reset();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (active_ || SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    active_ = false;
}

// There is no mixer before Activate, and tones asked for until then are dropped.
void WindowHost::SpeakerTone(unsigned hz) {
    if (mixer_) mixer_->SpeakerTone(hz, NowUs());
}

// A mixer can exist without a sound device, so both are asked for; PlayMusic takes no source
// without them.
bool WindowHost::HasAudioOutput() { return mixer_ != nullptr && mixer_->HasDevice(); }

bool WindowHost::PlayMusic(audio::MusicSource* source) {
    if (!HasAudioOutput()) return false;
    mixer_->SetMusic(source);
    return true;
}

// True says only that the child was dealt with here; whether it could be started is told by
// spawnError.
bool WindowHost::RunChild(const ChildCommand& child, int& spawnError) {
    if (!active_) return false;  // no window yet: the terminal it was started from, if any
    spawnError = pty::RunOnPty(child);
    return true;
}

bool WindowHost::CanWakeIdle() { return active_ && wakeEvent_ != 0; }

void WindowHost::WakeIdle() {
    // Set before the event is pushed: Idle may take the event off the queue before it starts to
    // wait, and then only this flag tells it not to sleep.
    wakeAsked_ = true;
    SDL_Event event{};
    event.type = wakeEvent_;
    SDL_PushEvent(&event);
}

std::uint64_t WindowHost::PumpDueUs() {
    // Events are read at most every kEventsEveryUs, and frames have their deadline.
    return active_ ? std::min(nextEventsUs_, nextFrameUs_) : 0;
}

void WindowHost::AwaitInput() {
    // A program that stopped to wait shows what it drew at once, not at the next frame.
    if (active_ && !Unchanged(NowUs())) Present(NowUs(), false);
}

Fit WindowHost::Destination() const {
    int outW = render::kWidth, outH = render::kHeight;
    SDL_GetWindowSizeInPixels(window_, &outW, &outH);
    return FitPicture(outW, outH, shape_);
}

const Frame& WindowHost::Compose() {
    ComposeFrame(CurrentScreen(), TheCanvas(), CurrentMousePointer(), aspect_, frame_);
    return frame_;
}

WindowHost::Look WindowHost::LookAt(const Frame& frame, std::uint64_t nowUs) const {
    const ScreenView screen = CurrentScreen();
    const render::Screen& drawn = frame.screen;
    const render::Phases phases = render::PhasesAt(nowUs);
    Look look;
    look.mode = screen.mode;
    look.columns = drawn.columns;
    look.rows = drawn.rows;
    look.blink = screen.blink;
    look.canvas = frame.canvas;
    look.width = frame.shape.width;
    look.lines = frame.shape.lines;
    look.stretched = frame.shape.stretched;
    look.glyphs = drawn.glyphs;
    look.pointerColumn = drawn.pointerColumn;
    look.pointerRow = drawn.pointerRow;
    int first = 0, last = 0;
    // The cursor's place matters only while it shows, the blink phase only while something blinks.
    if (phases.cursorOn && render::CursorLines(drawn.cursorStart, drawn.cursorEnd,
                                               render::CellPixelHeight(drawn), first, last))
        look.cursor = {drawn.cursorX, drawn.cursorY, first, last};
    look.blinkOn = phases.blinkOn && AnyBlinking(drawn);
    return look;
}

// A picture's own colours changed: seldom, and then the whole screen is drawn again.
bool WindowHost::SameColours(const Frame& frame) const {
    const std::array<std::uint32_t, 16>& palette =
        frame.screen.palette != nullptr ? *frame.screen.palette : kVgaColours;
    return SameRgb(frame.colours, shownColours_) && palette == shownPalette_;
}

bool WindowHost::Unchanged(std::uint64_t nowUs) {
    const Frame& frame = Compose();
    return !exposed_ && frame.cells == shownCells_ && SameColours(frame) &&
           LookAt(frame, nowUs) == shown_;
}

void WindowHost::Present(std::uint64_t nowUs, bool force) {
    if (!active_) return;
    nextFrameUs_ = nowUs + kFrameUs;
    const Frame& frame = Compose();
    const render::Screen& screen = frame.screen;
    const render::Phases phases = render::PhasesAt(nowUs);
    const Look look = LookAt(frame, nowUs);
    const bool whole = force || exposed_ || shownCells_.size() != frame.cells.size() ||
                       look.mode != shown_.mode || look.columns != shown_.columns ||
                       look.rows != shown_.rows || look.blink != shown_.blink ||
                       look.canvas != shown_.canvas || look.width != shown_.width ||
                       look.lines != shown_.lines || look.stretched != shown_.stretched ||
                       look.glyphs != shown_.glyphs || !SameColours(frame);
    // The saver over a picture leaves the window as the picture has it.
    const ScreenColourPlane* plane = CurrentScreen().colours;
    const bool overPicture = !frame.canvas && plane != nullptr && plane->view.shown;
    if ((roomAsked_ || look.canvas != shown_.canvas || look.width != shown_.width ||
         look.lines != shown_.lines || look.stretched != shown_.stretched) &&
        !overPicture)
        RoomFor(frame.shape);
    roomAsked_ = false;
    shape_ = frame.shape;
    int top = screen.rows, bottom = -1;
    if (whole) {
        DrawFrame(frame, fonts_, phases, image_);
        top = 0;
        bottom = screen.rows - 1;
    } else {
        // Only the cells whose picture changed: an animation or a blink of a
        // few cells costs a few cells.
        auto redraw = [&](int c, int r) {
            if (c < 0 || r < 0 || c >= screen.columns || r >= screen.rows) return;
            render::DrawCell(screen, fonts_, phases, c, r, image_);
            top = std::min(top, r);
            bottom = std::max(bottom, r);
        };
        const bool blinkTurned = look.blinkOn != shown_.blinkOn;
        for (int r = 0; r < screen.rows; ++r)
            for (int c = 0; c < screen.columns; ++c) {
                const std::size_t at = static_cast<std::size_t>(2 * (r * screen.columns + c));
                if (std::memcmp(&shownCells_[at], screen.cells + at, 2) != 0 ||
                    (blinkTurned && (screen.cells[at + 1] & 0x80) != 0))
                    redraw(c, r);
            }
        if (look.pointerColumn != shown_.pointerColumn || look.pointerRow != shown_.pointerRow) {
            redraw(shown_.pointerColumn, shown_.pointerRow);
            redraw(look.pointerColumn, look.pointerRow);
        }
        if (!(look.cursor == shown_.cursor)) {
            redraw(shown_.cursor.x, shown_.cursor.y);
            redraw(look.cursor.x, look.cursor.y);
        }
    }
    shown_ = look;
    shownCells_ = frame.cells;
    shownColours_ = frame.colours;
    shownPalette_ = screen.palette != nullptr ? *screen.palette : kVgaColours;
    exposed_ = false;
    if (bottom < 0) return;
    const int cellHeight = render::CellPixelHeight(screen);
    Show(top * cellHeight, (bottom + 1) * cellHeight, whole);
}

void WindowHost::Show(int firstLine, int endLine, bool whole) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    const Fit fit = Destination();
    const int x = fit.x, y = fit.y, w = fit.w, h = fit.h;
    const int lines = image_.height;
    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    // The picture's lines firstLine..endLine, scaled into the window's own
    // pixels: only those go to the display. A full-ANSI picture smaller than
    // its dots is shrunk, each pixel the mean of what it covers; otherwise,
    // and always for the screen, the nearest dot is taken.
    const bool shrunk = shown_.canvas && !fit.eightDots && (w < fit.pictureWidth || h < lines);
    const int top = shrunk ? y + static_cast<int>(static_cast<long>(firstLine) * h / lines)
                           : y + (firstLine * h + lines - 1) / lines;
    const int bottom = y + (endLine * h + lines - 1) / lines;
    const bool drawable = surface->format->BytesPerPixel == 4 && x >= 0 && x + w <= surface->w &&
                          fit.pictureWidth == image_.width && fit.pictureLines == lines;
    if (drawable && shrunk) {
        for (int dy = std::max(top, 0); dy < std::min(bottom, surface->h); ++dy) {
            ShrinkLine(image_, fit, dy - y, shrunkLine_);
            auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                                  static_cast<std::size_t>(dy) * surface->pitch) +
                        x;
            for (int dx = 0; dx < w; ++dx) {
                const render::Rgb c = shrunkLine_[static_cast<std::size_t>(dx)];
                out[dx] = SDL_MapRGB(surface->format, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
            }
        }
    } else if (drawable) {
        // Every X display of 24 or 32 bits gives a 4-byte surface; nothing else is drawn on.
        if (static_cast<int>(columnOf_.size()) != w || columnsEightDots_ != fit.eightDots ||
            columnsFrom_ != fit.pictureWidth) {
            columnOf_.resize(static_cast<std::size_t>(w));
            for (int dx = 0; dx < w; ++dx)
                columnOf_[static_cast<std::size_t>(dx)] = PictureColumn(fit, dx);
            columnsEightDots_ = fit.eightDots;
            columnsFrom_ = fit.pictureWidth;
        }
        render::Rgb last = 0;
        Uint32 mapped = SDL_MapRGB(surface->format, 0, 0, 0);
        int lastLine = -1;
        Uint32* lastRow = nullptr;
        for (int dy = std::max(top, 0); dy < std::min(bottom, surface->h); ++dy) {
            auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                                  static_cast<std::size_t>(dy) * surface->pitch) +
                        x;
            const int sy = static_cast<int>(static_cast<long>(dy - y) * lines / h);
            if (sy == lastLine) {
                std::memcpy(out, lastRow, static_cast<std::size_t>(w) * 4);
                continue;
            }
            const render::Rgb* src = &image_.pixels[static_cast<std::size_t>(sy) * image_.width];
            for (int dx = 0; dx < w; ++dx) {
                const render::Rgb c = src[columnOf_[static_cast<std::size_t>(dx)]];
                if (c != last) {
                    last = c;
                    mapped =
                        SDL_MapRGB(surface->format, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
                }
                out[dx] = mapped;
            }
            lastLine = sy;
            lastRow = out;
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else {
        const SDL_Rect changed{x, top, w, bottom - top};
        SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
    }
}

bool WindowHost::ReadBack(render::Image& image, bool whole) {
    if (!active_) return false;
    Present(NowUs(), whole);
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    const Fit fit = Destination();
    const int x = fit.x, y = fit.y, w = fit.w, h = fit.h;
    if (surface == nullptr || x < 0 || y < 0 || x + w > surface->w || y + h > surface->h) return false;
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<std::size_t>(w) * h, 0);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx) {
            Uint32 pixel = 0;
            std::memcpy(&pixel,
                        static_cast<const Uint8*>(surface->pixels) +
                            static_cast<std::size_t>(y + dy) * surface->pitch +
                            static_cast<std::size_t>(x + dx) * surface->format->BytesPerPixel,
                        surface->format->BytesPerPixel);
            Uint8 r, g, b;
            SDL_GetRGB(pixel, surface->format, &r, &g, &b);
            image.pixels[static_cast<std::size_t>(dy) * w + dx] =
                static_cast<render::Rgb>(r << 16 | g << 8 | b);
        }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

void WindowHost::ToggleFullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // SDL still says the desktop's size here; the window's own comes with an event.
    leftFullscreen_ = !fullscreen_;
    exposed_ = true;
}

void WindowHost::SaveScreenshot() {
    // A new name each time; a file already there keeps its picture.
    for (int n = 1; n < 10000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "ansiview-%04d.png", n);
        if (render::WriteNewPng(image_, name)) return;
        // Only a name taken (a dangling link too) moves on; a folder that
        // cannot be written, or a full disk, would fail for every name.
        if (errno != EEXIST) return;
    }
}

void WindowHost::MouseAt(int windowX, int windowY) {
    // Window points to the renderer's pixels (they differ on a high-density display).
    int winW = 1, winH = 1, outW = 1, outH = 1;
    SDL_GetWindowSize(window_, &winW, &winH);
    SDL_GetWindowSizeInPixels(window_, &outW, &outH);
    const int px = windowX * outW / std::max(1, winW), py = windowY * outH / std::max(1, winH);
    const Fit fit = Destination();
    const int x = fit.x, y = fit.y, w = fit.w, h = fit.h;
    const ScreenView screen = CurrentScreen();
    const int column =
        std::clamp((px - x) * screen.columns / std::max(1, w), 0, screen.columns - 1);
    const int row = std::clamp((py - y) * screen.rows / std::max(1, h), 0, screen.rows - 1);
    // The text-mode driver moves a cell at a time, in its units.
    HostMouseMove(column * (640 / screen.columns), row * 8);
}

void WindowHost::Key(const SDL_Event& event, bool press) {
    const SDL_Scancode key = event.key.keysym.scancode;
    if (event.key.repeat != 0) return;  // the PC's own repeat stands in for the desktop's
    if (press && key == SDL_SCANCODE_F11) return ToggleFullscreen();
    if (press && key == SDL_SCANCODE_F12) return SaveScreenshot();
    if (key == SDL_SCANCODE_F11 || key == SDL_SCANCODE_F12) return;
    if (press && key == SDL_SCANCODE_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0)
        return ToggleFullscreen();
    // The modifiers as they were at this key, not as they are now: behind a
    // backlog of events (a child flooding the screen) they differ.
    const auto mod = static_cast<SDL_Keymod>(event.key.keysym.mod);
    ShiftState state;
    state.shift = (mod & KMOD_SHIFT) != 0;
    state.ctrl = (mod & KMOD_CTRL) != 0;
    state.alt = (mod & KMOD_ALT) != 0;
    state.capsLock = (mod & KMOD_CAPS) != 0;
    state.numLock = (mod & KMOD_NUM) != 0;
    const std::optional<KeyEvent> translated = TranslateKey(key, press, state);
    if (!translated) return;
    HostKeyEvent(*translated);
    if (press && !IsShiftKey(translated->scan)) {
        repeating_ = *translated;
        repeatKey_ = ScanOf(key);
        repeatHeld_ = true;
        nextRepeatUs_ = NowUs() + kRepeatDelayUs;
    } else if (!press && ScanOf(key) == repeatKey_) {
        repeatHeld_ = false;
    }
}

void WindowHost::Handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            closed_ = true;
            return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) repeatHeld_ = false;
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && leftFullscreen_) {
                leftFullscreen_ = false;
                roomAsked_ = true;
            }
            exposed_ = true;
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            Key(event, event.type == SDL_KEYDOWN);
            return;
        case SDL_MOUSEMOTION:
            MouseAt(event.motion.x, event.motion.y);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            MouseAt(event.button.x, event.button.y);
            const std::uint8_t bit = event.button.button == SDL_BUTTON_LEFT     ? 1
                                     : event.button.button == SDL_BUTTON_RIGHT  ? 2
                                     : event.button.button == SDL_BUTTON_MIDDLE ? 4
                                                                                : 0;
            buttons_ = event.type == SDL_MOUSEBUTTONDOWN ? (buttons_ | bit) : (buttons_ & ~bit);
            HostMouseButtons(buttons_);
            return;
        }
        default:
            return;
    }
}

void WindowHost::HandleEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) Handle(event);
    const std::uint64_t now = NowUs();
    if (repeatHeld_ && now >= nextRepeatUs_) {
        HostKeyEvent(repeating_);
        nextRepeatUs_ = now + kRepeatEveryUs;
    }
    if (closed_ || gCaught != 0) throw HostStop{};
}

std::uint64_t WindowHost::NextPhaseUs(std::uint64_t nowUs) {
    const ScreenView screen = CurrentScreen();
    std::uint64_t next = UINT64_MAX;
    if (AnyBlinking(Compose().screen)) next = (nowUs / render::kBlinkHalfUs + 1) * render::kBlinkHalfUs;
    if (!screen.cursor.Hidden())
        next = std::min(next, (nowUs / render::kCursorHalfUs + 1) * render::kCursorHalfUs);
    return next;
}

void WindowHost::Pump() {
    if (closed_ || gCaught != 0) throw HostStop{};
    if (!active_) return;
    const std::uint64_t now = NowUs();
    if (now >= nextEventsUs_) {
        nextEventsUs_ = now + kEventsEveryUs;
        HandleEvents();
    }
    if (now >= nextFrameUs_) Present(now, false);
}

void WindowHost::Idle(std::uint64_t deadlineUs) {
    Wait(deadlineUs);
    alarm_.Check(NowUs());
}

void WindowHost::Wait(std::uint64_t deadlineUs) {
    if (!active_) return;
    std::uint64_t now = NowUs();
    HandleEvents();
    if (now >= nextFrameUs_) Present(now, false);
    std::uint64_t wake = std::min(deadlineUs, NextPhaseUs(now));
    if (!Unchanged(now)) wake = std::min(wake, nextFrameUs_);
    if (repeatHeld_) wake = std::min(wake, nextRepeatUs_);
    if (wake <= now) return;
    // Its event may have been read above, and the wait would not end for it.
    if (wakeAsked_.exchange(false)) return;
    const int timeoutMs =
        static_cast<int>(std::min<std::uint64_t>((wake - now + 999) / 1000, 1000));
    SDL_Event event;
    const bool woken = SDL_WaitEventTimeout(&event, timeoutMs) != 0;
    // A wake from here on finds its caller about to look anyway.
    wakeAsked_ = false;
    if (woken) Handle(event);
    HandleEvents();
    now = NowUs();
    if (now >= nextFrameUs_) Present(now, false);
}

}  // namespace pc::window
