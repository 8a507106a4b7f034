// CSkinHeaderCtrl: draws a report list's column header from three skin images (start, span,
// end; not owned) with the header text colour, through an off-screen DC. UI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"

class CSkinHeaderCtrl {
public:
    CSkinHeaderCtrl();
    ~CSkinHeaderCtrl();
    CSkinHeaderCtrl(const CSkinHeaderCtrl&) = delete;
    CSkinHeaderCtrl& operator=(const CSkinHeaderCtrl&) = delete;

    // Takes over the painting of the list's own header.
    bool SubclassHeaderOf(CListCtrl* list);
    void SetImages(HBITMAP start, HBITMAP span, HBITMAP end);
    static void SetTextColor(COLORREF color);
    static COLORREF GetTextColor();

    struct Column {
        RECT rect;
        int order;
        std::string text;
    };
    // Paints the header of the client size with its columns into dc.
    void Paint(CDC* dc, const RECT& client, const std::vector<Column>& columns) const;

private:
    class Painter;
    std::unique_ptr<Painter> painter_;
    HBITMAP start_ = 0, span_ = 0, end_ = 0;
};
