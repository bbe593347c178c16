/*
 * Three helpers over POSIX calls that share no state: a clock reading, a write loop and a pointer
 * array in the form exec takes.
 */
#include "platform/posix.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace pc {

std::uint64_t MonotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

void WriteAll(int fd, const void* data, std::size_t length) {
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        // write may take only part: if 4 of 10 bytes went out, the next turn offers the other 6
        // from offset 4.
        length -= static_cast<std::size_t>(n);
    }
}

std::vector<char*> ExecPointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace pc
