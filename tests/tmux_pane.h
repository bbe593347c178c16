#pragma once
// A private tmux server with one pane running a command in a fresh
// directory, for end-to-end tests of real binaries in a real terminal.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace tmux {

inline std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

inline std::string Quote(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// One pane running `command` in a fresh directory; after the command ends the
// pane shows EXIT=<status> and stays open.
class Pane {
  public:
    explicit Pane(const std::string& command,
                  const std::function<void(const std::filesystem::path&)>& prepare = {},
                  int columns = 80, int rows = 25) {
        static int count = 0;
        server_ = "ansiview-test-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
        dir_ = std::filesystem::temp_directory_path() / server_;
        std::filesystem::create_directories(dir_);
        if (prepare) prepare(dir_);
        const std::string script = "cd " + Quote(dir_.string()) + " && SDL_AUDIODRIVER=dummy " +
                                   command + "; echo EXIT=$?; sleep 600";
        Tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
             Quote(script) + " \\; set -g escape-time 0");
    }
    ~Pane() {
        Tmux("kill-server");
        std::filesystem::remove_all(dir_);
        // tmux leaves its socket behind.
        const char* tmp = std::getenv("TMUX_TMPDIR");
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(tmp != nullptr ? tmp : "/tmp") /
                                    ("tmux-" + std::to_string(::getuid())) / server_,
                                ignored);
    }
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    const std::filesystem::path& Dir() const { return dir_; }
    std::string Tmux(const std::string& args) const {
        return Shell("tmux -L " + server_ + " -f /dev/null " + args + " 2>/dev/null");
    }
    std::string Screen() const { return Tmux("capture-pane -p"); }
    std::string Colours() const { return Tmux("capture-pane -p -e"); }
    std::string Modes() const {
        std::string s =
            Tmux("display -p '#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag}'");
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    void Keys(const std::string& keys) const { Tmux("send-keys " + keys); }
    void Bytes(const std::string& bytes) const { Tmux("send-keys -l " + Quote(bytes)); }

    // Waits (up to 10 s) until the screen holds the text.
    bool WaitFor(const std::string& text) const {
        for (int i = 0; i < 200; ++i) {
            if (Screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The program the pane's shell is running.
    pid_t ProgramPid() const {
        const std::string shell = Tmux("display -p '#{pane_pid}'");
        return static_cast<pid_t>(
            std::stol(Shell("pgrep -P " + std::to_string(std::stol(shell)) + " -n")));
    }

  private:
    std::string server_;
    std::filesystem::path dir_;
};

// Alternate screen off, cursor on, no mouse reports.
inline const std::string kRestored = "0 1 0 0";

}  // namespace tmux
