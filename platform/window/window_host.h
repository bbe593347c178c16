#pragma once
// The emulated PC in an SDL2 window: video memory drawn as the VGA draws it,
// whole-number scaled to fit, keys as press and release with set-1 scan
// codes, the mouse in the driver's units, the speaker through the audio
// output. Keys the program never reads belong to the window: F11 toggles
// fullscreen, F12 saves a PNG of the screen in the current folder.
#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/host.h"
#include "platform/render/render.h"
#include "platform/safe_point_alarm.h"
#include "platform/settings.h"
#include "platform/window/fit.h"
#include "platform/window/frame.h"
#include "platform/window/keymap.h"

struct SDL_Window;
union SDL_Event;

namespace pc::audio {
class Mixer;
class MusicSource;
}  // namespace pc::audio

namespace pc::window {

class WindowHost final : public Host {
  public:
    explicit WindowHost(Aspect aspect);
    ~WindowHost() override;

    // False, with the reason, when no window can be opened (no display, no
    // font). A display that never answers ends the process instead, after
    // saying so on reportFd.
    bool Open(std::string& error, int reportFd = 2);

    std::uint64_t NowUs() override;
    void Pump() override;
    bool TimesSafePoints() override { return true; }
    void WakeSafePointsAt(std::uint64_t us) override { alarm_.At(us); }
    void Idle(std::uint64_t deadlineUs) override;
    bool CanWakeIdle() override;
    void WakeIdle() override;
    void Activate() override;
    void Teletype(std::string_view text) override;
    std::uint64_t PumpDueUs() override;
    void AwaitInput() override;
    void SpeakerTone(unsigned hz) override;
    bool HasAudioOutput() override;
    bool PlayMusic(audio::MusicSource* source) override;
    // On a pseudo-terminal drawn into the emulated screen, the window serviced meanwhile.
    bool RunChild(const ChildCommand& child, int& spawnError) override;
    void Shutdown() override;

    // A closed window is the user's quit: no signal. SIGINT, SIGTERM, SIGHUP
    // and SIGQUIT end the run and then the process, as in a terminal.
    int EndSignal() const override;

    // Draws the screen now, whole or only what changed since the last frame,
    // and reads the picture back from the window at the size it is drawn
    // there (for tests, which compare it with other pictures).
    bool ReadBack(render::Image& image, bool whole = true);

  private:
    void HandleEvents();
    void Wait(std::uint64_t deadlineUs);
    void Handle(const SDL_Event& event);
    void Key(const SDL_Event& event, bool press);
    void MouseAt(int windowX, int windowY);
    void Present(std::uint64_t nowUs, bool force);
    // Puts the picture's lines [firstLine, endLine) on the window; all of it when whole.
    void Show(int firstLine, int endLine, bool whole);
    // What a frame shows besides the cells, so an unchanged screen costs a compare.
    struct CursorLook {
        int x = -1, y = -1, first = -1, last = -1;  // -1: none shows
        bool operator==(const CursorLook&) const = default;
    };
    struct Look {
        int mode = -1, columns = 0, rows = 0;
        bool blink = true;  // the BIOS's switch
        bool canvas = false;
        int width = 0, lines = 0;  // the picture's dots
        bool stretched = false;
        const std::uint8_t* glyphs = nullptr;
        int pointerColumn = -1, pointerRow = -1;
        CursorLook cursor;
        bool blinkOn = false;
        bool operator==(const Look&) const = default;
    };
    const Frame& Compose();
    Look LookAt(const Frame& frame, std::uint64_t nowUs) const;
    bool Unchanged(std::uint64_t nowUs);
    void FitWindow();
    using Place = Area;
    Place DesktopRoom() const;
    void RoomFor(const Shape& shape);
    void ToggleFullscreen();
    void SaveScreenshot();
    // The picture's place in the window's pixels.
    Fit Destination() const;
    std::uint64_t NextPhaseUs(std::uint64_t nowUs);

    Aspect aspect_;
    render::Fonts fonts_;
    render::Image image_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<audio::Mixer> mixer_;
    std::uint64_t epochNs_ = 0;
    SafePointAlarm alarm_;
    bool active_ = false;
    bool closed_ = false;
    bool fullscreen_ = false;
    bool SameColours(const Frame& frame) const;
    Frame frame_;   // composed for the next frame, or to see whether one is needed
    Shape shape_;   // of the picture drawn in image_
    Look shown_;
    std::vector<std::uint8_t> shownCells_;  // the cells as the last frame showed them
    // The full mode's colours of the cells as the last frame showed them.
    std::vector<render::CellRgb> shownColours_;
    std::array<std::uint32_t, 16> shownPalette_ = kVgaColours;
    // The window's place before a wide picture made it larger, and the size it became.
    bool grown_ = false;
    Place grownFrom_, grownTo_;
    bool exposed_ = true;  // the window needs drawing whatever changed
    // Fullscreen left: the window's own size is back at its next size change,
    // and then it needs room for the picture shown, as had it been shown there.
    bool leftFullscreen_ = false;
    bool roomAsked_ = false;
    std::uint64_t nextFrameUs_ = 0;
    std::uint64_t nextEventsUs_ = 0;
    std::uint8_t buttons_ = 0;
    std::vector<int> columnOf_;  // the picture's column for each of the window's
    bool columnsEightDots_ = false;
    int columnsFrom_ = 0;  // the picture's width they were made for
    std::vector<render::Rgb> shrunkLine_;
    // The PC's typematic repeat: the last key held repeats after 500 ms, 10.9 a second.
    KeyEvent repeating_{};
    std::uint8_t repeatKey_ = 0;  // its scan code, whose release ends the repeat
    bool repeatHeld_ = false;
    std::uint64_t nextRepeatUs_ = 0;
    // WakeIdle's event, and its mark for a wake that came before the wait began.
    std::uint32_t wakeEvent_ = 0;
    std::atomic<bool> wakeAsked_{false};
};

}  // namespace pc::window
