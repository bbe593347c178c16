// MOD music end to end: the real binary in tmux picks a module by keys and
// plays it through SDL's disk audio driver, which writes what it heard.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/mod_fixture.h"
#include "tests/tmux_pane.h"

namespace {

using tmux::Pane;

// Pane calls this from its constructor with its fresh directory, before tmux starts the command
// there, so both files exist when the program first looks for them.
void PrepareModule(const std::filesystem::path& dir) {
    // Without this file the program stops at once with exit code 1 and never reaches the menu.
    std::ofstream(dir / "kq-zr495.cfg") << "1\r\n2\r\n3\r\n4\r\n25\r\n6\r\nN\r\n";
    std::ofstream(dir / "TONE.MOD", std::ios::binary) << fixture::WriteMod(fixture::SteadyTone(16));
}

std::string Command(const std::filesystem::path& raw) {
    // Pane's script puts SDL_AUDIODRIVER=dummy in front of the command. The shell applies
    // assignments from left to right, so the one here wins and the samples go to the file.
    return "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + tmux::Quote(raw.string()) + " " +
           ANSIVIEW_BINARY;
}

// May be called while the program is still writing. A file not yet there gives no samples, and the
// halved size drops an odd last byte: 5 bytes give 2 samples and 4 bytes are copied.
std::vector<std::int16_t> ReadSamples(const std::filesystem::path& raw) {
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Counts samples whose distance from zero is above 1000, so silence adds nothing. A `from` at or
// past the end gives 0.
std::size_t LoudSamples(const std::vector<std::int16_t>& samples, std::size_t from = 0) {
    std::size_t loud = 0;
    for (std::size_t i = from; i < samples.size(); ++i) loud += std::abs(int(samples[i])) > 1000;
    return loud;
}

// Waits (up to 10 s) until SDL's disk driver, which writes as fast as a
// device would play, has written `count` loud samples from `from` on.
bool WaitForLoudSamples(const std::filesystem::path& raw, std::size_t count, std::size_t from = 0) {
    // 200 tries with 50 ms between them make the 10 s. Each try reads the whole file again,
    // because it grows in the meantime.
    for (int i = 0; i < 200; ++i) {
        if (LoudSamples(ReadSamples(raw), from) >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(TmuxMod, F6PicksAModuleByKeysAndItSounds) {
    // The file lies outside the pane's own directory, which ~Pane deletes, since the samples are
    // read after the pane is gone. The process id keeps runs at the same time apart.
    const std::filesystem::path raw =
        std::filesystem::temp_directory_path() / ("ansiview-mod-" + std::to_string(::getpid()));
    {
        Pane pane(Command(raw), PrepareModule);
        ASSERT_TRUE(pane.WaitFor("Play/Stop MOD")) << pane.Screen();
        // Each key waits for the text of the screen that takes it, so a slow start cannot send it
        // to the wrong dialog.
        pane.Keys("F6");
        ASSERT_TRUE(pane.WaitFor("[P]lay")) << pane.Screen();
        pane.Keys("p");
        ASSERT_TRUE(pane.WaitFor("TONE.MOD")) << pane.Screen();
        pane.Keys("Enter");
        ASSERT_TRUE(pane.WaitFor("Select an output device")) << pane.Screen();
        pane.Keys("h");
        ASSERT_TRUE(pane.WaitFor("Sampling Rate")) << pane.Screen();
        pane.Keys("Enter");
        ASSERT_TRUE(pane.WaitFor("play forever")) << pane.Screen();
        pane.Keys("Enter");
        ASSERT_TRUE(pane.WaitFor("Play/Stop MOD")) << pane.Screen();
        // 24001 loud samples are awaited because the check at the end wants more than 24000.
        ASSERT_TRUE(WaitForLoudSamples(raw, 48'000 / 2 + 1)) << "half a second of sound";
        pane.Keys("Escape");
        ASSERT_TRUE(pane.WaitFor("[Y]es")) << pane.Screen();
        pane.Keys("y");
        ASSERT_TRUE(pane.WaitFor("EXIT=0")) << pane.Screen();
        EXPECT_EQ(pane.Modes(), tmux::kRestored);
    }
    // The program has ended and the pane is closed by now, so the file no longer grows. It must be
    // read before it is removed.
    const std::vector<std::int16_t> samples = ReadSamples(raw);
    std::filesystem::remove(raw);
    int peak = 0;
    for (const std::int16_t v : samples) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 4000);
    EXPECT_GT(LoudSamples(samples), 48'000u / 2) << "at least half a second of sound";
}

// The peak of the samples from `from` on in the file SDL's disk driver writes.
int PeakFrom(const std::filesystem::path& raw, std::size_t from) {
    const std::vector<std::int16_t> samples = ReadSamples(raw);
    int peak = 0;
    for (std::size_t i = from; i < samples.size(); ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    return peak;
}

TEST(TmuxMod, TheMusicGoesOnInTheShell) {
    const std::filesystem::path raw =
        std::filesystem::temp_directory_path() / ("ansiview-shell-" + std::to_string(::getpid()));
    {
        Pane pane("SHELL=/bin/sh " + Command(raw), PrepareModule);
        ASSERT_TRUE(pane.WaitFor("Play/Stop MOD")) << pane.Screen();
        pane.Keys("F6");
        ASSERT_TRUE(pane.WaitFor("[P]lay")) << pane.Screen();
        pane.Keys("p");
        ASSERT_TRUE(pane.WaitFor("TONE.MOD")) << pane.Screen();
        pane.Keys("Enter");
        ASSERT_TRUE(pane.WaitFor("Select an output device")) << pane.Screen();
        // One call sends the device, the sampling rate and the play choice together, without
        // waiting for the two dialogs in between.
        pane.Keys("h Enter Enter");
        ASSERT_TRUE(pane.WaitFor("Play/Stop MOD")) << pane.Screen();
        pane.Keys("Escape");
        ASSERT_TRUE(pane.WaitFor("[S]hell")) << pane.Screen();
        pane.Keys("s");
        ASSERT_TRUE(pane.WaitFor("EXIT to Return")) << pane.Screen();
        // Marks where the file stands once the shell is up. The two checks below look only past
        // this index, so music written before the shell cannot satisfy them.
        const std::size_t inShell = ReadSamples(raw).size();
        EXPECT_TRUE(WaitForLoudSamples(raw, 4096, inShell)) << "the output goes on";
        EXPECT_GT(PeakFrom(raw, inShell), 4000) << "and it is music";
        pane.Bytes("exit\r");
        ASSERT_TRUE(pane.WaitFor("Play/Stop MOD")) << pane.Screen();
        pane.Keys("Escape");
        ASSERT_TRUE(pane.WaitFor("[Y]es")) << pane.Screen();
        pane.Keys("y");
        ASSERT_TRUE(pane.WaitFor("EXIT=0")) << pane.Screen();
    }
    std::filesystem::remove(raw);
}

// Takes the device list's "No sound" entry, which ends the program with status 1 instead of going
// back to the menu. The driver stays the dummy one, so there is no sample file to remove.
TEST(TmuxMod, NoSoundEndsTheProgramWithCodeOneAndTheTerminalRestored) {
    Pane pane(std::string("SDL_AUDIODRIVER=dummy ") + ANSIVIEW_BINARY, PrepareModule);
    ASSERT_TRUE(pane.WaitFor("Play/Stop MOD")) << pane.Screen();
    pane.Keys("F6");
    ASSERT_TRUE(pane.WaitFor("[P]lay")) << pane.Screen();
    pane.Keys("p");
    ASSERT_TRUE(pane.WaitFor("TONE.MOD")) << pane.Screen();
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor("p.    No sound")) << pane.Screen();
    pane.Keys("p");
    ASSERT_TRUE(pane.WaitFor("EXIT=1")) << pane.Screen();
    EXPECT_EQ(pane.Modes(), tmux::kRestored);
}

}  // namespace
