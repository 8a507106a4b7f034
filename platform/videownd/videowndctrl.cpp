/*
 * Runs a grid of video windows inside one widget: it computes the layout, places the windows,
 * paints frames and pictures, and turns the mouse into events for a host. The host's numbered
 * calls reach the public methods through kDispatch; those that change paging or size end in
 * Relayout, which gives each cell a rectangle through PlaceCell. PlaceCell then derives visibility
 * and surface sizes from the cell's state, so a changed flag takes effect when the cell is placed
 * again. New video pictures take another path: they are queued by window handle and painted
 * together into the top-level window's buffer. CreateControlWindow has to run first, because it
 * fills the cells the other methods work on.
 */
#include "platform/videownd/videowndctrl.h"

#include <QBackingStore>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstdlib>

#include "base/ov_api/ov_path.h"
#include "platform/component/dispatchtable.h"
#include "platform/surface/videosurface.h"
#include "platform/ui/uiqueue.h"
#include "platform/videownd/videocellwnd.h"

namespace qel::videownd {

using qel::component::DISPATCH_METHOD;
using qel::component::DISPATCH_PROPERTYGET;
using qel::component::DISPATCH_PROPERTYPUT;
using qel::component::Variant;

namespace {

constexpr int kBorder = 2;         // frame around each window's video
constexpr int kDragSlop = 6;       // pixels a pressed button moves before it drags
constexpr UINT kCellIdBase = 100;  // child ids of the windows' video

// A COLORREF keeps red in its lowest byte, so 0x000000FF comes out as pure red.
QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

RECT Rect(int left, int top, int right, int bottom)
{
    return RECT{left, top, right, bottom};
}

// Right and bottom lie just outside the rectangle, so equal edges already mean empty, and so do
// reversed ones.
bool IsEmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// Where a window's picture goes inside it: at its own size in the middle, made smaller with its
// shape kept only when the window is smaller. A state picture (a digit) stretched over a large
// window no longer reads as what it shows.
QRect PictureRect(const QRect& inside, const QSize& picture)
{
    // A 200 x 100 picture in a 100 x 100 area is scaled to 100 x 50 and placed 25 pixels down; a
    // 20 x 20 one keeps its size and gets a margin of 40 on each side.
    const QSize size = picture.width() <= inside.width() && picture.height() <= inside.height()
                           ? picture
                           : picture.scaled(inside.size(), Qt::KeepAspectRatio);
    return QRect(inside.left() + (inside.width() - size.width()) / 2,
                 inside.top() + (inside.height() - size.height()) / 2, size.width(), size.height());
}

// Whether window w shows whole, nothing over it, in its top-level window top: shown, no window of
// its own lies over it, and at every level up to top it lies within its parent, unmasked, with no
// shown sibling above it that touches it. Its rectangle in top's coordinates goes to rect.
bool ShowsWhole(const QWidget* w, const QWidget* top, QRect* rect)
{
    // The caller writes pixels past Qt's own painting, which would ignore disabled updates and
    // leave out a graphics effect.
    if (!w->isVisible() || !w->updatesEnabled() || w->graphicsEffect() != nullptr) {
        return false;
    }
    for (const QObject* child : w->children()) {
        if (child->isWidgetType() && static_cast<const QWidget*>(child)->isVisible()) {
            return false;
        }
    }
    QRect r = w->rect();
    const QWidget* at = w;
    // At the top of each pass r is in the coordinates of at; the walk ends when at is top, which
    // leaves r in top's coordinates.
    while (at != top) {
        const QWidget* parent = at->parentWidget();
        // Running out of parents or meeting another top-level window means that top does not hold
        // this widget. A mask could cut away part of the rectangle.
        if (parent == nullptr || at->isWindow() || !at->mask().isEmpty()) {
            return false;
        }
        // The shift into the parent's coordinates has to come before the two tests below, since
        // parent->rect() and a sibling's geometry() are both given in them.
        r.translate(at->pos());
        if (!parent->rect().contains(r)) {
            return false;
        }
        const QObjectList& siblings = parent->children();
        // Qt keeps child widgets in stacking order, the topmost last, so the siblings that can
        // cover this one are those after it in the list.
        for (qsizetype k = siblings.indexOf(const_cast<QWidget*>(at)) + 1; k < siblings.size(); ++k) {
            const QObject* sibling = siblings[k];
            if (sibling->isWidgetType()) {
                const auto* s = static_cast<const QWidget*>(sibling);
                if (!s->isWindow() && s->isVisible() && s->geometry().intersects(r)) {
                    return false;
                }
            }
        }
        at = parent;
    }
    *rect = r;
    return true;
}

// A cell grid of cols x rows in w x h: the rectangle of the cells (c, r) to (c + cw, r + ch).
RECT GridRect(int cols, int rows, int w, int h, int c, int r, int cw, int ch)
{
    // Both edges come from the same formula, so neighbours share an edge and rounding leaves no
    // gap: three columns in a width of 100 run 0-33, 33-66 and 66-100.
    return Rect(c * w / cols, r * h / rows, (c + cw) * w / cols, (r + ch) * h / rows);
}

}  // namespace

// Returns exactly count rectangles, or one when count is below 1. Relayout and PlaceSubWindows
// index the result without a check and depend on that. In the layouts with a large window, that
// window is number 0.
std::vector<RECT> LayoutRects(int count, int width, int height)
{
    std::vector<RECT> out;
    if (count < 1) {
        count = 1;
    }
    // Fills the grid row by row from the top left; with 4 columns, window 6 lands in column 2 of
    // row 1.
    auto grid = [&](int cols, int rows) {
        for (int k = 0; k < count; ++k) {
            out.push_back(GridRect(cols, rows, width, height, k % cols, k / cols, 1, 1));
        }
    };
    switch (count) {
        case 6:  // one large window (2 x 2) and five around it on a 3 x 3 grid
            out.push_back(GridRect(3, 3, width, height, 0, 0, 2, 2));
            out.push_back(GridRect(3, 3, width, height, 2, 0, 1, 1));
            out.push_back(GridRect(3, 3, width, height, 2, 1, 1, 1));
            for (int c = 0; c < 3; ++c) {
                out.push_back(GridRect(3, 3, width, height, c, 2, 1, 1));
            }
            break;
        case 8:  // one large window (3 x 3) and seven around it on a 4 x 4 grid
            out.push_back(GridRect(4, 4, width, height, 0, 0, 3, 3));
            for (int r = 0; r < 3; ++r) {
                out.push_back(GridRect(4, 4, width, height, 3, r, 1, 1));
            }
            for (int c = 0; c < 4; ++c) {
                out.push_back(GridRect(4, 4, width, height, c, 3, 1, 1));
            }
            break;
        case 13: {  // one large window (2 x 2) in the middle of a 4 x 4 grid and twelve around it
            out.push_back(GridRect(4, 4, width, height, 1, 1, 2, 2));
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) {
                    if ((r == 1 || r == 2) && (c == 1 || c == 2)) {
                        continue;
                    }
                    out.push_back(GridRect(4, 4, width, height, c, r, 1, 1));
                }
            }
            break;
        }
        case 20:
            grid(5, 4);
            break;
        default: {
            // The smallest square side that holds count gives the columns, and the rows are
            // rounded up. For 10 windows that is 4 columns and (10 + 3) / 4 = 3 rows, with the
            // last two places left free.
            const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
            grid(cols, (count + cols - 1) / cols);
            break;
        }
    }
    return out;
}

