#pragma once
#include <cstdint>

// Main-menu entry 8: picks the text mode ANSI files are shown in. ESC puts
// back the mode the dialog opened with; Enter and the [ESC] legend keep the
// new one.
void VideoModeDialog(std::uint16_t& videoMode);
