/*
 * Gives each test a temporary folder and a script of timed input, then runs the program on a
 * headless host. Calls such as Press, Click and At only append closures to the script; Run builds
 * the host, replays the closures into it in the order they were added and starts the machine, so
 * scripting has to come before Run. Times are given in milliseconds and passed to the host in
 * microseconds. The free functions at the end read the current screen and pointer, with columns
 * and rows counted from 1.
 */
#include "tests/harness/session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/program.h"
#include "platform/boot.h"
#include "platform/console.h"
#include "platform/mouse.h"
#include "services/mouse_support.h"

namespace harness {

namespace {
// Keeps an unset variable apart from one set to an empty string, so PutBack can restore either.
// The value is copied because a later setenv may invalidate getenv's pointer.
std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}
void PutBack(const char* name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}
}  // namespace

// Both old values are saved in the initialiser list, before the body changes the environment. A
// null display leaves both variables unset.
DisplayVariables::DisplayVariables(const char* display)
    : display_(Variable("DISPLAY")), wayland_(Variable("WAYLAND_DISPLAY")) {
    ::unsetenv("WAYLAND_DISPLAY");
    if (display != nullptr)
        ::setenv("DISPLAY", display, 1);
    else
        ::unsetenv("DISPLAY");
}

DisplayVariables::~DisplayVariables() {
    PutBack("DISPLAY", display_);
    PutBack("WAYLAND_DISPLAY", wayland_);
}

