/*
 * Keeps a process-wide table of names and the bytes they stand for; the bytes stay the caller's.
 */
#include "platform/served_files.h"

#include <map>
#include <string>

namespace pc {
namespace {

std::map<std::string, ServedFile, std::less<>> gServed;

}  // namespace

void ServeFileFromMemory(std::string_view name, std::string_view bytes,
                         std::uint32_t packedTime) {
    if (name.empty()) return;
    gServed.insert_or_assign(std::string(name), ServedFile{bytes, packedTime});
}

const ServedFile* FindServedFile(std::string_view name) {
    // The map's transparent std::less<> compares the view directly, without building a string.
    const auto found = gServed.find(name);
    return found != gServed.end() ? &found->second : nullptr;
}

}  // namespace pc
