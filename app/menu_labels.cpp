/*
 * Holds the menu texts for both screen layouts and copies the set that fits App.LineMode into
 * App.MenuLabels, so LineMode must be settled before FillMenuLabels runs.
 */
#include "app/menu_labels.h"

// Each label is padded to 28 characters; the order is that of the menu entries, 1 to 13.
const std::array<std::string_view, kMenuEntries> kMenuLabels25{
    "     Change Directory       ", "     Change File Mask       ", "     Display Ansi           ",
    "     Execute VGA            ", "     Display Capture        ", "     Play/Stop MOD          ",
    "     Change Delay           ", "     Change Video Mode      ", "     Change MOD Volume      ",
    "     Screen Saver Timer     ", "     HELP & Information     ", "     Mouse On/Off           ",
    "     Exit to Dos/Shell      ",
};

// These are 26 characters wide and name the key beside each entry, in the same order as the other
// set.
const std::array<std::string_view, kMenuEntries> kMenuLabels50{
    "  F1 -Change Directory    ", "  F2 -Change File Mask    ", "  F3 -Display Ansi        ",
    "  F4 -Execute VGA         ", "  F5 -Display Capture     ", "  F6 -Play/Stop MOD       ",
    "  F7 -Change Delay        ", "  F8 -Change Video Mode   ", "  F9 -Change MOD Volume   ",
    "  F10-Screen Saver Timer  ", "   H -HELP & Information  ", "   M -Mouse On/Off        ",
    "  ESC-Exit to Dos/Shell   ",
};

void FillMenuLabels() {
    const std::array<std::string_view, kMenuEntries>* set = nullptr;
    if (App.LineMode == 25) set = &kMenuLabels25;
    if (App.LineMode == 50) set = &kMenuLabels50;
    if (set == nullptr) return;
    for (int i = 0; i < kMenuEntries; ++i) App.MenuLabels[i] = std::string((*set)[i]);
}
