#pragma once
// The ANSI interpreter: one element of App.AnsiFile at a time, drawn through
// the console in the attribute that the colour sequences build.
#include <cstdint>

#include "ansi/sequence.h"

// DisplayState as every file starts it.
void StartDisplayState();
// Reads and acts on one element (a plain character or one whole escape
// sequence) and its line end. False once the file has ended.
bool AnsiElement(std::uint16_t delayMs);
// The elements AnsiElement(0) would read, up to `most` of them in a row,
// with each stretch of plain text written to the console at once. Stops
// before a tune or a bell that is not the first element, and after one, so
// the caller's key poll falls where it would between single elements. The
// count done; `more` false once the file has ended.
std::uint32_t AnsiElements(std::uint32_t most, bool& more);
// What the interpreter does for a decided sequence whose characters have
// been taken: a move, a clear, a colour form, a mode, or a tune read on
// from App.AnsiFile and played.
void ActOnSequence(const AnsiCommand& command);
