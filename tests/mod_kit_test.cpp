/*
 * Plays modules built by the fixture through the kit and checks what the kit reports and what the
 * audio output heard. A test prepares its Session, drives the kit inside the closure it runs
 * there, and copies states, vectors and heap sizes into locals in that closure, because stopping
 * the music changes them. The recorded samples are judged after the run, by loudness with Rms and
 * by pitch with ToneHz. Windows into them are sample indexes and so depend on the rate given to
 * Play: 2 s at 14000 Hz is index 28000.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/state/appstate.h"
#include "app/program.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/heap.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/mod/kit.h"
#include "platform/timer.h"
#include "services/saver.h"
#include "tests/harness/scaffolds.h"
#include "tests/harness/session.h"
#include "tests/mod_fixture.h"

namespace {

using harness::Session;
using pc::ModState;

constexpr std::uint16_t kSpeaker = 0;
constexpr std::uint16_t kSoundBlaster = 7;
constexpr std::uint16_t kForever = 4;
constexpr std::uint16_t kOnce = 0;

// A copy of one recorded stretch, so that it can be measured without the Session's own list.
struct Heard {
    int rateHz = 0;
    std::vector<std::int16_t> samples;
};

// What the output heard of the one music stretch of the run.
Heard OnlyStretch(const Session& s) {
    // The size check does not end the test, so an empty list has to return before heard[0] is
    // read. The caller then gets rate 0 and no samples, and its own checks fail as well.
    const auto& heard = s.Host().MusicHeard();
    EXPECT_EQ(heard.size(), 1u);
    if (heard.empty()) return {};
    return {heard[0].rateHz, heard[0].samples};
}

// Root mean square over [from, to), with the end cut to what was recorded. A window that starts
// past the recording gives 0, the same as silence, so a test that must tell the two apart also
// checks the number of samples.
double Rms(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
    to = std::min(to, samples.size());
    if (from >= to) return 0;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
}

// Rising zero crossings per second over [from, to).
double ToneHz(const Heard& h, std::size_t from, std::size_t to) {
    // Each step looks at the sample before it, hence the start at from + 1. The count is divided
    // by the whole window even if the recording is shorter, so the window has to lie inside it:
    // 259 crossings in 8000 samples at 8000 Hz give 259 Hz.
    int rising = 0;
    for (std::size_t i = from + 1; i < to && i < h.samples.size(); ++i)
        rising += h.samples[i - 1] < 0 && h.samples[i] >= 0;
    return rising * double(h.rateHz) / double(to - from);
}

// Detects the devices anew before playing, as the choice of device is checked against that list.
// The result starts at 99, which no test expects, so a call that leaves it unset shows up as a
// failure.
std::uint16_t Play(std::uint16_t device, std::uint16_t rateHz, std::uint16_t loopMode,
                   const char* name = "TONE.MOD") {
    ModDetectDevices();
    std::uint16_t result = 99;
    ModPlay(result, device, rateHz, 0, loopMode, name);
    return result;
}

// The same three volumes are tried with 4 to 16 channels, so that a volume reaching just the first
// four channels would fail in the wider modules.
TEST(ModKit, VolumeScalesEveryChannelOfTheModuleAndActsWhilePlaying) {
    struct Case {
        const char* signature;
        int channels;
    };
    for (const Case c : {Case{"M.K.", 4}, Case{"6CHN", 6}, Case{"8CHN", 8}, Case{"16CH", 16}}) {
        SCOPED_TRACE(c.signature);
        // Eight patterns last 8 x 1.28 = 10.24 s, longer than the six seconds played, so no window
        // holds a restart of the song.
        fixture::ModRecipe recipe = fixture::SteadyTone(8, c.channels);
        // The signature and the channel count are separate fields of the recipe and must agree:
        // WriteMod lays out the pattern rows by the count, while a reader of the file goes by the
        // signature. The sample volume below divides in integers: 6 channels get 256 / 6 = 42, 16
        // channels get 16.
        recipe.signature = c.signature;
        // As loud in all as four channels at full volume, which do not clip.
        recipe.sampleVolume = 64 * 4 / c.channels;
        Session s;
        s.WriteFile("TONE.MOD", fixture::WriteMod(recipe));
        std::uint16_t result = 99;
        s.Run(10'000, [&] {
            // The first volumes are set before anything plays and must hold for the module started
            // next; the later two calls act on the music already running.
            ModSetVolumes(255, 255, 255, 255);
            result = Play(kSoundBlaster, 14000, kForever);
            WaitMs(2000);
            ModSetVolumes(128, 128, 128, 128);
            WaitMs(2000);
            ModSetVolumes(0, 0, 0, 0);
            WaitMs(2000);
            ModStop();
        });
        ASSERT_EQ(result, 0);
        const Heard h = OnlyStretch(s);
        ASSERT_EQ(h.rateHz, 14000);
        // One output buffer (1024 samples at 48 kHz, about 300 here) after
        // each change the new volume holds.
        const std::size_t second = 14000, settle = 300;
        // Each window covers one volume's two seconds without its first 300 samples: 300 to 28000,
        // 28300 to 56000 and 56300 to 84000.
        const double full = Rms(h.samples, settle, 2 * second);
        const double half = Rms(h.samples, 2 * second + settle, 4 * second);
        const double none = Rms(h.samples, 4 * second + settle, 6 * second);
        // A loud first window gives the ratio below a meaning. Volume 128 of 255 is 0.502 of full,
        // within the 0.05 allowed, and volume 0 must give samples of exactly 0.
        EXPECT_GT(full, 2000);
        EXPECT_NEAR(half / full, 0.5, 0.05);
        EXPECT_EQ(none, 0);
    }
}

// One song of 1.28 s is played for 3.5 s in both loop modes, so that the end falls between the two
// looks at the state, at 1 s and at 3.5 s.
TEST(ModKit, OncePlaysTheSongToItsEndForeverGoesOn) {
    for (const std::uint16_t loop : {kOnce, kForever}) {
        SCOPED_TRACE(loop);
        Session s;
        s.WriteFile("TONE.MOD", fixture::WriteMod(fixture::SteadyTone(1)));
        ModState during = ModState::Idle, after = ModState::Idle;
        s.Run(10'000, [&] {
            Play(kSoundBlaster, 8000, loop);
            WaitMs(1000);
            during = pc::ModKitState();
            WaitMs(2500);  // the song is 1.28 s long
            after = pc::ModKitState();
            ModStop();
        });
        const Heard h = OnlyStretch(s);
        EXPECT_EQ(during, ModState::Playing);
        EXPECT_GT(Rms(h.samples, 0, 8000), 2000);
        // The song ends at 1.28 x 8000 = 10240 samples. Starting at 12000 leaves room for output
        // buffered at the end, and 28000 is the 3.5 s at which the module is stopped.
        const double past = Rms(h.samples, 12'000, 28'000);
        if (loop == kOnce) {
            EXPECT_EQ(after, ModState::Ended);
            EXPECT_EQ(past, 0);
        } else {
            EXPECT_EQ(after, ModState::Playing);
            EXPECT_GT(past, 2000);
        }
    }
}

TEST(ModKit, ForeverStartsTheSongAgainFromItsFirstPosition) {
    // Position 0 plays C-2 (259 Hz), position 1 C-3 (518 Hz); the restart
    // byte names position 1, as some trackers wrote it.
    fixture::ModRecipe recipe = fixture::SteadyTone(2);
    // SteadyTone's notes apply to every pattern; here they are tied to pattern 0 so that the two
    // positions differ in pitch.
    for (fixture::ModNote& n : recipe.notes) n.pattern = 0;
    // Period 214 is half of 428 and so sounds an octave higher. These notes carry no effect: the
    // speed of 1 set in pattern 0 stays in force, and this pattern also lasts 1.28 s.
    for (int c = 0; c < 4; ++c)
        recipe.notes.push_back({.channel = c, .period = 214, .sample = 1, .pattern = 1});
    recipe.restart = 1;
    Session s;
    s.WriteFile("TONE.MOD", fixture::WriteMod(recipe));
    s.Run(6000, [&] {
        Play(kSoundBlaster, 8000, kForever);
        WaitMs(4000);
        ModStop();
    });
    const Heard h = OnlyStretch(s);
    // Turns seconds into an index at the 8000 Hz given to Play. Position 0 sounds until 1.28 s,
    // position 1 until 2.56 s and the second round's first position until 3.84 s, so the three
    // windows below each stay clear of a change. Following the restart byte would put 518 Hz into
    // the last one.
    const auto at = [](double seconds) { return static_cast<std::size_t>(seconds * 8000); };
    EXPECT_NEAR(ToneHz(h, at(0.2), at(1.2)), 259, 5);
    EXPECT_NEAR(ToneHz(h, at(1.5), at(2.5)), 518, 8);
    EXPECT_NEAR(ToneHz(h, at(2.8), at(3.8)), 259, 5) << "the second time starts at position 0";
}

// A module whose file ends with its one pattern, before the sample the
// notes play and EFF inverts.
std::string FunkWithoutItsSample() {
    fixture::ModRecipe recipe = fixture::SteadyTone();
    recipe.notes.push_back({.row = 30, .channel = 3, .effect = 0xE, .parameter = 0xFF});
    const std::string whole = fixture::WriteMod(recipe);
    // The sample is the last thing WriteMod appends, so cutting waveBytes from the end removes it
    // whole: 2140 bytes become 1084 of header and 1024 of pattern.
    return whole.substr(0, whole.size() - static_cast<std::size_t>(recipe.waveBytes));
}

// Runs each file through the same device and rate, so that its bytes alone decide between result 0
// and result 1.
TEST(ModKit, OnlyTheModFamilyIsAModule) {
    // The signature and the channel count are given apart so that a file can carry a signature the
    // kit must refuse, such as 0CHN over an ordinary pattern of four channels.
    const auto signed31 = [](const char* signature, int channels) {
        fixture::ModRecipe recipe = fixture::SteadyTone(1, channels);
        recipe.signature = signature;
        return fixture::WriteMod(recipe);
    };
    fixture::ModRecipe fifteen = fixture::SteadyTone();
    // With 15 instruments WriteMod leaves the signature out, and the header is 20 + 15 x 30 + 130
    // = 600 bytes. The case cut at 600 bytes therefore keeps the full header and loses all of its
    // pattern.
    fifteen.instruments = 15;
    const std::string fifteenBytes = fixture::WriteMod(fifteen);
    struct Case {
        const char* what;
        std::string bytes;
        std::uint16_t result;
    };
    // The sizes of the cut files follow from the layout: a module with 31 instruments, four
    // channels and one pattern has 1084 + 1024 + 32 = 2140 bytes, so 1084 + 1024 + 31 is one byte
    // short. Bytes missing from the sample refuse the file, while extra bytes behind it do not.
    // The XM with M.K. at byte 1080 shows that the signature's place alone does not make a module.
    const Case cases[] = {
        {"M.K.", signed31("M.K.", 4), 0},
        {"M!K!", signed31("M!K!", 4), 0},
        {"FLT4", signed31("FLT4", 4), 0},
        {"FLT8", signed31("FLT8", 8), 0},
        {"6CHN", signed31("6CHN", 6), 0},
        {"8CHN", signed31("8CHN", 8), 0},
        {"16CH", signed31("16CH", 16), 0},
        {"32CH", signed31("32CH", 32), 0},
        {"15 instruments", fifteenBytes, 0},
        {"an XM", fixture::WriteXm(), 1},
        {"an XM with M.K. at byte 1080", fixture::WriteXm("M.K."), 1},
        {"another tracker's signature", signed31("CD81", 8), 1},
        {"33 channels", signed31("33CH", 33), 1},
        {"0CHN", signed31("0CHN", 4), 1},
        {"15 instruments without their pattern", fifteenBytes.substr(0, 600), 1},
        {"bytes after the last sample", signed31("M.K.", 4) + "trailing", 0},
        // libxmp plays a sample missing from the file from a null pointer,
        // and an effect that writes into it (here EFF) ended the program.
        {"no sample data", FunkWithoutItsSample(), 1},
        {"the last sample a byte short", signed31("M.K.", 4).substr(0, 1084 + 1024 + 31), 1},
        {"15 instruments, the sample a byte short", fifteenBytes.substr(0, fifteenBytes.size() - 1),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.WriteFile("X.MOD", c.bytes);
        std::uint16_t result = 99;
        s.Run(2000, [&] {
            result = Play(kSoundBlaster, 14000, kForever, "X.MOD");
            WaitMs(500);
            ModStop();
        });
        EXPECT_EQ(result, c.result);
        // A refused file has no music to measure, and OnlyStretch would fail for want of a
        // stretch.
        if (c.result != 0) continue;
        const Heard h = OnlyStretch(s);
        EXPECT_GT(Rms(h.samples, 0, h.samples.size()), 1000) << "it plays";
    }
}

// What this process has read from files so far, by the kernel's count.
std::uint64_t BytesReadSoFar() {
    // Linux keeps this file for each process. Its rchar line counts the bytes that read calls
    // returned, also those served from the page cache, so a file read in full shows up even if no
    // disk was touched.
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

// The size check is seen from three sides: the result, the bytes read during the call and the
// heap, which must be as it was.
TEST(ModKit, AModuleLargerThanTheLargestFreeBlockIsRefusedBeforeItIsRead) {
    const std::string module = fixture::WriteMod(fixture::SteadyTone());
    struct Case {
        const char* what;
        std::uint64_t size;  // the file is the module, then zeros to this size
    };
    // The second's size modulo 2^32 is the module's, which would fit.
    for (const Case c : {Case{"64 MiB", 64u << 20}, Case{"over 4 GiB", (1ull << 32) + module.size()}}) {
        SCOPED_TRACE(c.what);
        Session s;
        s.WriteFile("BIG.MOD", module);
        // Growing the file adds zeros without writing them from here. In the second case the size
        // is 4294967296 + 2140, and a size kept in 32 bits would come out as 2140.
        std::filesystem::resize_file(s.Dir() / "BIG.MOD", c.size);
        std::uint16_t result = 99;
        std::uint64_t read = 0;
        std::uint32_t freeBefore = 0, freeAfter = 0;
        s.Run(2000, [&] {
            freeBefore = FreeMemoryTotal();
            // The count is taken right around Play, to leave out what the session reads at its
            // start. Reading the counter adds a little itself, which the limit of 64 KiB below has
            // room for.
            const std::uint64_t before = BytesReadSoFar();
            result = Play(kSoundBlaster, 14000, kForever, "BIG.MOD");
            read = BytesReadSoFar() - before;
            // Measured before ModStop, so the refusal itself has to leave the heap as it found it,
            // without help from the stop.
            freeAfter = FreeMemoryTotal();
            ModStop();
        });
        EXPECT_EQ(result, 4);
        EXPECT_LT(read, 64u * 1024) << "the size decides, not the bytes";
        EXPECT_EQ(freeAfter, freeBefore);
    }
}

TEST(ModKit, StopSilencesAtOnceAndFreesWhatItTook) {
    Session s;
    s.WriteFile("TONE.MOD", fixture::WriteMod(fixture::SteadyTone(8)));
    std::uint32_t freeBefore = 0, freePlaying = 0, freeAfter = 0;
    ModState after = ModState::Playing;
    s.Run(5000, [&] {
        freeBefore = FreeMemoryTotal();
        Play(kSoundBlaster, 22050, kForever);
        // Measured right after the start and set against freeBefore, this gives the heap the
        // module takes while it plays.
        freePlaying = FreeMemoryTotal();
        WaitMs(500);
        ModStop();
        ModStop();  // nothing plays: nothing happens
        after = pc::ModKitState();
        freeAfter = FreeMemoryTotal();
        WaitMs(500);
    });
    const Heard h = OnlyStretch(s);
    // At 22050 Hz the 500 ms before the stop are 11025 samples. The silence check starts at
    // exactly that index, with no allowance for a buffer: the stop must cut the music at once. The
    // size check below shows that samples were recorded after the stop, as an empty window would
    // also measure 0.
    EXPECT_GT(Rms(h.samples, 0, 11'025), 2000);
    EXPECT_EQ(Rms(h.samples, 11'025, h.samples.size()), 0);
    EXPECT_GT(h.samples.size(), 20'000u);
    EXPECT_EQ(after, ModState::Idle);
    // Blocks are counted in steps of 8 bytes. The file has 1084 + 8 x 1024 + 32 = 9308 bytes,
    // which rounds up to 9312.
    EXPECT_EQ(freeBefore - freePlaying,
              (fixture::WriteMod(fixture::SteadyTone(8)).size() + 7) & ~7u)
        << "the module takes a block the size of its file";
    EXPECT_EQ(freeAfter, freeBefore);
}

TEST(ModKit, SlowRatesSoundAtTheirRateAndTheSpeakerIsCoarse) {
    struct Case {
        std::uint16_t device;
        std::uint16_t rateHz;
    };
    // C-2 plays the 32-byte loop at 7093789.2 / 856 Hz: a 259 Hz tone.
    for (const Case c : {Case{kSoundBlaster, 1001}, Case{kSoundBlaster, 4000},
                         Case{kSoundBlaster, 29999}, Case{kSpeaker, 11025}}) {
        SCOPED_TRACE(c.rateHz);
        Session s;
        s.WriteFile("TONE.MOD", fixture::WriteMod(fixture::SteadyTone(2)));
        s.Run(5000, [&] {
            Play(c.device, c.rateHz, kForever);
            WaitMs(2000);
            ModStop();
        });
        const Heard h = OnlyStretch(s);
        EXPECT_EQ(h.rateHz, c.rateHz);
        // Two seconds of samples, less one that rounding may cost.
        ASSERT_GE(h.samples.size(), std::size_t{c.rateHz} * 2 - 1);
        // The window runs from 0.25 s to 1 s. One crossing more or less there is 1.3 Hz, and the
        // slowest rate has fewer than four samples to a period, so it gets the wider tolerance.
        EXPECT_NEAR(ToneHz(h, c.rateHz / 4, c.rateHz), 259, c.rateHz < 2000 ? 15 : 5);
        bool coarse = true;
        // Multiples of 1024 leave 64 levels in the 16-bit range. The speaker's samples must all
        // lie on them and the card's must not; the tone check above rules out that silence passes
        // as coarse.
        for (const std::int16_t v : h.samples) coarse = coarse && v % 1024 == 0;
        EXPECT_EQ(coarse, c.device == kSpeaker);
    }
}

TEST(ModKit, PlayResults) {
    struct Case {
        const char* what;
        // Runs before the session does and sets up its files. The step in before needs the running
        // program, since it plays a module or takes heap.
        std::function<void(Session&)> prepare;
        std::function<void()> before;  // in the run, before ModPlay
        std::uint16_t device;
        std::uint16_t result;
    };
    const std::string module = fixture::WriteMod(fixture::SteadyTone());
    // The larger file is a valid module followed by zeros, and trailing bytes are allowed, so its
    // size alone earns the 4. The last case fills the largest free block except for 8 bytes less
    // than the module's size: 2132 bytes are left for a module of 2140.
    const Case cases[] = {
        {"a module", [&](Session& s) { s.WriteFile("X.MOD", module); }, [] {}, kSoundBlaster, 0},
        {"on the speaker", [&](Session& s) { s.WriteFile("X.MOD", module); }, [] {}, kSpeaker, 0},
        {"a text file", [](Session& s) { s.WriteFile("X.MOD", "just some words\r\n"); }, [] {},
         kSoundBlaster, 1},
        {"an empty file", [](Session& s) { s.WriteFile("X.MOD", ""); }, [] {}, kSoundBlaster, 1},
        {"a cut module",
         [&](Session& s) { s.WriteFile("X.MOD", module.substr(0, module.size() / 2)); }, [] {},
         kSoundBlaster, 1},
        {"a folder", [](Session& s) { std::filesystem::create_directory(s.Dir() / "x.mod"); },
         [] {}, kSoundBlaster, 1},
        {"no such file", [](Session&) {}, [] {}, kSoundBlaster, 1},
        {"already playing", [&](Session& s) { s.WriteFile("X.MOD", module); },
         [] { Play(kSoundBlaster, 14000, kForever, "X.MOD"); }, kSoundBlaster, 2},
        {"a device not listed", [&](Session& s) { s.WriteFile("X.MOD", module); }, [] {}, 1, 3},
        {"larger than the heap",
         [&](Session& s) { s.WriteFile("X.MOD", module + std::string(pc::HeapBytes(), '\0')); },
         [] {}, kSoundBlaster, 4},
        {"no room on the heap", [&](Session& s) { s.WriteFile("X.MOD", module); },
         [&] { AllocBlock(LargestFreeBlock() - static_cast<std::uint32_t>(module.size()) + 8); },
         kSoundBlaster, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        c.prepare(s);
        std::uint16_t result = 99;
        ModState state = ModState::Idle;
        s.Run(2000, [&] {
            c.before();
            result = Play(c.device, 14000, kForever, "X.MOD");
            // Read before ModStop, which would make every case Idle.
            state = pc::ModKitState();
            ModStop();
        });
        EXPECT_EQ(result, c.result);
        // Result 2 also means Playing: the refused second call must leave the first module
        // running.
        EXPECT_EQ(state, c.result == 0 || c.result == 2 ? ModState::Playing : ModState::Idle);
    }
}

TEST(ModKit, HoldsTheTimerWhilePlayingAndTheSaverKeepsItsTime) {
    Session s;
    s.WriteConfig("25", "N");
    s.WriteFile("TONE.MOD", fixture::WriteMod(fixture::SteadyTone()));
    FarPtr saverVector, playingVector, stoppedVector;
    std::uint64_t ticksBefore = 0, ticksPlaying = 0;
    // Both start at the opposite of what is expected, so a closure that ends early cannot pass.
    std::uint8_t activeBefore = 1, activeAfter = 0;
    harness::RunAfterStartUp(s, 70'000, false, [&] {
        // 60 s x 18.2 ticks are 1092. The two looks at the saver come at 59.5 s and 60.5 s, half a
        // second to either side of that minute.
        App.SaverTicks = 1092;  // one minute
        saverVector = GetVector(0x08);
        Play(kSoundBlaster, 14000, kForever);
        playingVector = GetVector(0x08);
        ticksBefore = pc::BiosTickCount();
        WaitMs(59'500);
        ticksPlaying = pc::BiosTickCount() - ticksBefore;
        activeBefore = App.SaverActive;
        WaitMs(1000);
        activeAfter = App.SaverActive;
        ModStop();
        stoppedVector = GetVector(0x08);
    });
    EXPECT_NE(playingVector, saverVector);
    EXPECT_EQ(stoppedVector, saverVector);
    // The kit has its own timer handler in place here, yet the BIOS count must go on at its usual
    // pace: 59.5 s give about 1083 ticks.
    EXPECT_NEAR(double(ticksPlaying), 59.5 * 18.2, 1.0);
    EXPECT_EQ(activeBefore, 0);
    EXPECT_EQ(activeAfter, 1) << "the saver starts after its minute, music or not";
}

TEST(ModKit, AFatalFailureWhilePlayingLeavesNothingHooked) {
    Session s;
    s.WriteConfig("25", "N");
    s.WriteFile("TONE.MOD", fixture::WriteMod(fixture::SteadyTone()));
    harness::RunAfterStartUp(s, 2000, false, [&] {
        Play(kSoundBlaster, 14000, kForever);
        WaitMs(200);
        // Ends the program from inside the closure with the module still playing. No ModStop
        // follows, so the failure path has to stop the music and give the vectors back.
        IoFailure(5, "a test's failure");
    });
    EXPECT_EQ(GetVector(0x08), pc::BiosTimerHandler());
    EXPECT_EQ(GetVector(0x09), pc::BiosKeyboardHandler());
    EXPECT_EQ(pc::ModKitState(), ModState::Idle);
    ASSERT_EQ(s.Host().MusicHeard().size(), 1u);
    // 200 ms at 14000 Hz are 2800 samples: the music must stop at the very moment of the failure.
    EXPECT_EQ(s.Host().MusicHeard()[0].samples.size(), 14000u * 200 / 1000);
}

TEST(ModKit, WithoutAnAudioOutputAModulePlaysIntoSilenceAndStillEnds) {
    Session s;
    s.WithoutAudioOutput();
    s.WriteFile("TONE.MOD", fixture::WriteMod(fixture::SteadyTone()));
    std::uint16_t onCard = 99, onSpeaker = 99;
    ModState during = ModState::Idle, after = ModState::Idle;
    s.Run(5000, [&] {
        onCard = Play(kSoundBlaster, 14000, kOnce);
        // The refusal on the card leaves the kit idle, so this call can start the song instead of
        // returning 2.
        onSpeaker = Play(kSpeaker, 14000, kOnce);
        WaitMs(500);
        during = pc::ModKitState();
        // The second look comes at 2 s, past the song's 1.28 s. The song's time has to advance
        // although no output takes its samples.
        WaitMs(1500);
        after = pc::ModKitState();
        ModStop();
    });
    EXPECT_EQ(onCard, 3) << "no sound card is listed";
    EXPECT_EQ(onSpeaker, 0);
    EXPECT_EQ(during, ModState::Playing);
    EXPECT_EQ(after, ModState::Ended);
    EXPECT_TRUE(s.Host().MusicHeard().empty());
}

TEST(ModKit, DeviceListAndItsChoice) {
    struct Case {
        bool audioOutput;
        const char* typed;
        std::uint16_t device;
        std::vector<std::string> lines;  // rows 1.. as written
    };
    // Letters that are not on the list are passed over: in xHbh the prompt ends up showing just
    // the h, and without a card the h of ha counts for nothing. Choosing p leaves the prompt
    // without a letter.
    const Case cases[] = {
        {true,
         "xHbh",
         kSoundBlaster,
         {"a.    PC Speaker", "h.    Sound Blaster   (220)", "p.    No sound", "",
          "Select an output device : h"}},
        {false,
         "ha",
         kSpeaker,
         {"a.    PC Speaker", "p.    No sound", "", "Select an output device : a"}},
        {true,
         "p",
         kNoSoundDevice,
         {"a.    PC Speaker", "h.    Sound Blaster   (220)", "p.    No sound", "",
          "Select an output device :"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Session s;
        if (!c.audioOutput) s.WithoutAudioOutput();
        s.Type(100, c.typed);
        std::uint16_t device = 99;
        int rowAfter = 0;
        std::vector<std::string> rows;
        s.Run(2000, [&] {
            SetTextMode(3);
            ModDetectDevices();
            ModChooseDevice(device);
            rowAfter = CursorRow();
            for (int r = 1; r <= static_cast<int>(c.lines.size()); ++r) {
                std::string row = harness::ScreenRow(r);
                // Cuts the blanks that fill the row. For a row of blanks find_last_not_of returns
                // npos, and npos + 1 wraps to 0, which gives the empty string the lists expect.
                rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
            }
        });
        EXPECT_EQ(device, c.device);
        EXPECT_EQ(rows, c.lines);
        EXPECT_EQ(rowAfter, static_cast<int>(c.lines.size()) + 1) << "a line end after the choice";
    }
}

}  // namespace
