#pragma once
// SDL and the libraries under it (libwayland, ALSA, PulseAudio) write lines
// of their own straight to stderr while they start ("XDG_RUNTIME_DIR is
// invalid...", a missing sound card), which would land before the viewer's
// one line that says what went wrong, or over the full-screen display.
// Meanwhile stderr points at /dev/null.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace pc::audio {

class QuietStderr {
  public:
    // letDebugThrough: ANSIVIEW_DEBUG_SDL set (and not 0) leaves stderr alone.
    explicit QuietStderr(bool letDebugThrough) {
        const char* debug = std::getenv("ANSIVIEW_DEBUG_SDL");
        if (letDebugThrough && debug != nullptr && *debug != '\0' && *debug != '0') return;
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0) return;
        saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (saved_ >= 0) ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

}  // namespace pc::audio
