/*
 * Draws a list control's column header from three small bitmaps in place of Qt's own painting.
 * SubclassHeaderOf installs a Painter as event filter on the header's viewport; on a paint event
 * it collects the visible sections into columns and hands them to Paint. The images are set per
 * control, while the text colour is shared by all of them.
 */
#include "ui/toolkit/skinheader.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QTreeWidget>

#include "platform/ui/cdc.h"
#include "ui/toolkit/skinpaint.h"
#include "ui/toolkit/tabctrl.h"

namespace {
COLORREF& HeaderTextColor()
{
    static COLORREF color = RGB(0xE6, 0xEA, 0xF0);
    return color;
}
constexpr int kImageHeight = 16;
}  // namespace

// Paints the header widget instead of its own paint.
class CSkinHeaderCtrl::Painter : public QObject {
public:
    Painter(CSkinHeaderCtrl* owner, QHeaderView* header) : owner_(owner), header_(header)
    {
        header->viewport()->installEventFilter(this);
        header->viewport()->update();
    }
    ~Painter() override
    {
        if (header_)
            header_->viewport()->removeEventFilter(this);
    }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (!header_ || object != header_->viewport() || event->type() != QEvent::Paint)
            return false;
        QWidget* viewport = header_->viewport();
        std::vector<Column> columns;
        for (int i = 0; i < header_->count(); ++i) {
            if (header_->isSectionHidden(i))
                continue;
            // Relative to the viewport, so it follows horizontal scrolling and may be negative.
            // The loop runs in logical order; order holds the visual place, which changes when a
            // column is moved.
            int x = header_->sectionViewportPosition(i);
            Column c;
            c.rect = RECT{x, 0, x + header_->sectionSize(i), viewport->height()};
            c.order = header_->visualIndex(i);
            c.text = header_->model()->headerData(i, Qt::Horizontal).toString().left(255).toStdString();
            columns.push_back(c);
        }
        CDC dc(viewport);
        owner_->Paint(&dc, RECT{0, 0, viewport->width(), viewport->height()}, columns);
        // True stops the event here, so the header does not paint over this drawing; other events
        // return false and keep their normal handling.
        return true;
    }

private:
    CSkinHeaderCtrl* owner_;
    QPointer<QHeaderView> header_;
};

CSkinHeaderCtrl::CSkinHeaderCtrl() = default;
CSkinHeaderCtrl::~CSkinHeaderCtrl() = default;

bool CSkinHeaderCtrl::SubclassHeaderOf(CListCtrl* list)
{
    auto* tree = list ? qobject_cast<QTreeWidget*>(list->GetWidget()) : nullptr;
    if (tree == nullptr || tree->header() == nullptr)
        return false;
    painter_ = std::make_unique<Painter>(this, tree->header());
    return true;
}

void CSkinHeaderCtrl::SetImages(HBITMAP start, HBITMAP span, HBITMAP end)
{
    // Only the handles are kept and used again at each Paint, so the bitmaps must stay alive as
    // long as the header is painted; 0 leaves that piece out.
    start_ = start;
    span_ = span;
    end_ = end;
}

void CSkinHeaderCtrl::SetTextColor(COLORREF color)
{
    HeaderTextColor() = color;
}

COLORREF CSkinHeaderCtrl::GetTextColor()
{
    return HeaderTextColor();
}

void CSkinHeaderCtrl::Paint(CDC* target, const RECT& client, const std::vector<Column>& columns) const
{
    CMemDC dc(target, &client);
    dc.FillSolidRect(&client, 0x282828);
    // The width test matters for narrow columns: one 3 pixels wide asks for a middle of 3 - 4 =
    // -1.
    auto piece = [&dc](HBITMAP image, int x, int width, int sourceWidth) {
        if (image != 0 && width > 0)
            qel::toolkit::PaintBitmapPart(&dc, image, RECT{x, 0, x + width, kImageHeight},
                                          RECT{0, 0, sourceWidth, kImageHeight});
    };
    piece(span_, 2, client.right - 2, 1);
    CFont font;
    font.CreatePointFont(80, "Ms Shell Dlg");
    CFont* old = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(HeaderTextColor());
    for (const Column& c : columns) {
        const RECT& r = c.rect;
        if (c.order == 0) {
            piece(start_, r.left, 2, 2);
        } else {
            // For a column from 100 to 180 that is not first, the separator covers 99 to 101, one
            // span pixel sits at 101, the middle fills 102 to 178 and the end image 178 to 180.
            RECT separator{r.left - 1, 0, r.left + 1, kImageHeight};
            dc.FillSolidRect(&separator, RGB(0, 0, 0));
            piece(span_, r.left + 1, 1, 1);
        }
        piece(span_, r.left + 2, r.right - r.left - 4, 1);
        piece(end_, r.right - 2, 2, 2);
        RECT text{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        dc.DrawText(c.text, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    // font is declared after dc and so destroyed before it; the old font has to be selected back
    // first.
    dc.SelectObject(old);
}
