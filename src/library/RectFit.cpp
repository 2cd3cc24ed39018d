/*
 * Lays out the template gallery's tiles on a grid of 9 or 10 columns. The calls run in order:
 * Start allocates the grid, AddTile appends a sized tile per template, PlaceTiles assigns cell
 * positions, and ExpandTiles grows tiles into free cells. CellSize and TileRect then turn cells
 * into pixels. The shared occupancy grid map grows by whole rows through EnsureRows whenever Take
 * writes below its end, and Taken reads cells past the end as free. Reset returns the object to
 * its state before Start, so Start may be called again.
 */
#include "library/RectFit.h"

#include <algorithm>

#include "base/Check.h"

namespace {

// Rows the grid starts with for every tile announced.
constexpr int kCellsPerTile = 20;
// Above this many tiles the gallery has no use for a layout; it also keeps
// capacity x 20 well inside int32.
constexpr int kMaxCapacity = 1 << 20;

}  // namespace

bool RectFit::Start(int cols, int cap, bool compactFlag)
{
    // started_ is what rejects a second Start; only Reset clears it.
    if (!VM_CHECK_NAMED("(map==NULL)&&(pitm==NULL)", !started_))
        return false;
    // A capacity of 0 is accepted and gives an empty grid of 0 rows.
    if (cap < 0 || cap > kMaxCapacity || (cols != 9 && cols != 10))
        return false;
    started_ = true;
    columns = cols;
    capacity = cap;
    compact = compactFlag ? 1 : 0;
    count = 0;
    height = 0;
    // Whole rows, so that cell i always lies at (i mod columns, i div columns).
    const int rows = (cap * kCellsPerTile + cols - 1) / cols;
    map.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), 0);
    cellCount = static_cast<int32_t>(map.size());
    pitm.clear();
    pitm.reserve(static_cast<size_t>(cap));
    return true;
}

void RectFit::Reset()
{
    map.clear();
    pitm.clear();
    // Clearing started_ here is what lets the next Start succeed.
    count = capacity = columns = cellCount = height = compact = 0;
    started_ = false;
}

// The ratio falls into bands; on 9 columns, 1.5 gives 3 x 2. Compact on 9 columns shrinks the
// square tile to 2 x 2 and the widest to 4 x 1, while on 10 columns the flag has no effect.
bool RectFit::TileSize(float ratio, int cols, bool compactFlag, int& w, int& h)
{
    if (cols == 9) {
        if (ratio < 0.8f) {
            w = 2, h = 3;
        } else if (ratio < 1.25f) {
            w = compactFlag ? 2 : 3, h = compactFlag ? 2 : 3;
        } else if (ratio < 2.0f) {
            w = 3, h = 2;
        } else {
            w = 4, h = compactFlag ? 1 : 2;
        }
        return true;
    }
    if (cols == 10) {
        if (ratio < 0.6f)
            w = 2, h = 4;
        else if (ratio < 0.8f)
            w = 2, h = 3;
        else if (ratio < 1.3f)
            w = 2, h = 2;
        else if (ratio < 3.5f)
            w = 3, h = 2;
        else
            w = 4, h = 1;
        return true;
    }
    return false;
}

void RectFit::AddTile(float ratio)
{
    Tile t;
    // A NaN ratio compares false everywhere and takes the widest row, like
    // any very wide template: harmless.
    if (!TileSize(ratio, columns, compact != 0, t.w, t.h)) {
        (void)VM_CHECK_NAMED("0", false);
        // This is reached before Start too, because columns is then 0; count stays unchanged.
        return;
    }
    pitm.push_back(t);
    count = static_cast<int32_t>(pitm.size());
}

void RectFit::EnsureRows(int rows)
{
    // The grid only ever grows here, and never shrinks.
    const size_t need = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    if (need > map.size()) {
        map.resize(need, 0);
        cellCount = static_cast<int32_t>(map.size());
    }
}

// Cells below the grid's current end are free: the grid grows into them.
bool RectFit::Taken(int col, int row) const
{
    const size_t i = static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(col);
    // The index is not checked against columns; callers keep col below columns.
    return i < map.size() && map[i] != 0;
}

void RectFit::Take(int col, int row)
{
    // Growing first keeps the write inside the grid.
    EnsureRows(row + 1);
    map[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(col)] = 1;
}

bool RectFit::Fits(const Tile& t, int col, int row) const
{
    // Only the right edge limits a tile; rows below the grid's end count as free, so there is no
    // bottom limit.
    if (col + t.w > columns)
        return false;
    for (int y = row; y < row + t.h; ++y)
        for (int x = col; x < col + t.w; ++x)
            if (Taken(x, y))
                return false;
    return true;
}

