#pragma once
// SAUCE records written by code for the tests: an ANSi picture's record
// with its width, flags and font name.
#include <cstdint>
#include <string>

namespace fixture {

// Flags of the record: iCE colours, letter spacing and aspect as the editors set them.
inline constexpr std::uint8_t kSauceIce = 0x01, kSauceEightDots = 0x02, kSauceNineDots = 0x04,
                              kSauceStretched = 0x08, kSauceSquare = 0x10;

// A SAUCE record: 128 bytes, the width, flags and font of an ANSi picture.
inline std::string SauceRecordBytes(const std::string& title, std::uint8_t comments,
                                    std::uint8_t flags, std::uint16_t width = 80,
                                    const std::string& font = "") {
    std::string r = "SAUCE00";
    const auto field = [&r](std::string text, std::size_t n, char pad) {
        text.resize(n, pad);
        r += text;
    };
    field(title, 35, ' ');
    field("Artist", 20, ' ');
    field("Group", 20, ' ');
    r += "19960704";
    r += std::string(4, '\0');             // file size
    r += std::string{'\x01', '\x01'};      // character, ANSi
    r += static_cast<char>(width & 0xFF);  // tinfo1: width
    r += static_cast<char>(width >> 8);
    r += std::string{'\x19', '\0', '\0', '\0', '\0', '\0'};  // tinfo2: 25 lines; 3, 4
    r += static_cast<char>(comments);
    r += static_cast<char>(flags);
    field(font, 22, '\0');
    return r;
}

}  // namespace fixture
