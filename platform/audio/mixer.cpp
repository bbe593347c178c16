/*
 * Plays the speaker's square wave and the music through one SDL device. SDL's audio thread runs
 * the callback, which mixes both into each buffer and counts the samples produced; the other
 * methods turn the caller's times into sample numbers and queue tone changes for it. The device
 * lock guards the state both sides share. Without a device, playing calls do nothing and queries
 * return 0.
 */
#include "platform/audio/mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/audio/quiet_stderr.h"

namespace pc::audio {
namespace {

constexpr std::int16_t kSpeakerAmplitude = 6000;

void DiscardLog(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

Mixer::Mixer() {
    SDL_LogSetOutputFunction(DiscardLog, nullptr);
    const QuietStderr quiet(false);  // ALSA on a machine with no card, whatever the setting
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &Mixer::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // Only the rate and the buffer size may differ from what was asked; SDL converts the rest, so
    // the callback can count on mono 16-bit samples.
    device_ =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    rateHz_ = have.freq;
    bufferFrames_ = have.samples;
    // The wave is rebuilt for the rate obtained. The device is still paused, so the callback is
    // not using it yet.
    speaker_ = SquareWave(rateHz_, kSpeakerAmplitude);
}

void ReleaseThreadState() { SDL_TLSCleanup(); }

Mixer::~Mixer() {
    if (device_ == 0) return;
    const QuietStderr quiet(false);
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Mixer::Callback(void* self, std::uint8_t* stream, int bytes) {
    auto& mixer = *static_cast<Mixer*>(self);
    const int frames = bytes / static_cast<int>(sizeof(std::int16_t));
    // The buffer must start as silence because both sources add to what is there.
    std::memset(stream, 0, static_cast<std::size_t>(bytes));
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    mixer.speaker_.MixInto(out, frames, mixer.rendered_);
    mixer.music_.MixInto(out, frames);
    // Counted after mixing, as the speaker needs the number of the buffer's first sample.
    mixer.rendered_ += static_cast<std::uint64_t>(frames);
}

void Mixer::Start(std::uint64_t nowUs) {
    if (device_ == 0) return;
    SDL_LockAudioDevice(device_);
    originUs_ = nowUs;
    // Two buffers ahead of what is playing: a change is never in the past.
    originSample_ =
        std::max(rendered_ + 2 * static_cast<std::uint64_t>(bufferFrames_), lastScheduled_);
    running_ = true;
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 0);
}

// Times before the origin count as the origin. At 48000 Hz, 10000 us after it is 480 samples on.
// Callers hold the device lock.
std::uint64_t Mixer::SampleAt(std::uint64_t atUs) const {
    const std::uint64_t elapsedUs = atUs > originUs_ ? atUs - originUs_ : 0;
    return originSample_ + elapsedUs * static_cast<std::uint64_t>(rateHz_) / 1'000'000;
}

void Mixer::SpeakerTone(unsigned hz, std::uint64_t atUs) {
    if (device_ == 0) return;
    SDL_LockAudioDevice(device_);
    std::uint64_t at = SampleAt(atUs);
    // The device's clock drifts from ours: a change that would fall behind
    // what was played, or far ahead of it, moves the mapping along instead.
    const std::uint64_t ahead = 8 * static_cast<std::uint64_t>(bufferFrames_);
    // With 1024-frame buffers the limit ahead is 8192 samples, about 170 ms at 48000 Hz. It
    // applies only once started, since nothing is consumed before that.
    if (at < rendered_ || (running_ && at > rendered_ + ahead)) {
        originUs_ = atUs;
        originSample_ = rendered_ + static_cast<std::uint64_t>(bufferFrames_);
        at = originSample_;
    }
    // Changes are queued in sample order: one that maps before the last is moved up to it.
    at = std::max(at, lastScheduled_);
    lastScheduled_ = at;
    speaker_.Schedule(ToneChange{at, hz});
    SDL_UnlockAudioDevice(device_);
}

void Mixer::SpeakerToneAtSample(unsigned hz, std::uint64_t atSample) {
    if (device_ == 0) return;
    SDL_LockAudioDevice(device_);
    lastScheduled_ = std::max(atSample, lastScheduled_);
    speaker_.Schedule(ToneChange{lastScheduled_, hz});
    SDL_UnlockAudioDevice(device_);
}

// Under the lock the callback cannot be halfway through the old source, and the returned sample
// number is exactly where the new one begins.
std::uint64_t Mixer::SetMusic(MusicSource* source) {
    if (device_ == 0) return 0;
    SDL_LockAudioDevice(device_);
    music_ = RateConverter(source, rateHz_);
    const std::uint64_t at = rendered_;
    SDL_UnlockAudioDevice(device_);
    return at;
}

std::uint64_t Mixer::SamplesRendered() {
    if (device_ == 0) return 0;
    SDL_LockAudioDevice(device_);
    const std::uint64_t rendered = rendered_;
    SDL_UnlockAudioDevice(device_);
    return rendered;
}

}  // namespace pc::audio
