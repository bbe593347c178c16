#pragma once
// Code page 437 as Unicode: what the PC's character generator draws for each
// byte, in the forms a terminal draws (never with a variation selector).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc::term {

// UTF-8 of each code; 00 and FF draw as blanks.
extern const std::array<std::string_view, 256> kCp437;

// Glyphs that some terminals turn into wide emoji: the cursor is placed
// again after writing one.
bool MayDrawWide(std::uint8_t code);

// Text in CP437 as UTF-8; line ends pass through as control codes.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace pc::term
