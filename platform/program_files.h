#pragma once
// Files shipped with the program, found from its executable.
#include <string>
#include <string_view>

// The native path of a file in the executable's folder (resolved through
// /proc/self/exe, so a symbolic link to the program finds the real folder);
// empty when the executable cannot be found.
std::string ProgramFilePath(std::string_view fileName);

enum class ShippedFile { Data, Module };
// A file the program ships: beside the executable (a build tree, or the
// binary copied with it), otherwise where the install put it, found from
// the executable's own folder (PREFIX/bin to PREFIX/share/ansiview or
// PREFIX/lib/ansiview), so a package works under any prefix. Never from the
// current folder or the environment: the module is code. Empty when the
// executable cannot be found.
std::string ShippedFilePath(std::string_view fileName, ShippedFile kind);

// The artist table: the setting ANSIVIEW_ARTISTS when set, otherwise the
// shipped artists.txt.
std::string ArtistTablePath();
