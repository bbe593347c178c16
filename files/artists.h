#pragma once
// The artist table: which artist a file is by, from the first two characters
// of its name. The table is a text file shipped beside the program, one row a
// line: a code of two capital letters, blanks, and the artist's name of up
// to 17 characters. Blank lines and lines starting with # are ignored, as are
// rows that do not have that form. The "US" row is not the table's: it is
// built in, and a table row with that code is never reached.
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kArtistNameLength = 17;
inline constexpr std::string_view kUnknownArtist = "UNKNOWN";
inline constexpr std::string_view kMultipleArtistsCode = "US";
inline constexpr std::string_view kMultipleArtists = "Multiple Artists";

// "Multiple Artists" for a name starting "US"; otherwise the name in the
// first row whose code equals the name's first two characters, case
// counting; "UNKNOWN" when no row matches.
std::string ArtistForName(std::string_view table, std::string_view fileName);

// The shipped table's text; empty when it is missing or cannot be read.
std::string ReadArtistTable();