// mkdtemp replaces the XXXXXX in place, so pattern must be a writable string and holds the real
// folder name afterwards. The fixed seed keeps runs repeatable.
Session::Session() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ansiview-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    options_.startDir = dir_.string();
    options_.randomSeed = 1;
    options_.dosEmulator.clear();
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
Session::~Session() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void Session::WriteFile(const std::string& name, std::string_view bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Session::ReadFile(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// chmod is not cut by the umask, so a mode of 0755 arrives as 0755.
void Session::WriteProgram(const std::string& name, std::string_view bytes, unsigned mode) const {
    WriteFile(name, bytes);
    if (::chmod((dir_ / name).c_str(), static_cast<mode_t>(mode)) != 0)
        throw std::runtime_error("chmod failed");
}

// Only the fifth and seventh lines carry the caller's values; the rest are fillers that keep those
// two in position.
void Session::WriteConfig(std::string_view line5, std::string_view line7) const {
    std::string text = "line 1\r\nline 2\r\nline 3\r\nline 4\r\n";
    text += std::string(line5) + "\r\nline 6\r\n" + std::string(line7) + "\r\n";
    WriteFile("kq-zr495.cfg", text);
}

void Session::Press(std::uint64_t atMs, const KeyEvent& event) {
    KeyEvent press = event;
    press.press = true;
    script_.push_back([atMs, press](pc::HeadlessHost& h) { h.AtKey(atMs * 1000, press); });
}

void Session::Release(std::uint64_t atMs, const KeyEvent& event) {
    KeyEvent release = event;
    release.press = false;
    script_.push_back([atMs, release](pc::HeadlessHost& h) { h.AtKey(atMs * 1000, release); });
}

// Both events carry the same time, so the press is queued first.
void Session::Key(std::uint64_t atMs, const KeyEvent& press) {
    Press(atMs, press);
    Release(atMs, press);
}

// Characters are one millisecond apart: "abc" at 100 goes out at 100, 101 and 102. Those before an
// untypable character are already queued when it throws.
void Session::Type(std::uint64_t atMs, std::string_view text) {
    for (const char ch : text) {
        const auto key = pc::KeyForChar(static_cast<std::uint8_t>(ch));
        if (!key) throw std::invalid_argument("no key types this character");
        Key(atMs++, *key);
    }
}

void Session::Extended(std::uint64_t atMs, std::uint8_t scan, pc::Modifier mods) {
    const auto key = pc::KeyForExtended(scan, mods);
    if (!key) throw std::invalid_argument("not an extended key");
    Key(atMs, *key);
}

void Session::MouseMove(std::uint64_t atMs, int x, int y) {
    script_.push_back([atMs, x, y](pc::HeadlessHost& h) { h.AtMouseMove(atMs * 1000, x, y); });
}

void Session::MouseButtons(std::uint64_t atMs, std::uint8_t buttons) {
    script_.push_back(
        [atMs, buttons](pc::HeadlessHost& h) { h.AtMouseButtons(atMs * 1000, buttons); });
}

// Turns a cell counted from 1 into mouse units of 8 per cell: column 10, row 5 becomes 72, 32.
// With atMs 100 and holdMs 50, the move comes at 100, the press at 101 and the release at 151.
void Session::Click(std::uint64_t atMs, int column, int row, std::uint8_t buttons,
                    std::uint64_t holdMs) {
    MouseMove(atMs, 8 * (column - 1), 8 * (row - 1));
    MouseButtons(atMs + 1, buttons);
    MouseButtons(atMs + 1 + holdMs, 0);
}

void Session::At(std::uint64_t atMs, const std::function<void()>& probe) {
    script_.push_back([atMs, probe](pc::HeadlessHost& h) { h.AtProbe(atMs * 1000, probe); });
}

void Session::WithoutAudioOutput() {
    script_.push_back([](pc::HeadlessHost& host) { host.SetAudioOutput(false); });
}

void Session::RunChildrenWith(const pc::HeadlessHost::ChildRunner& runner) {
    script_.push_back([runner](pc::HeadlessHost& host) { host.SetChildRunner(runner); });
}

// Every run gets a new host, replacing the previous one, while the script is kept and replayed in
// full. An empty program means the real ProgramMain.
int Session::Run(std::uint64_t stopMs, std::function<void()> program) {
    host_ = std::make_unique<pc::HeadlessHost>(stopMs * 1000);
    for (const auto& add : script_) add(*host_);
    if (!program) return pc::RunMachine(*host_, options_, ProgramMain);
    return RunOnMachine(*host_, options_, std::move(program));
}

int RunOnMachine(pc::Host& host, const pc::MachineOptions& options, std::function<void()> body) {
    // The machine runs a plain procedure, and one machine runs at a time: the
    // body waits here for the trampoline, and goes when the run is over so
    // nothing it captured is reached after the test's frame has gone.
    static std::function<void()> current;
    current = std::move(body);
    // The lambda captures nothing, as current is static, and so can be passed as a plain
    // procedure.
    const int code = pc::RunMachine(host, options, [] { current(); });
    current = nullptr;
    return code;
}

// Root ignores permission bits, so for root the file is made immutable with chattr instead. Where
// that fails, made_ stays false without failing the test; a failed chmod does fail it.
ReadOnlyFile::ReadOnlyFile(std::filesystem::path path) : path_(std::move(path)) {
    if (::geteuid() == 0) {
        immutable_ = std::system(("chattr +i '" + path_.string() + "' 2>/dev/null").c_str()) == 0;
        made_ = immutable_;
        return;
    }
    made_ = ::chmod(path_.c_str(), 0444) == 0;
    if (!made_) ADD_FAILURE() << "chmod failed: " << path_;
}

// An immutable file cannot be deleted, so this must run before the Session removes its folder:
// declare the ReadOnlyFile after the Session. The 0444 mode can stay, since deletion depends on
// the folder's permissions.
ReadOnlyFile::~ReadOnlyFile() {
    if (immutable_ && std::system(("chattr -i '" + path_.string() + "'").c_str()) != 0)
        ADD_FAILURE() << "chattr -i failed: " << path_;
}

// tm counts years from 1900 and months from 0, so March 2024 is 124 and 2. With tm_isdst at -1,
// mktime works out daylight saving for the local zone. Access and modification time both get the
// result.
void SetLocalFileTime(const std::filesystem::path& path, int year, int month, int day, int hour,
                      int minute, int second) {
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    when.tm_isdst = -1;
    const std::time_t t = std::mktime(&when);
    const timespec times[2] = {{t, 0}, {t, 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("utimensat failed");
}

// The pointer must be hidden on entry and visible after a single show. A surplus show fails the
// first half, a surplus hide the second. A call that succeeds leaves the pointer shown.
bool PointerShowsAndHidesPaired() {
    const bool hidden = !pc::CurrentMousePointer().visible;
    MouseShow();
    return hidden && pc::CurrentMousePointer().visible;
}

// Each cell takes two bytes: on 80 columns, column 3 of row 2 is at 2 * (80 + 2) = 164, and its
// attribute at 165. The position must lie on the screen.
std::uint8_t CharAt(int column, int row) {
    const pc::ScreenView v = pc::CurrentScreen();
    return v.cells[2 * ((row - 1) * v.columns + (column - 1))];
}

std::uint8_t AttrAt(int column, int row) {
    const pc::ScreenView v = pc::CurrentScreen();
    return v.cells[2 * ((row - 1) * v.columns + (column - 1)) + 1];
}

// A length beyond the last column carries on into the next row, as cells are stored row after row.
std::string ScreenText(int column, int row, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text.push_back(static_cast<char>(CharAt(column + i, row)));
    return text;
}

// Strips trailing spaces only; text made entirely of spaces becomes empty.
std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string ScreenRow(int row) { return ScreenText(1, row, pc::CurrentScreen().columns); }

}  // namespace harness
