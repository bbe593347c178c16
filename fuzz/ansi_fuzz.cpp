// The ANSI interpreter and the music player over any bytes, on the headless
// host. The first byte picks the text mode, the delay and full ANSI; the rest
// is the file, served from memory, and its first 255 bytes are also played as
// music. Full ANSI reads the file's SAUCE record from the disk as well.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ansi/full_ansi.h"
#include "ansi/interpreter.h"
#include "ansi/music.h"
#include "app/state/appstate.h"
#include "platform/boot.h"
#include "platform/console.h"
#include "platform/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/speaker.h"
#include "platform/served_files.h"
#include "platform/textfile.h"

namespace {

constexpr char kName[] = "FUZZ.ANS";
std::string gDir;
std::string_view gMusic;
std::uint16_t gMode = 3;
std::uint16_t gDelayMs = 0;

void Program() {
    App = AppState{};
    StartConsole();
    SetTextMode(gMode);
    StartDisplayState();
    if (Launch.fullAnsi) {
        StartFullDisplay(kName);
        std::size_t bytes = 0;
        while (FullDisplayStep(2048, gDelayMs, bytes)) {}
        EndFullDisplay();
    } else {
        OpenTextFile(App.AnsiFile, kName);
        while (AnsiElement(gDelayMs)) {}
        CloseTextFile(App.AnsiFile);
    }
    PlayMusic(gMusic);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    constexpr std::uint16_t kModes[] = {3, 259, 1, 7};
    gMode = kModes[data[0] & 3];
    gDelayMs = (data[0] & 4) != 0 ? 1 : 0;
    Launch.fullAnsi = (data[0] & 8) != 0;
    const std::string_view art(reinterpret_cast<const char*>(data + 1), size - 1);
    gMusic = art.substr(0, 255);
    pc::ServeFileFromMemory(kName, art);
    if (gDir.empty()) {
        char pattern[] = "/tmp/ansi-fuzz-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) std::abort();
        gDir = pattern;
    }
    if (Launch.fullAnsi) {
        std::FILE* out = std::fopen((gDir + "/fuzz.ans").c_str(), "wb");
        if (out == nullptr) std::abort();
        std::fwrite(art.data(), 1, art.size(), out);
        std::fclose(out);
    }

    // A day of virtual time is more than any music can take; past it the
    // host ends the run, which is no fault.
    pc::HeadlessHost host(24ull * 3600 * 1'000'000);
    pc::MachineOptions options;
    options.startDir = gDir;
    const int exitCode = pc::RunMachine(host, options, Program);
    if (exitCode != 0 && exitCode != pc::kStoppedByHost) std::abort();
    if (pc::SpeakerTone() != 0) std::abort();
    return 0;
}
