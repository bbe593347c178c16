#pragma once
// The screen saver, driven by the timer tick (08h) and every keyboard event (09h).
#include <cstdint>

// Hooks 09h and 08h; from then on the saver runs.
void HookSaver();
void SaverTick();
void SaverKey();
void DrawSaverLogo();
// A button pressed while the saver shows only gives the screen back: true
// then, and the button counts as held, so nothing acts on that click.
bool SaverTakesClick(std::uint8_t buttons);
