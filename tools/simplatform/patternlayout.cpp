/*
 * Draws a synthetic camera picture as I420, works out which blocks of one such picture can be
 * copied from another, and reads the time strip back out of a shown picture. LayoutPattern comes
 * first: its PatternLayout, in 16x16 blocks, is shared by drawing and move search, so both agree
 * on where each part lies. DrawPattern paints, PatternMoves gives the step to another motion index
 * as one displacement a block, and ReadPatternStrip derives the layout again from the size alone.
 * No state is kept between calls.
 */
#include "tools/simplatform/patternlayout.h"

#include <algorithm>
#include <ctime>

namespace {

// 5x7 glyphs, one row a byte (bit 4 is the leftmost column).
struct Glyph {
    char c;
    // Row 0 is the top one, and only the low five bits of a row are read.
    uint8_t rows[7];
};

// Searched from the front, so the order does not matter. The space has no entry and so comes out
// as a gap; the clock needs the digits, '-' and ':'.
const Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}}, {'$', {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}},
};

const uint8_t* GlyphOf(char c)
{
    // The font has capitals only, so lower case is folded before the search.
    if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
    }
    for (const Glyph& g : kFont) {
        if (g.c == c) {
            return g.rows;
        }
    }
    return nullptr;  // drawn as a blank
}

// The gradient's luma runs from 32 to 158 and so stays between these two.
constexpr uint8_t kWhite = 235;
constexpr uint8_t kBlack = 16;
constexpr uint8_t kGrey = 128;        // chroma without colour
constexpr int32_t kClockLength = 19;  // "YYYY-MM-DD HH:MM:SS"
// The gradient's period in pixels: a block finds the gradient it moves to a period or two away
// when the square or a box lies 4 pixels on.
constexpr int32_t kPeriod = 64;
// Gradient beside a box narrower than this many blocks could not always be moved; the box takes it.
constexpr int32_t kNarrowestGradient = 5;

// Rounds up for a >= 0 and b > 0: 33 pixels need (33 + 15) / 16 = 3 blocks.
int32_t CeilDiv(int32_t a, int32_t b)
{
    return (a + b - 1) / b;
}

// 0, 1, ..., n, n - 1, ..., 1, 0, 1, ...
int32_t Bounce(int64_t i, int32_t n)
{
    if (n <= 0) {
        return 0;
    }
    // The second addition and modulo bring a negative i into 0 to 2n - 1. With n = 3, i = 4 gives
    // p = 4 and the result 2; i = -1 gives p = 5 and the result 1.
    const int64_t p = ((i % (2 * n)) + 2 * n) % (2 * n);
    return static_cast<int32_t>(p <= n ? p : 2 * n - p);
}

// Takes the bytes by shifting, so the result does not depend on the machine's byte order. Drawing
// and reading the strip both use it, so a change here alters both sides at once.
uint8_t Crc8(uint32_t value)
{
    uint8_t crc = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        crc ^= static_cast<uint8_t>(value >> shift);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<uint8_t>((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
        }
    }
    return crc;
}

// The value of strip cell `cell`: the marks, then the time's bits, then its CRC's.
bool CellWhite(int32_t cell, uint32_t time)
{
    if (cell < 2) {
        return cell == 0;
    }
    // Cell 2 takes bit 31 and cell 33 bit 0; ReadPatternStrip shifts the bits in again in the same
    // order.
    if (cell < 34) {
        return ((time >> (31 - (cell - 2))) & 1u) != 0;
    }
    return ((Crc8(time) >> (7 - (cell - 34))) & 1u) != 0;
}

// Fills blocks [col0, col1) x [row0, row1) with one luma and no colour, clipped to the picture.
void FillBlocks(uint8_t* picture, int32_t width, int32_t height, int32_t col0, int32_t row0, int32_t col1, int32_t row1,
                uint8_t luma)
{
    // The planes are packed: U follows the luma and V follows U, each with both sides halved and
    // rounded down.
    uint8_t* u = picture + static_cast<size_t>(width) * static_cast<size_t>(height);
    uint8_t* v = u + static_cast<size_t>(width / 2) * static_cast<size_t>(height / 2);
    const int32_t x1 = std::min(width, col1 * 16);
    const int32_t y1 = std::min(height, row1 * 16);
    // A start beyond the right edge would hand std::fill an end that lies before its beginning.
    // Rows need no such test, as their loops then do not run.
    if (col0 * 16 >= x1) {
        return;
    }
    for (int32_t y = row0 * 16; y < y1; ++y) {
        std::fill(picture + static_cast<size_t>(y) * width + col0 * 16, picture + static_cast<size_t>(y) * width + x1,
                  luma);
    }
    // A 16x16 luma block covers 8x8 chroma samples.
    for (int32_t y = row0 * 8; y < y1 / 2; ++y) {
        for (int32_t x = col0 * 8; x < x1 / 2; ++x) {
            u[static_cast<size_t>(y) * (width / 2) + x] = kGrey;
            v[static_cast<size_t>(y) * (width / 2) + x] = kGrey;
        }
    }
}

