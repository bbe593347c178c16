// A module as another build of the viewer would leave it: the entry point
// is there, its table is not this build's.
#include "platform/sdl_loader/sdl_module.h"

extern "C" __attribute__((visibility("default"))) const pc::sdl::Module* ansiview_sdl_module() {
    static const pc::sdl::Module module{pc::sdl::kModuleVersion - 1};
    return &module;
}
