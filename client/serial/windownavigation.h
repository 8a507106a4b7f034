// Where the control keyboard's arrow keys move the selected window on a page: for the layouts of
// 4, 6, 8, 9, 13, 16, 20, 25 and 36 windows, the left, right, upper and lower neighbour of each
// window. The square layouts wrap within the row and the column; 6, 8, 13 and 20 follow their
// large-window shapes. No Qt.
#pragma once

enum class NavDirection { kLeft = 0, kRight = 1, kUp = 2, kDown = 3 };

// The 1-based neighbour of the 0-based window place on a page of layout windows; 0 when the
// layout has no table (one window, counts not listed) or place is off the page.
int WindowNeighbour(int layout, int place, NavDirection direction);
