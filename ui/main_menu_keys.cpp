/*
 * Turns one key byte into a menu action without reading or drawing anything, which is left to
 * MainMenu.
 */
#include "ui/main_menu_keys.h"

#include "app/state/key_bytes.h"

namespace {

constexpr std::uint8_t kSmallH = 'h', kSmallM = 'm';

}  // namespace

MenuKeyDecision DecideMenuKey(std::uint8_t key, bool afterPrefix, int current, int entries) {
    if (!afterPrefix) {
        // 13, 11 and 12 are fixed entry numbers, so reordering the menu means changing them here.
        if (key == kEscape) return {MenuKeyKind::Choose, 13};
        if (key == kSmallH) return {MenuKeyKind::Choose, 11};
        if (key == kSmallM) return {MenuKeyKind::Choose, 12};
        if (key == kExtendedKey) return {MenuKeyKind::ReadScanCode, 0};
    }
    // F3 gives 2 + 1 = 3.
    if (key >= kF1 && key <= kF10) return {MenuKeyKind::Choose, key - kF1 + 1};
    if (key == kUp) return {MenuKeyKind::Move, current == 1 ? entries : current - 1};
    if (key == kDown) return {MenuKeyKind::Move, current == entries ? 1 : current + 1};
    if (key == kEnter) return {MenuKeyKind::Choose, current};
    return {};
}
