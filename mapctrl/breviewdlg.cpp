/*
 * Shows a small copy of the view's picture at the view's bottom right corner, with a frame around
 * the part in sight and a square for each map node. SetPicture sizes the window and builds the
 * thumbnail, and OnPaint draws from that stored copy. The frame and the squares are worked out
 * from the view and the nodes at each paint. Releasing the mouse button maps the point back to the
 * view to move it, and a one-shot timer hides the view's thumbnail button.
 */
#include "mapctrl/breviewdlg.h"

#include <algorithm>
#include <cmath>

CBreviewDlg::CBreviewDlg() : CDialog(kTemplateId)
{
    m_brFrame.CreateSolidBrush(RGB(0, 128, 128));
    m_brNode.CreateSolidBrush(RGB(255, 0, 0));
}

CBreviewDlg::~CBreviewDlg()
{
    // Destroying the window here means it goes while the brushes and the thumbnail still exist.
    DestroyWindow();
}

void CBreviewDlg::RegisterTemplate()
{
    // Makes repeated calls harmless: the template is registered once.
    if (FindDialogTemplate(kTemplateId) != nullptr)
        return;
    DialogTemplate t;
    t.id = kTemplateId;
    t.cx = 160;
    t.cy = 91;
    t.style = WS_CHILD | DS_SETFONT;
    RegisterDialogTemplate(t);
}

int CBreviewDlg::SetPicture(HBITMAP bitmap, int width, int height)
{
    // The owner's picture, borrowed for the call.
    struct Borrowed {
        CBitmap bitmap;
        // Detaching keeps the CBitmap destructor from deleting a bitmap the caller owns, on each
        // way out of the method.
        ~Borrowed() { bitmap.Detach(); }
    } picture;
    if (width <= 0 || height <= 0 || !picture.bitmap.Attach(bitmap))
        return 0;
    if (m_pView != nullptr && GetSafeHwnd() != 0) {
        SIZE client{};
        m_pView->GetViewGeometry(nullptr, nullptr, &client);
        const RECT owner{0, 0, client.cx, client.cy};
        const double a = static_cast<double>(height) / width;
        const double area = static_cast<double>(owner.right - owner.left) * (owner.bottom - owner.top);
        // Width times height comes to about 6.18% of the view's area, in the picture's
        // proportions. A 2000 by 1000 picture in a 1000 by 800 view gives a = 0.5 and w = 314, so
        // h = 157 and the window starts at (686, 643).
        const int w = static_cast<int>(std::sqrt(static_cast<float>(area / a * 0.061803)));
        const int h = static_cast<int>(w * a);
        // The window's top is worked out from the unrounded height: it may lie a pixel above the
        // rectangle recorded.
        MoveWindow(owner.right - w, static_cast<int>(owner.bottom - w * a), w, h);
        m_rcPlaced = RECT{owner.right - w, owner.bottom - h, owner.right, owner.bottom};
    }
    RECT rc{};
    GetClientRect(&rc);
    // At least one pixel each way, so that the thumbnail bitmap is never asked for with an empty
    // size.
    const int cw = std::max(1, rc.right - rc.left);
    const int ch = std::max(1, rc.bottom - rc.top);
    // The whole picture, stretched smoothly into a thumbnail of the window's size.
    m_bmpThumb.DeleteObject();
    m_bmpThumb.CreateCompatibleBitmap(nullptr, cw, ch);
    CDC source;
    CDC thumb;
    source.CreateCompatibleDC(nullptr);
    thumb.CreateCompatibleDC(nullptr);
    CBitmap* oldSource = source.SelectObject(&picture.bitmap);
    CBitmap* oldThumb = thumb.SelectObject(&m_bmpThumb);
    thumb.SetStretchBltMode(HALFTONE);
    thumb.StretchBlt(0, 0, cw, ch, &source, 0, 0, width, height, SRCCOPY);
    source.SelectObject(oldSource);
    // The thumbnail must be out of this device context before OnPaint can select it into another.
    thumb.SelectObject(oldThumb);
    Invalidate(FALSE);
    return 1;
}

int CBreviewDlg::PlaceButton(bool home)
{
    if (m_pView == nullptr)
        return -1;
    CButton& button = m_pView->ThumbnailButton();
    if (button.GetSafeHwnd() != 0) {
        if (home) {
            button.MoveWindow(m_pView->ThumbnailButtonHome());
        } else {
            RECT own{};
            button.GetWindowRect(&own);
            RECT rc{};
            GetClientRect(&rc);
            const RECT view = m_pView->ViewRect();
            const int bw = own.right - own.left;
            const int bh = own.bottom - own.top;
            // The button's left edge goes 10 pixels left of the thumbnail's, and its middle is
            // level with the thumbnail's middle. With the view ending at (1000, 800), a 314 by 157
            // thumbnail and a button 40 high, that is (676, 702).
            button.MoveWindow(view.right - (rc.right - rc.left) - 10, view.bottom - (rc.bottom - rc.top) / 2 - bh / 2,
                              bw, bh);
            if (GetSafeHwnd() != 0)
                SetTimer(kButtonTimer, kButtonTimeMs);
        }
        button.ShowWindow(SW_SHOW);
    }
    m_pView->RepaintView();
    return 0;
}

