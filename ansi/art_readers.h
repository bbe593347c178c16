#pragma once
// One reader a format; ReadArt chooses among them. Each fills a picture
// that ReadArt has reset, or says why the bytes are not its format.
#include <string>
#include <string_view>

#include "ansi/art_formats.h"

bool ReadXBin(std::string_view bytes, ArtPicture& picture, std::string& error);
bool ReadBin(std::string_view bytes, const ArtHints& hints, ArtPicture& picture,
             std::string& error);
bool ReadAdf(std::string_view bytes, ArtPicture& picture, std::string& error);
bool ReadIceDraw(std::string_view bytes, ArtPicture& picture, std::string& error);
bool ReadPcBoard(std::string_view bytes, const ArtHints& hints, ArtPicture& picture,
                 std::string& error);
bool ReadAvatar(std::string_view bytes, const ArtHints& hints, ArtPicture& picture,
                std::string& error);
bool ReadTundra(std::string_view bytes, ArtPicture& picture, std::string& error);
bool ReadPlainText(std::string_view bytes, const ArtHints& hints, ArtPicture& picture,
                   std::string& error);
