#pragma once
// The screen saver, driven by the timer tick (08h) and every keyboard event (09h).

// Hooks 09h and 08h; from then on the saver runs.
void HookSaver();
void SaverTick();
void SaverKey();
void DrawSaverLogo();
