/*
 * Finds out which terminal tmux draws on and fits the colours to it once known. A child tmux
 * prints the name into a pipe that is read to its end, and a failed start gives an empty name. The
 * host only polls for that answer, so a frame never waits for tmux, and a plan that comes out
 * unchanged leaves the screen alone.
 */
#include "platform/terminal/terminal_host.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/terminal/terminal_host_parts.h"

namespace pc::term {

// Started straight, without a shell between: each process started is
// milliseconds of start-up.
std::string TmuxClientTerm() {
    if (Env("TMUX").empty()) return "";
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copy on descriptor 1 survives the exec, while O_CLOEXEC closes both original ends in the
    // child.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("tmux"), const_cast<char*>("display-message"),
                    const_cast<char*>("-p"), const_cast<char*>("#{client_termname}"), nullptr};
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, "tmux", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    if (failed == 0) {
        char buffer[256];
        // Zero bytes mean end of file, which can come only because our own write end is closed by
        // now.
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
    ::close(out[0]);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

ColourPlan TerminalHost::PlanColours(const std::string& tmuxClient) const {
    return ChooseColours(options_.colours, Env("TERM"), Env("COLORTERM"), features_,
                         features_.tmux ? tmuxClient : "");
}

bool TerminalHost::TakeTmuxAnswer() {
    // The flag is tested first: get() empties the future, and waiting on an empty one is
    // undefined.
    if (!awaitingTmux_ ||
        tmuxClientTerm_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false;
    awaitingTmux_ = false;
    tmuxClient_ = tmuxClientTerm_.get();
    return true;
}

void TerminalHost::RecolourOnTmuxAnswer() {
    if (!TakeTmuxAnswer()) return;
    const ColourPlan colours = PlanColours(tmuxClient_);
    if (colours == colours_) return;
    // A plan that differs only in depth sends no palette; otherwise the old load is undone before
    // the new one.
    if (colours.palette != colours_.palette)
        Write(RestorePalette(colours_.palette, features_.told) + LoadPalette(colours.palette));
    encode_.shown = kVgaPalette;
    colours_ = colours;
    encode_.depth = colours_.depth;
    tty_.SetRestore(RestoreSequence());
    // The terminal shows the other colours: the next frame is whole, and
    // goes out as soon as the program waits.
    shadow_ = Shadow{};
    firstFrameDue_ = true;
}

}  // namespace pc::term
