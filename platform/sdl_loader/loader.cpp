#include <dlfcn.h>
#include <sys/stat.h>

#include "platform/program_files.h"
#include "platform/sdl_loader/sdl_module.h"

namespace pc::sdl {
namespace {

struct Loaded {
    const Module* module = nullptr;
    std::string error;
};

Loaded Load() {
    Loaded loaded;
    const std::string path = ShippedFilePath(kModuleFile, ShippedFile::Module);
    if (path.empty()) {
        loaded.error = "cannot find the program's own folder in /proc/self/exe";
        return loaded;
    }
    // dlopen opens whatever stands there and reads it: a FIFO would hold the
    // start (and the terminal's audio thread) until something wrote to it.
    struct stat file {};
    if (::stat(path.c_str(), &file) == 0 && !S_ISREG(file.st_mode)) {
        loaded.error = path + " is not a regular file";
        return loaded;
    }
    // Every symbol bound now: a module that does not fit fails here, not in
    // the middle of a run. It is never closed, as what it made lives on.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        loaded.error = ::dlerror();
        return loaded;
    }
    void* entry = ::dlsym(handle, kEntryPoint);
    const Module* module =
        entry != nullptr ? reinterpret_cast<const Module* (*)()>(entry)() : nullptr;
    if (module == nullptr || module->version != kModuleVersion) {
        loaded.error = path + " is not this build's module";
        return loaded;
    }
    loaded.module = module;
    return loaded;
}

}  // namespace

const Module* LoadModule(std::string& error) {
    static const Loaded loaded = Load();
    error = loaded.error;
    return loaded.module;
}


}  // namespace pc::sdl
