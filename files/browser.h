#pragma once
// The file browser: a FileList as a grid of names, a page at a time, with a
// highlight moved by keys and the mouse. Returns the chosen index, or
// FileCount + 1 and BrowserQuit set when the user quits.
#include <array>
#include <cstdint>

#include "screens/screens.h"
#include "services/dialog_loop.h"

inline constexpr int kBrowserActions = 13;

struct BrowserLayout {
    const CrunchedScreen* Picture;
    std::uint16_t EntryMode;   // 0: the caller's mode stays
    std::uint16_t ChoiceMode;  // 0: unchanged when a name is chosen
    int GridRows;
    int IndicatorRow, PageColumn, PagesColumn;
    bool HideCursorOnHighlight;
    // The click zones of Quit, Up, Down, Left, Right, Home, End, PgUp, PgDn,
    // Enter, +, - and the grid, in the order they are tested.
    std::array<ButtonArea, kBrowserActions> Zones;
};

extern const BrowserLayout kBrowserLayout25;
extern const BrowserLayout kBrowserLayout50;

// fileSelection: on entry the index to highlight first; fileCount is at least 1.
void BrowseFiles(std::int16_t& fileSelection, const std::uint8_t* list, std::int16_t fileCount,
                 bool& browserQuit, const BrowserLayout& layout);

// Names first..last in the name colours, each at the place of its position on the page.
void DrawFilePage(const std::uint8_t* list, int first, int last, int page,
                  const BrowserLayout& layout);
