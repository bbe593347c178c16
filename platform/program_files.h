#pragma once
// Files shipped with the program, found beside its executable.
#include <string>
#include <string_view>

// The native path of a file in the executable's folder (resolved through
// /proc/self/exe, so a symbolic link to the program finds the real folder);
// empty when the executable cannot be found.
std::string ProgramFilePath(std::string_view fileName);
// The artist table: the setting ANSIVIEW_ARTISTS when set, otherwise
// artists.txt beside the executable.
std::string ArtistTablePath();
