// The pack reader over any bytes, as a file: whatever libarchive makes of
// them, no member that is read has a name that leaves the pack, none is
// past its bound, and one left out holds nothing.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/packs/pack.h"

namespace {

std::string gPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/pack-fuzz-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0) std::abort();
    ::close(fd);
    gPath = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* out = std::fopen(gPath.c_str(), "wb");
    if (out == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);
    const pc::pack::Pack pack = pc::pack::ReadPack(gPath);
    std::size_t total = 0;
    for (const pc::pack::Member& m : pack.members) {
        if (!m.error.empty()) {
            if (!m.bytes.empty()) std::abort();
            continue;
        }
        const std::vector<std::string> steps = pc::pack::SafeSteps(m.path);
        if (steps.empty()) std::abort();
        std::string joined;
        for (const std::string& step : steps) joined += (joined.empty() ? "" : "/") + step;
        if (joined != m.path) std::abort();
        if (m.bytes.size() > pc::pack::kMemberBytesLimit) std::abort();
        total += m.bytes.size();
    }
    if (total > pc::pack::kPackBytesLimit) std::abort();
    return 0;
}
