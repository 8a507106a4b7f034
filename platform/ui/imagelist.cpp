/*
 * Keeps equally sized pictures as icons and shows one of them under the pointer during a drag.
 * Create sets the size and has to come first, as both Add methods refuse a list without one; the
 * strip version cuts its bitmap and hands each piece to the single picture version. BeginDrag
 * copies a picture into a state shared by all lists, DragEnter builds the window from it, DragMove
 * places it and EndDrag clears both.
 */
#include "platform/ui/imagelist.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <memory>

#include "platform/ui/cwnd.h"
#include "platform/ui/gdi.h"

namespace {

// A null picture means no drag has begun, a null window that none is shown yet.
struct DragState {
    QPixmap picture;
    POINT hotSpot{0, 0};
    QLabel* window = nullptr;
};

// Built at first use, because a QPixmap needs the application object to exist.
DragState& Drag()
{
    static DragState state;
    return state;
}

}  // namespace

CImageList::~CImageList()
{
    DeleteImageList();
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    (void)grow;
    if (cx <= 0 || cy <= 0)
        return FALSE;
    cx_ = cx;
    cy_ = cy;
    flags_ = flags;
    icons_.clear();
    // A negative size would turn into a huge one in the cast.
    icons_.reserve(static_cast<size_t>(std::max(initial, 0)));
    return TRUE;
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask)
{
    if (!IsCreated() || bitmap == nullptr)
        return -1;
    std::shared_ptr<QImage> image = bitmap->Image();
    if (image == nullptr || image->isNull() || image->width() < cx_)
        return -1;
    // The mask is cut out of a converted copy with four bytes a pixel, which the row access below
    // relies on.
    QImage strip = image->convertToFormat(QImage::Format_ARGB32);
    if (flags_ & ILC_MASK) {
        const QRgb key = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
        for (int y = 0; y < strip.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(strip.scanLine(y));
            for (int x = 0; x < strip.width(); ++x)
                if ((row[x] & 0x00FFFFFF) == (key & 0x00FFFFFF))
                    row[x] = 0;
        }
    }
    const int first = GetImageCount();
    // A remainder narrower than a picture is dropped: 40 pixels at width 16 give pictures at 0 and
    // 16. A strip lower than the list's height is stretched by the other Add.
    for (int x = 0; x + cx_ <= strip.width(); x += cx_)
        Add(QPixmap::fromImage(strip.copy(x, 0, cx_, std::min(cy_, strip.height()))));
    return first;
}

int CImageList::Add(const QPixmap& picture)
{
    if (!IsCreated() || picture.isNull())
        return -1;
    QPixmap sized = picture.size() == QSize(cx_, cy_)
                        ? picture
                        : picture.scaled(cx_, cy_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    icons_.emplace_back(sized);
    return GetImageCount() - 1;
}

BOOL CImageList::GetImageSize(int* cx, int* cy) const
{
    if (!IsCreated())
        return FALSE;
    if (cx != nullptr)
        *cx = cx_;
    if (cy != nullptr)
        *cy = cy_;
    return TRUE;
}

QIcon CImageList::Icon(int index) const
{
    if (index < 0 || index >= GetImageCount())
        return QIcon();
    return icons_[static_cast<size_t>(index)];
}

BOOL CImageList::DeleteImageList()
{
    const bool had = IsCreated();
    icons_.clear();
    // A width of zero is what marks the list as not created.
    cx_ = cy_ = 0;
    return had ? TRUE : FALSE;
}

BOOL CImageList::BeginDrag(int index, POINT hotSpot)
{
    if (index < 0 || index >= GetImageCount())
        return FALSE;
    // Must come before the new values are set, since it clears the picture and hot spot.
    EndDrag();
    Drag().picture = icons_[static_cast<size_t>(index)].pixmap(cx_, cy_);
    Drag().hotSpot = hotSpot;
    return TRUE;
}

BOOL CImageList::DragEnter(CWnd* lockWindow, POINT screenPoint)
{
    (void)lockWindow;
    DragState& drag = Drag();
    if (drag.picture.isNull())
        return FALSE;
    if (drag.window == nullptr) {
        auto* window = new QLabel();
        window->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                               Qt::WindowDoesNotAcceptFocus);
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->setAttribute(Qt::WA_TransparentForMouseEvents);
        window->setWindowOpacity(0.7);
        window->setPixmap(drag.picture);
        window->resize(drag.picture.size());
        drag.window = window;
    }
    drag.window->show();
    return DragMove(screenPoint);
}

BOOL CImageList::DragMove(POINT screenPoint)
{
    DragState& drag = Drag();
    if (drag.window == nullptr)
        return FALSE;
    // With hot spot (-1, -1), a pointer at (100, 120) puts the window at (101, 121).
    drag.window->move(screenPoint.x - drag.hotSpot.x, screenPoint.y - drag.hotSpot.y);
    return TRUE;
}

void CImageList::EndDrag()
{
    DragState& drag = Drag();
    if (drag.window != nullptr) {
        drag.window->hide();
        // Qt deletes the label later, from the event loop, so the pointer is cleared at once.
        drag.window->deleteLater();
        drag.window = nullptr;
    }
    drag.picture = QPixmap();
    drag.hotSpot = POINT{0, 0};
}

QLabel* CImageList::DragWindow()
{
    return Drag().window;
}
