#pragma once
// Main-menu entry 11: a list of the menu's commands, each leading to its help
// page, until ESC.
#include <array>
#include <string>

#include "app/state/appstate.h"

// topics: how many of the labels are listed (the caller passes 13).
void HelpMenu(int topics, const std::array<std::string, kMenuEntries>& labels);
