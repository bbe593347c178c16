/*
 * Builds a Settings from the environment in one pass. ReadSettings fetches each variable through
 * Env, which makes unset and empty look alike, so an empty variable leaves the default standing. A
 * bad value does not stop the pass: it puts a message in error, and a later bad value overwrites
 * an earlier one.
 */
#include "platform/settings.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/text.h"

namespace pc {
namespace {

// "D=/mnt/art,E=/media/cdrom"
bool ParseDrives(const std::string& text, std::map<char, std::string>& drives) {
    // In the sample above the first comma is at 10, so the first item is D=/mnt/art and the next
    // starts at 11. Empty text or one trailing comma passes; an empty item between commas fails.
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = text.find(',', i);
        if (j == std::string::npos) j = text.size();
        const std::string_view item(text.data() + i, j - i);
        // The root must be an absolute path, so the shortest item is three characters, such as
        // D=/.
        if (item.size() < 3 || item[1] != '=' || item[2] != '/') return false;
        const char letter = UpperAscii(item[0]);
        if (letter < 'A' || letter > 'Z') return false;
        // Trailing slashes go, so /mnt/art// becomes /mnt/art, but a lone / stays.
        std::string root(item.substr(2));
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        // A letter given twice keeps its last root, and items before a bad one remain in the map.
        drives[letter] = root;
        i = j + 1;
    }
    return true;
}

}  // namespace

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool DisplayNamed() { return !Env("DISPLAY").empty() || !Env("WAYLAND_DISPLAY").empty(); }

Settings ReadSettings() {
    Settings s;
    // Allocated, so a folder deeper than PATH_MAX is still found.
    if (char* cwd = ::getcwd(nullptr, 0); cwd != nullptr) {
        s.machine.startDir = cwd;
        // With a null buffer getcwd allocates by malloc, so the copy is taken first and the buffer
        // freed here.
        std::free(cwd);
    } else {
        // Moved in whole: g++ 12 -O2 warns falsely on assigning the literal.
        s.machine.startDir = std::string("/");
    }
    s.machine.randomSeed = static_cast<std::uint32_t>(std::time(nullptr));

    const std::string host = Env("ANSIVIEW_HOST");
    if (host == "headless") {
        s.host = HostKind::Headless;
        s.hostChosen = true;
    } else if (host == "terminal") {
        // Terminal is already the default host; only the fact that it was asked for needs
        // recording.
        s.hostChosen = true;
    } else if (host == "window") {
        s.host = HostKind::Window;
        s.hostChosen = true;
    } else if (!host.empty()) {
        s.error = "ANSIVIEW_HOST must be terminal, window or headless, not \"" + host + "\"";
    }
    const std::string aspect = Env("ANSIVIEW_ASPECT");
    if (aspect == "4:3")
        s.aspect = Aspect::Monitor;
    else if (!aspect.empty() && aspect != "square")
        s.error = "ANSIVIEW_ASPECT must be square or 4:3, not \"" + aspect + "\"";

    if (!ParseDrives(Env("ANSIVIEW_DRIVES"), s.machine.drives))
        s.error = "ANSIVIEW_DRIVES must look like D=/mnt/art,E=/media/cdrom";

    // Unset selects the Microsoft driver explicitly, whatever MachineOptions starts with.
    const std::string mouse = Env("ANSIVIEW_MOUSE");
    if (mouse == "none")
        s.machine.mouse = MouseDriverKind::None;
    else if (mouse == "logitech")
        s.machine.mouse = MouseDriverKind::Logitech;
    else if (mouse.empty() || mouse == "microsoft")
        s.machine.mouse = MouseDriverKind::Microsoft;
    else
        s.error = "ANSIVIEW_MOUSE must be none, microsoft or logitech";

    const std::string emulator = Env("ANSIVIEW_DOS_EMULATOR");
    // The word none empties the setting, while an unset variable keeps the default from
    // MachineOptions.
    if (emulator == "none")
        s.machine.dosEmulator.clear();
    else if (!emulator.empty())
        s.machine.dosEmulator = emulator;

    const std::string shell = Env("SHELL");
    if (!shell.empty()) s.machine.shell = shell;

    const std::string colours = Env("ANSIVIEW_COLOURS");
    if (colours == "24bit")
        s.colours = ColourChoice::Direct24;
    else if (colours == "256")
        s.colours = ColourChoice::Table256;
    else if (colours == "16")
        s.colours = ColourChoice::Ansi16;
    else if (colours == "palette")
        s.colours = ColourChoice::Palette16;
    else if (!colours.empty())
        s.error = "ANSIVIEW_COLOURS must be 24bit, 256, palette or 16";

    const std::string ms = Env("ANSIVIEW_HEADLESS_MS");
    // strtoull stops at the first non-digit, so 250ms gives 250 and text without a leading number
    // gives 0.
    if (!ms.empty()) s.headlessMs = std::strtoull(ms.c_str(), nullptr, 10);
    return s;
}

}  // namespace pc
