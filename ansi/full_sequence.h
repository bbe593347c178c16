#pragma once
// Full ANSI: control sequences as terminals read them (any number of
// numeric parameters, an optional private marker, intermediates, a final
// byte), beside the fixed forms of the DOS interpreter. Deciding is free of
// side effects; the full interpreter fetches and acts.
#include <cstdint>
#include <string_view>
#include <vector>

struct FullSequence {
    char final = 0;   // 0: the sequence ended without a final byte, or is not ESC [
    char marker = 0;  // a private marker (< = > ?) before the parameters
    bool intermediate = false;
    std::vector<int> params;  // empty parameters as -1
};

struct FullDecision {
    bool needMore = true;
    FullSequence sequence;
};

// A sequence is decided by this many characters after its introducer at the
// latest: longer runs of parameter bytes are no sequence any program writes,
// and a broken file cannot hold the reader in one.
inline constexpr std::size_t kLongestFullSequence = 64;

// Decides on the introducer and the characters fetched after it so far.
FullDecision DecideFullSequence(char introducer, std::string_view fetched);
// The same into a decision of the caller's, whose parameters keep their room.
void DecideFullSequenceInto(char introducer, std::string_view fetched, FullDecision& decision);

// A parameter, or the fallback when it is missing or empty.
int FullParam(const FullSequence& s, std::size_t index, int fallback);

// A colour of xterm's 256-colour table as 0x00RRGGBB: 16-231 the 6 x 6 x 6
// cube, 232-255 the greys; 0-15 as the VGA shows them.
std::uint32_t XtermColour(int index);
// The nearest of the 16 colours (ANSI order: 0-7 normal, 8-15 bright) to an RGB colour.
std::uint8_t Nearest16OfRgb(int red, int green, int blue);
