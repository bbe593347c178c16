#pragma once
// The browser's page arithmetic: pages of P = 5 x R names, positions 1..P
// running down the columns. Free of side effects, so one table tests it.
#include <cstdint>

inline constexpr int kBrowserColumns = 5;

enum class BrowserMove : std::uint8_t {
    Up,
    Down,
    Left,
    Right,
    FirstOnPage,
    LastOnPage,
    Back10,
    Forward10
};

struct BrowserSpot {
    int Page = 1;
    int Position = 1;  // 1..P on the page
    bool operator==(const BrowserSpot&) const = default;
};

struct GridPlace {
    int Row = 1;  // 1..R
    int Col = 1;  // 1..5
    bool operator==(const GridPlace&) const = default;
};

int PageCount(int fileCount, int rows);
// The page and position of an index; an index outside 1..fileCount is
// taken as the nearest end of the list.
BrowserSpot SpotOf(int index, int fileCount, int rows);
int IndexOf(BrowserSpot spot, int rows);
GridPlace PlaceOf(int position, int rows);
int PositionOf(GridPlace place, int rows);
// The indices shown on a page.
int FirstOnPage(int page, int rows);
int LastOnPage(int page, int fileCount, int rows);

// The position a move leads to, or 0 when the move is not allowed.
int MovedPosition(BrowserMove move, BrowserSpot spot, int fileCount, int rows);
// The spot after Next page (+1) or Previous page (-1): the first name of the
// new page, or the spot unchanged at either end.
BrowserSpot TurnedPage(BrowserSpot spot, int direction, int fileCount, int rows);
// The grid place under a screen cell of the grid's zone.
GridPlace PlaceAt(int column, int row);
