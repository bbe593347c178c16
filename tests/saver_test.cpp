/*
 * Checks when the screen saver takes the screen, what it leaves there and what gives the screen
 * back. Each test queues its keys, mouse events and checks by time in milliseconds, then starts a
 * run that lasts until its stop time, so the queuing has to come first. The queued checks copy the
 * saver's state, its tick count and the text at column 5, row 3 into locals, which are compared
 * once the run is over. The last test needs no queue: it reads the state between waits inside the
 * program itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/state/appstate.h"
#include "app/program.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/process.h"
#include "platform/timer.h"
#include "services/mouse_support.h"
#include "tests/harness/session.h"

namespace {

using harness::Session;

// Starts the program for real, draws a line of text and then waits for keys
// the way every menu does, so the saver runs underneath; returns the keys it
// read.
std::string DrawThenWaitForKeys(Session& s, std::uint64_t stopMs) {
    // The loop below has no way out, so the run ends at stopMs; the string lives outside the
    // lambda to keep the keys read until then.
    std::string keysRead;
    s.Run(stopMs, [&keysRead] {
        StartUp();
        MoveCursor(5, 3);
        WriteConsole("picture");
        for (;;) {
            if (KeyWaiting()) keysRead.push_back(static_cast<char>(ReadKeyCode()));
        }
    });
    return keysRead;
}

// The sum of two due times in microseconds divided by 2000 is their mean in milliseconds. Half a
// tick, about 27 ms, then lies on either side, so a check made there sees a settled count and
// rounding cannot move it past a tick.
std::uint64_t MsBetweenTicks(std::uint64_t tick) {
    return (pc::TickDueUs(tick) + pc::TickDueUs(tick + 1)) / 2000;
}

TEST(Saver, TakesTheScreenAtTick5462AndDrawsTheLogoAt5500) {
    Session s;
    s.WriteConfig("25", "Y");
    struct Seen {
        // Neither 0 nor 1, so a check that never ran cannot pass for a saver that is off or on.
        std::uint8_t active = 9;
        std::string text;
        std::uint32_t counter = 0;
    };
    Seen before{}, taken{}, logo{};
    s.At(MsBetweenTicks(5461), [&] {
        before = {App.SaverActive, harness::ScreenText(5, 3, 7), App.SaverCounter};
    });
    // The timeout is 5460 ticks: at a count of 5461 the screen is still the program's, at 5462 it
    // is taken.
    s.At(MsBetweenTicks(5462), [&] {
        taken = {App.SaverActive, harness::ScreenText(5, 3, 7), App.SaverCounter};
    });
    s.At(MsBetweenTicks(5500), [&] {
        logo = {App.SaverActive, harness::ScreenText(5, 3, 7), App.SaverCounter};
    });
    DrawThenWaitForKeys(s, MsBetweenTicks(5500) + 1);
    EXPECT_EQ(before.active, 0);
    EXPECT_EQ(before.counter, 5461u);
    EXPECT_EQ(taken.active, 1);
    EXPECT_EQ(taken.counter, 5462u);
    EXPECT_EQ(taken.text, "picture") << "the screen stays until the first logo";
    EXPECT_EQ(logo.counter, 5500u);
    EXPECT_NE(logo.text, "picture");
    EXPECT_EQ(CurrentAttr(), 0x00) << "the saver leaves black on black";
}

TEST(Saver, AKeyGivesTheScreenBackAndIsStillRead) {
    Session s;
    s.WriteConfig("25", "Y");
    const std::uint64_t keyMs = MsBetweenTicks(5600);
    s.Type(keyMs, "x");
    std::string restored;
    std::uint8_t active = 9;
    // The next tick is some 27 ms away, so the screen has to come back with the key itself and not
    // with a later tick.
    s.At(keyMs + 1, [&] {
        restored = harness::ScreenText(5, 3, 7);
        active = App.SaverActive;
    });
    const std::string keysRead = DrawThenWaitForKeys(s, keyMs + 2);
    EXPECT_EQ(restored, "picture");
    EXPECT_EQ(active, 0);
    // The seven letters of "picture" start at column 5, so the cursor belongs at 5 + 7 = 12, where
    // the program left it.
    EXPECT_EQ(CursorColumn(), 12);
    EXPECT_EQ(CursorRow(), 3);
    EXPECT_EQ(keysRead, "x");
}

TEST(Saver, AKeyJustBeforeTheScreenIsTakenOnlyRestartsTheCount) {
    Session s;
    s.WriteConfig("25", "Y");
    s.Type(MsBetweenTicks(5461), "a");
    std::uint32_t counter{};
    std::uint8_t active{};
    s.At(MsBetweenTicks(5470), [&] {
        counter = App.SaverCounter;
        active = App.SaverActive;
    });
    DrawThenWaitForKeys(s, MsBetweenTicks(5470) + 1);
    EXPECT_EQ(active, 0);
    // The key falls between ticks 5461 and 5462 and sets the count to 0; ticks 5462 to 5470 then
    // make 9.
    EXPECT_EQ(counter, 9u);
}

TEST(Saver, NeverStartsWhileADisplayIsBusy) {
    Session s;
    s.WriteConfig("25", "Y");
    std::uint8_t active = 9;
    s.At(1, [&] { App.DisplayBusy = 1; });
    s.At(MsBetweenTicks(12000), [&] { active = App.SaverActive; });
    DrawThenWaitForKeys(s, MsBetweenTicks(12000) + 1);
    EXPECT_EQ(active, 0);
    // After 12000 ticks, more than twice the timeout, the count is still 1: a busy display holds
    // it down instead of just hiding the saver.
    EXPECT_EQ(App.SaverCounter, 1u);
}

TEST(Saver, PointerMovementCountsOnlyWhileTheMouseIsEnabled) {
    Session s;
    s.WriteConfig("25", "Y");
    s.At(1, [&] { App.SaverTicks = 1092; });
    // Had this move counted, the count would be about 7 at tick 1100 and the saver still off.
    s.MouseMove(MsBetweenTicks(1093), 100, 100);  // mouse off: ignored
    std::uint8_t activeAfterIgnoredMove = 9, activeAfterMove = 9;
    std::string restored;
    s.At(MsBetweenTicks(1100), [&] {
        activeAfterIgnoredMove = App.SaverActive;
        App.MouseEnabled = 1;
        // The last known position is set to where the pointer already is, so that enabling the
        // mouse is not itself taken for a movement. The move to 101 is then a real one, by a
        // single pixel.
        App.LastMouseX = 100;
        App.LastMouseY = 100;
    });
    s.MouseMove(MsBetweenTicks(1150), 101, 100);
    s.At(MsBetweenTicks(1151), [&] {
        activeAfterMove = App.SaverActive;
        restored = harness::ScreenText(5, 3, 7);
    });
    DrawThenWaitForKeys(s, MsBetweenTicks(1151) + 1);
    EXPECT_EQ(activeAfterIgnoredMove, 1);
    EXPECT_EQ(activeAfterMove, 0);
    EXPECT_EQ(restored, "picture");
}

// Starts the program with the mouse on and the saver at one minute, draws a
// line of yellow on blue, then reads clicks the way a menu does; returns the
// clicks it was given.
int WaitForClicks(Session& s, std::uint64_t stopMs) {
    int clicks = 0;
    s.Run(stopMs, [&clicks] {
        StartUp();
        App.SaverTicks = 1092;
        App.MouseEnabled = MouseReset() ? 1 : 0;
        MouseShow();
        MoveCursor(5, 3);
        SetForeground(14);
        SetBackground(1);
        WriteConsole("picture");
        bool down = false;
        for (;;) {
            ReadMouseState();
            // A press counts on the change from up to down, so a button held for 40 ms over
            // several 5 ms polls is one click.
            if (MouseButtonDown() && !down) ++clicks;
            down = MouseButtonDown();
            WaitMs(5);
        }
    });
    return clicks;
}

TEST(Saver, AClickOnlyGivesTheScreenBackAndTheNextClickActs) {
    Session s;
    s.WriteConfig("25", "Y");
    s.MouseMove(0, 80, 80);
    // Tick 1200 is past the one-minute timeout of 1092, so the first click meets a running saver
    // and the second, 200 ms later, a restored screen.
    const std::uint64_t clickMs = MsBetweenTicks(1200);
    s.MouseButtons(clickMs, 1);
    s.MouseButtons(clickMs + 40, 0);
    std::uint8_t active = 9;
    std::string restored;
    s.At(clickMs + 100, [&] {
        active = App.SaverActive;
        restored = harness::ScreenText(5, 3, 7);
    });
    s.MouseButtons(clickMs + 200, 1);
    s.MouseButtons(clickMs + 240, 0);
    const int clicks = WaitForClicks(s, clickMs + 400);
    EXPECT_EQ(active, 0);
    EXPECT_EQ(restored, "picture");
    EXPECT_EQ(clicks, 1) << "the click that woke the screen acts on nothing; the next one does";
}

TEST(Saver, TheScreenComesBackWithItsColour) {
    Session s;
    s.WriteConfig("25", "Y");
    s.MouseMove(0, 80, 80);
    const std::uint64_t keyMs = MsBetweenTicks(1200);
    s.Key(keyMs, *pc::KeyForChar('x'));
    std::uint8_t during = 9, after = 9;
    s.At(keyMs - 10, [&] { during = CurrentAttr(); });
    s.At(keyMs + 10, [&] { after = CurrentAttr(); });
    // This loop asks for no keys, so the key has to wake the screen without the program reading
    // it.
    WaitForClicks(s, keyMs + 20);
    EXPECT_EQ(during, 0x00) << "black on black while the saver shows";
    // Background 1 in the high four bits and foreground 14 in the low four make 0x1E.
    EXPECT_EQ(after, 0x1E) << "yellow on blue again, as before the saver";
}

TEST(Saver, IdleTimeStandsStillWhileAChildRunsAndStartsAgainAfterIt) {
    Session s;
    s.WriteConfig("25", "Y");
    std::uint32_t before = 0, after = 0;
    std::uint8_t activeSoonAfter = 9, activeLater = 9;
    s.Run(200'000, [&] {
        StartUp();
        App.SaverTicks = 1092;
        WaitMs(55'000);  // about 1000 ticks of the 1092
        before = App.SaverCounter;
        RunProgram("/bin/sleep", "0.2");
        WaitMs(1);
        after = App.SaverCounter;
        // Ten seconds are about 182 ticks. Added to the 1000 from before the child they would pass
        // 1092 and start the saver; counted from 0 they do not. The next 55 seconds bring the
        // count to about 1183, and it starts.
        WaitMs(10'000);
        activeSoonAfter = App.SaverActive;
        WaitMs(55'000);
        activeLater = App.SaverActive;
    });
    EXPECT_GE(before, 1000u);
    EXPECT_LE(after, 1u) << "the count starts again when the child returns";
    EXPECT_EQ(activeSoonAfter, 0);
    EXPECT_EQ(activeLater, 1);
}

}  // namespace