int RenderWindowWidth(int32_t renderHandle)
{
    // Render handles travel as signed 32-bit numbers through the dispatch calls; the cast undoes
    // the one made in GetRenderHandle.
    auto surface = VideoSurfaceRegistry::instance().find(static_cast<uint32_t>(renderHandle));
    return surface ? surface->width() : 0;
}

// When it returns false, *client is left as it was. A window that PlaceCell has hidden for lack of
// room has a surface of size 0 and so fails here too.
bool GetRenderClientRect(int32_t renderHandle, RECT* client)
{
    auto surface = VideoSurfaceRegistry::instance().find(static_cast<uint32_t>(renderHandle));
    if (!surface || client == nullptr || surface->width() <= 0 || surface->height() <= 0)
        return false;
    *client = RECT{0, 0, surface->width(), surface->height()};
    return true;
}

// What one window holds. Cells exist for all kMaxWindows windows whatever the layout shows, so
// text, picture and modes survive a change of page or window count.
struct CVideoWndCtrl::Cell {
    std::unique_ptr<CVideoCellWnd> video;
    QLabel* label = nullptr;  // owned by the control's widget
    std::string text;
    std::string picture;  // the picture file shown instead of the text
    bool hasPicture = false;
    QPixmap pixmap;  // painted by the control itself, so a disabled control shows it unchanged
    COLORREF textColour = 0x000000FF;
    bool background = true;  // TRUE of dispid 23: background and text instead of the video
    // A drag that begins in this window reports a box (VWE_SIT_BOX) instead of moving the video to
    // another window.
    bool sit = false;
    // A click in this window also reports a direction and a step, measured from its middle.
    bool simulate = false;
    RECT rect{0, 0, 0, 0};  // in the control's client area; empty when not shown
    // Not empty while the window is split; the window's own video is hidden then.
    std::vector<std::unique_ptr<CVideoCellWnd>> subs;
};

// Defined here because cells_ holds unique_ptr<Cell>, which needs the complete Cell that the
// header only declares.
CVideoWndCtrl::CVideoWndCtrl() = default;

// The video windows go first, while the rest of the control still stands. Left to member
// destruction, cells_ would go last, after pictures_ and life_, which the picture handlers of
// those windows use.
CVideoWndCtrl::~CVideoWndCtrl()
{
    for (auto& cell : cells_) {
        if (cell) {
            cell->subs.clear();
            cell->video.reset();
        }
    }
}

// Returns 0 when the window cannot be created. Until this has run, the entries of cells_ are null,
// which is why the methods test the cell as well as the window number.
HWND CVideoWndCtrl::CreateControlWindow(HWND parent, const RECT& rect, UINT id)
{
    CWnd* parentWnd = CWnd::FromHandle(parent);
    if (!Create("VideoWndCtrl", "", WS_CHILD | WS_VISIBLE, rect, parentWnd, id)) {
        return 0;
    }
    QWidget* w = GetWidget();
    // OnPaint fills the whole widget itself, so Qt need not clear the background first, which
    // would flicker.
    w->setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports moves only while a button is down, and the host would miss
    // VWE_MOUSE_MOVE for a free pointer.
    w->setMouseTracking(true);
    for (int i = 0; i < kMaxWindows; ++i) {
        auto cell = std::make_unique<Cell>();
        cell->video = std::make_unique<CVideoCellWnd>();
        cell->video->Create(0, RECT{0, 0, 1, 1}, this, kCellIdBase + static_cast<UINT>(i));
        // Mouse input falls through the video, and through the label below, to the control, whose
        // handlers find the window with WindowAt.
        cell->video->GetWidget()->setAttribute(Qt::WA_TransparentForMouseEvents);
        HandPicturesTo(*cell->video);
        cell->label = new QLabel(w);
        cell->label->setAttribute(Qt::WA_TransparentForMouseEvents);
        cell->label->setAlignment(Qt::AlignCenter);
        cell->label->setWordWrap(true);
        cell->label->hide();
        cells_[static_cast<size_t>(i)] = std::move(cell);
    }
    Relayout();
    return m_hWnd;
}

// Call it after the cell's Create, since the handle is read here. The handler keeps the handle and
// not a pointer, because a sub-window may be destroyed between queueing its picture and painting
// it.
void CVideoWndCtrl::HandPicturesTo(CVideoCellWnd& cell)
{
    const HWND window = cell.m_hWnd;
    cell.SetPictureHandler([this, window] { QueuePicture(window); });
}

