/*
 * Drives the viewer inside harness sessions against the gallery folder. Both picture tests go
 * through ShowGalleryPicture, which copies text memory in a probe at 60 s of session time; the
 * copy is then compared with a stored capture or searched for drawn cells. The module test plays a
 * song instead and checks the samples the host recorded, second by second.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ansi/display.h"
#include "app/state/appstate.h"
#include "platform/memory.h"
#include "platform/mod/kit.h"
#include "platform/speaker.h"
#include "platform/timer.h"
#include "tests/harness/session.h"

namespace {

const std::filesystem::path kGallery = std::filesystem::path(ANSIVIEW_SOURCE_DIR) / "gallery";

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Shown {
    int exit = 0;
    std::string screen;  // the text memory as it stands in the end wait
};

// Shows one gallery picture and keeps the screen as it stands in the end wait.
Shown ShowGalleryPicture(const std::string& name, std::uint16_t mode, std::size_t screenBytes) {
    harness::Session s;
    s.Options().startDir = kGallery.string();
    Shown shown;
    // Queued before Run, which hands the script to the host before the program starts. The picture
    // must have finished drawing by 60 s, one second before the stop.
    s.At(60'000, [&shown, screenBytes] {
        shown.screen.assign(reinterpret_cast<const char*>(TextVideoMemory()), screenBytes);
    });
    shown.exit = s.Run(61'000, [&] {
        // App outlives a run, so without this reset one picture's state would leak into the next.
        App = AppState{};
        App.LineMode = 25;
        App.AnsiFile.name = name;
        ShowAnsiFile(0, mode);
    });
    return shown;
}

TEST(Gallery, TheCaptureIsWhatTheViewerDrawsForItsPicture) {
    // 4000 bytes are 80 x 25 cells of two bytes, character then attribute.
    const Shown shown = ShowGalleryPicture("MQCITY.ANS", 3, 4000);
    EXPECT_EQ(shown.exit, pc::kStoppedByHost);
    EXPECT_EQ(shown.screen, ReadBytes(kGallery / "MQCITY.CAP"));
}

TEST(Gallery, EveryPictureDrawsAndWaitsForAKey) {
    struct Case {
        const char* name;
        std::uint16_t mode;
        bool music;
    };
    const Case cases[] = {{"VXDUSK.ANS", 3, false}, {"ZRLOGO.ANS", 3, false},
                          {"MQCITY.ANS", 3, false}, {"QTLIGHT.ANS", 259, false},
                          {"USTUNE.ANS", 3, true},  {"ZRCOLORS.ANS", 3, false}};
    for (const Case& c : cases) {
        const Shown shown = ShowGalleryPicture(c.name, c.mode, 8000);
        EXPECT_EQ(shown.exit, pc::kStoppedByHost) << c.name;
        // ZRCOLORS comes after the tune and expects an empty log, so this also needs each run to
        // start with a fresh one.
        EXPECT_EQ(pc::SpeakerLog().empty(), !c.music) << c.name;
        // Something was drawn: more than one in ten cells is not a plain blank.
        int drawn = 0;
        // Characters sit at even offsets, attributes at odd ones. Mask 0x70 keeps the background
        // bits: a space with 0x07 is blank, one with 0x17 counts.
        for (std::size_t i = 0; i < shown.screen.size(); i += 2)
            drawn += shown.screen[i] != ' ' || (shown.screen[i + 1] & 0x70) != 0;
        EXPECT_GT(drawn, 200) << c.name;
    }
}

TEST(Gallery, TheModulePlaysAtOnceAndGoesRoundForever) {
    harness::Session s;
    s.Options().startDir = kGallery.string();
    std::uint16_t result = 99;
    pc::ModState state = pc::ModState::Idle;
    s.Run(80'000, [&] {
        ModDetectDevices();
        ModPlay(result, 7, 14000, 0, 4, "ZRTUNE.MOD");
        // Waiting past 61 s puts the state check in the second round; it must come before ModStop.
        WaitMs(70'000);  // the song is 61 s long
        state = pc::ModKitState();
        ModStop();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(state, pc::ModState::Playing);
    const auto& heard = s.Host().MusicHeard();
    ASSERT_EQ(heard.size(), 1u);
    // Every second of the song and of its second round has sound in it.
    const auto& samples = heard[0].samples;
    // Fatal on failure, because the loop below indexes up to 980000 samples.
    ASSERT_GE(samples.size(), 14000u * 70);
    for (std::size_t second = 0; second < 70; ++second) {
        int peak = 0;
        for (std::size_t i = second * 14000; i < (second + 1) * 14000; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        EXPECT_GT(peak, 2000) << "second " << second;
        EXPECT_LT(peak, 32767) << "second " << second << " clips";
    }
}

}  // namespace
