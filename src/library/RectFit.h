// RectFit: the mosaic layout of the template gallery. Each template gets a
// tile of whole grid cells from its width-to-height ratio; tiles are placed
// first-fit in reading order avoiding one-cell holes, then widened and
// lengthened into the cells left free.
//
// The cell grid starts with capacity x 20 cells but grows by whole rows
// whenever a tile is placed below its end: a few tall tiles need more rows
// than that (one 3 x 3 tile on 9 columns already reaches row 2 of a 20-cell
// grid of 2 rows), and no step may read or write past the grid.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Types.h"

class RectFit {
public:
    struct Tile {
        int32_t x = 0;
        int32_t y = 0;
        int32_t w = 0;
        int32_t h = 0;
        int32_t placed = 0;
    };

    // Gallery geometry in pixels.
    static constexpr int kMargin = 10;
    static constexpr int kGap = 5;

    std::vector<int32_t> map;  // row-major, `columns` cells a row; 0 free, 1 taken
    std::vector<Tile> pitm;    // in the order added
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t columns = 0;
    int32_t cellCount = 0;     // cells the grid holds now (grows by rows)
    int32_t height = 0;        // rows used by placed tiles
    int32_t compact = 0;

    // Allocates the grid; a second Start without Reset is a program error
    // ("(map==NULL)&&(pitm==NULL)"). False when the arguments cannot be used.
    [[nodiscard]] bool Start(int cols, int cap, bool compactFlag);
    void Reset();

    // Appends an unplaced tile sized from `ratio` (width / height). Columns
    // other than 9 and 10 are a program error (checked "0"); the tile is not added.
    void AddTile(float ratio);
    void PlaceTiles();
    void ExpandTiles();

    // The tile size for a ratio on a grid; false for an unknown column count.
    static bool TileSize(float ratio, int cols, bool compactFlag, int& w, int& h);

    // Cell size for a client area: (right - 2 x margin - left) / columns.
    static float CellSize(int clientLeft, int clientRight, int cols);
    // The tile's pixel rectangle at cell size s and scroll offset d.
    static IRect TileRect(const Tile& tile, float s, int d);

private:
    bool Taken(int col, int row) const;
    void Take(int col, int row);
    bool Fits(const Tile& t, int col, int row) const;
    bool LeavesHole(const Tile& t, int col, int row) const;
    void EnsureRows(int rows);

    bool started_ = false;
};