// Pictures that arrive before the queued paint runs join the same pass: the first one posts the
// task, later ones just add their handle. The same window may be listed twice.
void CVideoWndCtrl::QueuePicture(HWND window)
{
    pictures_.push_back(window);
    if (picturesQueued_) {
        return;
    }
    picturesQueued_ = true;
    // The task can outlive the control. It holds a weak reference to life_ and leaves this alone
    // once that has expired.
    qel::ui::RunOnUiThread([this, life = std::weak_ptr<int>(life_)] {
        if (!life.expired()) {
            PaintPictures();
        }
    });
}

void CVideoWndCtrl::PaintPictures()
{
    // The flag is cleared and the list emptied before any painting, so a picture that arrives from
    // now on queues a new pass, and the early returns below cannot leave the queue blocked.
    picturesQueued_ = false;
    std::vector<HWND> due;
    due.swap(pictures_);
    QWidget* w = GetWidget();
    if (w == nullptr) {
        return;
    }
    QWidget* top = w->window();
    QBackingStore* store = w->backingStore();
    QWindow* screen = top->windowHandle();
    // Painting straight into the buffer needs a window that is on the screen and a buffer that
    // belongs to it. A pixel ratio of 1 lets widget coordinates serve as pixel positions.
    const bool direct = store != nullptr && screen != nullptr && screen->isExposed() &&
                        top->devicePixelRatio() == 1.0 && store->window() == screen;
    struct Target {
        CVideoCellWnd* cell;
        QRect rect;  // in the top-level window
    };
    std::vector<Target> targets;
    QRegion region;
    for (HWND window : due) {
        // A handle that leads to no cell window with a widget is skipped.
        auto* cell = dynamic_cast<CVideoCellWnd*>(CWnd::FromHandle(window));
        if (cell == nullptr || cell->GetWidget() == nullptr) {
            continue;
        }
        QRect rect;
        // Its next pictures are painted ahead while it is painted here.
        const bool whole = direct && ShowsWhole(cell->GetWidget(), top, &rect);
        // Decided anew on each pass, so a window that becomes covered stops having its pictures
        // painted ahead the next time it comes up here.
        cell->SetPaintAhead(whole);
        if (whole) {
            if (!region.intersects(rect)) {  // a window queued twice is painted once
                targets.push_back({cell, rect});
                region += rect;
            }
        } else {
            cell->GetWidget()->update();
        }
    }
    if (targets.empty()) {
        return;
    }
    // One beginPaint covers the regions of all targets, and the paint device is fetched inside the
    // beginPaint and endPaint pair, as QBackingStore requires.
    store->beginPaint(region);
    QPaintDevice* device = store->paintDevice();
    // The device type is checked before the cast; a buffer that is not an image leaves image null
    // and sends the targets to the usual repaint.
    QImage* image = device != nullptr && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    // The accepted formats all take 4 bytes per pixel, which the address computed below relies on.
    const bool paints = image != nullptr && image->devicePixelRatio() == 1.0 &&
                        (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32 ||
                         image->format() == QImage::Format_ARGB32_Premultiplied);
    QRegion painted;
    for (const Target& target : targets) {
        // The buffer may be smaller than the window's rectangle calls for; this test keeps the raw
        // write inside it.
        if (!paints || !image->rect().contains(target.rect)) {
            target.cell->GetWidget()->update();
            continue;
        }
        const size_t stride = static_cast<size_t>(image->bytesPerLine());
        // Address of the target's top left pixel: for a rectangle at (10, 2) and a stride of 400
        // bytes it is 2 * 400 + 10 * 4 = 840 bytes into the image.
        uint8_t* at =
            image->bits() + stride * static_cast<size_t>(target.rect.y()) + static_cast<size_t>(target.rect.x()) * 4;
        target.cell->PaintPicture(at, stride);
        painted += target.rect;
    }
    // Reached even when no target could be painted, so that beginPaint is closed; the flush has to
    // follow it.
    store->endPaint();
    // Targets that fell back to update() are not in painted and reach the screen with Qt's next
    // paint.
    if (!painted.isEmpty()) {
        store->flush(painted, screen);
    }
}

// Without a sink the event is dropped. The sink is called directly, so the host may call back into
// the control before Fire returns.
void CVideoWndCtrl::Fire(VideoWndEventId id, std::vector<Variant> args)
{
    if (sink_ != nullptr) {
        sink_->OnEvent(id, args);
    }
}

