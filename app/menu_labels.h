#pragma once
#include <array>
#include <string_view>

#include "app/state/appstate.h"

// The thirteen main-menu labels of each layout.
extern const std::array<std::string_view, kMenuEntries> kMenuLabels25;
extern const std::array<std::string_view, kMenuEntries> kMenuLabels50;

// Fills MenuLabels from the set for LineMode; any other LineMode leaves them empty.
void FillMenuLabels();
