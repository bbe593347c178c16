/*
 * Checks how the characters of a sequence, those after its introducer, are turned into a command.
 * Feed hands DecideSequence a prefix that grows by one character until a decision falls, and
 * tables compare the command and the number of characters taken with fixed expectations.
 * DecideCommonSequence, the quick decision, is then held against DecideSequence: wherever it
 * answers, command and length must be equal, and where it declines nothing is compared. The tests
 * share only these helpers and no state, and the random one starts from a fixed seed, so a failing
 * string comes up again on the next run.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ansi/sequence.h"

namespace {

// Feeds the characters one at a time, as the interpreter fetches them, and
// reports how many were taken before the decision.
struct Fed {
    std::size_t taken = 0;
    // Stays false when the characters run out while DecideSequence still asks for more; command
    // then keeps its default values.
    bool decided = false;
    AnsiCommand command;
};

// Asks for a decision before each new character, beginning with the empty string, so taken is the
// length of the shortest prefix that decides. For "12C" the prefixes "", "1" and "12" need more
// and "12C" decides, which gives 3.
Fed Feed(std::string_view chars) {
    Fed fed;
    std::string fetched;
    for (;;) {
        const SequenceDecision d = DecideSequence(fetched);
        if (!d.needMore) {
            fed.decided = true;
            fed.command = d.command;
            fed.taken = fetched.size();
            return fed;
        }
        // This test has to come after the decision and before the push: the full string still gets
        // its chance to decide, and the index below never passes its end.
        if (fetched.size() == chars.size()) {
            fed.taken = fetched.size();
            return fed;
        }
        // The length of what has been fetched is also the index of the next character to fetch.
        fetched.push_back(chars[fetched.size()]);
    }
}

// One string, the characters it should use up and the cursor position it should give.
struct PositionCase {
    const char* chars;
    std::size_t taken;
    int column, row;
};

TEST(AnsiSequence, PositionFormsReadRowThenColumn) {
    // The row is written first, so "5;12H" is column 12, row 5. A number left out counts as 1, as
    // in "5;h" and ";5H", while a written 0 stays 0 and a column of 81 is passed on unclipped.
    // Where the length alone settles the form, the last character is not looked at: ";12x" moves
    // the cursor too.
    const PositionCase cases[] = {
        {"H", 1, 1, 1},      {"7H", 2, 1, 7},     {"15H", 3, 1, 15},     {"5;h", 3, 1, 5},
        {"5;F", 3, 1, 5},    {"5;3H", 4, 3, 5},   {"5;3f", 4, 3, 5},     {"5;12H", 5, 12, 5},
        {"5;12f", 5, 12, 5}, {"12;h", 4, 1, 12},  {"12;F", 4, 1, 12},    {"12;H", 4, 1, 12},
        {"12;f", 4, 1, 12},  {"12;5H", 5, 5, 12}, {"12;40H", 6, 40, 12}, {"12;40f", 6, 40, 12},
        {";5H", 3, 5, 1},    {";5f", 3, 5, 1},    {";12x", 4, 12, 1},    {"0;0H", 4, 0, 0},
        {"1;81H", 5, 81, 1},
    };
    for (const auto& c : cases) {
        const Fed fed = Feed(c.chars);
        EXPECT_TRUE(fed.decided) << c.chars;
        EXPECT_EQ(fed.taken, c.taken) << c.chars;
        EXPECT_EQ(fed.command.op, AnsiOp::CursorTo) << c.chars;
        EXPECT_EQ(fed.command.column, c.column) << c.chars;
        EXPECT_EQ(fed.command.row, c.row) << c.chars;
    }
}

struct OpCase {
    const char* chars;
    std::size_t taken;  // characters the sequence consumes
    AnsiOp op;
    int count;
};

TEST(AnsiSequence, FixedFormsConsumeExactlyTheirCharacters) {
    // A refused sequence still has an exact length, because whatever follows it is left to be read
    // as text. "?7h" is refused at the question mark, so "7h" remains, and "0;1;5;31m" is refused
    // after seven characters, so "1m" remains. Case counts as well: "k" clears the line and "K"
    // does nothing, and "12;5h" is refused although "12;5H" is a position.
    const OpCase cases[] = {
        {"A", 1, AnsiOp::CursorUp, 1},     {"B", 1, AnsiOp::CursorDown, 1},
        {"C", 1, AnsiOp::CursorRight, 1},  {"D", 1, AnsiOp::CursorLeft, 1},
        {"3A", 2, AnsiOp::CursorUp, 3},    {"12C", 3, AnsiOp::CursorRight, 12},
        {"s", 1, AnsiOp::SavePosition, 0}, {"u", 1, AnsiOp::RestorePosition, 0},
        {"k", 1, AnsiOp::ClearLine, 0},    {"K", 1, AnsiOp::None, 0},
        {"M", 1, AnsiOp::Music, 0},        {"0J", 2, AnsiOp::ClearScreen, 0},
        {"1J", 2, AnsiOp::ClearScreen, 0}, {"2J", 2, AnsiOp::ClearScreen, 0},
        {"J", 1, AnsiOp::None, 0},         {"10J", 3, AnsiOp::None, 0},
        {"255D", 4, AnsiOp::None, 0},      {"?7h", 1, AnsiOp::None, 0},
        {"12;5h", 5, AnsiOp::None, 0},     {"0;1;5;31m", 7, AnsiOp::None, 0},
        {"5x", 2, AnsiOp::None, 0},        {"5;3x", 4, AnsiOp::None, 0},
        {"12;4x", 5, AnsiOp::None, 0},     {"12;45x", 6, AnsiOp::None, 0},
        {"1;2;34x", 7, AnsiOp::None, 0},   {"1;23x", 5, AnsiOp::None, 0},
        {"=9h", 3, AnsiOp::None, 0},       {"$A;1H", 1, AnsiOp::None, 0},
    };
    for (const auto& c : cases) {
        const Fed fed = Feed(c.chars);
        EXPECT_TRUE(fed.decided) << c.chars;
        EXPECT_EQ(fed.taken, c.taken) << c.chars;
        EXPECT_EQ(fed.command.op, c.op) << c.chars;
        EXPECT_EQ(fed.command.count, c.count) << c.chars;
    }
}

TEST(AnsiSequence, ModeSwitchMapsItsDigit) {
    // Only the digit chooses the mode; the third character is used up but not checked, so "=2l"
    // and "=6x" work like their h forms. The digits 4, 5 and 6 share mode 256. A digit outside the
    // range, as in "=9h", is refused in the table of fixed forms above.
    const std::pair<const char*, int> cases[] = {
        {"=0h", 0}, {"=1h", 1}, {"=2l", 7}, {"=3h", 3}, {"=4h", 256}, {"=5h", 256}, {"=6x", 256}};
    for (const auto& [chars, mode] : cases) {
        const Fed fed = Feed(chars);
        EXPECT_EQ(fed.taken, 3u) << chars;
        EXPECT_EQ(fed.command.op, AnsiOp::TextMode) << chars;
        EXPECT_EQ(fed.command.mode, mode) << chars;
    }
}

// The form number tells the interpreter how to apply p1 to p3, so the same values under another
// form would colour differently.
struct ColourCase {
    const char* chars;
    std::size_t taken;
    int form, p1, p2, p3;
    // Tells whether p3 holds a colour to apply. In "1;31;5m" the last parameter has one digit, so
    // it is dropped: p3 is 0 and third is false.
    bool third;
};

TEST(AnsiSequence, ColourFormsAndTheirParameters) {
    // The form follows from where the semicolons and digits fall, and in places from a leading 0.
    // "0;1;33;44m" is form 7 with 1, 33 and 44, its leading 0 not being passed on, whereas
    // "0;1;44m" is form 6 and keeps the 0 as p1. The two long forms accept another character in
    // place of the m, as the rows ending in x show.
    const ColourCase cases[] = {
        {"1m", 2, 1, 1, 0, 0, false},
        {"31m", 3, 2, 31, 0, 0, false},
        {"0;5m", 4, 3, 0, 5, 0, false},
        {"1;44m", 5, 4, 1, 44, 0, false},
        {"1;33;44m", 8, 5, 1, 33, 44, true},
        {"1;31;5m", 7, 5, 1, 31, 0, false},
        {"0;1;44m", 7, 6, 0, 1, 44, false},
        {"0;1;33;44m", 10, 7, 1, 33, 44, false},
        {"44;31m", 6, 8, 44, 31, 0, false},
        {"1;33;44x", 8, 5, 1, 33, 44, true},
        {"0;1;33;44x", 10, 7, 1, 33, 44, false},
    };
    for (const auto& c : cases) {
        const Fed fed = Feed(c.chars);
        EXPECT_TRUE(fed.decided) << c.chars;
        EXPECT_EQ(fed.taken, c.taken) << c.chars;
        EXPECT_EQ(fed.command.op, AnsiOp::Colour) << c.chars;
        EXPECT_EQ(fed.command.form, c.form) << c.chars;
        EXPECT_EQ(fed.command.p1, c.p1) << c.chars;
        EXPECT_EQ(fed.command.p2, c.p2) << c.chars;
        EXPECT_EQ(fed.command.p3, c.p3) << c.chars;
        EXPECT_EQ(fed.command.third, c.third) << c.chars;
    }
}

TEST(AnsiSequence, NeverAsksForMoreThanTenCharacters) {
    // Every prefix of up to ten characters over the sequence alphabet decides
    // by the tenth at the latest.
    const std::string alphabet = "0159;mHfhFJAsuk=M$ x";
    std::string chars(10, '0');
    for (std::size_t pattern = 0; pattern < 200000; ++pattern) {
        // The multiplication spreads neighbouring pattern numbers over different strings, and
        // mixing the pattern back in after each division keeps the later characters varied.
        // Pattern 0 stays 0 throughout and gives ten zeros.
        std::size_t p = pattern * 2654435761u;
        for (char& c : chars) {
            c = alphabet[p % alphabet.size()];
            p /= alphabet.size();
            p ^= pattern;
        }
        const Fed fed = Feed(chars);
        // Feed has just ten characters to give, so a sequence that wanted an eleventh shows up
        // here as undecided.
        ASSERT_TRUE(fed.decided) << chars;
        ASSERT_LE(fed.taken, 10u) << chars;
    }
}

TEST(AnsiSequence, ParameterValues) {
    // A value is read whole or not at all: "5x" is 0, not 5. One leading blank or sign is
    // accepted, a $ introduces hexadecimal digits, so "$A" is 10, and a leading zero does not mean
    // octal, so "09" is 9.
    const std::pair<const char*, int> cases[] = {
        {"7", 7},  {"42", 42}, {" 5", 5}, {"+5", 5}, {"-5", -5}, {"$A", 10}, {"$f", 15}, {"x", 0},
        {"5x", 0}, {"x5", 0},  {"  ", 0}, {"-", 0},  {"$", 0},   {"$G", 0},  {"09", 9},  {"", 0},
    };
    for (const auto& [chars, value] : cases)
        EXPECT_EQ(ParamValue(chars), value) << '"' << chars << '"';
}

// What DecideCommonSequence decided, or nothing.
struct Common {
    bool taken = false;
    AnsiCommand command;
    std::size_t length = 0;
};

Common DecideCommon(std::string_view chars) {
    Common got;
    // Records what the quick decision passes on. If it is not called, got keeps taken as false.
    auto take = [&](const AnsiCommand& command, std::size_t length) {
        got = Common{true, command, length};
        return true;
    };
    const bool answered = DecideCommonSequence(chars.data(), chars.size(), take);
    // The returned answer has to agree with whether the callback ran.
    EXPECT_EQ(answered, got.taken) << chars;
    return got;
}

// Where the quick decision takes characters, DecideSequence on the same
// characters decides the same: command and length. False when it differs.
bool SameAsDecideSequence(std::string_view chars, const Common& common) {
    const SequenceDecision d = DecideSequence(chars);
    const AnsiCommand& a = d.command;
    const AnsiCommand& b = common.command;
    // A decision that still needs more characters counts as a difference, since its command is not
    // settled yet.
    return !d.needMore && d.length == common.length && a.op == b.op && a.count == b.count &&
           a.column == b.column && a.row == b.row && a.mode == b.mode && a.form == b.form &&
           a.p1 == b.p1 && a.p2 == b.p2 && a.p3 == b.p3 && a.third == b.third;
}

// Every form the quick decision knows, with every digit in each place and
// each of the characters that may follow, whole and cut short anywhere.
TEST(AnsiSequence, QuickFormsDecideAsTheStepsDo) {
    // Each # stands for a digit to be filled in; the other characters are kept as they are.
    const char* shapes[] = {"#m",  "##m",  "#A",     "#B",    "#C",      "#D",       "##A",
                            "##D", "#;#m", "##;##m", "#;##m", "#;#;##m", "#;##;##m", "#;#;##;##m"};
    // One character is put behind each form, among them an m, a digit and an escape, so both
    // decisions must stop at the same place whatever comes next.
    const std::string followers = "m;0x\x1b";
    std::size_t quick = 0;
    for (const std::string shape : shapes) {
        std::vector<std::size_t> slots;
        for (std::size_t i = 0; i < shape.size(); ++i)
            if (shape[i] == '#') slots.push_back(i);
        std::size_t combinations = 1;
        for (std::size_t k = 0; k < slots.size(); ++k) combinations *= 10;
        // The decimal digits of n fill the slots, lowest digit first: with "#;#m" and n = 37 the
        // string is "7;3m". Counting to ten to the power of the slots thus reaches every filling
        // once.
        for (std::size_t n = 0; n < combinations; ++n) {
            std::string chars = shape;
            std::size_t digits = n;
            for (const std::size_t slot : slots) {
                chars[slot] = static_cast<char>('0' + digits % 10);
                digits /= 10;
            }
            for (const char follower : followers) {
                const std::string whole = chars + follower;
                const Common common = DecideCommon(whole);
                ASSERT_TRUE(common.taken) << whole;
                ASSERT_TRUE(SameAsDecideSequence(whole, common)) << whole;
                ++quick;
            }
            // Cut short, the quick decision leaves it to the steps.
            for (std::size_t cut = 0; cut < chars.size(); ++cut)
                ASSERT_FALSE(DecideCommon(std::string_view(chars).substr(0, cut)).taken)
                    << chars.substr(0, cut);
        }
    }
    // Guards against loops that test next to nothing. The fourteen shapes have 1,121,450 fillings,
    // which with five followers each makes 5,607,250 checks.
    EXPECT_GT(quick, 1'000'000u);
}

// Anything else over the sequence alphabet, blanks, signs and $ among the
// digits: the quick decision takes only what it decides as the steps do.
TEST(AnsiSequence, QuickDecisionTakesNothingTheStepsDecideOtherwise) {
    std::mt19937 random(11);
    // Semicolons and m are repeated to make them likelier, so that more random strings happen to
    // be complete colour forms.
    const std::string alphabet = "0123456789;;;mmmABCDHfhFJsuk=M$+- x";
    std::size_t taken = 0;
    for (int k = 0; k < 300000; ++k) {
        std::string chars(1 + random() % 12, ' ');
        for (char& c : chars) c = alphabet[random() % alphabet.size()];
        const Common common = DecideCommon(chars);
        // Declining is allowed for any string, as the full decision can still be asked.
        if (!common.taken) continue;
        ++taken;
        ASSERT_TRUE(SameAsDecideSequence(chars, common)) << chars;
    }
    // Without this the test would also pass if the quick decision declined everything.
    EXPECT_GT(taken, 1000u);
}

}  // namespace
