#pragma once
// SDL and the ~50 libraries it brings (X11, Wayland, PulseAudio, codecs...)
// cost milliseconds of every start, so nothing of it is linked into the
// binary: the audio output and the window host live in ansiview-sdl.so
// beside it, loaded by the host that needs them when it needs them.
#include <memory>
#include <string>

#include "platform/sound/output.h"
#include "platform/host.h"
#include "platform/settings.h"

namespace pc::sdl {

// Raised whenever the table below changes, so a module of another build is
// refused instead of called wrongly.
inline constexpr int kModuleVersion = 3;

inline constexpr char kModuleFile[] = "ansiview-sdl.so";
inline constexpr char kEntryPoint[] = "ansiview_sdl_module";

struct Module {
    int version = kModuleVersion;
    // The audio output with its device opened if there is one; paused until Start.
    std::unique_ptr<audio::Output> (*openAudio)() = nullptr;
    // SDL keeps per-thread state (its error text) for threads it did not
    // create and frees it only when asked: a thread of ours that used the
    // module calls this before it ends.
    void (*releaseThreadState)() = nullptr;
    // The window host ready to run the machine, or nullptr with the reason
    // (no display, no font).
    std::unique_ptr<Host> (*openWindow)(Aspect aspect, std::string& error) = nullptr;
    // A message box with the text, until it is closed: what a start from a
    // desktop, where nobody reads stderr, would otherwise print unseen.
    void (*showError)(const char* text) = nullptr;
};

// The module, loaded on the first call (from any thread), or nullptr with
// the reason. It is looked for only beside the executable or in the
// install's library folder found from it (ShippedFilePath): it is code, so
// neither the current folder nor the environment may name it.
const Module* LoadModule(std::string& error);

}  // namespace pc::sdl

// What the module exports; a function, so the module's table is built
// before anything reads it.
extern "C" const pc::sdl::Module* ansiview_sdl_module();
