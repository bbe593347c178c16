/*
 * Draws the home screen from a MenuLayout and lets the user choose one entry. MainMenu sets the
 * mode, draws picture and labels, then repeats one pass: highlight the current entry, animate it
 * if the layout asks, and wait for a click or a key. A click on a label row ends the loop with
 * that entry, while a key goes through DecideMenuKey, which may move the highlight or choose. The
 * chosen number then replaces the entry count in menuChoice.
 */
#include "ui/main_menu.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/timer.h"
#include "services/mouse_support.h"
#include "ui/main_menu_keys.h"

// Both modes are 0, so the caller must have set the text mode already. Entry 13 stands on row 13 +
// 6 = 19, and the click zone starts two columns left of the labels.
const MenuLayout kMenuLayout25{
    .EntryMode = 0,
    .ReturnMode = 0,
    .Picture = &MainMenuScreen25,
    .PushDownRows = 0,
    .LabelColumn = 28,
    .RowOffset = 6,
    .LabelFore = 0,
    .LabelBack = 3,
    .HighlightFore = 11,
    .HighlightBack = 1,
    .HideCursorOnHighlight = false,
    .Animated = true,
    .ZoneLeft = 26,
    .ZoneRight = 53,
};

// RowOffset counts final screen rows, because the labels are written after the picture has been
// pushed down: entry 1 is on row 24 and entry 13 on row 36.
const MenuLayout kMenuLayout50{
    .EntryMode = 259,
    .ReturnMode = 3,
    .Picture = &MainMenuScreen50,
    .PushDownRows = 10,
    .LabelColumn = 28,
    .RowOffset = 23,
    .LabelFore = 0,
    .LabelBack = 7,
    .HighlightFore = 15,
    .HighlightBack = 1,
    .HideCursorOnHighlight = true,
    .Animated = false,
    .ZoneLeft = 28,
    .ZoneRight = 51,
};

namespace {

// One animation step: both markers in each colour for 10 ms; the last colour
// is the blue background, so the markers vanish at the end of the step.
constexpr std::array<std::uint8_t, 7> kMarkerColours{0, 8, 4, 12, 4, 8, 1};
constexpr std::uint32_t kMarkerPairMs = 10;
// Keep this equal to HighlightBack in kMenuLayout25, the animated layout, or the marker cells
// would stand out from the highlighted label.
constexpr std::uint8_t kMarkerBack = 1;
constexpr char kLeftMarker = '\xAE', kRightMarker = '\xAF';
constexpr int kLastPhase = 4;

struct Menu {
    const MenuLayout& layout;
    const std::array<std::string, kMenuEntries>& labels;
    int entries;
};

void WriteLabel(const Menu& m, int entry, std::uint8_t fore, std::uint8_t back) {
    SetForeground(fore);
    SetBackground(back);
    MoveCursor(m.layout.LabelColumn, entry + m.layout.RowOffset);
    WriteConsole(m.labels[static_cast<std::size_t>(entry - 1)]);
}

void WriteHighlight(const Menu& m, int entry) {
    WriteLabel(m, entry, m.layout.HighlightFore, m.layout.HighlightBack);
    if (m.layout.HideCursorOnHighlight) HideCursor();
}

// The pair closes in as phase grows: columns 28 and 55 at phase 0, 32 and 51 at phase 4.
void DrawMarkers(int row, int phase, std::uint8_t colour) {
    SetForeground(colour);
    SetBackground(kMarkerBack);
    MoveCursor(28 + phase, row);
    // A single char has no terminating zero, so the length is given.
    WriteConsole(std::string_view(&kLeftMarker, 1));
    MoveCursor(55 - phase, row);
    WriteConsole(std::string_view(&kRightMarker, 1));
}

// Phases run 0 1 2 3 4 4 3 2 1 0 0 1 ... until a key waits. The saver may
// take the screen at any tick, so its flag is also watched inside a step.
void AnimateHighlight(int row) {
    int phase = 0;
    int direction = 1;
    // A key is looked for only between steps, so it may wait for seven colours of 10 ms, about 70
    // ms.
    while (!KeyWaiting() && App.SaverActive == 0) {
        for (const std::uint8_t colour : kMarkerColours) {
            if (App.SaverActive != 0) return;
            DrawMarkers(row, phase, colour);
            WaitMs(kMarkerPairMs);
        }
        phase += direction;
        if (phase > kLastPhase) {
            phase = kLastPhase;
            direction = -1;
        } else if (phase < 0) {
            phase = 0;
            direction = 1;
        }
    }
}

// The entry under a held button, or 0.
int ClickedEntry(const Menu& m) {
    const MouseStateRecord& s = App.MouseState;
    if (!(s.MouseLeft || s.MouseRight || s.MouseMiddle)) return 0;
    const ButtonArea labels{m.layout.ZoneLeft, m.layout.RowOffset + 1, m.layout.ZoneRight,
                            m.layout.RowOffset + m.entries};
    // The area test keeps the result within 1 to m.entries. In the 25-line layout, row 9 gives 9 -
    // 6 = 3.
    return PointerIn(labels) ? s.MouseRow - m.layout.RowOffset : 0;
}

}  // namespace

