/*
 * Runs the screen on which a file is chosen: it draws a page of names, moves a highlight over them
 * and hands back an index. BrowseFiles draws the page and calls NextTurn, which deals with
 * highlight moves itself and returns only when the page has to be redrawn or left. Both work on
 * one Browser, whose spot is the single record of what is highlighted. Keys and clicks become the
 * same kind of event and are matched against one action table, whose order must stay that of the
 * layouts' zones.
 */
#include "files/browser.h"

#include <string>

#include "app/state/appstate.h"
#include "app/state/key_bytes.h"
#include "files/browser_page.h"
#include "files/file_list.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/timer.h"
#include "services/mouse_support.h"

// Twenty rows of five columns make 100 names a page. The grid's zone covers screen rows 2 to 21,
// one below grid rows 1 to 20, as WriteName places them; GridRows and the last zone must change
// together.
const BrowserLayout kBrowserLayout25{
    .Picture = &BrowserScreen25,
    .EntryMode = 0,
    .ChoiceMode = 0,
    .GridRows = 20,
    .IndicatorRow = 24,
    .PageColumn = 74,
    .PagesColumn = 77,
    .HideCursorOnHighlight = false,
    .Zones = {{{48, 24, 50, 24},
               {9, 24, 9, 24},
               {11, 24, 11, 24},
               {16, 24, 17, 24},
               {13, 24, 14, 24},
               {19, 24, 22, 24},
               {24, 24, 26, 24},
               {28, 24, 31, 24},
               {33, 24, 36, 24},
               {59, 24, 63, 24},
               {5, 24, 5, 24},
               {7, 24, 7, 24},
               {3, 2, 77, 21}}},
};

const BrowserLayout kBrowserLayout50{
    .Picture = &BrowserScreen50,
    .EntryMode = 259,
    .ChoiceMode = 3,
    .GridRows = 40,
    .IndicatorRow = 47,
    .PageColumn = 71,
    .PagesColumn = 76,
    .HideCursorOnHighlight = true,
    .Zones = {{{23, 48, 27, 48},
               {3, 44, 5, 44},
               {3, 45, 5, 45},
               {3, 47, 5, 47},
               {3, 46, 5, 46},
               {23, 44, 28, 44},
               {23, 45, 27, 45},
               {3, 48, 8, 48},
               {3, 49, 8, 49},
               {23, 49, 29, 49},
               {23, 46, 25, 46},
               {23, 47, 25, 47},
               {3, 2, 77, 41}}},
};

