/*
 * Shows the Play/Stop dialog, and on Play leads from a file pick to a module playing in the
 * background. The dialog loop only notes the choice; the browser, the prompts for device, rate and
 * looping, and the start of playback run once it has ended. Prompts ask again until an answer is
 * usable, and the typed rate passes through the number parser and a range check before it reaches
 * the kit.
 */
#include "mod/mod_dialog.h"

#include "app/state/appstate.h"
#include "app/state/key_bytes.h"
#include "files/browser.h"
#include "files/file_list.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/heap.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/mod/kit.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "services/dialog_loop.h"

namespace {

// An action is a key and the box that a click must hit: left column, top row, right column, bottom
// row.
constexpr DialogAction kPlay{'P', {21, 9, 31, 11}};
constexpr DialogAction kStop{'S', {37, 9, 47, 11}};
constexpr DialogAction kLeave{kEscape, {53, 9, 63, 11}};
constexpr char kKeys[] = {'P', 'S', kEscape, 0};

constexpr std::uint16_t kNormalRateHz = 14000;
// Both limits are themselves accepted: 1001 and 29999 pass, 1000 and 30000 are asked for again.
constexpr long kLowestRateHz = 1001;
constexpr long kHighestRateHz = 29999;
constexpr std::uint16_t kLoopForever = 4;
constexpr std::uint16_t kLoopOnce = 0;
constexpr std::uint8_t kBlinkingLightRed = 140;
constexpr std::uint32_t kEntryWaitMs = 100;
constexpr std::uint32_t kMessageMs = 1000;

// Gives 0 to 15 whatever the base, so the caller must still refuse digits too large for it, such
// as "a" in a decimal number.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::uint16_t AskSamplingRate() {
    SetTextWindow(10, 15, 70, 15);
    for (;;) {
        ClearWindow();
        WriteConsole("Sampling Rate[<CR>=14000=Norm]-=>");
        if (const auto rate = SamplingRate(ReadLine())) return *rate;
    }
}

std::uint16_t AskLoopMode() {
    for (;;) {
        ClearWindow();
        WriteConsole("DO you want MOD to play forever[<CR>=Y/N]?-=>");
        const std::uint8_t key = UpperAscii(ReadKeyCode());
        if (key == 'Y' || key == kEnter) return kLoopForever;
        if (key == 'N') return kLoopOnce;
    }
}

// "No sound": the program ends here, with nothing hooked to the ended program.
[[noreturn]] void EndWithoutSound() {
    SetVector(0x09, App.PreviousKeyboardHandler);
    SetVector(0x08, App.PreviousTimerHandler);
    Halt(1);
}

void PlayPickedModule(const std::string& fileName, std::uint16_t volume) {
    SetBackground(0);
    SetForeground(15);
    ClearWindow();
    ModDetectDevices();
    std::uint16_t device = 0;
    ModChooseDevice(device);
    if (device == kNoSoundDevice) EndWithoutSound();
    const std::uint16_t rateHz = AskSamplingRate();
    const std::uint16_t loopMode = AskLoopMode();
    // Text and background are both colour 0 from here until the message, so anything written
    // meanwhile stays invisible.
    SetForeground(0);
    ModSetVolumes(volume, volume, volume, volume);
    const std::string message = StartModPlayback(fileName, device, rateHz, 0, loopMode);
    // The rate prompt narrowed the window to row 15; the full screen must be back before the
    // message is placed.
    SetTextWindow(1, 1, 80, 25);
    MoveCursor(10, 16);
    SetForeground(kBlinkingLightRed);
    WriteConsole(message);
    WaitMs(kMessageMs);
}

// True when the browser ran, which hides the pointer as it returns.
bool PickAndPlay(std::string_view mask, std::uint16_t volume) {
    // Whatever was playing stops here, even if no file is picked afterwards.
    ModStop();
    std::uint8_t* list = AllocBlock(kFileListBytes);
    std::int16_t count = 0;
    BuildFileList(mask, list, count);
    if (count == 0) {
        ShowNoFilesNotice();
    } else {
        std::int16_t selection = 1;
        bool quit = false;
        BrowseFiles(selection, list, count, quit, kBrowserLayout25);
        SetForeground(7);
        SetBackground(0);
        // Selections count from 1, and one above count plays nothing. The name is read out of the
        // list block, so the block is freed after this.
        if (selection <= count) PlayPickedModule(FileListName(list, selection), volume);
    }
    FreeBlock(list, kFileListBytes);
    return count != 0;
}

}  // namespace

// "$3E8" gives 1000 and " -12" gives -12; a lone sign or "$", or a blank after the digits, gives
// none.
std::optional<long> WholeNumber(std::string_view line) {
    std::size_t at = line.find_first_not_of(' ');
    if (at == std::string_view::npos) return std::nullopt;
    bool negative = false;
    if (line[at] == '+' || line[at] == '-') negative = line[at++] == '-';
    int base = 10;
    if (at < line.size() && line[at] == '$') {
        base = 16;
        ++at;
    }
    if (at == line.size()) return std::nullopt;
    long value = 0;
    for (; at < line.size(); ++at) {
        const int digit = HexDigit(line[at]);
        if (digit < 0 || digit >= base) return std::nullopt;
        value = value * base + digit;
        // Far past any rate: whatever follows cannot bring it back in range.
        if (value > 0xFFFFFFFL) return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<std::uint16_t> SamplingRate(std::string_view line) {
    // Just a bare Enter means the normal rate. A line of blanks is not empty, fails to parse and
    // is asked for again.
    if (line.empty()) return kNormalRateHz;
    const auto value = WholeNumber(line);
    if (!value || *value < kLowestRateHz || *value > kHighestRateHz) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

// Results other than 1, 2 and 4 give the empty message and so count as playing.
std::string StartModPlayback(std::string_view fileName, std::uint16_t device, std::uint16_t rateHz,
                             std::uint16_t option, std::uint16_t loopMode) {
    ModDetectDevices();
    std::uint16_t result = 0;
    ModPlay(result, device, rateHz, option, loopMode, fileName);
    switch (result) {
        case 1:
            return "Not a mod";
        case 2:
            return "Already playing";
        case 4:
            return "Out of memory";
        default:
            return "";
    }
}

void ModDialog(std::string_view mask, std::uint16_t volume) {
    EnterDialog(ModScreen, kEntryWaitMs);
    std::uint8_t key = 0;
    bool close = false;
    bool play = false;
    while (!close) {
        NextDialogPass(key, kKeys, true);
        if (ActionFires(key, kPlay)) {
            close = true;
            play = true;
        }
        if (ActionFires(key, kStop)) {
            close = true;
            ModStop();
        }
        if (ActionFires(key, kLeave)) close = true;
    }
    // The browser runs only after Play; after Stop or Escape the pointer is reported as not
    // hidden.
    const bool pointerHidden = play && PickAndPlay(mask, volume);
    LeaveDialog(pointerHidden);
}
