// The full-ANSI decider alone, fed as the display feeds it: an introducer,
// then one character at a time until it needs no more, then the next
// sequence. No sequence holds the reader for long, what it decides is
// well formed, and the colours taken from its parameters are of the 16.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ansi/full_sequence.h"

namespace {

// Longer than the decider would ever wait for one sequence.
constexpr std::size_t kLongestWait = 1024;

void CheckDecided(const FullSequence& s, std::string_view fetched) {
    const char m = s.marker;
    if (m != 0 && m != '<' && m != '=' && m != '>' && m != '?') std::abort();
    // No final byte: a sequence swallowed whole, with nothing to act on.
    if (s.final == 0) {
        if (!s.params.empty()) std::abort();
        return;
    }
    if (s.final < 0x40 || s.final > 0x7E || fetched.empty() || s.final != fetched.back())
        std::abort();
    if (s.params.size() > fetched.size()) std::abort();
    for (std::size_t i = 0; i < s.params.size(); ++i) {
        const int p = s.params[i];
        if (p < -1 || p > 65535) std::abort();
        if (FullParam(s, i, -7) != (p < 0 ? -7 : p)) std::abort();
        const std::uint32_t rgb = XtermColour(p);
        if (rgb > 0xFFFFFF ||
            Nearest16OfRgb(static_cast<int>(rgb >> 16), static_cast<int>(rgb >> 8 & 0xFF),
                           static_cast<int>(rgb & 0xFF)) > 15)
            std::abort();
    }
    if (FullParam(s, s.params.size(), -7) != -7) std::abort();
    if (Nearest16OfRgb(FullParam(s, 0, 0), FullParam(s, 1, 0), FullParam(s, 2, 0)) > 15)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    while (at < input.size()) {
        const char introducer = input[at++];
        std::string fetched;
        FullDecision d = DecideFullSequence(introducer, fetched);
        while (d.needMore && at < input.size()) {
            fetched.push_back(input[at++]);
            if (fetched.size() > kLongestWait) std::abort();
            d = DecideFullSequence(introducer, fetched);
        }
        if (!d.needMore) CheckDecided(d.sequence, fetched);
        // Deciding has no state: the same characters, the same decision.
        const FullDecision again = DecideFullSequence(introducer, fetched);
        if (again.needMore != d.needMore || again.sequence.final != d.sequence.final ||
            again.sequence.params != d.sequence.params)
            std::abort();
    }
    return 0;
}
