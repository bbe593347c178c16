/*
 * Converts between three ways to name a file's place: its index in the list, its page and
 * position, and its row and column in the grid. All of them count from 1, hence the steps of one
 * around each division. MovedPosition never leaves the page; TurnedPage is what changes it.
 */
#include "files/browser_page.h"

#include <algorithm>

namespace {

int PageSize(int rows) { return kBrowserColumns * rows; }

}  // namespace

int PageCount(int fileCount, int rows) {
    const int p = PageSize(rows);
    // Rounds up: 101 files at 20 rows make 2 pages. An empty list still has one.
    return fileCount <= p ? 1 : (fileCount + p - 1) / p;
}

BrowserSpot SpotOf(int index, int fileCount, int rows) {
    const int p = PageSize(rows);
    // The inner max keeps the upper bound at 1 or more, as clamp needs, when the list is empty.
    const int i = std::clamp(index, 1, std::max(fileCount, 1));
    // At 20 rows, index 137 is page 2, position 37, which PlaceOf puts at row 17, column 2.
    return {.Page = (i - 1) / p + 1, .Position = (i - 1) % p + 1};
}

int IndexOf(BrowserSpot spot, int rows) { return (spot.Page - 1) * PageSize(rows) + spot.Position; }

GridPlace PlaceOf(int position, int rows) {
    return {.Row = (position - 1) % rows + 1, .Col = (position - 1) / rows + 1};
}

int PositionOf(GridPlace place, int rows) { return (place.Col - 1) * rows + place.Row; }

int FirstOnPage(int page, int rows) { return (page - 1) * PageSize(rows) + 1; }

int LastOnPage(int page, int fileCount, int rows) {
    return std::min(FirstOnPage(page, rows) + PageSize(rows) - 1, fileCount);
}

int MovedPosition(BrowserMove move, BrowserSpot spot, int fileCount, int rows) {
    const int p = PageSize(rows);
    const int index = IndexOf(spot, rows);
    const int pageEnd = spot.Page * p;
    // A page with more files after it is full; the last one holds the remainder, 37 for page 2 of
    // 137 files.
    const int lastPosition = pageEnd < fileCount ? p : fileCount - (spot.Page - 1) * p;
    const int col = PlaceOf(spot.Position, rows).Col;
    switch (move) {
        case BrowserMove::Up:
            return spot.Position == 1 ? 0 : spot.Position - 1;
        case BrowserMove::Down:
            return index == fileCount || index % p == 0 ? 0 : spot.Position + 1;
        case BrowserMove::Left:
            return col > 1 ? spot.Position - rows : 0;
        case BrowserMove::Right:
            // Both limits count: the list may end within this page, or go on past it.
            return index + rows <= fileCount && index + rows <= pageEnd ? spot.Position + rows : 0;
        case BrowserMove::FirstOnPage:
            return 1;
        case BrowserMove::LastOnPage:
            return lastPosition;
        case BrowserMove::Back10:
            return spot.Position <= 10 ? 1 : spot.Position - 10;
        // A jump that would go too far stops at the last name: from position 30 of 37 it lands on
        // 37.
        case BrowserMove::Forward10:
            return index + 10 <= fileCount && index + 10 <= pageEnd ? spot.Position + 10
                                                                    : lastPosition;
    }
    return 0;
}

BrowserSpot TurnedPage(BrowserSpot spot, int direction, int fileCount, int rows) {
    const int page = spot.Page + direction;
    if (page < 1 || page > PageCount(fileCount, rows)) return spot;
    return {.Page = page, .Position = 1};
}

// Inverts the placing in WriteName: screen columns 18 to 32 all give grid column 2.
GridPlace PlaceAt(int column, int row) { return {.Row = row - 1, .Col = (column - 3) / 15 + 1}; }
