// Column widths that keep a report list's heads readable. UI thread only.
#pragma once

#include <string>

class CListCtrl;

namespace qel::toolkit {

// width, or more when the head's text in the list's header font would be cut at width.
int ColumnWidthForHead(CListCtrl& list, const std::string& head, int width);

// Narrows the columns of list that are wider than their heads need, each in proportion to its
// room, until every column fits the list's width (so that none is cut at the list's edge); a
// column is never narrowed below what its head needs, and hidden columns (width 0) stay hidden.
void FitColumnsToList(CListCtrl& list);

// width, or more when a cell's text in the list's font would be cut at width.
int ColumnWidthForText(CListCtrl& list, const std::string& text, int width);

// While the mouse rests on a cell whose text the list cuts where it shows it (at the cell's edge,
// or at the list's visible edge when the cell reaches past it), a tip shows the cell's whole text.
// Once per list.
void TipCutCells(CListCtrl& list);

}  // namespace qel::toolkit