namespace {

using qel::component::ArgType;
using Args = const qel::component::DispatchArgs&;
using Ctrl = CVideoWndCtrl;

Variant Truth(BOOL b)
{
    return Variant::Bool(b != FALSE);
}

// Every method and the property by dispatch number with its arguments (videowndids.h).
const qel::component::DispatchTable<CVideoWndCtrl> kDispatch = {
    {VW_PROP_PLAY_COLOR, DISPATCH_PROPERTYGET, {}, [](Ctrl& c, Args) { return Variant::UInt32(c.GetPlayColor()); }},
    {VW_PROP_PLAY_COLOR,
     DISPATCH_PROPERTYPUT,
     {ArgType::kUInt32},
     [](Ctrl& c, Args a) {
         c.SetPlayColor(a.UInt(0));
         return Variant();
     }},
    {VW_PROP_SELECT_TOGGLES,
     DISPATCH_PROPERTYGET,
     {},
     [](Ctrl& c, Args) { return Variant::Bool(c.GetSelectToggles()); }},
    {VW_PROP_SELECT_TOGGLES,
     DISPATCH_PROPERTYPUT,
     {ArgType::kBool},
     [](Ctrl& c, Args a) {
         c.SetSelectToggles(a.Bool(0));
         return Variant();
     }},
    {VW_SET_WINDOW_COUNT,
     DISPATCH_METHOD,
     {ArgType::kInt32},
     [](Ctrl& c, Args a) { return Truth(c.SetWindowCount(a.Int(0))); }},
    {VW_ENLARGE,
     DISPATCH_METHOD,
     {ArgType::kBool},
     [](Ctrl& c, Args a) {
         c.Enlarge(a.Bool(0) ? TRUE : FALSE);
         return Variant();
     }},
    {VW_GET_SELECTED, DISPATCH_METHOD, {}, [](Ctrl& c, Args) { return Variant::Int32(c.GetSelectedWindow()); }},
    {VW_SELECT_WINDOW,
     DISPATCH_METHOD,
     {ArgType::kInt32},
     [](Ctrl& c, Args a) { return Truth(c.SelectWindow(a.Int(0))); }},
    {VW_GET_RENDER_HANDLE,
     DISPATCH_METHOD,
     {ArgType::kInt32},
     [](Ctrl& c, Args a) { return Variant::Int32(c.GetRenderHandle(a.Int(0))); }},
    {VW_SET_BACK_COLOR,
     DISPATCH_METHOD,
     {ArgType::kUInt32},
     [](Ctrl& c, Args a) { return Truth(c.SetBackColor(a.UInt(0))); }},
    {VW_SET_WINDOW_STATE,
     DISPATCH_METHOD,
     {ArgType::kInt32, ArgType::kBool},
     [](Ctrl& c, Args a) {
         c.SetWindowState(a.Int(0), a.Bool(1) ? TRUE : FALSE);
         return Variant();
     }},
    {VW_GET_SIT_MODE,
     DISPATCH_METHOD,
     {ArgType::kInt32},
     [](Ctrl& c, Args a) { return Variant::Int32(c.GetSitMode(a.Int(0)) ? 1 : 0); }},
    {VW_INITIALIZE, DISPATCH_METHOD, {ArgType::kString}, [](Ctrl&, Args) { return Variant::Int32(0); }},
    {VW_SET_SIT_MODE,
     DISPATCH_METHOD,
     {ArgType::kInt32, ArgType::kInt32},
     [](Ctrl& c, Args a) {
         // The host passes the mode as a number; anything but 0 switches it on.
         c.SetSitMode(a.Int(0), a.Int(1) != 0);
         return Variant();
     }},
    {VW_SET_MAX_WINDOWS,
     DISPATCH_METHOD,
     {ArgType::kInt32},
     [](Ctrl& c, Args a) { return Truth(c.SetMaxWindows(a.Int(0))); }},
    {VW_REPAINT_WINDOW,
     DISPATCH_METHOD,
     {ArgType::kInt32},
     [](Ctrl& c, Args a) {
         c.RepaintWindow(a.Int(0));
         return Variant();
     }},
    {VW_SET_SIMULATE_MODE,
     DISPATCH_METHOD,
     {ArgType::kInt32, ArgType::kInt32},
     [](Ctrl& c, Args a) {
         c.SetSimulateMode(a.Int(0), a.Int(1) != 0);
         return Variant();
     }},
    {VW_SET_MAX_PTZ_STEP,
     DISPATCH_METHOD,
     {ArgType::kInt32},
     [](Ctrl& c, Args a) {
         c.SetMaxPtzStep(a.Int(0));
         return Variant();
     }},
    {VW_GET_SIMULATE_MODE,
     DISPATCH_METHOD,
     {ArgType::kInt32},
     [](Ctrl& c, Args a) { return Variant::Int32(c.GetSimulateMode(a.Int(0)) ? 1 : 0); }},
    {VW_SET_WINDOW_TEXT,
     DISPATCH_METHOD,
     {ArgType::kInt32, ArgType::kString},
     [](Ctrl& c, Args a) {
         // One dispatch number serves both texts and pictures: from kPictureWindowBase up, the
         // string is a picture path and the window number is what remains after subtracting the
         // base.
         const int window = a.Int(0);
         if (window >= kPictureWindowBase) {
             c.SetWindowPicture(window - kPictureWindowBase, a.String(1));
         } else {
             c.SetWindowText(window, a.String(1), c.GetDefaultTextColor());
         }
         return Variant();
     }},
    {VW_SPLIT_WINDOW,
     DISPATCH_METHOD,
     {ArgType::kInt32, ArgType::kInt32},
     [](Ctrl& c, Args a) { return Variant::Int32(c.SplitWindow(a.Int(0), a.Int(1))); }},
    {VW_GET_SUB_RENDER_HANDLE,
     DISPATCH_METHOD,
     {ArgType::kInt32, ArgType::kInt32},
     [](Ctrl& c, Args a) { return Variant::Int32(c.GetSubRenderHandle(a.Int(0), a.Int(1))); }},
    {VW_END_SPLIT,
     DISPATCH_METHOD,
     {ArgType::kInt32},
     [](Ctrl& c, Args a) { return Variant::Int32(c.EndSplit(a.Int(0))); }},
    {VW_SET_DEFAULT_TEXT_COLOR,
     DISPATCH_METHOD,
     {ArgType::kUInt32},
     [](Ctrl& c, Args a) {
         c.SetDefaultTextColor(a.UInt(0));
         return Variant::Int32(0);
     }},
    {VW_SET_WINDOW_TEXT_COLOR,
     DISPATCH_METHOD,
     {ArgType::kInt32, ArgType::kString, ArgType::kUInt32},
     [](Ctrl& c, Args a) {
         const int window = a.Int(0);
         // SetWindowText returns nothing, so the result repeats the range test of Valid: 0 for a
         // window within the current maximum, -1 otherwise.
         c.SetWindowText(window, a.String(1), a.UInt(2));
         return Variant::Int32(window >= 0 && window < c.GetMaxWindows() ? 0 : -1);
     }},
};

}  // namespace

int CVideoWndCtrl::Invoke(qel::component::DISPID id, uint16_t kind, const std::vector<Variant>& args, Variant* result)
{
    return kDispatch.Invoke(*this, id, kind, args, result);
}

