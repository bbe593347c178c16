#include "platform/audio/mixer.h"
#include "platform/sdl_loader/sdl_module.h"
#include "platform/window/window_host.h"

namespace {

std::unique_ptr<pc::audio::Output> OpenAudio() { return std::make_unique<pc::audio::Mixer>(); }

std::unique_ptr<pc::Host> OpenWindow(pc::Aspect aspect, std::string& error) {
    auto host = std::make_unique<pc::window::WindowHost>(aspect);
    if (!host->Open(error)) return nullptr;
    return host;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const pc::sdl::Module* ansiview_sdl_module() {
    static const pc::sdl::Module module{pc::sdl::kModuleVersion, OpenAudio,
                                        pc::audio::ReleaseThreadState, OpenWindow};
    return &module;
}
