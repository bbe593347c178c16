#pragma once
// The home screen: the title picture with the thirteen commands, one
// highlighted; returns the chosen command's number.
#include <array>
#include <cstdint>
#include <string>

#include "app/state/appstate.h"
#include "screens/screens.h"

struct MenuLayout {
    std::uint16_t EntryMode;   // 0: the caller's mode stays
    std::uint16_t ReturnMode;  // 0: unchanged on return
    const CrunchedScreen* Picture;
    int PushDownRows;
    int LabelColumn;
    int RowOffset;  // entry i stands on row i + RowOffset
    std::uint8_t LabelFore, LabelBack;
    std::uint8_t HighlightFore, HighlightBack;
    bool HideCursorOnHighlight;
    bool Animated;  // while the mouse is off
    int ZoneLeft, ZoneRight;
};

extern const MenuLayout kMenuLayout25;
extern const MenuLayout kMenuLayout50;

// menuChoice: on entry the number of entries, on return the chosen one.
void MainMenu(std::uint16_t& menuChoice, const std::array<std::string, kMenuEntries>& labels,
              std::uint16_t startEntry, const MenuLayout& layout);

// The main loop's calls: MenuChoice, MenuLabels and LastMenuChoice.
void MainMenu25();
void MainMenu50();
