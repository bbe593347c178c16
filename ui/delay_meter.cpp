/*
 * Runs a dialog loop that moves a marker along a column, one row for each unit of the value. Every
 * pass tests the key or click against the actions in turn: steps change the local value and redraw
 * the marker, while Enter, ESC or a click on the gauge ends the loop. The result reaches the
 * caller only as the return value.
 */
#include "ui/delay_meter.h"

#include "app/state/appstate.h"
#include "app/state/key_bytes.h"
#include "platform/console.h"
#include "platform/timer.h"
#include "services/dialog_loop.h"

namespace {

// The arrows and page keys share their bytes with capitals H, P, I and Q.
constexpr char kKeys[] = {kEscape, kUp, kDown, kPgDn, kPgUp, kEnter, 0};

constexpr DialogAction kExit{kEscape, {63, 11, 65, 11}};
constexpr DialogAction kUpOne{kUp, {52, 10, 52, 10}};
constexpr DialogAction kDownOne{kDown, {52, 11, 52, 11}};
constexpr DialogAction kZero{kPgDn, {62, 12, 65, 12}};
constexpr DialogAction kTwenty{kPgUp, {52, 12, 55, 12}};
constexpr DialogAction kSave{kEnter, {61, 10, 65, 10}};
// No key picks on the gauge; 0 never matches a key read into the variable.
constexpr DialogAction kGauge{0, {26, 4, 26, 24}};

constexpr std::uint8_t kMaxDelay = 20;
constexpr int kGaugeColumn = 26;
constexpr int kGaugeBottomRow = 24;
constexpr std::uint32_t kStepMs = 150;
// The jump to the top waits less than the other steps.
constexpr std::uint32_t kTwentyMs = 20;

void DrawMarker(std::uint8_t value, const char* glyph) {
    // Rows grow downwards, so 0 sits on row 24 and 20 on row 4, the two ends of the kGauge area.
    MoveCursor(kGaugeColumn, kGaugeBottomRow - value);
    WriteConsole(glyph);
}

void ShowMarker(std::uint8_t value) { DrawMarker(value, "\x10"); }
void EraseMarker(std::uint8_t value) { DrawMarker(value, " "); }

}  // namespace

std::uint8_t DelayMeter(std::uint8_t delay) {
    // The steps change delay in place, so ESC needs this copy to undo them.
    const std::uint8_t delayOnEntry = delay;
    EnterDialog(DelayMeterScreen, 0);
    SetForeground(15);
    ShowMarker(delay);
    std::uint8_t key = 0;
    for (;;) {
        NextDialogPass(key, kKeys, false);
        if (ActionFires(key, kExit)) {
            LeaveDialog(false);
            return delayOnEntry;
        }
        if (ActionFires(key, kUpOne)) {
            WaitMs(kStepMs);
            // At the top the marker stays put, which keeps the value within the gauge.
            if (delay < kMaxDelay) {
                EraseMarker(delay);
                ShowMarker(++delay);
            }
        }
        if (ActionFires(key, kDownOne)) {
            WaitMs(kStepMs);
            if (delay > 0) {
                EraseMarker(delay);
                ShowMarker(--delay);
            }
        }
        if (ActionFires(key, kZero)) {
            WaitMs(kStepMs);
            // The old marker must go before delay changes, since its row is worked out from the
            // value.
            EraseMarker(delay);
            delay = 0;
            ShowMarker(delay);
        }
        if (ActionFires(key, kTwenty)) {
            WaitMs(kTwentyMs);
            EraseMarker(delay);
            delay = kMaxDelay;
            ShowMarker(delay);
        }
        if (ActionFires(key, kSave)) break;
        if (ActionFires(key, kGauge)) {
            // A click sets the value and closes at once, without Enter: row 14 gives 24 - 14 = 10.
            // The rows of kGauge, 4 to 24, hold the result to 20..0.
            delay = static_cast<std::uint8_t>(kGaugeBottomRow - App.MouseState.MouseRow);
            break;
        }
        // Forgets the handled key, so that it can't fire again on the next pass.
        key = 0;
    }
    LeaveDialog(false);
    return delay;
}