void MainMenu(std::uint16_t& menuChoice, const std::array<std::string, kMenuEntries>& labels,
              std::uint16_t startEntry, const MenuLayout& layout) {
    // The caller always passes 13; anything else is kept inside the label table.
    const Menu m{layout, labels, std::clamp<int>(menuChoice, 1, kMenuEntries)};
    if (layout.EntryMode != 0) SetTextMode(layout.EntryMode);
    ClearMousePosition();
    SetBackground(0);
    ClearWindow();
    DrawScreen(*layout.Picture);
    // The lines go in at the top after the picture is drawn and before the labels, so only the
    // picture moves.
    if (layout.PushDownRows != 0) {
        MoveCursor(1, 1);
        for (int i = 0; i < layout.PushDownRows; ++i) InsertLineAtCursor();
    }
    for (int entry = 1; entry <= m.entries; ++entry)
        WriteLabel(m, entry, layout.LabelFore, layout.LabelBack);
    int current = startEntry >= 1 && startEntry <= m.entries ? startEntry : 1;
    if (App.MouseEnabled != 0) {
        MouseShow();
        MouseMoveTo(1, 1);
        IgnoreHeldButtons();
    }

    int clicked = 0;
    for (;;) {
        ClearMousePosition();
        WriteHighlight(m, current);
        // This returns when a key waits or the saver starts. The wait below then takes over, and
        // the animation starts again only after a key has been handled.
        if (layout.Animated && App.MouseEnabled == 0) AnimateHighlight(current + layout.RowOffset);
        for (;;) {
            if (App.MouseEnabled != 0) ReadMouseState();
            clicked = ClickedEntry(m);
            if (clicked != 0 || KeyWaiting()) break;
        }
        if (!KeyWaiting()) break;
        // A key beats a click seen in the same pass. Without this reset the old click would
        // replace current when the result is stored.
        clicked = 0;
        MenuKeyDecision decision = DecideMenuKey(ReadKeyCode(), false, current, m.entries);
        if (decision.kind == MenuKeyKind::ReadScanCode)
            decision = DecideMenuKey(ReadKeyCode(), true, current, m.entries);
        ClearMousePosition();
        if (decision.kind == MenuKeyKind::Choose) {
            current = decision.entry;
            break;
        }
        if (decision.kind == MenuKeyKind::Move) {
            // Only the old label is restored here; the next pass highlights the new one.
            WriteLabel(m, current, layout.LabelFore, layout.LabelBack);
            current = decision.entry;
        }
    }

    SetForeground(layout.LabelFore);
    SetBackground(layout.LabelBack);
    menuChoice = static_cast<std::uint16_t>(clicked != 0 ? clicked : current);
    if (App.MouseEnabled != 0) MouseHide();
    SetBackground(0);
    if (layout.ReturnMode != 0) SetTextMode(layout.ReturnMode);
}

// App.MenuChoice is passed by reference and overwritten with the choice, so it must hold the entry
// count again before each call.
void MainMenu25() { MainMenu(App.MenuChoice, App.MenuLabels, App.LastMenuChoice, kMenuLayout25); }
void MainMenu50() { MainMenu(App.MenuChoice, App.MenuLabels, App.LastMenuChoice, kMenuLayout50); }
