/*
 * Tests the MOD dialog: what its keys and buttons do, what it writes on the screen, what is heard,
 * and which playback state it leaves. Most tests queue timed input and probes on a Session, then
 * RunDialog starts the program up, calls ModDialog directly and records the outcome in a ModRun;
 * the last two go through the main menu with F6 instead. SamplingRate, WholeNumber and
 * StartModPlayback are also called on their own. Music is judged by the samples that the session's
 * host collected, one recording for each playback.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "app/state/appstate.h"
#include "app/program.h"
#include "mod/mod_dialog.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "platform/interrupts.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/mod/kit.h"
#include "platform/timer.h"
#include "services/mouse_support.h"
#include "tests/harness/scaffolds.h"
#include "tests/harness/session.h"
#include "tests/mod_fixture.h"

namespace {

using harness::AttrAt;
using harness::ScreenText;
using harness::Session;
using pc::ModState;

// Padded to the 28 columns that the probe reads from column 28 on.
constexpr const char* kNoFiles = "     NO FILES FOUND!!       ";

// What ModDialog did when run after the start-up.
struct ModRun {
    std::uint16_t volume = 255;
    bool withMouse = false;
    bool playFirst = false;  // OLD.MUS already plays when the dialog opens
    // Stays false when the time limit ends the run inside the dialog.
    bool returned = false;
    ModState state = ModState::Idle;
    std::uint64_t returnedAtUs = 0;
    std::uint32_t freeBefore = 0, freeAfter = 0;
    // Set only with the mouse on; otherwise it keeps its false.
    bool pointerBalanced = false;
    // How long the run goes on after the dialog, so that more of the music is recorded.
    std::uint32_t waitAfterMs = 500;
};

// Keys, clicks and probes must be queued on s beforehand, because the session is run to its end
// here. The state is read as soon as the dialog returns, so it says nothing about music that ends
// during the wait after it.
void RunDialog(Session& s, ModRun& run, std::uint64_t stopMs = 6000) {
    harness::RunAfterStartUp(s, stopMs, run.withMouse, [&run] {
        if (run.playFirst) {
            std::uint16_t result = 0;
            ModDetectDevices();
            ModPlay(result, 7, 14000, 0, 4, "OLD.MUS");
        }
        // Taken after OLD.MUS has started, so that starting it does not count as memory used by
        // the dialog.
        run.freeBefore = FreeMemoryTotal();
        ModDialog(App.ModMask, run.volume);
        run.freeAfter = FreeMemoryTotal();
        run.returned = true;
        run.returnedAtUs = pc::NowUs();
        run.state = pc::ModKitState();
        if (App.MouseEnabled != 0) run.pointerBalanced = harness::PointerShowsAndHidesPaired();
        WaitMs(run.waitAfterMs);
    });
}

// TONE.MOD is the only name in the list, so Enter in the browser picks it.
Session& Prepared(Session& s, const char* lineMode = "25") {
    s.WriteConfig(lineMode, "N");
    s.WriteFile("TONE.MOD", fixture::WriteMod(fixture::SteadyTone(4)));
    return s;
}

// Play, the first name, the sound card, then the rate and loop answers, one
// input every 200 ms from 200 on.
void PickAndAnswer(Session& s, const std::vector<std::string>& answers) {
    // With two answers the inputs fall at 200, 400, 600, 800 and 1000 ms; an answer of several
    // characters is queued under a single time.
    std::uint64_t at = 200;
    for (const char* first : {"p", "\r", "h"}) {
        s.Type(at, first);
        at += 200;
    }
    for (const std::string& answer : answers) {
        s.Type(at, answer);
        at += 200;
    }
}

// Loudness as the root mean square. Silence gives exactly 0, and so does an empty list, which is
// why the tests that expect 0 first check that there are enough samples.
double Rms(const std::vector<std::int16_t>& samples) {
    double sum = 0;
    for (const std::int16_t v : samples) sum += double(v) * v;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

TEST(ModDialog, PlaysThePickedModuleAtTheVolumeAndLeavesTheMessageRowEmpty) {
    double rms[2] = {};
    for (const std::uint16_t volume : {255, 128}) {
        SCOPED_TRACE(volume);
        Session s;
        Prepared(s);
        PickAndAnswer(s, {"\r", "\r"});
        std::string prompt, message;
        // 10 ms before the first answer, while the prompt is still waiting.
        s.At(790, [&] { prompt = ScreenText(10, 15, 40); });
        // Halfway through the message's second. A successful start has no text, so the row must be
        // 80 blanks.
        s.At(1500, [&] { message = ScreenText(1, 16, 80); });
        ModRun run;
        run.volume = volume;
        RunDialog(s, run);
        EXPECT_EQ(prompt, "Sampling Rate[<CR>=14000=Norm]-=>       ");
        EXPECT_EQ(message, std::string(80, ' '));
        ASSERT_TRUE(run.returned);
        EXPECT_NEAR(run.returnedAtUs / 1000.0, 1000 + 1000, 5) << "the message stands a second";
        EXPECT_EQ(run.state, ModState::Playing);
        const auto& heard = s.Host().MusicHeard();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].rateHz, 14000);
        rms[volume == 255 ? 0 : 1] = Rms(heard[0].samples);
        // The file's size rounded up to a multiple of 8: 1001 bytes would take 1008. Only the
        // module itself may still hold memory when the dialog returns.
        const std::size_t block = (fixture::WriteMod(fixture::SteadyTone(4)).size() + 7) & ~7u;
        EXPECT_EQ(run.freeBefore - run.freeAfter, block) << "the list's block is given back";
    }
    EXPECT_GT(rms[0], 2000);
    // 128 of 255 is about half, and the loudness must follow in proportion.
    EXPECT_NEAR(rms[1] / rms[0], 0.5, 0.05);
}

TEST(ModDialog, RatePromptAndLoopQuestionAskAgainUntilAnswered) {
    Session s;
    Prepared(s);
    // A rate too low, one with a trailing blank, then one in range; the loop
    // question ignores "x" and takes "n" for once.
    PickAndAnswer(s, {"1000\r", "15000 \r", "29999\r", "x", "n"});
    std::string loopQuestion;
    // The n came at 1600 ms; the question still stands on row 15 while the message has its second.
    s.At(1790, [&] { loopQuestion = ScreenText(10, 15, 61); });
    ModRun run;
    // The dialog returns at about 2600 ms and the run goes on to 8600, some 7 s after the music
    // started, so the end of the piece is recorded too.
    run.waitAfterMs = 6000;
    RunDialog(s, run, 10'000);
    const std::string question = "DO you want MOD to play forever[<CR>=Y/N]?-=>";
    EXPECT_EQ(loopQuestion, question + std::string(61 - question.size(), ' '));
    ASSERT_TRUE(run.returned);
    ASSERT_EQ(s.Host().MusicHeard().size(), 1u);
    EXPECT_EQ(s.Host().MusicHeard()[0].rateHz, 29999);
    // Played once: 4 patterns of 1.28 s, over before the run ends.
    EXPECT_EQ(run.state, ModState::Playing);
    const auto& samples = s.Host().MusicHeard()[0].samples;
    ASSERT_GT(samples.size(), 29999u * 6);
    // Loud for the first 5 s and silent from 5.5 s on; the end at 5.12 s falls in the stretch
    // between, which is left unchecked.
    EXPECT_GT(Rms(std::vector<std::int16_t>(samples.begin(), samples.begin() + 29999 * 5)), 2000);
    EXPECT_EQ(Rms(std::vector<std::int16_t>(samples.begin() + 29999 * 11 / 2, samples.end())), 0);
}

// An empty line means 14000; otherwise the rate must lie from 1001 to 29999. Blanks may come
// before the number but not after it, and $ starts a hexadecimal one: $3A98 is 15000. Large
// numbers must be refused and not cut down: 4294982296 is 2^32 + 15000, and 70000 would leave 4464
// in 16 bits, both of which would pass as rates.
TEST(ModDialog, RateLines) {
    struct Case {
        const char* line;
        std::optional<std::uint16_t> rate;
    };
    const Case cases[] = {
        {"", 14000},      {"1000", {}},     {"1001", 1001},     {"29999", 29999},  {"30000", {}},
        {"70000", {}},    {"15000 ", {}},   {"  15000", 15000}, {"+15000", 15000}, {"-15000", {}},
        {"$3A98", 15000}, {"$3a98", 15000}, {"-$10", {}},       {"$", {}},         {"+", {}},
        {" ", {}},        {"15k", {}},      {"4294982296", {}}, {"1e4", {}},       {"0x3A98", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SamplingRate(c.line), c.rate) << '"' << c.line << '"';
    // Negative numbers are read correctly as numbers; it is the range that refuses them as rates.
    EXPECT_EQ(WholeNumber("-$10"), -16);
    EXPECT_EQ(WholeNumber(" -7"), -7);
}

TEST(ModDialog, EachResultItsMessage) {
    Session s;
    s.WriteFile("TONE.MOD", fixture::WriteMod(fixture::SteadyTone()));
    // One byte more than the whole heap, so it can never be loaded.
    s.WriteFile("BIG.MOD", std::string(pc::HeapBytes() + 1, 'x'));
    s.WriteFile("TEXT.MOD", "not music\r\n");
    std::vector<std::string> messages;
    s.Run(1000, [&] {
        // The first call starts the music. The third gets the same answer as the second although
        // its file is no module, so a running playback is reported ahead of anything wrong with
        // the file.
        for (const char* name : {"TONE.MOD", "TONE.MOD", "TEXT.MOD"})
            messages.push_back(StartModPlayback(name, 7, 14000, 0, 4));
        // Without this stop BIG.MOD would also be answered with "Already playing". Its own failure
        // leaves the player free, as the last call shows.
        ModStop();
        messages.push_back(StartModPlayback("BIG.MOD", 7, 14000, 0, 4));
        messages.push_back(StartModPlayback("TONE.MOD", 1, 14000, 0, 4));
    });
    EXPECT_EQ(messages, (std::vector<std::string>{"", "Already playing", "Already playing",
                                                  "Out of memory", ""}));
}

TEST(ModDialog, NotAModBlinksItsMessageForASecondAndNothingPlays) {
    Session s;
    s.WriteConfig("25", "N");
    s.WriteFile("NOTES.MOD", "These are my notes, not music.\r\n");
    PickAndAnswer(s, {"\r", "\r"});
    std::string message;
    std::uint8_t attr = 0;
    s.At(1500, [&] {
        message = ScreenText(10, 16, 10);
        attr = AttrAt(10, 16);
    });
    ModRun run;
    RunDialog(s, run);
    EXPECT_EQ(message, "Not a mod ");
    EXPECT_EQ(attr, 0x8C) << "blinking light red on black";
    // The last Enter comes at 1000 ms, and the message holds the dialog for one second more.
    EXPECT_NEAR(run.returnedAtUs / 1000.0, 2000, 5);
    EXPECT_EQ(run.state, ModState::Idle);
    EXPECT_TRUE(s.Host().MusicHeard().empty());
}

TEST(ModDialog, PlayStopsTheOldMusicFirstWhateverFollows) {
    struct Case {
        const char* what;
        bool withModule;
        const char* typed;  // after "p"
        ModState state;
    };
    const Case cases[] = {
        {"ESC in the browser", true, "\x1b", ModState::Idle},
        {"no files", false, "", ModState::Idle},
        {"a new module", true, "\rh\r\r", ModState::Playing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.WriteConfig("25", "N");
        // The old module stays out of the list by its name.
        s.WriteFile("OLD.MUS", fixture::WriteMod(fixture::SteadyTone(4)));
        if (c.withModule) s.WriteFile("NEW.MOD", fixture::WriteMod(fixture::SteadyTone(4)));
        s.Type(200, "p");
        // One character every 200 ms from 400 on: "\rh\r\r" picks the file at 400, the sound card
        // at 600, and takes the defaults at 800 and 1000.
        for (std::size_t i = 0; c.typed[i] != 0; ++i)
            s.Type(400 + 200 * i, std::string(1, c.typed[i]));
        std::string notice;
        s.At(250, [&] { notice = ScreenText(28, CursorRow(), 28); });
        ModRun run;
        run.playFirst = true;
        RunDialog(s, run);
        EXPECT_TRUE(run.returned);
        EXPECT_EQ(run.state, c.state);
        if (!c.withModule) {
            EXPECT_EQ(notice, kNoFiles);
        }
        const auto& heard = s.Host().MusicHeard();
        ASSERT_FALSE(heard.empty());
        // The old music ends as Play is chosen, at 200 ms.
        std::size_t lastSound = 0;
        // Finds the last sample that is not silent, as the old recording may go on with zeros. At
        // 14000 samples a second, 200 ms is sample 2800, give or take 140.
        for (std::size_t i = 0; i < heard[0].samples.size(); ++i)
            if (heard[0].samples[i] != 0) lastSound = i;
        EXPECT_NEAR(double(lastSound), 14000 * 0.2, 14000 * 0.01);
        // The old music is the first recording; a second one exists only if the new module was
        // started.
        EXPECT_EQ(heard.size(), c.state == ModState::Playing ? 2u : 1u);
    }
}

TEST(ModDialog, StopAndEscapeByKeyOrButton) {
    struct Case {
        const char* what;
        const char* typed;
        // A column of 0 means no click; any other also turns the mouse on for the run.
        int clickColumn, clickRow;
        bool playFirst;
        ModState state;
    };
    const Case cases[] = {
        {"s stops", "s", 0, 0, true, ModState::Idle},
        {"S stops", "S", 0, 0, true, ModState::Idle},
        {"stop with nothing playing", "s", 0, 0, false, ModState::Idle},
        {"the Stop button", "", 37, 11, true, ModState::Idle},
        {"ESC leaves it playing", "\x1b", 0, 0, true, ModState::Playing},
        {"the ESC button", "", 63, 9, true, ModState::Playing},
        {"other keys, then ESC", "xq1\x1b", 0, 0, true, ModState::Playing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        Prepared(s);
        s.WriteFile("OLD.MUS", fixture::WriteMod(fixture::SteadyTone(4)));
        if (*c.typed != 0) s.Type(200, c.typed);
        if (c.clickColumn != 0) s.Click(200, c.clickColumn, c.clickRow);
        ModRun run;
        run.playFirst = c.playFirst;
        run.withMouse = c.clickColumn != 0;
        RunDialog(s, run, 2000);
        ASSERT_TRUE(run.returned);
        EXPECT_EQ(run.state, c.state);
        if (run.withMouse) {
            EXPECT_TRUE(run.pointerBalanced);
        }
    }
}

TEST(ModDialog, ThePlayButtonOpensTheBrowser) {
    Session s;
    Prepared(s);
    s.Click(200, 21, 9);
    s.Type(400, "\x1b");
    // The whole screen is searched, so the test does not depend on where the browser puts the
    // name.
    bool listed = false;
    s.At(300, [&] {
        for (int row = 1; row <= 25; ++row)
            listed = listed || harness::ScreenRow(row).find("TONE.MOD") != std::string::npos;
    });
    ModRun run;
    run.withMouse = true;
    RunDialog(s, run, 2000);
    ASSERT_TRUE(run.returned);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(run.pointerBalanced);
    EXPECT_EQ(run.state, ModState::Idle);
}

TEST(ModDialog, TheFiftyLineLayoutKeepsItsModeButBrowsesInTwentyFiveLines) {
    std::vector<std::string> browser[2];
    std::uint16_t modes[2] = {};
    const char* lineModes[] = {"25", "50"};
    for (int i = 0; i < 2; ++i) {
        Session s;
        Prepared(s, lineModes[i]);
        s.Type(200, "p");
        s.Type(600, "\x1b");
        // Before the p at 200 ms, so this is the mode of the dialog itself; the browser is read at
        // 400.
        s.At(150, [&, i] { modes[i] = pc::CurrentScreen().mode; });
        s.At(400, [&, i] {
            for (int row = 1; row <= 25; ++row) browser[i].push_back(harness::ScreenRow(row));
        });
        ModRun run;
        RunDialog(s, run, 2000);
        EXPECT_TRUE(run.returned);
    }
    EXPECT_EQ(modes[0], 3);
    EXPECT_EQ(modes[1], 259);
    EXPECT_EQ(browser[0], browser[1]);
}

TEST(ModDialog, NoSoundEndsTheProgramWithCodeOneAndTheVectorsBack) {
    Session s;
    Prepared(s);
    s.Extended(500, pc::scan::F6);
    s.Type(800, "p");
    s.Type(1000, "\r");
    // The second p answers the sound question, where the other tests type h.
    s.Type(1200, "p");
    const int code = s.Run(5000);
    EXPECT_EQ(code, 1);
    // Interrupts 08h and 09h, timer and keyboard, must point to the BIOS again, since they keep
    // firing after the program has gone.
    EXPECT_EQ(GetVector(0x08), pc::BiosTimerHandler());
    EXPECT_EQ(GetVector(0x09), pc::BiosKeyboardHandler());
    EXPECT_TRUE(s.Host().ShutDown());
}

TEST(ModDialog, FromTheMainMenuTheMusicPlaysOnUntilTheProgramEnds) {
    Session s;
    Prepared(s);
    s.Extended(500, pc::scan::F6);
    s.Type(800, "p");
    s.Type(1000, "\r");
    s.Type(1200, "h");
    s.Type(1400, "\r");
    s.Type(1600, "\r");
    // Back on the menu after the message's second: another command, the
    // volume down to 0% and saved, then Exit.
    s.Extended(4000, pc::scan::F8);
    s.Type(4500, "\x1b");
    s.Extended(5000, pc::scan::F9);
    s.Extended(5200, pc::scan::Home);
    s.Type(5500, "\r");
    s.Type(6000, "\x1b");
    s.Type(6500, "y");
    ModState stateInMenu = ModState::Idle;
    // 200 ms after F8 and well after the dialog closed, so the music must be playing on behind
    // another command.
    s.At(4200, [&] { stateInMenu = pc::ModKitState(); });
    std::array<std::uint8_t, 4> volumes{};
    // Read between the Enter that saves the volume and the exit, while the music still plays.
    s.At(5800, [&] { volumes = pc::ModChannelVolumes(); });
    const int code = s.Run(20'000);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(stateInMenu, ModState::Playing);
    EXPECT_EQ(pc::ModKitState(), ModState::Idle) << "stopped at shutdown";
    EXPECT_EQ(GetVector(0x08), pc::BiosTimerHandler());
    const auto& heard = s.Host().MusicHeard();
    ASSERT_EQ(heard.size(), 1u);
    const auto& samples = heard[0].samples;
    // Guards the slices below, which reach 3 s and 4 s into the recording.
    ASSERT_GT(samples.size(), 14000u * 4);
    EXPECT_GT(Rms({samples.begin(), samples.begin() + 14000 * 3}), 2000);
    EXPECT_EQ(volumes, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    // Saved at 5.5 s, 3.9 s into the music: silent from then on.
    EXPECT_EQ(Rms({samples.begin() + 14000 * 4, samples.end()}), 0);
}

}  // namespace
