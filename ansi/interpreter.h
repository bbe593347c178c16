#pragma once
// The ANSI interpreter: one element of App.AnsiFile at a time, drawn through
// the console in the attribute that the colour sequences build.
#include <cstdint>

// DisplayState as every file starts it.
void StartDisplayState();
// Reads and acts on one element (a plain character or one whole escape
// sequence) and its line end. False once the file has ended.
bool AnsiElement(std::uint16_t delayMs);
void SetAnsiColours(int type, int foreCode, int backCode);
