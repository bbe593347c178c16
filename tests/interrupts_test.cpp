/*
 * Exercises the interrupt vectors and the mouse driver of the emulated machine, with small test
 * bodies in place of the real program. A body saves the old vector, installs a hook and lets
 * virtual time pass; hooks are plain functions that cannot capture, so their trace and the saved
 * vector live in globals. The mouse tests script movements and buttons, then poll with
 * ReadMouseState, which leaves its findings in App.MouseState. Results are copied to locals inside
 * the run and compared after it.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/state/appstate.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/timer.h"
#include "services/mouse_support.h"
#include "tests/harness/session.h"

namespace {

using harness::Session;

std::string gTrace;
FarPtr gChained;
// gChained must hold the previous vector before this is installed, because the first tick already
// calls through it.
void TracingTimer() {
    gTrace += "t";
    CallHandler(gChained);
}
void OtherRoutine() {}

TEST(Interrupts, AHookedTimerRunsEveryTickAndChainsToTheBios) {
    Session s;
    gTrace.clear();
    std::uint32_t biosCount{};
    FarPtr first{}, again{}, other{};
    s.Run(5000, [&] {
        gChained = GetVector(0x08);
        first = RoutineAddress(TracingTimer);
        again = RoutineAddress(TracingTimer);
        other = RoutineAddress(OtherRoutine);
        SetVector(0x08, first);
        WaitMs(1000);  // 18.2 ticks
        // Putting the old vector back ends the trace, so the second WaitMs adds ticks to the BIOS
        // count but no letters to gTrace.
        SetVector(0x08, gChained);
        WaitMs(1000);
        biosCount = pc::BiosTickCount();
    });
    EXPECT_EQ(first, again) << "a routine keeps its address";
    EXPECT_NE(first, other);
    EXPECT_EQ(gTrace, std::string(18, 't'));
    // Two seconds at 18.2 ticks each are 36.4, so 36 whole ticks. Without the chaining, the first
    // second would be missing from the count.
    EXPECT_EQ(biosCount, 36u) << "the chained BIOS handler kept the clock";
}

std::string gKeyboardTrace;
FarPtr gPreviousKeyboard;
// Notes the event as a sign and the scan code, so a left Shift press gives "+42 ", then passes it
// on; without that call ReadKeyCode would get no key.
void WatchingKeyboard() {
    const KeyEvent& e = pc::CurrentKeyEvent();
    gKeyboardTrace += (e.press ? '+' : '-') + std::to_string(e.scan) + ' ';
    CallHandler(gPreviousKeyboard);
}

TEST(Interrupts, EveryPressAndReleaseReachesTheKeyboardVector) {
    Session s;
    gKeyboardTrace.clear();
    s.Press(5, KeyEvent{pc::scan::LeftShift, 0, true});
    s.Key(6, *pc::KeyForChar('A'));
    s.Release(7, KeyEvent{pc::scan::LeftShift, 0, false});
    std::uint8_t key{};
    s.Run(1000, [&] {
        gPreviousKeyboard = GetVector(0x09);
        SetVector(0x09, RoutineAddress(WatchingKeyboard));
        key = ReadKeyCode();
        // ReadKeyCode can return as soon as 'A' is pressed; the wait lets the two releases reach
        // the hook before the body ends.
        WaitMs(10);
    });
    EXPECT_EQ(gKeyboardTrace, "+42 +30 -30 -42 ");
    EXPECT_EQ(key, 'A');
}

TEST(Interrupts, SwapExchangesTheRunTimeVectorsOnly) {
    Session s;
    FarPtr before21{}, swapped21{}, back21{}, timer{}, swappedTimer{};
    s.Run(1000, [&] {
        before21 = GetVector(0x21);
        timer = GetVector(0x08);
        SwapInterruptVectors();
        swapped21 = GetVector(0x21);
        swappedTimer = GetVector(0x08);
        // A second swap must undo the first, which back21 confirms.
        SwapInterruptVectors();
        back21 = GetVector(0x21);
    });
    EXPECT_NE(before21, swapped21);
    EXPECT_EQ(before21, back21);
    EXPECT_EQ(timer, swappedTimer);
}

TEST(MouseDriver, ResetShowHideAndPosition) {
    Session s;
    // Pixel 7 is the last of cell 1 and pixel 8 the first of cell 2, so the two moves lie on
    // either side of a cell border.
    s.MouseMove(0, 7, 7);
    struct Read {
        std::uint16_t column, row;
    };
    Read a{}, b{};
    bool installed{};
    pc::MousePointer afterReset{}, afterShow{}, afterHide{}, afterExtraShow{};
    s.MouseMove(10, 8, 8);
    s.MouseButtons(10, 2);
    s.Run(1000, [&] {
        StartMouseSupport();
        installed = MouseReset();
        afterReset = pc::CurrentMousePointer();
        MouseShow();
        afterShow = pc::CurrentMousePointer();
        MouseShow();  // never above the visible level
        // One hide is enough after two shows, because the second show did not count.
        MouseHide();
        afterHide = pc::CurrentMousePointer();
        MouseShow();
        afterExtraShow = pc::CurrentMousePointer();
        MouseMoveTo(7, 7);
        ReadMouseState();
        a = {App.MouseState.MouseColumn, App.MouseState.MouseRow};
        // Lets the move and the right button scripted for 10 ms arrive before the second poll.
        WaitMs(20);
        ReadMouseState();
        b = {App.MouseState.MouseColumn, App.MouseState.MouseRow};
    });
    EXPECT_TRUE(installed);
    EXPECT_FALSE(afterReset.visible);
    EXPECT_TRUE(afterShow.visible);
    EXPECT_FALSE(afterHide.visible);
    EXPECT_TRUE(afterExtraShow.visible);
    EXPECT_EQ(a.column, 1);
    EXPECT_EQ(a.row, 1);
    EXPECT_EQ(b.column, 2);
    EXPECT_EQ(b.row, 2);
    EXPECT_TRUE(App.MouseState.MouseRight);
    EXPECT_FALSE(App.MouseState.MouseLeft);
}

TEST(MouseDriver, AClickBetweenTwoPollsIsSeenOnce) {
    Session s;
    // Press and release share one instant, so the button is already up at the poll at 100 ms; that
    // poll must still report the click, and the next one must not repeat it.
    s.MouseButtons(50, 1);
    s.MouseButtons(50, 0);
    bool first{}, second{};
    s.Run(1000, [&] {
        StartMouseSupport();
        MouseReset();
        WaitMs(100);
        ReadMouseState();
        first = App.MouseState.MouseLeft;
        ReadMouseState();
        second = App.MouseState.MouseLeft;
    });
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
}

TEST(MouseDriver, WhichDriverIsFound) {
    struct Case {
        pc::MouseDriverKind kind;
        bool reset, logitech;
    };
    const Case cases[] = {{pc::MouseDriverKind::None, false, false},
                          {pc::MouseDriverKind::Microsoft, true, false},
                          {pc::MouseDriverKind::Logitech, true, true}};
    for (const Case& c : cases) {
        Session s;
        // The driver kind is set before Run, which starts the machine with these options.
        s.Options().mouse = c.kind;
        bool reset{}, logitech{};
        s.Run(1000, [&] {
            reset = MouseReset();
            logitech = IsLogitechDriver();
        });
        EXPECT_EQ(reset, c.reset);
        EXPECT_EQ(logitech, c.logitech);
    }
}

}  // namespace
