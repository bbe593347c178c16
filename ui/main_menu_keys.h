#pragma once
// What one key value does on the main menu. Ordinary characters and the scan
// codes of extended keys share one byte, so capital H (72) is the Up arrow.
#include <cstdint>

enum class MenuKeyKind : std::uint8_t {
    Nothing,
    Choose,        // entry is the chosen command
    Move,          // entry is the new highlighted one
    ReadScanCode,  // a 0: the scan code of an extended key follows
};

struct MenuKeyDecision {
    MenuKeyKind kind = MenuKeyKind::Nothing;
    int entry = 0;
    bool operator==(const MenuKeyDecision&) const = default;
};

// afterPrefix: the key is the scan code read after a 0. ESC, h and m count
// only before it; the rest (F1-F10, arrows, Enter) in both places.
MenuKeyDecision DecideMenuKey(std::uint8_t key, bool afterPrefix, int current, int entries);
