#pragma once
// Main-menu entry 6, Play/Stop MOD: picks a module of the current directory
// and plays it in the background on the MOD player kit, or stops it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

void ModDialog(std::string_view mask, std::uint16_t volume);

// Starts the kit on the file; the message for the user, empty when it plays.
std::string StartModPlayback(std::string_view fileName, std::uint16_t device, std::uint16_t rateHz,
                             std::uint16_t option, std::uint16_t loopMode);

// A typed line as a whole number: leading blanks, then an optional sign, then
// decimal digits or "$" and hexadecimal digits, and nothing after them.
std::optional<long> WholeNumber(std::string_view line);
// The rate a line of the sampling-rate prompt gives, or none (ask again).
std::optional<std::uint16_t> SamplingRate(std::string_view line);
