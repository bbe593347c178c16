/*
 * Lets the user set the MOD volume on a gauge, with keys or clicks. The loop works on a local
 * percentage and moves the marker with it; the caller's volume is written when the dialog is left
 * by saving, by leaving without a change or by a click on the gauge. Whichever it was, the result
 * then goes to the kit's four volumes.
 */
#include "mod/volume_dialog.h"

#include "app/state/appstate.h"
#include "app/state/key_bytes.h"
#include "platform/console.h"
#include "platform/mod/kit.h"
#include "platform/timer.h"
#include "services/dialog_loop.h"

namespace {

// The arrows and paging keys share their bytes with capitals K, M, G, O, I and Q.
constexpr char kKeys[] = {kEscape, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kEnter, 0};

constexpr DialogAction kExit{kEscape, {55, 15, 59, 15}};
constexpr DialogAction kDownOne{kLeft, {17, 16, 18, 16}};
constexpr DialogAction kUpOne{kRight, {17, 15, 18, 15}};
constexpr DialogAction kToZero{kHome, {29, 15, 32, 15}};
constexpr DialogAction kToHundred{kEnd, {30, 16, 32, 16}};
constexpr DialogAction kUpTen{kPgUp, {40, 15, 43, 15}};
constexpr DialogAction kDownTen{kPgDn, {40, 16, 43, 16}};
constexpr DialogAction kSave{kEnter, {55, 16, 59, 16}};
// No key sets by click; 0 never matches a key read into the variable.
constexpr DialogAction kGauge{0, {15, 10, 65, 10}};

constexpr int kGaugeRow = 10;
constexpr int kGaugeLeft = 15;
constexpr std::uint8_t kMarkerColour = 13;
constexpr std::uint8_t kTrackColour = 15;
constexpr char kTrackDot[] = "\xf9";
constexpr std::uint32_t kStepMs = 125;

void WriteCell(int column, const char* glyph, std::uint8_t colour) {
    MoveCursor(column, kGaugeRow);
    SetForeground(colour);
    WriteConsole(glyph);
}

void DrawMarker(std::int16_t percent) {
    const GaugeCell cell = GaugeCellOf(percent);
    const char glyph[] = {static_cast<char>(cell.glyph), 0};
    WriteCell(cell.column, glyph, kMarkerColour);
}

// alwaysRedraw: the jumps put the dot back even when the column stays.
void MoveMarker(std::int16_t& percent, std::int16_t to, bool alwaysRedraw) {
    // The dot goes first, as the marker may land in the same cell. From 50 to 51 the column stays
    // 40 and just the glyph changes; from 51 to 52 the marker moves to 41 and a dot fills 40.
    if (alwaysRedraw || GaugeCellOf(percent).column != GaugeCellOf(to).column)
        WriteCell(GaugeCellOf(percent).column, kTrackDot, kTrackColour);
    DrawMarker(to);
    percent = to;
}

// The wait comes before each move, so a held key makes at most eight steps a second.
void Step(std::int16_t& percent, int to, bool jump) {
    WaitMs(kStepMs);
    MoveMarker(percent, static_cast<std::int16_t>(to), jump);
}

}  // namespace

// This is 100 * volume / 255 reduced by 5, with about half the divisor added to round: 128 gives
// 2585 / 51 = 50.
std::int16_t PercentFromVolume(std::uint16_t volume) {
    return static_cast<std::int16_t>((20 * volume + 25) / 51);
}

std::uint16_t VolumeFromPercent(std::int16_t percent) {
    return static_cast<std::uint16_t>((255 * percent + 50) / 100);
}

// Two percentages share a column: 0 and 1 are the left and right half of column 15, and 100 is the
// left half of column 65.
GaugeCell GaugeCellOf(std::int16_t percent) {
    return {kGaugeLeft + percent / 2, static_cast<std::uint8_t>(percent % 2 == 0 ? 221 : 222)};
}

void VolumeDialog(std::uint16_t& modVolume) {
    EnterDialog(VolumeScreen, 0);
    const std::uint16_t volumeOnEntry = modVolume;
    std::int16_t percent = PercentFromVolume(modVolume);
    DrawMarker(percent);
    std::uint8_t key = 0;
    bool close = false;
    while (!close) {
        NextDialogPass(key, kKeys, false);
        if (ActionFires(key, kExit)) {
            // The exact value is put back, since a trip through percent can shift it: 127 shows as
            // 50, which saves as 128.
            modVolume = volumeOnEntry;
            close = true;
        }
        if (ActionFires(key, kDownOne) && percent > 0) Step(percent, percent - 1, false);
        if (ActionFires(key, kUpOne) && percent < 100) Step(percent, percent + 1, false);
        if (ActionFires(key, kToZero)) Step(percent, 0, true);
        if (ActionFires(key, kToHundred)) Step(percent, 100, true);
        // A jump of ten that would leave the gauge is not shortened: at 95 this key does nothing.
        if (ActionFires(key, kUpTen) && percent <= 90) Step(percent, percent + 10, true);
        if (ActionFires(key, kDownTen) && percent >= 10) Step(percent, percent - 10, true);
        if (ActionFires(key, kSave)) {
            modVolume = VolumeFromPercent(percent);
            close = true;
        }
        if (ActionFires(key, kGauge)) {
            // The box spans columns 15 to 65, so a click gives an even percentage from 0 to 100:
            // column 40 gives 50.
            percent = static_cast<std::int16_t>(2 * (App.MouseState.MouseColumn - kGaugeLeft));
            modVolume = VolumeFromPercent(percent);
            close = true;
        }
        // A key left in the variable could fire its action again on the next pass.
        if (key != kEnter) key = 0;
    }
    ModSetVolumes(modVolume, modVolume, modVolume, modVolume);
    LeaveDialog(false);
}
