#include "platform/speaker.h"

#include "platform/machine.h"

namespace pc {
namespace {
std::vector<SpeakerChange> gLog;
unsigned gTone = 0;

void Change(unsigned hz) {
    gTone = hz;
    gLog.push_back(SpeakerChange{NowUs(), hz});
    CurrentHost().SpeakerTone(hz);
}
}  // namespace

const std::vector<SpeakerChange>& SpeakerLog() { return gLog; }
unsigned SpeakerTone() { return gTone; }

void ResetSpeaker() {
    gLog.clear();
    gTone = 0;
}

}  // namespace pc

void SpeakerOn(unsigned hz) {
    // The timer's divisor 1193180 / hz no longer fits 16 bits at 18 Hz and below.
    if (hz <= 18) return;
    pc::Change(hz);
}

void SpeakerOff() { pc::Change(0); }