namespace {

enum class Act : std::uint8_t { Quit, Move, View, NextPage, PreviousPage, Pick };

// The fields move and waitMs are read only when act is Move.
struct BrowserAction {
    Act act;
    int key;  // -1: clicks only
    BrowserMove move;
    std::uint32_t waitMs;
};

// In the order of the layouts' zones.
constexpr std::array<BrowserAction, kBrowserActions> kActions{{
    {Act::Quit, kEscape, {}, 0},
    {Act::Move, kUp, BrowserMove::Up, 125},
    {Act::Move, kDown, BrowserMove::Down, 125},
    {Act::Move, kLeft, BrowserMove::Left, 125},
    {Act::Move, kRight, BrowserMove::Right, 125},
    {Act::Move, kHome, BrowserMove::FirstOnPage, 0},
    {Act::Move, kEnd, BrowserMove::LastOnPage, 0},
    {Act::Move, kPgUp, BrowserMove::Back10, 125},
    {Act::Move, kPgDn, BrowserMove::Forward10, 125},
    {Act::View, kEnter, {}, 0},
    {Act::NextPage, '+', {}, 0},
    {Act::PreviousPage, '-', {}, 0},
    {Act::Pick, -1, {}, 0},
}};

constexpr std::uint8_t kNameFore = 8, kNameBack = 7;
constexpr std::uint8_t kHighlightFore = 11, kHighlightBack = 0;
constexpr std::uint8_t kIndicatorFore = 10, kIndicatorBack = 2;

// A key (one byte: a character or an extended key's scan code) or a click.
struct BrowserEvent {
    // Stays -1 for a click. A key event in turn keeps column and row 0, which lie outside the
    // zones of both layouts, as these start at column 3 and row 2 or further in.
    int key = -1;
    int column = 0, row = 0;
};

struct Browser {
    const std::uint8_t* list;
    int count;
    const BrowserLayout& layout;
    BrowserSpot spot;
};

void WriteName(const std::uint8_t* list, const BrowserLayout& layout, BrowserSpot spot,
               std::uint8_t fore, std::uint8_t back) {
    const GridPlace place = PlaceOf(spot.Position, layout.GridRows);
    SetForeground(fore);
    SetBackground(back);
    // Columns are 15 cells apart and start at cell 3: grid column 1 gives 15 - 12 = 3 and column 5
    // gives 75 - 12 = 63. A name of 12 characters there ends at cell 74, inside the grid's zone.
    MoveCursor(15 * place.Col - 12, place.Row + 1);
    WriteConsole(FileListName(list, IndexOf(spot, layout.GridRows)));
}

void WriteHighlight(const Browser& b) {
    WriteName(b.list, b.layout, b.spot, kHighlightFore, kHighlightBack);
    if (b.layout.HideCursorOnHighlight) HideCursor();
}

void WriteNumber(int column, int row, int value) {
    std::string text = std::to_string(value);
    // A one-digit number gets a blank in front, so 7 and 12 end in the same cell.
    if (text.size() < 2) text.insert(0, 2 - text.size(), ' ');
    MoveCursor(column, row);
    WriteConsole(text);
}

// The order matters: the picture goes first, as the names lie on top of it, and the highlight
// comes after DrawFilePage, which writes the highlighted name in plain colours like the rest.
void DrawBrowser(const Browser& b) {
    const int rows = b.layout.GridRows;
    DrawScreen(*b.layout.Picture);
    DrawFilePage(b.list, FirstOnPage(b.spot.Page, rows), LastOnPage(b.spot.Page, b.count, rows),
                 b.spot.Page, b.layout);
    SetForeground(kIndicatorFore);
    SetBackground(kIndicatorBack);
    WriteNumber(b.layout.PageColumn, b.layout.IndicatorRow, b.spot.Page);
    WriteNumber(b.layout.PagesColumn, b.layout.IndicatorRow, PageCount(b.count, rows));
    WriteHighlight(b);
    if (App.MouseEnabled != 0) {
        MouseShow();
        MouseMoveTo(1, 1);
        IgnoreHeldButtons();
    }
}

BrowserEvent NextBrowserEvent() {
    ClearMousePosition();
    for (;;) {
        if (App.MouseEnabled != 0) ReadMouseState();
        // Keys are tested before the button, so a waiting key wins over a click in the same round.
        if (KeyWaiting()) break;
        if (MouseButtonDown())
            return {.column = App.MouseState.MouseColumn, .row = App.MouseState.MouseRow};
    }
    std::uint8_t key = ReadKeyCode();
    // An extended key comes as two codes. The second is read at once, or the next call would take
    // it for a key of its own.
    if (key == kExtendedKey) key = ReadKeyCode();
    ClearMousePosition();
    return {.key = key};
}

// The first action in test order that the event meets, or -1.
int MatchedAction(const BrowserEvent& e, const BrowserLayout& layout) {
    for (int i = 0; i < kBrowserActions; ++i) {
        const ButtonArea& z = layout.Zones[static_cast<std::size_t>(i)];
        // The test for e.key >= 0 keeps clicks, whose key is -1, from matching the key of -1 in
        // the Pick row wherever they land.
        const bool keyed = e.key >= 0 && e.key == kActions[static_cast<std::size_t>(i)].key;
        if (keyed || InArea(z, e.column, e.row)) return i;
    }
    return -1;
}

// Rewriting a name in place would look the same; skipping it keeps a button
// held on HOME or END (which repeat without a pause) from busy-drawing.
void MoveHighlight(Browser& b, BrowserMove move) {
    const int position = MovedPosition(move, b.spot, b.count, b.layout.GridRows);
    if (position == 0 || position == b.spot.Position) return;
    // The old name must be repainted before the position changes, since WriteName finds both the
    // cell and the text from b.spot.
    WriteName(b.list, b.layout, b.spot, kNameFore, kNameBack);
    b.spot.Position = position;
    WriteHighlight(b);
}

// Moves the highlight for every event until one that leaves the page as it
// is drawn: Quit, View, a page turn (done or not) or a pick of a name.
Act NextTurn(Browser& b) {
    for (;;) {
        const BrowserEvent e = NextBrowserEvent();
        const int matched = MatchedAction(e, b.layout);
        if (matched < 0) continue;
        const BrowserAction& a = kActions[static_cast<std::size_t>(matched)];
        if (a.act == Act::Move) {
            // The pause comes before each step, so a held key or button moves the highlight at
            // most eight times a second at 125 ms.
            if (a.waitMs != 0) WaitMs(a.waitMs);
            MoveHighlight(b, a.move);
            continue;
        }
        if (a.act == Act::Pick) {
            // A cell past the end of the list holds no name to choose.
            const BrowserSpot picked{b.spot.Page,
                                     PositionOf(PlaceAt(e.column, e.row), b.layout.GridRows)};
            // With 20 rows and 30 files, a click on column 2, row 11 is position 20 + 11 = 31,
            // past the list, and is ignored.
            if (IndexOf(picked, b.layout.GridRows) > b.count) continue;
            // BrowseFiles takes the chosen index from b.spot, so the pick has to be stored before
            // returning.
            b.spot = picked;
        }
        return a.act;
    }
}

}  // namespace

