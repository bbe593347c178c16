#pragma once
// The SAUCE record that art editors put behind a picture: 128 bytes at the
// very end of the file, "SAUCE00" first, with an optional block of comment
// lines ("COMNT" and 64 bytes a line) before it and the EOF byte before both.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/state/appstate.h"
#include "platform/bytefile.h"

// The record of a whole file's bytes; present is false when it has none.
SauceRecord ParseSauce(std::string_view bytes);

// The record of a file, read from its tail only; fileBytes is its size.
SauceRecord ReadSauce(ByteFile& file, std::uint32_t& fileBytes);

// Every byte of the file, read through the DOS byte file (fatal on failure).
std::string ReadWholeFile(const std::string& name);
// The record's date (CCYYMMDD) as the information screen writes dates, MM/DD/YYYY.
std::string SauceDateText(const std::string& date);