enum class Part { Gradient, Box, Strip, Square };

// What block (col, row) shows, the square's top left block at (squareCol, squareRow).
Part PartAt(const PatternLayout& l, int32_t squareCol, int32_t squareRow, int32_t col, int32_t row)
{
    // The order of the tests is the precedence of the parts. It has to match DrawPattern, which
    // paints the strip and the boxes after the square and the gradient; otherwise PatternMoves
    // would describe a different picture from the one drawn.
    if (l.stripTop >= 0 && row >= l.stripTop && row < l.stripTop + l.stripRows) {
        return Part::Strip;
    }
    if ((col < l.nameCols && row < l.nameRows) ||
        (col < l.clockCols && row >= l.clockTop && row < l.clockTop + l.clockRows)) {
        return Part::Box;
    }
    if (l.square > 0 && col >= squareCol && col < squareCol + l.square && row >= squareRow &&
        row < squareRow + l.square) {
        return Part::Square;
    }
    return Part::Gradient;
}

}  // namespace

// With 704x576 and a name of three characters this gives 44 x 36 blocks, scale 4, a name box of 6
// x 4 and a clock box of 30 x 4 from row 31, the strip in row 35, and a square of side 6
// travelling in the 27 rows from row 4.
PatternLayout LayoutPattern(int32_t width, int32_t height, const std::string& name)
{
    PatternLayout l;
    l.width = width;
    l.height = height;
    l.cols = CeilDiv(width, 16);
    l.rows = CeilDiv(height, 16);
    // The strip, the clock and the square are placed by whole blocks, while cols and rows also
    // count a block cut off by the edge: 1080 lines make 68 rows, of which 67 are whole.
    const int32_t wholeCols = width / 16;
    const int32_t wholeRows = height / 16;
    l.scale = std::max(1, height / 144);
    const int32_t s = l.scale;
    // The text starts 4 * s from the left, takes 6 * s a character, and DrawPatternText adds 2 * s
    // to its band. The 13 * s of the rows are the same 4 * s above and the band's height of 9 * s.
    l.nameCols = std::min(l.cols, CeilDiv(4 * s + static_cast<int32_t>(name.size()) * 6 * s + 2 * s, 16));
    l.nameRows = CeilDiv(13 * s, 16);
    l.clockCols = std::min(l.cols, CeilDiv(4 * s + kClockLength * 6 * s + 2 * s, 16));
    l.clockRows = CeilDiv(13 * s, 16);
    // A box that leaves only a few columns beside it takes the whole width, so no gradient is left
    // there for PatternMoves to find a source for. With 44 columns, a box of 40 leaves 4 and
    // becomes 44.
    for (int32_t* boxCols : {&l.nameCols, &l.clockCols}) {
        if (l.cols - *boxCols < kNarrowestGradient) {
            *boxCols = l.cols;
        }
    }
    // A width of 704 gives cells of one block, 44 a row; 1920 gives cells of two blocks, 60 a row.
    // Both hold the 42 cells in one row of cells.
    l.cell = std::max(1, width / 704);
    l.cellsPerRow = wholeCols / l.cell;
    // With at least two cells a row both marks lie in the first row of cells, where PatternMoves
    // copies them from.
    if (l.cellsPerRow >= 2) {
        l.stripRows = CeilDiv(kStripCells, l.cellsPerRow) * l.cell;
        l.stripTop = wholeRows - l.stripRows;
    }
    // This also catches the -1 left when the strip was skipped above. The extra 1 keeps at least
    // one block row between the two boxes for the square.
    if (l.stripTop < l.nameRows + l.clockRows + 1) {
        l.stripTop = -1;  // no room
        l.stripRows = 0;
    }
    // Without a strip the clock moves down to the last whole rows.
    l.clockTop = (l.stripTop >= 0 ? l.stripTop : wholeRows) - l.clockRows;
    l.travelTop = l.nameRows;
    l.travelRows = std::max(0, l.clockTop - l.nameRows);
    // When no rows are left to travel in, this becomes 0, and the square is neither drawn nor
    // moved.
    l.square = std::min({std::max(1, height / 6 / 16), l.travelRows, wholeCols});
    return l;
}

