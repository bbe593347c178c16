#pragma once
// The stored screen pictures and their decoder. Callers set the text mode and
// clear the screen, draw a picture, then write their fields over it.
#include <cstdint>

struct CrunchedScreen {
    const std::uint8_t* Data = nullptr;
    std::uint16_t Length = 0;
    std::uint16_t StartCell = 0;  // 0-based cell of text video memory: (row - 1) * 80 + column - 1
};

// Decodes length bytes of a stream into text video memory from destinationCell.
void Uncrunch(const std::uint8_t* source, std::uint32_t destinationCell, std::uint16_t length);
void DrawScreen(const CrunchedScreen& screen);

extern const CrunchedScreen MainMenuScreen25;
extern const CrunchedScreen MainMenuScreen50;
extern const CrunchedScreen BrowserScreen25;
extern const CrunchedScreen BrowserScreen50;
extern const CrunchedScreen FileInfoScreen;
extern const CrunchedScreen DirectoryScreen;
extern const CrunchedScreen FileMaskScreen;
extern const CrunchedScreen DelayMeterScreen;
extern const CrunchedScreen VideoModeScreen;
extern const CrunchedScreen SaverTimerScreen;
extern const CrunchedScreen HelpMenuScreen;
extern const CrunchedScreen ExecuteScreen;
extern const CrunchedScreen ExitScreen;
extern const CrunchedScreen MouseScreen;
extern const CrunchedScreen ModScreen;
extern const CrunchedScreen VolumeScreen;

inline constexpr int kHelpTopics = 13;
inline constexpr int kSaverMinutesMax = 30;
// k = 1..13 and minutes = 1..30; any other number gives an empty picture.
const CrunchedScreen& HelpTopicScreen(int k);
const CrunchedScreen& SaverMinutesScreen(int minutes);
