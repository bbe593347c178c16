#pragma once
// The MOD player kit: plays a module in the background on one of the
// machine's sound devices, holding the timer interrupt while it plays.
#include <array>
#include <cstdint>
#include <string_view>

inline constexpr std::uint16_t kNoSoundDevice = 255;

// Probes for output devices and fills the kit's device list; writes nothing.
void ModDetectDevices();
// Lists the devices at the cursor and waits for the letter of one of them:
// its number, or kNoSoundDevice for "No sound".
void ModChooseDevice(std::uint16_t& device);
// Channel volumes 1..4; the low byte counts. They act at once, also while
// a module plays, and stay until the next call.
void ModSetVolumes(std::uint16_t volume1, std::uint16_t volume2, std::uint16_t volume3,
                   std::uint16_t volume4);
// Loads the file of the current directory and plays it in the background.
// result: 0 playing, 1 not a module, 2 already playing, 3 no such device,
// 4 not enough memory. loopMode 4 plays forever, 0 once; option 0 is
// ordinary playing (no other option exists).
void ModPlay(std::uint16_t& result, std::uint16_t device, std::uint16_t rateHz,
             std::uint16_t option, std::uint16_t loopMode, std::string_view fileName);
// Stops what plays or has ended: silence, the timer vector given back, the
// module's memory freed. Nothing plays: does nothing.
void ModStop();

namespace pc {

enum class ModState : std::uint8_t { Idle, Playing, Ended };
ModState ModKitState();
// The channel volumes as the last ModSetVolumes left them.
std::array<std::uint8_t, 4> ModChannelVolumes();

}  // namespace pc
