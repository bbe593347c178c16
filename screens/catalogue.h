#pragma once
// Every stored screen by name, for the review tool and the tests.
#include <cstddef>

#include "screens/screens.h"

struct NamedScreen {
    const char* Name;
    const CrunchedScreen* Screen;
};

inline constexpr std::size_t kStoredScreens = 59;
extern const NamedScreen ScreenCatalogue[kStoredScreens];

extern const CrunchedScreen HelpTopicScreens[kHelpTopics];
extern const CrunchedScreen SaverMinutesScreens[kSaverMinutesMax];
