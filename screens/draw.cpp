/*
 * Points the decoder at text video memory and picks numbered pictures from their tables, whose
 * first entry is number 1.
 */
#include "platform/memory.h"
#include "screens/catalogue.h"
#include "screens/codec.h"

void Uncrunch(const std::uint8_t* source, std::uint32_t destinationCell, std::uint16_t length) {
    DecodeCrunched(TextVideoMemory(), pc::kColourTextBytes, source, destinationCell, length);
}

void DrawScreen(const CrunchedScreen& screen) {
    Uncrunch(screen.Data, screen.StartCell, screen.Length);
}

const CrunchedScreen& HelpTopicScreen(int k) {
    // Its Length is 0, so drawing it decodes nothing and the null Data is never read.
    static const CrunchedScreen empty{};
    return k >= 1 && k <= kHelpTopics ? HelpTopicScreens[k - 1] : empty;
}

const CrunchedScreen& SaverMinutesScreen(int minutes) {
    static const CrunchedScreen empty{};
    return minutes >= 1 && minutes <= kSaverMinutesMax ? SaverMinutesScreens[minutes - 1] : empty;
}