void CVideoWndCtrl::SetPlayColor(COLORREF colour)
{
    playColour_ = colour;
    Invalidate(FALSE);
}

// Zero and negative values become 1, the lowest step that OnLButtonUp reports.
void CVideoWndCtrl::SetMaxPtzStep(int step)
{
    maxPtzStep_ = static_cast<int16_t>(step > 0 ? step : 1);
}

// Ends enlarging and stays with the selected window, or with the first one shown when none is
// selected. With window 6 selected, a change to 4 windows shows 4 to 7. A count out of range
// changes nothing.
BOOL CVideoWndCtrl::SetWindowCount(int count)
{
    if (count < 1 || count > kMaxWindows) {
        return FALSE;
    }
    enlarged_ = false;
    count_ = count;
    ShowPageOf(selected_ >= 0 ? selected_ : first_);
    return TRUE;
}

void CVideoWndCtrl::ShowPageOf(int window)
{
    // Pages start at multiples of count_: window 10 with 4 to a page gives 10 - 10 % 4 = 8.
    // SetWindowCount keeps count_ at 1 or more, so the division is defined.
    first_ = window >= 0 ? window - window % count_ : 0;
    Relayout();
}

// Without a valid selection there is nothing to enlarge and the normal layout stays. first_ is not
// touched, so switching back shows the page it points to.
void CVideoWndCtrl::Enlarge(BOOL enlarge)
{
    enlarged_ = enlarge != FALSE && Valid(selected_);
    Relayout();
}

BOOL CVideoWndCtrl::SelectWindow(int window)
{
    if (!Valid(window)) {
        return FALSE;
    }
    if (selectToggles_ && window == selected_) {
        selected_ = -1;
        Invalidate(FALSE);
        return TRUE;
    }
    selected_ = window;
    // A new layout is needed when another window takes over the enlarged place or the window lies
    // on another page. Otherwise just the frames change and a repaint will do.
    if (enlarged_ || window < first_ || window >= first_ + count_) {
        ShowPageOf(window);
    } else {
        Invalidate(FALSE);
    }
    return TRUE;
}

// Gives 0 for a window out of range or before the control's window exists.
int32_t CVideoWndCtrl::GetRenderHandle(int window) const
{
    if (!Valid(window) || !cells_[static_cast<size_t>(window)]) {
        return 0;
    }
    return static_cast<int32_t>(cells_[static_cast<size_t>(window)]->video->GetRenderHandle());
}

BOOL CVideoWndCtrl::SetBackColor(COLORREF colour)
{
    backColour_ = colour;
    Invalidate(FALSE);
    return TRUE;
}

void CVideoWndCtrl::SetWindowState(int window, BOOL showBackground)
{
    if (!Valid(window) || !cells_[static_cast<size_t>(window)]) {
        return;
    }
    cells_[static_cast<size_t>(window)]->background = showBackground != FALSE;
    // Placing the cell again at its present rectangle makes the new flag show or hide the video
    // and the sub-windows.
    PlaceCell(window, cells_[static_cast<size_t>(window)]->rect);
    Invalidate(FALSE);
}

// Windows from count up get an empty rectangle from Relayout but keep their cells, so raising the
// limit brings them back with their text and modes. A selection beyond the limit is cleared.
BOOL CVideoWndCtrl::SetMaxWindows(int count)
{
    if (count < 1 || count > kMaxWindows) {
        return FALSE;
    }
    maxWindows_ = count;
    if (selected_ >= maxWindows_) {
        selected_ = -1;
    }
    Relayout();
    return TRUE;
}

void CVideoWndCtrl::RepaintWindow(int window)
{
    if (Valid(window) && cells_[static_cast<size_t>(window)]) {
        // The video is a widget of its own, so it is invalidated apart from the control, which
        // paints the frame and the picture.
        cells_[static_cast<size_t>(window)]->video->Invalidate(FALSE);
        Invalidate(FALSE);
    }
}

void CVideoWndCtrl::SetSitMode(int window, bool on)
{
    if (Valid(window) && cells_[static_cast<size_t>(window)]) {
        cells_[static_cast<size_t>(window)]->sit = on;
    }
}

void CVideoWndCtrl::SetSimulateMode(int window, bool on)
{
    if (Valid(window) && cells_[static_cast<size_t>(window)]) {
        cells_[static_cast<size_t>(window)]->simulate = on;
    }
}

bool CVideoWndCtrl::GetSitMode(int window) const
{
    return Valid(window) && cells_[static_cast<size_t>(window)] && cells_[static_cast<size_t>(window)]->sit;
}

bool CVideoWndCtrl::GetSimulateMode(int window) const
{
    return Valid(window) && cells_[static_cast<size_t>(window)] && cells_[static_cast<size_t>(window)]->simulate;
}

// The text replaces any picture the window showed. PlaceCell at the end decides whether the label
// shows, so an empty text hides it.
void CVideoWndCtrl::SetWindowText(int window, const std::string& text, COLORREF colour)
{
    if (!Valid(window) || !cells_[static_cast<size_t>(window)]) {
        return;
    }
    Cell& cell = *cells_[static_cast<size_t>(window)];
    cell.text = text;
    cell.textColour = colour;
    // The control paints the picture itself and has to repaint to remove it; the label takes care
    // of its own repaint.
    if (cell.hasPicture) {
        cell.picture.clear();
        cell.hasPicture = false;
        cell.pixmap = QPixmap();
        Invalidate(FALSE);
    }
    cell.label->setText(QString::fromStdString(text));
    QPalette palette = cell.label->palette();
    palette.setColor(QPalette::WindowText, ToQColor(colour));
    cell.label->setPalette(palette);
    PlaceCell(window, cell.rect);
}

