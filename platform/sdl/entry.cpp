/*
 * Gives the main binary its way into SDL: the one exported function returns a table whose entries
 * open the audio output, free a thread's SDL state, open the window and show an error box.
 */
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/audio/mixer.h"
#include "platform/audio/quiet_stderr.h"
#include "platform/sdl_loader/sdl_module.h"
#include "platform/window/window_host.h"

namespace {

std::unique_ptr<pc::audio::Output> OpenAudio() {
    const pc::audio::QuietStderr quiet(true);
    return std::make_unique<pc::audio::Mixer>();
}

std::unique_ptr<pc::Host> OpenWindow(pc::Aspect aspect, std::string& error) {
    // Where a display that never answers is reported from, SDL's lines kept off.
    const int errors = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    // The descriptor above is duplicated before the quiet scope begins, so it still leads to the
    // real stderr while Open runs.
    bool open = false;
    auto host = std::make_unique<pc::window::WindowHost>(aspect);
    {
        const pc::audio::QuietStderr quiet(true);
        open = host->Open(error, errors);
    }
    if (errors >= 0) ::close(errors);
    if (!open) return nullptr;
    return host;
}

void ShowError(const char* text) {
    const pc::audio::QuietStderr quiet(true);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "ansiview", text, nullptr);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const pc::sdl::Module* ansiview_sdl_module() {
    // Filled by position, so the order must match Module's fields.
    static const pc::sdl::Module module{pc::sdl::kModuleVersion, OpenAudio,
                                        pc::audio::ReleaseThreadState, OpenWindow, ShowError};
    return &module;
}
