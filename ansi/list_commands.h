#pragma once
// Main-menu entries 3 and 5: pick files from a list, one after another, and
// show each: ANSI files, or capture files.
void AnsiListCommand();
void CaptureListCommand();
// The files named on the command line, each shown as its list command shows
// it: capture files by their extension, anything else as ANSI.
void ShowLaunchFiles();
