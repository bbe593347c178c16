/*
 * Shows pictures and captures, picked from a browsed list or named at launch, through the same two
 * show functions. A list command allocates App.FileList, fills it by mask, alternates between
 * browser and picture until App.BrowserQuit is set, and frees the block. Launch files skip the
 * browser and pass through the list one name at a time. The list, its count and the selection are
 * shared through App, so the block must stay allocated while anything is shown.
 */
#include "ansi/list_commands.h"

#include "ansi/art_formats.h"
#include "ansi/display.h"
#include "ansi/full_ansi.h"
#include "app/state/appstate.h"
#include "files/browser.h"
#include "files/file_info.h"
#include "files/file_list.h"
#include "files/sauce.h"
#include "platform/bytefile.h"
#include "platform/console.h"
#include "platform/dosdir.h"
#include "platform/failure.h"
#include "platform/heap.h"

namespace {

const BrowserLayout& LayoutForLineMode() {
    return App.LineMode == 50 ? kBrowserLayout50 : kBrowserLayout25;
}

// Browses the list until the user quits, showing every chosen name.
void BrowseAndShow(void (*show)(const std::string& name)) {
    if (App.FileCount == 0) {
        ShowNoFilesNotice();
        return;
    }
    // Counts from 1. Set outside the loop, so the browser is called again with the last selection
    // instead of the first name.
    App.FileSelection = 1;
    while (!App.BrowserQuit) {
        HideCursor();
        BrowseFiles(App.FileSelection, App.FileList, App.FileCount, App.BrowserQuit,
                    LayoutForLineMode());
        SetForeground(7);
        SetBackground(0);
        // A selection past the count shows nothing: with 12 files, 13 goes straight back to the
        // loop's test.
        if (App.FileSelection <= App.FileCount) show(FileListName(App.FileList, App.FileSelection));
    }
}

// The name must also stand in App.FileList at App.FileSelection, because the information screen is
// given the slot and not the name.
void ShowAnsi(const std::string& name) {
    App.AnsiFile.name = name;
    ClearWindow();
    if (Launch.fullAnsi && App.ShowFileInfo == 'Y') {
        ByteFile file;
        OpenByteFile(file, name);
        std::uint32_t bytes = 0;
        const SauceRecord sauce = ReadSauce(file, bytes);
        CloseByteFile(file);
        App.ShownFile.format = ArtFormatName(ChooseArtFormat(name, ArtHintsOf(sauce)));
    }
    if (App.ShowFileInfo == 'Y') ShowExtendedFileInfo(App.FileList, App.FileSelection);
    MoveCursor(1, 1);
    // Raised only around the drawing itself, so the information screen runs with the flag down.
    App.DisplayBusy = 1;
    ShowAnsiFile(App.CharDelay, App.VideoMode);
    App.DisplayBusy = 0;
    SetForeground(15);
    SetBackground(0);
}

void ShowCapture(const std::string& name) {
    App.CaptureFile.name = name;
    ClearWindow();
    ViewCapture(App.VideoMode);
}

}  // namespace

void AnsiListCommand() {
    App.BrowserQuit = false;
    App.FileList = AllocBlock(kFileListBytes);
    BuildFileList(App.AnsiMask, App.FileList, App.FileCount);
    BrowseAndShow(ShowAnsi);
    FreeBlock(App.FileList, kFileListBytes);
}

void CaptureListCommand() {
    App.BrowserQuit = false;
    App.FileList = AllocBlock(kFileListBytes);
    // The capture mask goes into App.ListMask, which leaves App.AnsiMask as it was for the picture
    // list.
    App.ListMask = "*.cap";
    BuildFileList(App.ListMask, App.FileList, App.FileCount);
    BrowseAndShow(ShowCapture);
    FreeBlock(App.FileList, kFileListBytes);
}

namespace {

bool IsCaptureName(const std::string& name) {
    // Without this, the subtraction below would wrap round for a short name. The case folding
    // covers a to z only, so "log.Cap" matches.
    if (name.size() < 4) return false;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return extension == ".CAP";
}

// A one-name list, so the information screen reads its slot as it does the browser's.
void StoreSingleName(const std::string& name) {
    const std::string stored = Cut(name, kFileListSlotBytes - 1);
    App.FileList[0] = static_cast<std::uint8_t>(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i)
        App.FileList[1 + i] = static_cast<std::uint8_t>(stored[i]);
    App.FileCount = 1;
    App.FileSelection = 1;
}

}  // namespace

void ShowLaunchFiles() {
    App.FileList = AllocBlock(kFileListBytes);
    for (const LaunchFile& file : Launch.files) {
        // Only the bare name is opened later, so the folder has to be current first. It stays
        // current after the file is shown.
        if (const int error = ChangeDir(file.folder); error != 0)
            IoFailure(error, "changing to " + file.folder);
        StoreSingleName(file.name);
        App.ShownFile.realName = file.realName;
        // Cleared for each file, so a q pressed before this picture cannot end the loop after it.
        App.LastKey = 0;
        if (IsCaptureName(file.name))
            ShowCapture(file.name);
        else
            ShowAnsi(file.name);
        // As in a pager of the shell, q at a picture's end ends them all.
        if (App.LastKey == 'q' || App.LastKey == 'Q') break;
    }
    // Reached after a q as well, so the last file's real name and format do not linger.
    App.ShownFile = ShownFileRecord{};
    FreeBlock(App.FileList, kFileListBytes);
}