bool CBreviewDlg::ViewFrame(RECT* frame) const
{
    if (m_pView == nullptr || frame == nullptr)
        return false;
    SIZE d{};
    POINT o{};
    SIZE v{};
    m_pView->GetViewGeometry(&d, &o, &v);
    if (d.cx <= 0 || d.cy <= 0)
        return false;
    RECT rc{};
    GetClientRect(&rc);
    const long long cw = rc.right - rc.left;
    const long long ch = rc.bottom - rc.top;
    // A negative origin moves the frame in from the edge; otherwise it starts at 0. With d.cx
    // 2000, o.x -500, v.cx 1000 and a client width of 314, left is 78 and right is 157 + 78 = 235.
    // The far edges are limited to the client area.
    const long long left = o.x < 0 ? -o.x * cw / d.cx : 0;
    const long long top = o.y < 0 ? -o.y * ch / d.cy : 0;
    const long long right = std::min(cw * v.cx / d.cx + left, cw);
    const long long bottom = std::min(ch * v.cy / d.cy + top, ch);
    *frame = RECT{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                  static_cast<int32_t>(bottom)};
    return true;
}

POINT CBreviewDlg::NodeCorner(int x, int y) const
{
    RECT rc{};
    GetClientRect(&rc);
    const int width = m_pView != nullptr ? m_pView->PictureWidth() : 0;
    const int height = m_pView != nullptr ? m_pView->PictureHeight() : 0;
    if (width <= 0 || height <= 0)
        return POINT{0, 0};
    return POINT{static_cast<int32_t>(static_cast<long long>(x) * (rc.right - rc.left) / width),
                 static_cast<int32_t>(static_cast<long long>(y) * (rc.bottom - rc.top) / height)};
}

void CBreviewDlg::OnPaint()
{
    // Created before the early return because it also marks the window as painted; without it
    // Windows would keep sending paint messages.
    CPaintDC dc(this);
    if (m_pView == nullptr || m_pNodes == nullptr)
        return;
    RECT rc{};
    GetClientRect(&rc);
    if (m_bmpThumb.GetSafeHandle() != 0) {
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        CBitmap* old = memory.SelectObject(&m_bmpThumb);
        dc.BitBlt(0, 0, rc.right - rc.left, rc.bottom - rc.top, &memory, 0, 0, SRCCOPY);
        memory.SelectObject(old);
    }
    RECT frame{};
    if (ViewFrame(&frame))
        dc.FrameRect(&frame, &m_brFrame);
    auto square = [&](int x, int y) {
        // The node's point becomes the square's top left corner, not its centre.
        const POINT corner = NodeCorner(x, y);
        const RECT r{corner.x, corner.y, corner.x + kNodeSquare, corner.y + kNodeSquare};
        dc.FillRect(&r, &m_brNode);
    };
    for (CMapNodes::Kind kind :
         {CMapNodes::kCameras, CMapNodes::kAlarmDevs, CMapNodes::kSubMaps, CMapNodes::kDomains, CMapNodes::kDoors,
          CMapNodes::kAlarmInputs, CMapNodes::kAlarmOutputs, CMapNodes::kSpotInputs, CMapNodes::kSpotOutputs})
        m_pNodes->Walk(kind, [&](auto& items) {
            for (const auto& node : items)
                square(node.x, node.y);
        });
}

void CBreviewDlg::OnLButtonDown(UINT flags, POINT point)
{
    PlaceButton(false);
    // Setting a timer with an id already in use restarts it, so each press gives the button its
    // full time again.
    SetTimer(kButtonTimer, kButtonTimeMs);
    CDialog::OnLButtonDown(flags, point);
}

void CBreviewDlg::OnLButtonUp(UINT flags, POINT point)
{
    CKorvaneView* o = m_pView;
    if (o != nullptr && o->MapState() == 1 && o->ScaleX() != o->FitScale() && o->PictureWidth() > 0 &&
        o->PictureHeight() > 0) {
        SIZE d{};
        POINT origin{};
        SIZE v{};
        o->GetViewGeometry(&d, &origin, &v);
        RECT rc{};
        GetClientRect(&rc);
        const long long cw = rc.right - rc.left;
        const long long ch = rc.bottom - rc.top;
        if (d.cx > 0 && d.cy > 0 && cw > 0 && ch > 0) {
            const long long a = -(cw * origin.x) / d.cx;
            const long long c = -(ch * origin.y) / d.cy;
            // The offset cancels out, leaving the frame's width; half of it is taken from the
            // click to get the frame's left edge. With d.cx 2000, v.cx 1000 and a client width of
            // 314, a click at 157 gives 157 - 78 = 79, passed on as 2000 * 79 / 314 = 503.
            const long long fw = (cw * v.cx / d.cx + a) - a;
            const long long fh = (ch * v.cy / d.cy + c) - c;
            const long long x = point.x - fw / 2;
            const long long y = point.y - fh / 2;
            o->CenterViewOn(static_cast<int>(d.cx * x / cw), static_cast<int>(d.cy * y / ch));
        }
    }
    CDialog::OnLButtonUp(flags, point);
}

void CBreviewDlg::OnTimer(UINT_PTR id)
{
    if (id != kButtonTimer) {
        CDialog::OnTimer(id);
        return;
    }
    // Window timers repeat, so it is stopped at its first tick.
    KillTimer(kButtonTimer);
    if (m_pView != nullptr && IsWindowVisible() && m_pView->ThumbnailButton().GetSafeHwnd() != 0)
        m_pView->ThumbnailButton().ShowWindow(SW_HIDE);
}
