/*
 * Checks the music player by what it does to the speaker. A text is played on the virtual clock,
 * the speaker log is folded into notes of pitch, start, sounding time and following silence, and
 * these are compared with a table. Two further tests cover a command at the very end of a text and
 * a long mix of extreme settings. Since time is virtual, notes of many seconds cost no real
 * waiting.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ansi/music.h"
#include "platform/machine.h"
#include "platform/speaker.h"
#include "tests/harness/session.h"

namespace {

struct Note {
    unsigned hz = 0;
    std::uint64_t startMs = 0;
    std::uint64_t soundMs = 0;
    std::uint64_t gapMs = 0;  // silence until the next note or the end
    friend bool operator==(const Note&, const Note&) = default;
    // Lets a failed comparison print the notes in readable form.
    friend std::ostream& operator<<(std::ostream& out, const Note& n) {
        return out << '{' << n.hz << " Hz at " << n.startMs << ", " << n.soundMs << " + " << n.gapMs
                   << " ms}";
    }
};

// Plays the text; returns the exit code and the virtual time it ended at in endUs.
int PlayToTheEnd(harness::Session& s, const std::string& text, std::uint64_t stopMs,
                 std::uint64_t& endUs) {
    // endUs is written only if PlayMusic returns; a run stopped at stopMs leaves the caller's
    // value in place.
    return s.Run(stopMs, [&] {
        PlayMusic(text);
        endUs = pc::NowUs();
    });
}

std::vector<Note> Play(const std::string& text) {
    harness::Session s;
    std::uint64_t endUs = 0;
    EXPECT_EQ(PlayToTheEnd(s, text, 3'600'000, endUs), 0) << text;
    std::vector<Note> notes;
    const auto& log = pc::SpeakerLog();
    // Entries come in pairs, tone on and then tone off, hence the step of two.
    for (std::size_t i = 0; i < log.size(); i += 2) {
        EXPECT_NE(log[i].hz, 0u) << text;
        EXPECT_LT(i + 1, log.size()) << text << ": the speaker is left on";
        // EXPECT_LT does not stop the test, so this break keeps the reads of log[i + 1] within the
        // log.
        if (i + 1 >= log.size()) break;
        EXPECT_EQ(log[i + 1].hz, 0u) << text;
        // The last note has no successor, so its silence runs to the moment PlayMusic returned.
        const std::uint64_t nextUs = i + 2 < log.size() ? log[i + 2].atUs : endUs;
        // Microseconds are cut to whole milliseconds.
        notes.push_back({log[i].hz, log[i].atUs / 1000, (log[i + 1].atUs - log[i].atUs) / 1000,
                         (nextUs - log[i + 1].atUs) / 1000});
    }
    return notes;
}

struct MusicCase {
    const char* text;
    std::vector<Note> notes;
};

// The default articulation sounds 7/8 of a note, and the silence is a seventh of the sounding
// time: 437 / 7 = 62. Both are cut to whole milliseconds, so the second quarter starts at 499, not
// 500. MS pauses for a third of the sounding time, 375 / 3 = 125, and ML not at all.
TEST(Music, NotesFromTheSpeakerLog) {
    // Tempo and sounding time take effect at the next L, while the pause follows the articulation
    // at once: after ML L4, an MS leaves 500 ms of tone but adds 500 / 3 = 166 of silence. Three
    // tempo digits are capped at 255 (T300: 60000 / 255 = 235), and two digits below 32 count as
    // 32 (T20 L1: 240000 / 32 = 7500). A lone digit is ignored, as in T5, and a fourth is not
    // read: T1234 plays as 123, 487 ms. A length on a note, as in C8, holds for that note only.
    const MusicCase cases[] = {
        {"O4 T120 MN L4 C", {{256, 0, 437, 62}}},
        {"C", {{256, 0, 437, 62}}},  // the start values are O4 T120 MN L4
        {"o4c", {{256, 0, 437, 62}}},
        {"O4 C D E F G A B",
         {{256, 0, 437, 62},
          {287, 499, 437, 62},
          {323, 998, 437, 62},
          {342, 1497, 437, 62},
          {384, 1996, 437, 62},
          {431, 2495, 437, 62},
          {483, 2994, 437, 62}}},
        {"O4 C+ D- E+ F- B+ C-",
         {{271, 0, 437, 62},
          {271, 499, 437, 62},
          {323, 998, 437, 62},
          {342, 1497, 437, 62},
          {483, 1996, 437, 62},
          {256, 2495, 437, 62}}},
        {"O1 C O7 B O7 B+ O1 C-",
         {{32, 0, 437, 62}, {3866, 499, 437, 62}, {3866, 998, 437, 62}, {32, 1497, 437, 62}}},
        {"C#", {{256, 0, 437, 62}}},
        {"O4 C8 D", {{256, 0, 218, 31}, {287, 249, 437, 62}}},
        {"C.", {{256, 0, 655, 93}}},
        {"C..", {{256, 0, 764, 109}}},
        {"C+8.", {{271, 0, 327, 46}}},
        {"T120 MN L4 T60 C", {{256, 0, 437, 62}}},
        {"T120 L4 ML C", {{256, 0, 437, 0}}},
        {"ML L4 C MS C", {{256, 0, 500, 0}, {256, 500, 500, 166}}},
        {"MS L4 C", {{256, 0, 375, 125}}},
        {"MF C MB C", {{256, 0, 437, 62}, {256, 499, 437, 62}}},
        {"O7 O+ C", {{2048, 0, 437, 62}}},
        {"O1 O- C", {{32, 0, 437, 62}}},
        {"O3 O+ O+ C", {{512, 0, 437, 62}}},
        {"O2 O8 C O0 C", {{64, 0, 437, 62}, {64, 499, 437, 62}}},
        {"T20 ML L1 C", {{256, 0, 7500, 0}}},
        {"T300 ML L4 C", {{256, 0, 235, 0}}},
        {"T999 ML L4 C", {{256, 0, 235, 0}}},
        {"T5 ML L4 C", {{256, 0, 500, 0}}},
        {"T031 ML L4 C", {{256, 0, 1935, 0}}},
        {"T001 ML L64 C", {{256, 0, 3750, 0}}},
        {"T000 ML L4 C", {{256, 0, 500, 0}}},
        {"T00 ML L4 C", {{256, 0, 1875, 0}}},
        {"T1234 ML L4 C", {{256, 0, 487, 0}}},
        {"L0 C L00 C L65 C", {{256, 0, 437, 62}, {256, 499, 437, 62}, {256, 998, 437, 62}}},
        {"L64 C", {{256, 0, 27, 3}}},
        {"C0 C00 C65", {{256, 0, 437, 62}, {256, 499, 437, 62}, {256, 998, 437, 62}}},
        {"P0 P00 P99 P C", {{256, 0, 437, 62}}},
        {"P4 C", {{256, 437, 437, 62}}},
        {"P4. C", {{256, 437, 437, 62}}},
        {"P8P8 C", {{256, 436, 437, 62}}},
        {"", {}},
        {"L", {}},
        {"T12", {}},
        {"O", {}},
        {"M", {}},
        {"C+", {{271, 0, 437, 62}}},
        {"hello, world! <>#", {{323, 0, 437, 62}, {287, 499, 437, 62}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Play(c.text), c.notes) << '"' << c.text << '"';
}

TEST(Music, TheLastCharacterSeesNoOperand) {
    // 253 blanks then L1: the length comes from the single digit, and the
    // walk stops there.
    const std::string text = std::string(253, ' ') + "L1";
    ASSERT_EQ(text.size(), 255u);
    EXPECT_TRUE(Play(text).empty());
    // One character more and the note is played: L1 at the default tempo is 2000 ms, 1750 of tone
    // and 250 of silence.
    EXPECT_EQ(Play(std::string(253, ' ') + "L1C"), (std::vector<Note>{{256, 0, 1750, 250}}));
}

TEST(Music, EveryTextEndsWithTheSpeakerOff) {
    // Lengths, tempos and articulations from the edges of their ranges, in
    // every order; none may stop time or leave a tone on.
    const char* parts[] = {"T000", "T001", "T255", "T32", "L1", "L64",    "MS",
                           "ML",   "MN",   "O1",   "O7",  "P1", "C.....", "B+"};
    std::string text;
    // The closing G gives each of the 14 x 14 pairs at least one note, so a setting that swallowed
    // the next note would show in the count.
    for (const char* a : parts)
        for (const char* b : parts) text += std::string(a) + b + "G";
    harness::Session s;
    std::uint64_t endUs = 0;
    EXPECT_EQ(PlayToTheEnd(s, text, 100'000'000, endUs), 0);
    EXPECT_EQ(pc::SpeakerTone(), 0u);
    ASSERT_FALSE(pc::SpeakerLog().empty());
    EXPECT_EQ(pc::SpeakerLog().back().hz, 0u);
    // A G in every pair, and the C and B of the parts 28 times each.
    EXPECT_EQ(pc::SpeakerLog().size(), 2u * (14 * 14 + 28 + 28));
}

}  // namespace
