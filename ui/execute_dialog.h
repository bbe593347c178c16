#pragma once
// Main-menu entry 4: picks EXE or COM programs of the current directory from
// a list and runs them, one after another, until the list is left with ESC.
void ExecuteDialog();
