#pragma once
// The PC character set against Unicode, for the screen tools.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

extern const std::array<char32_t, 256> kCp437ToUnicode;

std::optional<std::uint8_t> Cp437FromUnicode(char32_t code);
std::string Utf8FromCp437(std::uint8_t ch);
// Splits UTF-8 text into code points; nullopt on malformed input.
std::optional<std::u32string> DecodeUtf8(std::string_view text);