// True when placing the tile leaves exactly one free cell before a taken cell or the right edge.
// For example, on 9 columns a 3-wide tile at column 5 leaves column 8 alone, so the result is
// true.
bool RectFit::LeavesHole(const Tile& t, int col, int row) const
{
    const int next = col + t.w;
    if (next >= columns || Taken(next, row))
        return false;
    return next + 1 >= columns || Taken(next + 1, row);
}

// Walks the cells in reading order, skipping taken ones. At each free cell it first takes the
// earliest added tile that fits without leaving a hole, and otherwise any tile that fits. When
// none fits, for example because every remaining tile is wider than the cells left in the row, it
// moves on to the next cell. Tiles placed by an earlier call are skipped by their placed flag.
void RectFit::PlaceTiles()
{
    // This guards the modulo and division by columns before Start.
    if (columns <= 0)
        return;
    int left = static_cast<int>(std::count_if(pitm.begin(), pitm.end(), [](const Tile& t) { return !t.placed; }));
    // Every tile fits in an empty row, so the walk ends within a few rows of
    // the last tile placed; the grid grows under it as tiles go down.
    for (long i = 0; left > 0; ++i) {
        const int col = static_cast<int>(i % columns);
        const int row = static_cast<int>(i / columns);
        if (Taken(col, row))
            continue;
        Tile* chosen = nullptr;
        for (Tile& t : pitm)
            if (!t.placed && Fits(t, col, row) && !LeavesHole(t, col, row)) {
                chosen = &t;
                break;
            }
        if (!chosen)
            for (Tile& t : pitm)
                if (!t.placed && Fits(t, col, row)) {
                    chosen = &t;
                    break;
                }
        if (!chosen)
            continue;
        EnsureRows(row + chosen->h);
        for (int y = row; y < row + chosen->h; ++y)
            for (int x = col; x < col + chosen->w; ++x)
                Take(x, y);
        chosen->x = col;
        chosen->y = row;
        chosen->placed = 1;
        // height tracks the lowest row reached, and ExpandTiles uses it as the limit for growing
        // down.
        height = std::max(height, row + chosen->h);
        --left;
    }
}

// Two passes run in order: every tile first widens one column at a time while the whole column
// beside it is free, and only then lengthens one row at a time while the row below is free, never
// past height. Tiles earlier in pitm claim free cells first.
void RectFit::ExpandTiles()
{
    for (Tile& t : pitm) {
        if (!t.placed)
            continue;
        for (;;) {
            const int x = t.x + t.w;
            if (x >= columns)
                break;
            bool free = true;
            for (int y = t.y; y < t.y + t.h && free; ++y)
                free = !Taken(x, y);
            if (!free)
                break;
            for (int y = t.y; y < t.y + t.h; ++y)
                Take(x, y);
            ++t.w;
        }
    }
    for (Tile& t : pitm) {
        if (!t.placed)
            continue;
        for (;;) {
            const int y = t.y + t.h;
            if (y >= height)
                break;
            bool free = true;
            for (int x = t.x; x < t.x + t.w && free; ++x)
                free = !Taken(x, y);
            if (!free)
                break;
            for (int x = t.x; x < t.x + t.w; ++x)
                Take(x, y);
            ++t.h;
        }
    }
}

// For example, a client area from 0 to 920 on 9 columns gives (920 - 20 - 0) / 9 = 100.
float RectFit::CellSize(int clientLeft, int clientRight, int cols)
{
    if (cols <= 0)
        return 0;
    return static_cast<float>(clientRight - 2 * kMargin - clientLeft) / static_cast<float>(cols);
}

// The rectangle covers the tile's cells offset by the margin and inset by kGap on each side, with
// d shifting it down. At s 100, a tile at x 1 with w 2 gets left 100 + 10 + 5 = 115 and right 300
// + 10 - 5 = 305.
IRect RectFit::TileRect(const Tile& tile, float s, int d)
{
    const double cs = s;
    IRect r;
    r.left = RoundHalfAway(tile.x * cs + kMargin + kGap);
    r.right = RoundHalfAway((tile.x + tile.w) * cs + kMargin - kGap);
    r.top = RoundHalfAway(tile.y * cs + kMargin + d + kGap);
    r.bottom = RoundHalfAway((tile.y + tile.h) * cs + kMargin + d - kGap);
    return r;
}