// The column steps with each index, the row with every eighth. In the 704x576 layout the column
// bounces over 0 to 38 and the row over 4 to 25, so index 50 gives column 76 - 50 = 26 and row 4 +
// 6 = 10.
void PatternSquareAt(const PatternLayout& layout, int64_t index, int32_t* col, int32_t* row)
{
    *col = Bounce(index, layout.width / 16 - layout.square);
    *row = layout.travelTop + Bounce(index / 8, layout.travelRows - layout.square);
}

std::vector<uint8_t> DrawPattern(const PatternLayout& l, const std::string& name, int64_t index, int64_t clockSeconds,
                                 int64_t stripMs)
{
    const int32_t width = l.width;
    const int32_t height = l.height;
    const size_t lumaSize = static_cast<size_t>(width) * static_cast<size_t>(height);
    const int32_t cw = width / 2;
    const int32_t ch = height / 2;
    std::vector<uint8_t> picture(lumaSize + 2 * static_cast<size_t>(cw) * static_cast<size_t>(ch));
    uint8_t* y = picture.data();
    uint8_t* u = y + lumaSize;
    uint8_t* v = u + static_cast<size_t>(cw) * static_cast<size_t>(ch);
    // A gradient that moves left 4 pixels a picture, over eight colour bands.
    const int32_t phase = static_cast<int32_t>(((4 * index) % kPeriod + kPeriod) % kPeriod);
    // The luma depends only on the sum of column, row and phase, so one index more shows what lay
    // 4 pixels further right. PatternMoves builds its shift on this.
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t col = 0; col < width; ++col) {
            y[static_cast<size_t>(row) * width + col] =
                static_cast<uint8_t>(32 + 2 * ((col + row + phase) & (kPeriod - 1)));
        }
    }
    // The bands lie across the picture, so the colour is the same all along a row: a sideways copy
    // of gradient keeps it, while a vertical one could land in another band.
    static const uint8_t bandsU[8] = {128, 16, 166, 54, 202, 90, 240, 128};
    static const uint8_t bandsV[8] = {128, 146, 16, 34, 222, 240, 110, 128};
    for (int32_t row = 0; row < ch; ++row) {
        const int32_t band = row * 8 / ch;
        std::fill(u + static_cast<size_t>(row) * cw, u + static_cast<size_t>(row + 1) * cw, bandsU[band]);
        std::fill(v + static_cast<size_t>(row) * cw, v + static_cast<size_t>(row + 1) * cw, bandsV[band]);
    }
    if (l.square > 0) {
        int32_t sc = 0;
        int32_t sr = 0;
        PatternSquareAt(l, index, &sc, &sr);
        FillBlocks(y, width, height, sc, sr, sc + l.square, sr + l.square, kWhite);
    }
    if (l.stripTop >= 0) {
        // The whole width turns black, so blocks after the last cell look the same in each picture
        // and PatternMoves can leave them without a move.
        FillBlocks(y, width, height, 0, l.stripTop, l.cols, l.stripTop + l.stripRows, kBlack);
        const uint32_t time = StripTime(stripMs);
        for (int32_t cell = 0; cell < kStripCells; ++cell) {
            if (CellWhite(cell, time)) {
                const int32_t c = (cell % l.cellsPerRow) * l.cell;
                const int32_t r = l.stripTop + (cell / l.cellsPerRow) * l.cell;
                FillBlocks(y, width, height, c, r, c + l.cell, r + l.cell, kWhite);
            }
        }
    }
    const int32_t s = l.scale;
    const time_t shown = static_cast<time_t>(clockSeconds);
    struct tm t {};
    localtime_r(&shown, &t);
    char clock[32];
    std::strftime(clock, sizeof(clock), "%Y-%m-%d %H:%M:%S", &t);
    FillBlocks(y, width, height, 0, l.clockTop, l.clockCols, l.clockTop + l.clockRows, kBlack);
    // Centres the text band in the box's height: with scale 4 and 4 block rows it starts (64 - 36)
    // / 2 = 14 pixels below the box's top.
    DrawPatternText(y, width, height, 4 * s, l.clockTop * 16 + (l.clockRows * 16 - 9 * s) / 2, s, clock);
    FillBlocks(y, width, height, 0, 0, l.nameCols, l.nameRows, kBlack);
    DrawPatternText(y, width, height, 4 * s, 4 * s, s, name);
    return picture;
}

