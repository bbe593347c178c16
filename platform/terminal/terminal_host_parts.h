#pragma once
// What the terminal host's files share: the times its parts keep to and the
// small helpers more than one of them uses.
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/terminal/frame.h"

namespace pc::term {

inline constexpr std::uint64_t kFrameUs = 16'667;       // about 60 frames a second
inline constexpr std::uint64_t kBlinkHalfUs = 228'571;  // 16 frames of the VGA's 70 Hz
inline constexpr std::uint64_t kEscTimeoutUs = 30'000;  // a lone Esc, not the start of a sequence

// The TERM of the terminal the tmux we run in draws on, as tmux tells it.
std::string TmuxClientTerm();
bool AnyBlinking(const ScreenView& screen, const Viewport& view);

}  // namespace pc::term
