#pragma once
// The PC speaker, and a log of what it did for tests.
#include <cstdint>
#include <vector>

// A tone of hz until SpeakerOff; hz of 18 or less is ignored.
void SpeakerOn(unsigned hz);
void SpeakerOff();

namespace pc {

struct SpeakerChange {
    std::uint64_t atUs = 0;
    unsigned hz = 0;  // 0: off
};

const std::vector<SpeakerChange>& SpeakerLog();
unsigned SpeakerTone();
void ResetSpeaker();

}  // namespace pc
