// The configuration-file reader over any bytes, served from memory: it must
// read every file to the end without a failure and settle on a line mode.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/state/appstate.h"
#include "app/program.h"
#include "platform/served_files.h"
#include "platform/textfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pc::ServeFileFromMemory("kq-zr495.cfg",
                            std::string_view(reinterpret_cast<const char*>(data), size));
    App = AppState{};
    int error = -1;
    if (!ReadConfigFile(error) || error != 0) std::abort();
    if (App.LineMode != 0 && App.LineMode != 25 && App.LineMode != 50) std::abort();
    if (App.AnsiFile.handle != -1) std::abort();
    return 0;
}
