#pragma once
// The program's one global record of settings and shared variables. Every
// field is zero or empty before start-up gives it its start value.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bytefile.h"
#include "platform/canvas.h"
#include "platform/memory.h"
#include "platform/textfile.h"

inline constexpr int kMenuEntries = 13;
inline constexpr std::size_t kMaskLength = 12;
inline constexpr std::size_t kDirLength = 255;
inline constexpr std::size_t kMenuLabelLength = 28;
inline constexpr std::size_t kMusicTextLength = 255;
inline constexpr std::size_t kSaverBackupBytes = 8002;

struct MouseStateRecord {
    std::uint16_t MouseRow = 0;
    std::uint16_t MouseColumn = 0;
    bool MouseLeft = false;
    bool MouseRight = false;
    bool MouseMiddle = false;
};

// ANSI display: the interpreter's state for the file being shown
struct DisplayStateRecord {
    std::int16_t AttrType = 0;
    std::int16_t ForeCode = 0;
    std::int16_t BackCode = 0;
    std::uint16_t SavedColumn = 0;
    std::uint16_t SavedRow = 0;
    std::uint32_t PlainCount = 0;
};

// What the record at the end of a file (SAUCE) says about the picture.
struct SauceRecord {
    bool present = false;
    std::string title, author, group, date;  // date as written: CCYYMMDD
    std::uint16_t width = 0;                 // 0: not given
    bool ice = false;                        // bright backgrounds in place of blink
    std::uint8_t letterSpacing = 0;          // 8 or 9 dots a cell as asked, 0: not asked
    bool stretched = false;                  // drawn for a 4:3 screen (the aspect flag)
    std::string fontName;                    // TInfoS: "IBM VGA", ...; empty: not given
    std::vector<std::string> comments;
    std::uint32_t artBytes = 0;  // where the picture ends: the EOF byte or the record
    // The record's other fields as written, for the readers and the information screen.
    std::uint32_t fileSize = 0;
    std::uint8_t dataType = 0, fileType = 0;
    std::array<std::uint16_t, 4> tInfo{};
    std::uint8_t flags = 0;
};

// The full-ANSI display's state for the file being shown. The picture itself
// is the machine's canvas; this is the reader's place in the file and in it.
struct FullDisplayRecord {
    std::uint8_t Fore = 7;  // ANSI order, 0..7
    std::uint8_t Back = 0;
    bool Bold = false, Blink = false, BrightBack = false, Reverse = false, Conceal = false;
    // Colours chosen in 24 bits or from the 256 (pc::kAttributeColour: none).
    std::uint32_t ForeRgb = pc::kAttributeColour, BackRgb = pc::kAttributeColour;
    std::uint8_t Attribute = 0x07;  // what a character is written in, and its own colours
    pc::CellColours Colours;
    bool Ice = false;
    SauceRecord Sauce;
    // The cursor in the canvas, from 0.
    int Column = 0;
    std::size_t Row = 0;
    int SavedColumn = 0;
    std::size_t SavedRow = 0;
    // The file, read a block at a time up to where the picture ends.
    ByteFile File;
    std::vector<char> Block;
    std::size_t Next = 0;
    std::uint32_t ArtLeft = 0;
    bool Ended = false;
    // The reader: what the bytes so far are part of, and a sequence's or
    // string's bytes while it is read.
    std::uint8_t Mode = 0;
    std::string Pending;
    std::size_t StringBytes = 0;
    // The part of the canvas the screen shows: its top row and left column.
    std::size_t ViewTop = 0;
    int ViewLeft = 0;
    bool CursorHidden = false;  // by a view moved away from it
    std::size_t DroppedSeen = 0;  // canvas rows let go that the cursor and view know of
};

// With arguments, what the information screen tells of the file shown
// beyond what the DOS program tells: set by whoever shows it.
struct ShownFileRecord {
    std::string realName;  // as the user named it; empty: the DOS name
    std::string format;    // "ANSI", "XBin", ...; empty: not told
};

