#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/appstate.h"
#include "app/program.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/keys.h"
#include "platform/timer.h"
#include "screens/screens.h"
#include "tests/harness/session.h"
#include "ui/main_menu.h"
#include "ui/main_menu_keys.h"

namespace {

using harness::AttrAt;
using harness::CharAt;
using harness::Session;

TEST(MenuKeys, OneByteDecisions) {
    using K = MenuKeyKind;
    struct Case {
        std::uint8_t key;
        bool afterPrefix;
        int current;
        MenuKeyDecision expected;
    };
    const Case cases[] = {
        {27, false, 5, {K::Choose, 13}},   {'h', false, 5, {K::Choose, 11}},
        {'m', false, 5, {K::Choose, 12}},  {0, false, 5, {K::ReadScanCode, 0}},
        // After the 0 the same bytes are scan codes: Alt+F1 is 104, Alt+F6 109.
        {27, true, 5, {}},                 {104, true, 5, {}},
        {109, true, 5, {}},                {0, true, 5, {}},
        {59, false, 5, {K::Choose, 1}},    {68, false, 5, {K::Choose, 10}},
        {59, true, 5, {K::Choose, 1}},     {68, true, 5, {K::Choose, 10}},
        {58, false, 5, {}},                {69, false, 5, {}},
        {'@', false, 5, {K::Choose, 6}},   {'A', false, 5, {K::Choose, 7}},
        {72, true, 5, {K::Move, 4}},       {'H', false, 5, {K::Move, 4}},
        {72, true, 1, {K::Move, 13}},      {80, true, 5, {K::Move, 6}},
        {'P', false, 13, {K::Move, 1}},    {80, true, 12, {K::Move, 13}},
        {13, false, 7, {K::Choose, 7}},    {13, true, 7, {K::Choose, 7}},
        {'M', false, 5, {}},               {77, true, 5, {}},
        {'E', false, 5, {}},
        {84, true, 5, {}},                 {255, false, 5, {}},
    };
    for (const Case& c : cases) {
        const MenuKeyDecision d = DecideMenuKey(c.key, c.afterPrefix, c.current, kMenuEntries);
        EXPECT_EQ(d, c.expected) << "key " << int(c.key) << (c.afterPrefix ? " after 0" : "") << " on entry "
                                 << c.current << ": kind " << int(d.kind) << " entry " << d.entry;
    }
}

// What the tests know of each layout's screen.
struct Shape {
    const char* line5;
    int rowOffset;
    std::uint8_t labelAttr, highlightAttr;
    int zoneLeft, zoneRight;
};
constexpr Shape kShape25{"25", 6, 0x30, 0x1B, 26, 53};
constexpr Shape kShape50{"50", 23, 0x70, 0x1F, 28, 51};

// The entry whose label is in the highlight colours (read mid-label, clear of
// the markers), or 0 when none is.
int HighlightedEntry(const Shape& shape) {
    for (int entry = 1; entry <= kMenuEntries; ++entry)
        if (AttrAt(40, entry + shape.rowOffset) == shape.highlightAttr) return entry;
    return 0;
}

// One key: a character as typed, or an extended key by its scan code.
struct Input {
    std::uint8_t ch = 0;
    std::uint8_t scan = 0;
    pc::Modifier mods = pc::Modifier::None;
};
Input Ch(char c) { return {static_cast<std::uint8_t>(c), 0}; }
Input Ext(std::uint8_t scan, pc::Modifier mods = pc::Modifier::None) { return {0, scan, mods}; }

// Keys 200 ms apart from 100 ms on; returns the time just after the last.
std::uint64_t Press(Session& s, const std::vector<Input>& keys) {
    std::uint64_t at = 100;
    for (const Input& k : keys) {
        if (k.scan != 0)
            s.Extended(at, k.scan, k.mods);
        else
            s.Key(at, *pc::KeyForChar(k.ch));
        at += 200;
    }
    return at;
}

struct Seen {
    int lastChoice = -1;
    int highlighted = -1;
};

Seen RunKeys(const Shape& shape, const std::vector<Input>& keys) {
    Session s;
    s.WriteConfig(shape.line5, "N");
    Seen seen;
    s.At(Press(s, keys), [&] {
        seen.lastChoice = App.LastMenuChoice;
        seen.highlighted = HighlightedEntry(shape);
    });
    EXPECT_EQ(s.Run(5000), pc::kStoppedByHost);
    return seen;
}

TEST(MainMenu, KeysInBothLayouts) {
    using namespace pc::scan;
    const Input down = Ext(Down), up = Ext(Up);
    struct Case {
        const char* what;
        std::vector<Input> keys;
        int lastChoice;   // 1 (the start value) when nothing was chosen
        int highlighted;  // 0: the menu has given way to a dialog
    };
    const std::vector<Case> cases = {
        {"nothing yet", {}, 1, 1},
        {"F1", {down, down, down, down, Ext(F1)}, 1, 1},
        {"F5", {Ext(F5)}, 5, 5},
        {"F10", {Ext(F10)}, 10, 10},
        {"; is F1", {down, down, down, down, Ch(';')}, 1, 1},
        {"? is F5", {Ch('?')}, 5, 5},
        {"@ is F6", {Ch('@')}, 6, 6},
        {"D is F10", {Ch('D')}, 10, 10},
        {": and E choose nothing", {down, down, down, down, Ch(':'), Ch('E')}, 1, 5},
        {"h", {Ch('h')}, 11, 11},
        {"m opens the mouse dialog", {Ch('m')}, 12, 0},
        {"m, then ESC there", {Ch('m'), Ch('\x1b')}, 12, 12},
        {"ESC opens the exit dialog", {Ch('\x1b')}, 13, 0},
        {"a cancelled exit", {Ch('\x1b'), Ch('n')}, 13, 13},
        {"Down", {down, down, down, down}, 1, 5},
        {"Up", {down, down, down, down, up}, 1, 4},
        {"capital H is Up", {down, down, down, down, Ch('H')}, 1, 4},
        {"capital P is Down", {down, down, down, down, Ch('P')}, 1, 6},
        {"capital M is the Right arrow's 77: nothing", {down, down, down, down, Ch('M')}, 1, 5},
        {"Right, Left, Home: nothing", {down, down, down, down, Ext(Right), Ext(Left), Ext(Home)}, 1, 5},
        {"Alt+F1 and Alt+F6 are 0,104 and 0,109, not h and m",
         {down, down, down, down, Ext(F1, pc::Modifier::Alt), Ext(F6, pc::Modifier::Alt)}, 1, 5},
        {"Shift+F1 is 0,84: nothing", {down, down, down, down, Ext(F1, pc::Modifier::Shift)}, 1, 5},
        {"Up wraps from 1 to 13", {up}, 1, 13},
        {"Down wraps from 13 to 1", {up, down}, 1, 1},
        {"Enter", {down, down, down, down, Ch('\r')}, 5, 5},
        {"Enter after a wrap", {up, up, Ch('\r')}, 12, 0},
        {"the menu reopens on the last entry", {Ext(F7), down, down, Ch('\r')}, 9, 9},
    };
    for (const Shape& shape : {kShape25, kShape50}) {
        for (const Case& c : cases) {
            const Seen seen = RunKeys(shape, c.keys);
            EXPECT_EQ(seen.lastChoice, c.lastChoice) << shape.line5 << " lines: " << c.what;
            if (c.highlighted != 0) {
                EXPECT_EQ(seen.highlighted, c.highlighted) << shape.line5 << " lines: " << c.what;
            }
        }
    }
}

TEST(MainMenu, EscThenYesEndsTheRunInBothLayouts) {
    for (const Shape& shape : {kShape25, kShape50}) {
        Session s;
        s.WriteConfig(shape.line5, "N");
        s.Type(100, "\x1b");
        s.Type(300, "y");
        EXPECT_EQ(s.Run(5000), 0) << shape.line5;
        EXPECT_EQ(App.MenuChoice, 13);
    }
}

}  // namespace