void DrawFilePage(const std::uint8_t* list, int first, int last, int page,
                  const BrowserLayout& layout) {
    // The index just before the page's first, so that positions count from 1: with 20 rows page 2
    // starts at index 101, and 101 - 100 is position 1.
    const int pageStart = FirstOnPage(page, layout.GridRows) - 1;
    for (int index = first; index <= last; ++index)
        WriteName(list, layout, {page, index - pageStart}, kNameFore, kNameBack);
}

// Sets browserQuit only to true; a choice leaves it as it was, so the caller must clear it
// beforehand. ChoiceMode applies to a choice alone: quitting keeps the text mode the browser ran
// in.
void BrowseFiles(std::int16_t& fileSelection, const std::uint8_t* list, std::int16_t fileCount,
                 bool& browserQuit, const BrowserLayout& layout) {
    // An empty list counts as a quit before the mode is set or anything is drawn.
    if (fileCount < 1) {
        fileSelection = static_cast<std::int16_t>(fileCount + 1);
        browserQuit = true;
        return;
    }
    if (layout.EntryMode != 0) SetTextMode(layout.EntryMode);
    const int rows = layout.GridRows;
    Browser b{list, fileCount, layout, SpotOf(fileSelection, fileCount, rows)};
    for (;;) {
        DrawBrowser(b);
        const Act turn = NextTurn(b);
        if (turn == Act::Quit) {
            fileSelection = static_cast<std::int16_t>(fileCount + 1);
            browserQuit = true;
            if (App.MouseEnabled != 0) MouseHide();
            return;
        }
        if (turn == Act::View || turn == Act::Pick) break;
        // At the first or last page the spot comes back unchanged, and the loop simply draws the
        // same page again.
        b.spot = TurnedPage(b.spot, turn == Act::NextPage ? 1 : -1, fileCount, rows);
    }
    fileSelection = static_cast<std::int16_t>(IndexOf(b.spot, rows));
    SetForeground(kNameFore);
    SetBackground(kNameBack);
    if (App.MouseEnabled != 0) MouseHide();
    if (layout.ChoiceMode != 0) SetTextMode(layout.ChoiceMode);
}
