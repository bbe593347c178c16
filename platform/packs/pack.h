#pragma once
// A pack of art (a zip of a group's release, or any archive libarchive
// reads) as a read-only folder in memory. Members are read whole, within
// bounds, because nothing is unpacked to disk: a few kilobytes of zip can
// stand for gigabytes, so a member past kMemberBytesLimit, or one that would
// take the pack past kPackBytesLimit, is reported and left out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc::pack {

inline constexpr std::size_t kMemberBytesLimit = 64u << 20;
inline constexpr std::size_t kPackBytesLimit = 512u << 20;

struct Member {
    std::string path;   // inside the pack, folders split by '/'
    std::string bytes;  // empty when error says why it is left out
    std::string error;  // "encrypted", "damaged: ...", "larger than ..."; empty when read
    std::int64_t modified = 0;  // seconds since 1970, 0 when the pack gives none
};

struct Pack {
    std::vector<Member> members;  // files only, in the pack's order
    std::string error;            // the pack as a whole cannot be read: why
};

// True for a name that the pack reader takes as a pack: .zip, .rar, .lha,
// .lzh, .7z, .tar and the compressed tars.
bool HasPackName(std::string_view path);

// Reads every file of the pack. A member whose name would reach outside the
// pack (an absolute path, a ".." step) is kept out with its reason and never
// read: it names nothing anywhere.
Pack ReadPack(const std::string& hostPath);

// The name split into its steps, or empty when it would escape the pack.
// Backslashes count as folder marks, as DOS packers wrote them.
std::vector<std::string> SafeSteps(std::string_view name);

}  // namespace pc::pack
