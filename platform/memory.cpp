/*
 * Holds the emulated machine's bytes, all zero when the program starts.
 */
#include "platform/memory.h"

namespace pc {
namespace {
std::uint8_t gMemory[kMemoryBytes];
}

std::uint8_t* Memory() { return gMemory; }

}  // namespace pc