// The path is kept and hasPicture is set even when the file does not load or the path is empty;
// the null pixmap then makes OnPaint draw nothing. The text is cleared, which hides the label.
void CVideoWndCtrl::SetWindowPicture(int window, const std::string& path)
{
    if (!Valid(window) || !cells_[static_cast<size_t>(window)]) {
        return;
    }
    Cell& cell = *cells_[static_cast<size_t>(window)];
    QImage image;
    if (!path.empty()) {
        image.load(QString::fromStdString(OV_NativePath(path)));
    }
    cell.text.clear();
    cell.picture = path;
    cell.hasPicture = true;
    cell.label->setText(QString());
    cell.pixmap = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    PlaceCell(window, cell.rect);
    Invalidate(FALSE);
}

std::string CVideoWndCtrl::WindowPicture(int window) const
{
    return Valid(window) && cells_[static_cast<size_t>(window)] ? cells_[static_cast<size_t>(window)]->picture : "";
}

// Splitting a split window again replaces its sub-windows, so callers must fetch the render
// handles anew through GetSubRenderHandle. A refused call returns -1 and leaves an earlier split
// in place.
int CVideoWndCtrl::SplitWindow(int window, int count)
{
    if (!Valid(window) || !cells_[static_cast<size_t>(window)] || count < 1 || count > kMaxSubWindows) {
        return -1;
    }
    Cell& cell = *cells_[static_cast<size_t>(window)];
    cell.subs.clear();
    for (int j = 0; j < count; ++j) {
        auto sub = std::make_unique<CVideoCellWnd>();
        // The one-pixel size is a start; PlaceCell below gives each sub-window its real place.
        sub->Create(0, RECT{0, 0, 1, 1}, this, 0);
        sub->GetWidget()->setAttribute(Qt::WA_TransparentForMouseEvents);
        HandPicturesTo(*sub);
        cell.subs.push_back(std::move(sub));
    }
    PlaceCell(window, cell.rect);
    return 0;
}

int32_t CVideoWndCtrl::GetSubRenderHandle(int window, int sub) const
{
    if (!Valid(window) || !cells_[static_cast<size_t>(window)]) {
        return 0;
    }
    const Cell& cell = *cells_[static_cast<size_t>(window)];
    if (sub < 0 || static_cast<size_t>(sub) >= cell.subs.size()) {
        return 0;
    }
    return static_cast<int32_t>(cell.subs[static_cast<size_t>(sub)]->GetRenderHandle());
}

// Succeeds for a window that is not split, too. The list must be empty before PlaceCell runs,
// since that is what lets the window's own video show again.
int CVideoWndCtrl::EndSplit(int window)
{
    if (!Valid(window) || !cells_[static_cast<size_t>(window)]) {
        return -1;
    }
    Cell& cell = *cells_[static_cast<size_t>(window)];
    for (auto& sub : cell.subs) {
        sub->DestroyWindow();
    }
    cell.subs.clear();
    PlaceCell(window, cell.rect);
    return 0;
}

bool CVideoWndCtrl::ShowsBackground(int window) const
{
    return Valid(window) && cells_[static_cast<size_t>(window)] && cells_[static_cast<size_t>(window)]->background;
}

std::string CVideoWndCtrl::WindowText(int window) const
{
    return Valid(window) && cells_[static_cast<size_t>(window)] ? cells_[static_cast<size_t>(window)]->text : "";
}

COLORREF CVideoWndCtrl::WindowTextColour(int window) const
{
    return Valid(window) && cells_[static_cast<size_t>(window)] ? cells_[static_cast<size_t>(window)]->textColour : 0;
}

RECT CVideoWndCtrl::WindowRect(int window) const
{
    return Valid(window) && cells_[static_cast<size_t>(window)] ? cells_[static_cast<size_t>(window)]->rect
                                                                : RECT{0, 0, 0, 0};
}

// The control keeps ownership; the pointer is null for a window out of range or not yet created.
CVideoCellWnd* CVideoWndCtrl::VideoWindow(int window) const
{
    return Valid(window) && cells_[static_cast<size_t>(window)] ? cells_[static_cast<size_t>(window)]->video.get()
                                                                : nullptr;
}

int CVideoWndCtrl::WindowAt(POINT point) const
{
    for (int i = 0; i < kMaxWindows; ++i) {
        if (!cells_[static_cast<size_t>(i)]) {
            continue;
        }
        const RECT& r = cells_[static_cast<size_t>(i)]->rect;
        // Left and top belong to a window, right and bottom do not, so a shared edge counts once:
        // with two windows side by side in a width of 100, x = 50 is in window 1.
        if (!IsEmptyRect(r) && point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) {
            return i;
        }
    }
    return -1;
}

// Gives every cell a rectangle, an empty one where it is not shown, so windows leaving the page
// are hidden in the same pass. With 4 windows from first_ = 4, windows 4 to 7 get rects 0 to 3.
void CVideoWndCtrl::Relayout()
{
    // A size message can come before CreateControlWindow has filled the cells.
    if (GetWidget() == nullptr || !cells_[0]) {
        return;
    }
    RECT client{};
    GetClientRect(&client);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    std::vector<RECT> rects = LayoutRects(enlarged_ ? 1 : count_, w, h);
    for (int i = 0; i < kMaxWindows; ++i) {
        RECT r{0, 0, 0, 0};
        if (i < maxWindows_) {
            if (enlarged_) {
                // Enlarged, the layout has one rectangle, and it goes to the selected window; the
                // others stay empty.
                r = i == selected_ ? rects[0] : r;
            } else if (i >= first_ && i < first_ + count_) {
                r = rects[static_cast<size_t>(i - first_)];
            }
        }
        PlaceCell(i, r);
    }
    Invalidate(FALSE);
}

