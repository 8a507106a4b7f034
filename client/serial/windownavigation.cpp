/*
 * Finds the neighbouring window by arithmetic on square layouts and by table on the four irregular
 * ones. Places come in 0-based and results go out 1-based, which leaves 0 free to mean no
 * neighbour. Nothing is stored between calls.
 */
#include "client/serial/windownavigation.h"

#include <array>
#include <span>

namespace {

using Entry = std::array<int, 4>;  // left, right, up, down (1-based)

// Row 0 reads: from window 1, left and right lead to 2, up and down to 4. Moves need not reverse:
// left from 3 gives 1, but right from 1 gives 2.
constexpr Entry kSix[] = {{2, 2, 4, 4}, {1, 1, 6, 3}, {1, 1, 2, 6}, {6, 5, 1, 1}, {4, 6, 1, 1}, {5, 4, 3, 2}};

constexpr Entry kEight[] = {{2, 2, 5, 5}, {1, 1, 8, 3}, {1, 1, 2, 4}, {1, 1, 3, 8},
                            {8, 6, 1, 1}, {5, 7, 1, 1}, {6, 8, 1, 1}, {7, 5, 4, 2}};

constexpr Entry kThirteen[] = {{4, 2, 10, 5},  {1, 3, 11, 6},  {2, 4, 12, 6}, {3, 1, 13, 7}, {7, 6, 1, 8},
                               {5, 7, 2, 11},  {6, 5, 4, 9},   {9, 6, 5, 10}, {6, 8, 7, 13}, {13, 11, 8, 1},
                               {10, 12, 6, 2}, {11, 13, 6, 3}, {12, 10, 9, 4}};

constexpr Entry kTwenty[] = {{2, 2, 15, 3},   {1, 1, 18, 6},   {8, 4, 1, 9},    {3, 5, 1, 10},   {4, 6, 1, 11},
                             {5, 7, 2, 12},   {6, 8, 2, 13},   {7, 3, 2, 14},   {14, 10, 3, 15}, {9, 11, 4, 16},
                             {10, 12, 5, 17}, {11, 13, 6, 18}, {12, 14, 7, 19}, {13, 9, 8, 20},  {20, 16, 9, 1},
                             {15, 17, 10, 1}, {16, 18, 11, 1}, {17, 19, 12, 2}, {18, 20, 13, 2}, {19, 15, 14, 2}};

std::span<const Entry> Table(int layout)
{
    switch (layout) {
        case 6:
            return kSix;
        case 8:
            return kEight;
        case 13:
            return kThirteen;
        case 20:
            return kTwenty;
        default:
            return {};
    }
}

// Side 1 is left out, so a single window gets 0 and then finds no table either.
int SquareSide(int layout)
{
    for (int side : {2, 3, 4, 5, 6}) {
        if (side * side == layout)
            return side;
    }
    return 0;
}

}  // namespace

int WindowNeighbour(int layout, int place, NavDirection direction)
{
    // Also keeps the table index in range, as each table has exactly layout rows.
    if (place < 0 || place >= layout)
        return 0;
    if (const int side = SquareSide(layout); side != 0) {
        const int row = place / side;
        const int column = place % side;
        switch (direction) {
            case NavDirection::kLeft:
                // Adding side - 1 instead of subtracting 1 keeps the operand of % from going
                // negative. On 9 windows, place 3 is row 1, column 0, and gives 3 + 2 + 1 = 6.
                return row * side + (column + side - 1) % side + 1;
            case NavDirection::kRight:
                return row * side + (column + 1) % side + 1;
            case NavDirection::kUp:
                return ((row + side - 1) % side) * side + column + 1;
            case NavDirection::kDown:
                return ((row + 1) % side) * side + column + 1;
        }
        return 0;
    }
    const std::span<const Entry> table = Table(layout);
    if (table.empty())
        return 0;
    // The direction's value is the column, so NavDirection and Entry must keep the same order.
    return table[static_cast<size_t>(place)][static_cast<size_t>(direction)];
}
