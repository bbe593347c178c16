#pragma once
// ANSI music: a small letter-command language played on the PC speaker.
#include <string_view>

// Plays the whole text before it returns; the speaker is off afterwards.
void PlayMusic(std::string_view text);