// Stores the rectangle and brings video, sub-windows and label into line with the cell's state.
// Callers that changed a flag or text pass the cell's own rectangle to refresh it. The cell must
// exist; it is not tested here.
void CVideoWndCtrl::PlaceCell(int window, const RECT& rect)
{
    Cell& cell = *cells_[static_cast<size_t>(window)];
    cell.rect = rect;
    QWidget* video = cell.video->GetWidget();
    const bool shown = !IsEmptyRect(rect);
    const int x = rect.left + kBorder;
    const int y = rect.top + kBorder;
    // The frame takes kBorder on both sides: 100 pixels leave 96 for the video, and 4 or fewer
    // leave 0, which counts as not shown.
    const int cw = std::max(0, rect.right - rect.left - 2 * kBorder);
    const int ch = std::max(0, rect.bottom - rect.top - 2 * kBorder);
    if (!shown || cw == 0 || ch == 0) {
        video->hide();
        // The zero size is what tells a player that the window is hidden: RenderWindowWidth then
        // gives 0 and GetRenderClientRect false.
        cell.video->Surface()->setSize(0, 0);
        for (auto& sub : cell.subs) {
            sub->GetWidget()->hide();
            sub->Surface()->setSize(0, 0);
        }
        cell.label->hide();
        return;
    }
    video->setGeometry(x, y, cw, ch);
    // The surface gets its real size even when the background or a split hides the video below, so
    // the render handle still reports a client area.
    cell.video->Surface()->setSize(cw, ch);
    const bool split = !cell.subs.empty();
    video->setVisible(!cell.background && !split);
    PlaceSubWindows(window);
    cell.label->setGeometry(x, y, cw, ch);
    cell.label->setVisible(!cell.text.empty());
    // Sub-windows are made after the label and would lie over it. A visible label over the video
    // also makes ShowsWhole fail, so those pictures are repainted through Qt, which draws the
    // label on top.
    cell.label->raise();
}

void CVideoWndCtrl::PlaceSubWindows(int window)
{
    Cell& cell = *cells_[static_cast<size_t>(window)];
    if (cell.subs.empty()) {
        return;
    }
    const RECT& r = cell.rect;
    const int count = static_cast<int>(cell.subs.size());
    // The count is rounded up to 1, 4, 9 or 16, which keeps the sub-windows in a square grid and
    // away from the layouts with a large window. Three sub-windows use 2 x 2 with one place free;
    // five use 3 x 3.
    std::vector<RECT> rects = LayoutRects(count == 1 ? 1 : (count <= 4 ? 4 : (count <= 9 ? 9 : 16)),
                                          r.right - r.left - 2 * kBorder, r.bottom - r.top - 2 * kBorder);
    for (int j = 0; j < count; ++j) {
        const RECT& s = rects[static_cast<size_t>(j)];
        QWidget* sub = cell.subs[static_cast<size_t>(j)]->GetWidget();
        // Sub-windows are children of the control, so the window's corner and border are added.
        // One pixel off each side leaves a gap of 2 between neighbours.
        sub->setGeometry(r.left + kBorder + s.left + 1, r.top + kBorder + s.top + 1, std::max(0, s.right - s.left - 2),
                         std::max(0, s.bottom - s.top - 2));
        cell.subs[static_cast<size_t>(j)]->Surface()->setSize(sub->width(), sub->height());
        sub->setVisible(!cell.background);
    }
}

void CVideoWndCtrl::OnSize(UINT, int, int)
{
    Relayout();
}

// Draws what lies under the video widgets: a darker ground for the free places, then per shown
// window its background, picture and frame.
void CVideoWndCtrl::OnPaint()
{
    QWidget* w = GetWidget();
    QPainter painter(w);
    painter.fillRect(w->rect(), ToQColor(backColour_).darker(150));
    for (int i = 0; i < kMaxWindows; ++i) {
        if (!cells_[static_cast<size_t>(i)]) {
            continue;
        }
        const Cell& cell = *cells_[static_cast<size_t>(i)];
        if (IsEmptyRect(cell.rect)) {
            continue;
        }
        const QRect r(cell.rect.left, cell.rect.top, cell.rect.right - cell.rect.left,
                      cell.rect.bottom - cell.rect.top);
        painter.fillRect(r, ToQColor(backColour_));
        if (cell.hasPicture && !cell.pixmap.isNull()) {
            painter.drawPixmap(PictureRect(r.adjusted(kBorder, kBorder, -kBorder, -kBorder), cell.pixmap.size()),
                               cell.pixmap);
        }
        // The frame tells the state: a lighter background colour when no video shows, the play
        // colour when it does. The selected window's fixed colour overrides both.
        QColor frame = cell.background ? ToQColor(backColour_).lighter(160) : ToQColor(playColour_);
        int width = 1;
        if (i == selected_) {
            frame = QColor(255, 200, 0);
            width = kBorder;
        }
        painter.setPen(QPen(frame, width));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the outline, so the rectangle is drawn in to keep the line inside
        // the window: by 0 and 1 pixels for width 1, by 1 on all sides for width 2. At most
        // kBorder wide, it stays clear of the video.
        painter.drawRect(r.adjusted(width / 2, width / 2, -(width + 1) / 2, -(width + 1) / 2));
    }
}

// Remembers the press for OnMouseMove and OnLButtonUp. The selection is set directly and not
// through SelectWindow, so a press on the selected window does not clear it, whatever
// selectToggles_ says.
void CVideoWndCtrl::OnLButtonDown(UINT, POINT point)
{
    const int window = WindowAt(point);
    pressWindow_ = window;
    pressPoint_ = point;
    dragging_ = false;
    if (window >= 0 && window != selected_) {
        selected_ = window;
        Invalidate(FALSE);
    }
    // Sent after the selection has changed, so a host that asks for the selected window in its
    // handler gets the new one. Outside the windows the number is -1.
    Fire(VWE_MOUSE_DOWN, {Variant::Int32(window), Variant::Int32(1), Variant::Int32(point.x), Variant::Int32(point.y)});
    if (window >= 0) {
        // With the capture, the release reaches OnLButtonUp even when the pointer has left the
        // control.
        SetCapture();
    }
}