// Works from the layout alone and reads no pixels; the two indexes need not be neighbours. Without
// a strip it returns before touching *moves. When a gradient block finds no source, the other
// blocks still get their moves, but the result is false.
bool PatternMoves(const PatternLayout& l, int64_t from, int64_t to, int64_t stripMs, std::vector<BlockMove>* moves)
{
    if (l.stripTop < 0) {
        return false;
    }
    moves->assign(static_cast<size_t>(l.cols) * static_cast<size_t>(l.rows), BlockMove{});
    const uint32_t time = StripTime(stripMs);
    int32_t fromCol = 0;
    int32_t fromRow = 0;
    int32_t toCol = 0;
    int32_t toRow = 0;
    if (l.square > 0) {
        PatternSquareAt(l, from, &fromCol, &fromRow);
        PatternSquareAt(l, to, &toCol, &toRow);
    }
    // The gradient moves 4 pixels left a picture: a block shows what lay `shift` pixels right of it.
    const int32_t shift = static_cast<int32_t>(((4 * (to - from)) % kPeriod + kPeriod) % kPeriod);
    bool exact = true;
    for (int32_t row = 0; row < l.rows; ++row) {
        for (int32_t col = 0; col < l.cols; ++col) {
            BlockMove& m = (*moves)[static_cast<size_t>(row) * static_cast<size_t>(l.cols) + static_cast<size_t>(col)];
            switch (PartAt(l, toCol, toRow, col, row)) {
                case Part::Box:
                    break;  // still: a name, and a clock that changes with the second's key frame
                case Part::Strip: {
                    // A cell is a copy of the white or the black mark.
                    const int32_t stripRow = (row - l.stripTop) / l.cell;
                    const int32_t cell = stripRow * l.cellsPerRow + col / l.cell;
                    // Blocks right of the last whole cell or after cell 41 are black in both
                    // pictures and keep the default move.
                    if (col / l.cell < l.cellsPerRow && cell < kStripCells) {
                        const int32_t mark = CellWhite(cell, time) ? 0 : 1;
                        // Goes to the block at the same place inside the mark. With cells of one
                        // block, a black cell in column 5 gets dx = (1 + 0 - 5) * 16 = -64.
                        m.dx = (mark * l.cell + col % l.cell - col) * 16;
                        m.dy = (l.stripTop + (row - l.stripTop) % l.cell - row) * 16;
                    }
                    break;
                }
                case Part::Square:
                    // All blocks of the square share this one offset, so each reads the matching
                    // block of the old square.
                    m.dx = (fromCol - toCol) * 16;
                    m.dy = (fromRow - toRow) * 16;
                    break;
                case Part::Gradient: {
                    // The gradient `shift` pixels on, or whole periods before or after that,
                    // wherever the picture before shows gradient in both blocks the copy reads.
                    bool found = false;
                    // Tries the nearest periods in turn: shift, shift - 64, shift + 64, shift -
                    // 128 and so on, with enough steps to cross the picture either way. From one
                    // picture to the next shift is 4, so the candidates are 4, -60, 68.
                    for (int32_t k = 0; !found && k < 2 * l.width / kPeriod + 2; ++k) {
                        const int32_t dx = shift + kPeriod * ((k % 2 == 0) ? k / 2 : -(k + 1) / 2);
                        const int32_t x0 = col * 16 + dx;
                        if (x0 < 0 || x0 + 15 >= l.cols * 16) {
                            continue;
                        }
                        // A dx that is no multiple of 16 straddles two blocks, so both ends are
                        // tested. The square is taken at its old place, because the pixels come
                        // from the old picture.
                        if (PartAt(l, fromCol, fromRow, x0 / 16, row) == Part::Gradient &&
                            PartAt(l, fromCol, fromRow, (x0 + 15) / 16, row) == Part::Gradient) {
                            m.dx = dx;
                            found = true;
                        }
                    }
                    exact = exact && found;
                    break;
                }
            }
        }
    }
    return exact;
}

