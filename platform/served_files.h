#pragma once
// Files that live in memory, not on the host: members of a pack and standard
// input, read before the machine boots. A text, byte or handle open of
// exactly a served name reads its bytes and touches no disk; they can be
// read, sized and dated, never written.
#include <cstdint>
#include <string_view>

namespace pc {

struct ServedFile {
    std::string_view bytes;
    std::uint32_t packedTime = 0;  // as PackDosDateTime gives it
};

// From now on `name` reads these bytes, which must outlive every open of it.
// Serving a name again replaces it; an empty name serves nothing.
void ServeFileFromMemory(std::string_view name, std::string_view bytes,
                         std::uint32_t packedTime = 0);
// The file served under exactly this name, or null.
const ServedFile* FindServedFile(std::string_view name);

// The handle an open served file carries: above any descriptor the host gives.
inline constexpr int kServedHandle = 0x7FFFFFFF;

}  // namespace pc
