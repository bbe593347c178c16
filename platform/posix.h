#pragma once
// Small POSIX pieces every host needs alike.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// The monotonic clock in nanoseconds: what a real host's NowUs counts from.
std::uint64_t MonotonicNs();

// Writes all of data unless the descriptor fails (a closed terminal or pty):
// retried on EINTR, given up on an error. Async-signal-safe, so a signal
// handler may put a terminal back with it.
void WriteAll(int fd, const void* data, std::size_t length);

// The null-ended array of pointers into strings that exec and spawn take as
// argv or envp; valid while the strings are.
std::vector<char*> ExecPointers(std::vector<std::string>& strings);

}  // namespace pc