void CVideoWndCtrl::OnMouseMove(UINT flags, POINT point)
{
    Fire(VWE_MOUSE_MOVE, {Variant::Int32((flags & MK_LBUTTON) ? 1 : 0), Variant::Int32(0), Variant::Int32(point.x),
                          Variant::Int32(point.y)});
    // Either direction is enough: 6 pixels are still a click, 7 make a drag. Once set, dragging_
    // stays until the release, even if the pointer returns to where it started.
    if (pressWindow_ >= 0 && (flags & MK_LBUTTON) &&
        (std::abs(point.x - pressPoint_.x) > kDragSlop || std::abs(point.y - pressPoint_.y) > kDragSlop)) {
        dragging_ = true;
    }
}

// Ends a press in one of three ways: a box in sit mode, a move to another window, or a click. A
// press that began outside the windows sends nothing.
void CVideoWndCtrl::OnLButtonUp(UINT, POINT point)
{
    // The press is copied and cleared before any event goes out, so the early returns and a host
    // calling back find no press in progress.
    const int from = pressWindow_;
    const bool dragged = dragging_;
    pressWindow_ = -1;
    dragging_ = false;
    if (GetCapture() == this) {
        ReleaseCapture();
    }
    if (from < 0) {
        return;
    }
    Cell& cell = *cells_[static_cast<size_t>(from)];
    if (dragged && cell.sit) {
        const RECT& r = cell.rect;
        // Ending left of or above the start means zooming out: from (50, 40) to (30, 90) sends 1.
        // The box is relative to the window's corner and may reach outside it, as the release can
        // be anywhere.
        const bool zoomOut = point.x < pressPoint_.x || point.y < pressPoint_.y;
        Fire(VWE_SIT_BOX,
             {Variant::Int32(from), Variant::Int32(pressPoint_.x - r.left), Variant::Int32(pressPoint_.y - r.top),
              Variant::Int32(point.x - r.left), Variant::Int32(point.y - r.top), Variant::Int32(zoomOut ? 1 : 0)});
        return;
    }
    if (dragged) {
        const int to = WindowAt(point);
        // The veto is asked before anything changes; without one the move is allowed.
        if (to >= 0 && to != from && (!veto_ || veto_(from, to))) {
            Cell& target = *cells_[static_cast<size_t>(to)];
            // Text, colour and background flag change places, while video surfaces and their
            // render handles stay with their windows. VWE_VIDEO_MOVED tells the host about the
            // move.
            std::swap(cell.text, target.text);
            std::swap(cell.textColour, target.textColour);
            std::swap(cell.background, target.background);
            // Puts the swapped text into the label and, through PlaceCell, applies the swapped
            // background flag to the video.
            SetWindowText(from, cell.text, cell.textColour);
            SetWindowText(to, target.text, target.textColour);
            selected_ = to;
            Invalidate(FALSE);
            Fire(VWE_VIDEO_MOVED, {Variant::Int32(from), Variant::Int32(to)});
        }
        // Follows a drag that was refused or ended nowhere as well, and comes after
        // VWE_VIDEO_MOVED when there was a move. A drag sends no VWE_CLICK.
        Fire(VWE_DRAG_END, {Variant::Int32(from)});
        return;
    }
    if (cell.simulate) {
        const RECT& r = cell.rect;
        const int dx = point.x - (r.left + r.right) / 2;
        const int dy = point.y - (r.top + r.bottom) / 2;
        // Half the longer side is the full distance, at least 1 because it divides below. In a 200
        // x 100 window at (0, 0) a click at (180, 50) gives dx = 80, dy = 0 and half = 100; beyond
        // the threshold of 25 it counts as right.
        const int half = std::max(1, std::max(r.right - r.left, r.bottom - r.top) / 2);
        const bool left = dx<-half / 4, right = dx> half / 4, up = dy<-half / 4, down = dy> half / 4;
        // Plain up is the starting value and so has no branch below; the diagonals are tested
        // before the single directions they contain.
        int16_t direction = SD_UP;
        if (up && left) {
            direction = SD_UP_LEFT;
        } else if (up && right) {
            direction = SD_UP_RIGHT;
        } else if (down && left) {
            direction = SD_DOWN_LEFT;
        } else if (down && right) {
            direction = SD_DOWN_RIGHT;
        } else if (left) {
            direction = SD_LEFT;
        } else if (right) {
            direction = SD_RIGHT;
        } else if (down) {
            direction = SD_DOWN;
        }
        const int distance = std::max(std::abs(dx), std::abs(dy));
        // The step grows with the distance from the middle: 80 of 100 with a maximum of 8 gives
        // 640 / 100 = 6. The clamp lifts a click near the middle to 1 and caps one released just
        // outside the window.
        const int step = std::clamp(distance * maxPtzStep_ / half, 1, static_cast<int>(maxPtzStep_));
        Fire(VWE_SIMULATE_PTZ, {Variant::Int32(from), Variant::Int32(direction), Variant::Int32(step)});
    }
    Fire(VWE_CLICK, {});
}

// The event carries no window number, so the selection is set first and the host can read it from
// there. No press is recorded here for OnLButtonUp to finish.
void CVideoWndCtrl::OnLButtonDblClk(UINT, POINT point)
{
    const int window = WindowAt(point);
    if (window >= 0 && window != selected_) {
        selected_ = window;
        Invalidate(FALSE);
    }
    Fire(VWE_DBLCLICK, {});
}

// Selects the window before the event, so a menu the host opens finds it selected. The point is
// sent in screen coordinates, and the window is -1 over a free place.
void CVideoWndCtrl::OnRButtonUp(UINT, POINT point)
{
    const int window = WindowAt(point);
    if (window >= 0 && window != selected_) {
        selected_ = window;
        Invalidate(FALSE);
    }
    POINT screen = point;
    ClientToScreen(&screen);
    Fire(VWE_CONTEXT_MENU, {Variant::Int32(window), Variant::Int32(screen.x), Variant::Int32(screen.y)});
}

}  // namespace qel::videownd
