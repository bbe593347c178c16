#pragma once
// Text that may be read past its end, so that a scan of it can go many bytes
// a step up to its last.
#include <cstddef>
#include <string_view>

// How far past its end a TextRun may be read.
inline constexpr std::size_t kTextRunSlack = 16;

// Text followed in memory by at least kTextRunSlack bytes that are not its
// own, as the text reader's runs are (and any part of one, which ends no
// later). Those bytes are read, never used: whoever makes one vouches for
// them, and nothing else should be wrapped in it.
struct TextRun {
    std::string_view text;
};
