#pragma once
// Runs the real program on the headless host, in a temporary directory of its
// own, with scripted input at chosen virtual times; afterwards (or from a
// probe during the run) the test reads the machine: screen, cursor, mode,
// files, the speaker log and the exit code.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless_host.h"
#include "platform/keys.h"
#include "platform/machine.h"

namespace harness {

class Session {
  public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::filesystem::path& Dir() const { return dir_; }
    void WriteFile(const std::string& name, std::string_view bytes) const;
    std::string ReadFile(const std::string& name) const;
    // A file the program may run, with the given permission bits.
    void WriteProgram(const std::string& name, std::string_view bytes, unsigned mode = 0755) const;
    // A configuration file whose line 5 and line 7 are given; lines end in CR LF.
    void WriteConfig(std::string_view line5, std::string_view line7) const;

    // Input at virtual times in milliseconds.
    void Key(std::uint64_t atMs, const KeyEvent& press);  // press, then release
    void Press(std::uint64_t atMs, const KeyEvent& event);
    void Release(std::uint64_t atMs, const KeyEvent& event);
    void Type(std::uint64_t atMs, std::string_view text);  // one key per ms
    void Extended(std::uint64_t atMs, std::uint8_t scan, pc::Modifier mods = pc::Modifier::None);
    void MouseMove(std::uint64_t atMs, int x, int y);
    void MouseButtons(std::uint64_t atMs, std::uint8_t buttons);
    void At(std::uint64_t atMs, const std::function<void()>& probe);
    // The pointer to a text cell, then a press held for holdMs, as a person clicks.
    void Click(std::uint64_t atMs, int column, int row, std::uint8_t buttons = 1,
               std::uint64_t holdMs = 39);

    pc::MachineOptions& Options() { return options_; }
    // The machine has no audio output: no sound card is found, music plays into silence.
    void WithoutAudioOutput();
    // Child programs run through the runner, as a host that shows them on its screen runs them.
    void RunChildrenWith(const pc::HeadlessHost::ChildRunner& runner);

    // Runs the program (the real one when none is given; else a body of the
    // test's own, which may capture the test's locals) until it ends or waits
    // at or past stopMs; returns the exit code, or pc::kStoppedByHost.
    int Run(std::uint64_t stopMs = 600'000, std::function<void()> program = {});

    const pc::HeadlessHost& Host() const { return *host_; }

  private:
    std::filesystem::path dir_;
    pc::MachineOptions options_;
    std::unique_ptr<pc::HeadlessHost> host_ = std::make_unique<pc::HeadlessHost>(0);
    std::vector<std::function<void(pc::HeadlessHost&)>> script_;
};

// DISPLAY set to the value (WAYLAND_DISPLAY cleared), or both cleared for a
// null value, for the life of the object; then both as they were.
class DisplayVariables {
  public:
    explicit DisplayVariables(const char* display);
    ~DisplayVariables();
    DisplayVariables(const DisplayVariables&) = delete;
    DisplayVariables& operator=(const DisplayVariables&) = delete;

  private:
    std::optional<std::string> display_, wayland_;
};

// Runs a body of the test's own, which may capture its locals, as the
// program of a machine on any host; returns the exit code.
int RunOnMachine(pc::Host& host, const pc::MachineOptions& options, std::function<void()> body);

// Makes a file read-only while it lives. Root may write any file it can
// chmod, so for root the file is made immutable instead, and mutable again at
// the end so its folder can go.
class ReadOnlyFile {
  public:
    explicit ReadOnlyFile(std::filesystem::path path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    // False where root cannot make files immutable: the test cannot run here.
    bool Made() const { return made_; }

  private:
    std::filesystem::path path_;
    bool immutable_ = false;
    bool made_ = false;
};

// Sets a file's last-write time to a local date and time.
void SetLocalFileTime(const std::filesystem::path& path, int year, int month, int day,
                      int hour = 12, int minute = 0, int second = 0);

// With the mouse on: the pointer is hidden now and one show draws it again,
// so every show of the menus and dialogs had its one hide.
bool PointerShowsAndHidesPaired();

// The screen as the machine holds it now.
std::string ScreenRow(int row);  // 1-based, every column
std::string ScreenText(int column, int row, int length);
std::uint8_t AttrAt(int column, int row);
std::uint8_t CharAt(int column, int row);
std::string Trimmed(std::string text);  // without its trailing blanks

}  // namespace harness