struct AppState {
    // settings
    std::uint8_t LineMode = 0;
    char ShowFileInfo = 0;
    std::uint16_t CharDelay = 0;
    std::uint16_t VideoMode = 0;
    std::uint16_t ModVolume = 0;
    std::uint16_t SaverTicks = 0;
    std::string AnsiMask;
    std::string ModMask;
    std::string StartDir;
    std::string CurrentDir;

    // menu state
    std::uint16_t MenuChoice = 0;
    std::uint16_t LastMenuChoice = 0;
    std::array<std::string, kMenuEntries> MenuLabels;

    // list state
    std::uint8_t* FileList = nullptr;
    std::int16_t FileCount = 0;
    std::int16_t FileSelection = 0;
    bool BrowserQuit = false;
    std::string ListMask;

    // files and input
    TextFile AnsiFile;
    ByteFile CaptureFile;
    std::uint8_t LastKey = 0;
    std::string MusicText;
    // Set by PlayMusic when an ESC cut the music short; the display then
    // ends as ESC between elements ends it.
    std::uint8_t MusicStopped = 0;

    // saver state; the interrupt handlers share these with the main flow
    std::uint8_t DisplayBusy = 0;
    std::uint32_t SaverCounter = 0;
    std::uint8_t SaverActive = 0;
    std::uint8_t SaverSaved = 0;
    std::array<std::uint8_t, kSaverBackupBytes> SaverBackup{};
    // CurrentAttr when the screen was taken, given back with it.
    std::uint8_t SaverAttr = 0;
    std::uint16_t LastMouseX = 0;
    std::uint16_t LastMouseY = 0;
    FarPtr PreviousKeyboardHandler;
    FarPtr PreviousTimerHandler;

    // mouse state
    std::uint8_t MouseEnabled = 0;
    MouseStateRecord MouseState;
    std::uint16_t MouseCellWidth = 0;
    std::uint16_t MouseCellHeight = 0;
    std::uint8_t MouseHeldButtons = 0;  // held since before the current menu or wait

    // counters
    std::int16_t CaptureCounter = 0;

    // ANSI display
    DisplayStateRecord DisplayState;
    FullDisplayRecord FullDisplay;
    ShownFileRecord ShownFile;
};

extern AppState App;

// A file named on the command line: the host folder it lies in and its DOS name there.
// A pack's member or standard input is served from memory under a name no
// host file can have, and shown from the launch folder.
struct LaunchFile {
    std::string folder;
    std::string name;
    // As the user knows it, for every message and screen beyond the DOS
    // program's own: the path as given, PACK/MEMBER, or "-" for standard
    // input. Empty: the DOS name.
    std::string realName{};
};

// What the command line chose, filled by the launcher before the program
// starts. Its start values are the program started with no arguments.
struct LaunchOptions {
    bool arguments = false;         // any argument given: a missing configuration file is no error
    std::string fallbackConfig;     // read when the folder has none; empty: built-in defaults
    std::vector<LaunchFile> files;  // shown one after another, then the program ends
    std::uint8_t lines = 0;         // 25 or 50 over the configuration file's
    int delayMs = -1;               // over CharDelay when 0 or more
    bool info = false;              // the file information screen before each picture
    bool fullAnsi = false;
    bool ice = false;  // bright backgrounds whatever the file says
    // A picture is complete and its end wait starts: a render to PNG takes
    // it here (canvas: the picture is the machine's canvas, not the screen)
    // and ends the wait with a key. No information screen comes before a picture then.
    void (*atEndWait)(bool canvas) = nullptr;
    bool stretched = false;  // --aspect: PNG files drawn for a 4:3 screen
};

extern LaunchOptions Launch;

// Cuts a string to a field's maximum length.
std::string Cut(std::string text, std::size_t length);
