#pragma once
// The PC character set from Unicode and back, for the screen tools.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The lowest code that draws as this character: a blank is 32, never 0 or 255.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t code);
std::string Utf8FromCp437(std::uint8_t ch);
// Splits UTF-8 text into code points; nullopt on malformed input.
std::optional<std::u32string> DecodeUtf8(std::string_view text);
