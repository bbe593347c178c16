// ESC during music: the one key that does not wait for the music's end.
#include <gtest/gtest.h>

#include <string>

#include "ansi/display.h"
#include "app/state/appstate.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/speaker.h"
#include "tests/harness/session.h"

namespace {

using harness::Session;

// What ShowThenCollectKeys saw: when the display returned, and which keys it left unread, in their
// order.
struct Shown {
    std::uint64_t endMs = 0;
    std::string left;  // the keys still waiting after the display
};

// Shows TUNE.ANS, then takes every key left waiting.
Shown ShowThenCollectKeys(Session& s) {
    Shown shown;
    EXPECT_EQ(s.Run(10'000,
                    [&shown] {
                        // App is global, so it is reset to keep an earlier test's state out of
                        // this one.
                        App = AppState{};
                        StartConsole();
                        App.LineMode = 25;
                        App.AnsiFile.name = "TUNE.ANS";
                        ShowAnsiFile(0, 3);
                        // The time is taken before the keys are collected, so it is the moment the
                        // display returned.
                        shown.endMs = pc::NowUs() / 1000;
                        while (KeyWaiting()) shown.left.push_back(static_cast<char>(ReadKeyCode()));
                    }),
              0);
    return shown;
}

// Dereferences the lookup unchecked, so it is just for characters that have a key.
KeyEvent Char(char c) { return *pc::KeyForChar(static_cast<std::uint8_t>(c)); }

// T001 L1: a whole note of 60000 / (1 x 0.25) x 7/8 ms, 58 hours.
const std::string kEndless =
    "\x1b[MF T001 L1 C\x0e"
    "AFTER";

TEST(MusicEscape, EscapeSilencesTheMusicAndEndsTheDisplayAtOnce) {
    Session s;
    // The tune outlasts the run's limit of 10 s, so the display can end in time only through the
    // ESC. Its text AFTER stands in a literal of its own because A and F would otherwise be read
    // as digits of the escape \x0e.
    s.WriteFile("tune.ans", kEndless);
    s.Key(1500, Char('\x1b'));
    const Shown shown = ShowThenCollectKeys(s);
    EXPECT_EQ(shown.endMs, 1500u);
    // Two entries are the tone's start and its end. The assertion stops the test here, before the
    // second is read.
    ASSERT_EQ(pc::SpeakerLog().size(), 2u);
    EXPECT_EQ(pc::SpeakerLog()[1].hz, 0u);
    EXPECT_EQ(pc::SpeakerLog()[1].atUs, 1'500'000u);
    EXPECT_EQ(App.LastKey, 27);
    EXPECT_EQ(pc::CurrentScreen().mode, 3);
    EXPECT_EQ(harness::ScreenRow(1).find("AFTER"), std::string::npos) << "nothing drawn after it";
    EXPECT_EQ(shown.left, "") << "the ESC was the display's";
}

TEST(MusicEscape, KeysTypedBeforeTheEscapeStillWaitTheirTurn) {
    Session s;
    s.WriteFile("tune.ans", kEndless);
    s.Key(100, Char('p'));
    s.Key(200, Char('s'));
    // The ESC lies behind two unread keys and must still act at 300 ms, leaving both in place and
    // in order.
    s.Key(300, Char('\x1b'));
    const Shown shown = ShowThenCollectKeys(s);
    EXPECT_EQ(shown.endMs, 300u);
    EXPECT_EQ(shown.left, "ps") << "not a pause, not a snapshot: they wait for whoever reads next";
    EXPECT_FALSE(std::filesystem::exists(s.Dir() / "file0.cap"));
}

TEST(MusicEscape, OtherKeysWaitForTheMusicsEnd) {
    Session s;
    // T120 L4 C: 437 ms of tone and 62 of silence, then the text.
    s.WriteFile("tune.ans",
                "\x1b[MF T120 L4 C\x0e"
                "AFTER");
    s.Key(100, Char('x'));
    s.Key(2000, Char('\r'));
    std::string drawn;
    // Looks after the music, which takes about 500 ms, and before the Enter at 2000 ms that ends
    // the display.
    s.At(1000, [&] { drawn = harness::ScreenText(1, 1, 5); });
    const Shown shown = ShowThenCollectKeys(s);
    ASSERT_EQ(pc::SpeakerLog().size(), 2u);
    // A quarter note at tempo 120 lasts 500 ms and sounds for 7/8 of it, 437.5 ms; the integer
    // division drops the half.
    EXPECT_EQ((pc::SpeakerLog()[1].atUs - pc::SpeakerLog()[0].atUs) / 1000, 437u);
    EXPECT_EQ(drawn, "AFTER");
    EXPECT_EQ(shown.endMs, 2000u) << "the x was read between elements and ignored";
}

}  // namespace
