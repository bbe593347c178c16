/*
 * Edits the saver delay as a local count of minutes: ticks are converted on entry, each action
 * changes the count or closes the dialog, and the count is converted back after it closes.
 */
#include "ui/saver_timer_dialog.h"

#include <cmath>

#include "app/state/key_bytes.h"
#include "platform/timer.h"
#include "screens/screens.h"
#include "services/dialog_loop.h"

namespace {

constexpr char kKeys[] = {kEscape, '+', '-', kEnter, 0};

constexpr DialogAction kExit{kEscape, {52, 3, 54, 3}};
constexpr DialogAction kMore{'+', {24, 3, 24, 3}};
constexpr DialogAction kLess{'-', {24, 4, 24, 4}};
constexpr DialogAction kSave{kEnter, {49, 4, 54, 4}};

constexpr double kTicksPerSecond = 18.2;
constexpr double kSecondsPerMinute = 60;
constexpr int kFewestMinutes = 1;
constexpr std::uint32_t kStepMs = 200;

// Rounds to the nearest minute of 18.2 * 60 = 1092 ticks: 5000 ticks are 4.58 minutes and give 5.
int TicksToMinutes(std::uint16_t ticks) {
    return static_cast<int>(std::lround(ticks / kSecondsPerMinute / kTicksPerSecond));
}

// 30 minutes give 32760 ticks; 61 or more would no longer fit 16 bits.
std::uint16_t MinutesToTicks(int minutes) {
    return static_cast<std::uint16_t>(std::lround(minutes * kTicksPerSecond * kSecondsPerMinute));
}

}  // namespace

void ShowSaverMinutes(int minutes) { DrawScreen(SaverMinutesScreen(minutes)); }

void SaverTimerDialog(std::uint16_t& saverTicks) {
    EnterDialog(SaverTimerScreen, 0);
    int minutes = TicksToMinutes(saverTicks);
    const int minutesOnEntry = minutes;
    ShowSaverMinutes(minutes);
    std::uint8_t key = 0;
    // key returns to 0 after each pass so that an old key cannot fire again.
    for (bool close = false; !close; key = 0) {
        NextDialogPass(key, kKeys, false);
        if (ActionFires(key, kExit)) {
            minutes = minutesOnEntry;
            close = true;
        }
        if (ActionFires(key, kMore)) {
            // The pause limits repeated input to five steps a second.
            WaitMs(kStepMs);
            if (minutes < kSaverMinutesMax) ShowSaverMinutes(++minutes);
        }
        if (ActionFires(key, kLess)) {
            WaitMs(kStepMs);
            if (minutes > kFewestMinutes) ShowSaverMinutes(--minutes);
        }
        if (ActionFires(key, kSave)) close = true;
    }
    LeaveDialog(false);
    saverTicks = MinutesToTicks(minutes);
}