bool ReadPatternStrip(int32_t width, int32_t height, int32_t shownWidth, int32_t shownHeight,
                      const std::function<int32_t(int32_t x, int32_t y)>& luma, uint32_t* timeMs)
{
    // The empty name does no harm: a name changes only the width of its box, never the strip's
    // place.
    const PatternLayout l = LayoutPattern(width, height, "");
    if (l.stripTop < 0 || shownWidth <= 0 || shownHeight <= 0) {
        return false;
    }
    // The mean of the middle half of each cell, scaled to the shown size (at least one pixel).
    int32_t means[kStripCells];
    const int32_t side = l.cell * 16;
    for (int32_t cell = 0; cell < kStripCells; ++cell) {
        const int32_t x0 = (cell % l.cellsPerRow) * side;
        const int32_t y0 = (l.stripTop + (cell / l.cellsPerRow) * l.cell) * 16;
        // The middle half keeps clear of edges blurred by scaling. Cell 5 of a 704 wide picture
        // covers pixels 80 to 95 and is sampled from 84 up to 92, which is 42 up to 46 when shown
        // at 352. The product is taken in 64 bits so that large sizes do not overflow.
        const int32_t left = static_cast<int32_t>(int64_t{x0 + side / 4} * shownWidth / width);
        const int32_t right = std::max(left + 1, static_cast<int32_t>(int64_t{x0 + side * 3 / 4} * shownWidth / width));
        const int32_t top = static_cast<int32_t>(int64_t{y0 + side / 4} * shownHeight / height);
        const int32_t bottom =
            std::max(top + 1, static_cast<int32_t>(int64_t{y0 + side * 3 / 4} * shownHeight / height));
        int64_t sum = 0;
        for (int32_t y = top; y < bottom; ++y) {
            for (int32_t x = left; x < right; ++x) {
                sum += luma(std::min(x, shownWidth - 1), std::min(y, shownHeight - 1));
            }
        }
        means[cell] = static_cast<int32_t>(sum / ((right - left) * (bottom - top)));
    }
    // Drawn marks differ by 235 - 16 = 219. A difference below 64, or a negative one from swapped
    // marks, means there is no readable strip.
    if (means[0] - means[1] < 64) {
        return false;
    }
    // Taking the threshold from the marks themselves lets the reading follow a changed brightness
    // or contrast; unchanged marks give 125.
    const int32_t threshold = (means[0] + means[1]) / 2;
    uint32_t time = 0;
    uint32_t crc = 0;
    for (int32_t cell = 2; cell < kStripCells; ++cell) {
        const uint32_t bit = means[cell] > threshold ? 1u : 0u;
        if (cell < 34) {
            time = (time << 1) | bit;
        } else {
            crc = (crc << 1) | bit;
        }
    }
    // *timeMs is written only once the CRC holds, so the caller's value survives a failed reading.
    if (crc != Crc8(time)) {
        return false;
    }
    *timeMs = time;
    return true;
}

// Paints a band of 9 * scale rows, then the glyphs one scale inside it. A character takes 6 *
// scale columns, five for the glyph and one for the gap. The position may lie partly or wholly
// outside the picture, as everything is clipped.
void DrawPatternText(uint8_t* picture, int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t scale,
                     const std::string& text)
{
    uint8_t* y = picture;
    uint8_t* u = y + static_cast<size_t>(width) * static_cast<size_t>(height);
    uint8_t* v = u + static_cast<size_t>(width / 2) * static_cast<size_t>(height / 2);
    const int32_t cellW = 6 * scale;
    const int32_t cellH = 9 * scale;
    const int32_t boxW = static_cast<int32_t>(text.size()) * cellW + 2 * scale;
    for (int32_t row = std::max(0, y0); row < y0 + cellH && row < height; ++row) {
        for (int32_t col = std::max(0, x0); col < x0 + boxW && col < width; ++col) {
            y[row * width + col] = kBlack;
            // With an odd width or height the last luma column or row has no chroma sample: at
            // width 5, column 4 would need sample 2 of 2.
            if (row / 2 < height / 2 && col / 2 < width / 2) {
                u[(row / 2) * (width / 2) + col / 2] = kGrey;
                v[(row / 2) * (width / 2) + col / 2] = kGrey;
            }
        }
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* rows = GlyphOf(text[i]);
        // The position comes from i, so a character without a glyph still takes up its place.
        if (rows == nullptr) {
            continue;
        }
        const int32_t left = x0 + scale + static_cast<int32_t>(i) * cellW;
        for (int32_t r = 0; r < 7; ++r) {
            for (int32_t c = 0; c < 5; ++c) {
                if ((rows[r] & (0x10 >> c)) == 0) {
                    continue;
                }
                // Each dot of the font becomes a square of scale x scale pixels, clipped pixel by
                // pixel so that text at an edge is cut rather than dropped.
                for (int32_t dy = 0; dy < scale; ++dy) {
                    for (int32_t dx = 0; dx < scale; ++dx) {
                        const int32_t px = left + c * scale + dx;
                        const int32_t py = y0 + scale + r * scale + dy;
                        if (px >= 0 && py >= 0 && px < width && py < height) {
                            y[py * width + px] = kWhite;
                        }
                    }
                }
            }
        }
    }
}
