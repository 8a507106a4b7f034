// Column widths that keep a report list's heads readable. UI thread only.
#pragma once

#include <string>

class CListCtrl;

namespace qel::toolkit {

// width, or more when the head's text in the list's header font would be cut at width.
int ColumnWidthForHead(CListCtrl& list, const std::string& head, int width);

// width, or more when a cell's text in the list's font would be cut at width.
int ColumnWidthForText(CListCtrl& list, const std::string& text, int width);

}  // namespace qel::toolkit
