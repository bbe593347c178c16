#pragma once
// What the art readers share: a picture that grows downward as a reader
// writes into it at a cursor, as the stream formats (PCBoard, Avatar,
// Tundra, text) are drawn.
#include <cstdint>
#include <string_view>

#include "ansi/art_formats.h"

// Makes rows 0..row of the picture blank (space, 07h) where they are new;
// false past kMaxArtRows.
bool EnsureArtRow(ArtPicture& picture, int row);

struct ArtPen {
    int column = 0;
    int row = 0;
    std::uint8_t attribute = 0x07;
    ArtCellColours colours;
};

// Writes a character at the pen and moves it on, to the next row after the
// last column. False once the picture holds no more rows.
bool PutArtCharacter(ArtPicture& picture, ArtPen& pen, std::uint8_t character);
// A line end: column 0 of the next row.
void NewArtLine(ArtPen& pen);
// Blanks the picture and puts the pen home (a clear screen of a stream format).
void ClearArtPicture(ArtPicture& picture, ArtPen& pen);

// Little- and big-endian words of a byte string, 0 past its end.
std::uint32_t ArtByte(std::string_view bytes, std::size_t at);
std::uint32_t ArtWordLe(std::string_view bytes, std::size_t at);
std::uint32_t ArtLongBe(std::string_view bytes, std::size_t at);
// A palette entry of three 6-bit VGA DAC values as 0x00RRGGBB, scaled as the DAC does.
std::uint32_t ArtDacColour(std::string_view bytes, std::size_t at);
