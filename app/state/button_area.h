#pragma once
// Button areas and zones of the menus and dialogs.

// An inclusive rectangle of 1-based columns and rows.
struct ButtonArea {
    int left, top, right, bottom;
};

// The cell lies inside the area, its edges included.
constexpr bool InArea(const ButtonArea& area, int column, int row) {
    return column >= area.left && column <= area.right && row >= area.top && row <= area.bottom;
}
