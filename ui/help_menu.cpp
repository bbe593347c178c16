/*
 * Runs the help browser as a loop between a topic list and a page. HelpMenu draws the list,
 * ChooseTopic polls keys and mouse through App and returns a Choice, and ShowPage shows the page
 * and reports whether to stop or go back to the list. The highlighted topic belongs to HelpMenu
 * and is passed by reference, so the list comes back with its highlight where the arrow keys left
 * it.
 */
#include "ui/help_menu.h"

#include <algorithm>

#include "app/state/key_bytes.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/timer.h"
#include "screens/screens.h"
#include "services/dialog_loop.h"
#include "services/mouse_support.h"

namespace {

constexpr int kLabelColumn = 26;
constexpr int kRowOffset = 6;  // topic i stands on row i + 6
constexpr ButtonArea kEscapeArea{27, 5, 31, 5};
constexpr std::uint32_t kSettleMs = 100;

struct Menu {
    const std::array<std::string, kMenuEntries>& labels;
    int topics;
};

void LabelColours() {
    SetForeground(15);
    SetBackground(0);
}

void WriteLabel(const Menu& m, int topic) {
    MoveCursor(kLabelColumn, topic + kRowOffset);
    WriteConsole(m.labels[static_cast<std::size_t>(topic - 1)]);
}

void WriteHighlight(const Menu& m, int topic) {
    SetForeground(0);
    SetBackground(3);
    WriteLabel(m, topic);
}

// With 13 topics this covers rows 7 to 19, so a row inside it minus kRowOffset is a valid topic.
ButtonArea LabelArea(const Menu& m) {
    return {kLabelColumn, 1 + kRowOffset, kLabelColumn + static_cast<int>(kMenuLabelLength) - 1,
            m.topics + kRowOffset};
}

// Escape is a click on the on-screen label and Leave is the Escape key; both carry topic 0. Leave
// ends the menu without going through ShowPage.
enum class Pick { Topic, Escape, Leave };

struct Choice {
    Pick pick;
    int topic;
};

// Keys and clicks on the list until a topic or "<ESC>" is chosen; the
// highlight moves only with the arrow keys.
Choice ChooseTopic(const Menu& m, int& highlighted) {
    for (;;) {
        WriteHighlight(m, highlighted);
        ClearMousePosition();
        for (;;) {
            if (App.MouseEnabled != 0) ReadMouseState();
            if (KeyWaiting()) break;
            if (MouseButtonDown() && (PointerIn(LabelArea(m)) || PointerIn(kEscapeArea))) break;
        }
        WaitMs(kSettleMs);
        // The keyboard is tested again after the pause, so a key that arrived meanwhile beats the
        // click. Otherwise the row gives the topic: row 9 is 9 - 6 = 3.
        if (!KeyWaiting()) {
            if (PointerIn(kEscapeArea)) return {Pick::Escape, 0};
            return {Pick::Topic, App.MouseState.MouseRow - kRowOffset};
        }
        std::uint8_t key = ReadKeyCode();
        // An extended key takes two reads, the prefix and its scan code. Both are used up here, or
        // the scan code would be taken for a plain key on the next pass.
        if (key == kExtendedKey) {
            ClearMousePosition();
            const std::uint8_t scan = ReadKeyCode();
            const int step = scan == kUp ? -1 : scan == kDown ? 1 : 0;
            if (step != 0) {
                LabelColours();
                WriteLabel(m, highlighted);
                // Adding m.topics keeps the sum from going negative, so the ends wrap. With 13
                // topics, Up from 1 gives 12 % 13 + 1 = 13 and Down from 13 gives 26 % 13 + 1 = 1.
                highlighted = (highlighted - 1 + step + m.topics) % m.topics + 1;
                WriteHighlight(m, highlighted);
            }
            continue;
        }
        if (key == kEnter) return {Pick::Topic, highlighted};
        if (key == kEscape) return {Pick::Leave, 0};
    }
}

// The page for a topic (a blank screen for a click on "<ESC>") until a key
// or a click; true when that was ESC.
bool ShowPage(const Choice& choice) {
    LabelColours();
    if (App.MouseEnabled != 0) MouseHide();
    ClearWindow();
    if (choice.pick == Pick::Topic) DrawScreen(HelpTopicScreen(choice.topic));
    if (App.MouseEnabled != 0) {
        MouseShow();
        IgnoreHeldButtons();
    }
    WaitMs(kSettleMs);
    // A click on the escape label already counts as ESC, so the wait below is skipped and HelpMenu
    // returns.
    bool escape = choice.pick == Pick::Escape;
    if (!escape) {
        for (;;) {
            if (App.MouseEnabled != 0) ReadMouseState();
            if (MouseButtonDown() || KeyWaiting()) break;
        }
        if (KeyWaiting()) {
            App.LastKey = ReadKeyCode();
            escape = App.LastKey == kEscape;
        }
    }
    WaitMs(kSettleMs);
    if (App.MouseEnabled != 0) MouseHide();
    return escape;
}

}  // namespace

void HelpMenu(int topics, const std::array<std::string, kMenuEntries>& labels) {
    // The clamp keeps topic - 1 inside the label array and the divisor in ChooseTopic above zero.
    const Menu m{labels, std::clamp(topics, 1, kMenuEntries)};
    if (App.LineMode == 25) SetTextMode(3);
    if (App.LineMode == 50) SetTextMode(259);
    LabelColours();
    int highlighted = 1;
    if (App.MouseEnabled != 0) {
        MouseShow();
        MouseMoveTo(1, 1);
    }
    for (;;) {
        ClearWindow();
        DrawScreen(HelpMenuScreen);
        if (App.MouseEnabled != 0) {
            MouseShow();
            IgnoreHeldButtons();
        }
        LabelColours();
        for (int topic = 1; topic <= m.topics; ++topic) WriteLabel(m, topic);
        const Choice choice = ChooseTopic(m, highlighted);
        if (choice.pick == Pick::Leave) {
            if (App.MouseEnabled != 0) MouseHide();
            LabelColours();
            return;
        }
        if (ShowPage(choice)) return;
    }
}
