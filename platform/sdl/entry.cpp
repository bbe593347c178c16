#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/audio/mixer.h"
#include "platform/sdl_loader/sdl_module.h"
#include "platform/window/window_host.h"

namespace {

// SDL and the libraries under it (libwayland, ALSA, PulseAudio) write lines
// of their own to stderr while they start ("XDG_RUNTIME_DIR is invalid..."),
// before the viewer's one line that says what went wrong. They are let
// through only when ANSIVIEW_DEBUG_SDL asks for them.
class QuietStderr {
public:
    QuietStderr() {
        const char* debug = std::getenv("ANSIVIEW_DEBUG_SDL");
        if (debug != nullptr && *debug != '\0' && *debug != '0') return;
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

std::unique_ptr<pc::audio::Output> OpenAudio() {
    const QuietStderr quiet;
    return std::make_unique<pc::audio::Mixer>();
}

std::unique_ptr<pc::Host> OpenWindow(pc::Aspect aspect, std::string& error) {
    // Where a display that never answers is reported from, SDL's lines kept off.
    const int errors = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    bool open = false;
    auto host = std::make_unique<pc::window::WindowHost>(aspect);
    {
        const QuietStderr quiet;
        open = host->Open(error, errors);
    }
    if (errors >= 0) ::close(errors);
    if (!open) return nullptr;
    return host;
}

void ShowError(const char* text) {
    const QuietStderr quiet;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "ansiview", text, nullptr);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const pc::sdl::Module* ansiview_sdl_module() {
    static const pc::sdl::Module module{pc::sdl::kModuleVersion, OpenAudio,
                                        pc::audio::ReleaseThreadState, OpenWindow, ShowError};
    return &module;
}
