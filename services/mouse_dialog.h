#pragma once
// Main-menu entry 12: switches the mouse on or off.
void MouseDialog();
