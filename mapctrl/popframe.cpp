/*
 * Draws and drives popup frames from one skin that they all share. InitSkin fills the skin and
 * should run before a frame's window is made, because the brush colour and button images are taken
 * from it at that moment. Creation then goes through OnInitDialog, which makes the pieces and
 * sizes them through OnSize, while OnPaint reads the shared frame bitmap at each paint. A left
 * press starts a drag that the mouse handlers carry on until release, and the caption buttons come
 * back through OnCommand.
 */
#include "mapctrl/popframe.h"

#include "mapctrl/mapresources.h"
#include "platform/ui/cdc.h"

namespace {

constexpr BYTE kAnsiCharset = 0;
constexpr BYTE kSwissFamily = 0x20;

// The shared skin of every frame of the library.
struct FrameSkin {
    // Reads 1 even before InitSkin has run, when the bitmaps are still empty.
    int style = 1;
    COLORREF background = RGB(80, 144, 202);
    CBitmap frame;
    CBitmap close[4];  // normal, hover, pressed, disabled
    CBitmap maximise[4];
};

FrameSkin& Skin()
{
    static FrameSkin skin;
    return skin;
}

// Columns [from, from + width) of a bitmap into target (none when the bitmap is narrower), copied
// through memory contexts.
void CopyColumns(CBitmap& source, int from, int width, CBitmap* target)
{
    // Emptied first, so an early return leaves no handle instead of the previous style's image.
    target->DeleteObject();
    BITMAP info{};
    if (source.GetSafeHandle() == 0 || source.GetBitmap(&info) == 0 || info.bmWidth < from + width ||
        !target->CreateCompatibleBitmap(nullptr, width, info.bmHeight))
        return;
    CDC reader;
    CDC writer;
    reader.CreateCompatibleDC(nullptr);
    writer.CreateCompatibleDC(nullptr);
    CBitmap* oldReader = reader.SelectObject(&source);
    CBitmap* oldWriter = writer.SelectObject(target);
    writer.BitBlt(0, 0, width, info.bmHeight, &reader, from, 0, SRCCOPY);
    // The earlier bitmaps go back before the contexts end, so the target is free for use
    // elsewhere.
    reader.SelectObject(oldReader);
    writer.SelectObject(oldWriter);
}

}  // namespace

int CPopFrame::InitSkin(int style, COLORREF background)
{
    FrameSkin& skin = Skin();
    // Stored before the style check: a call with style 2 changes the colour yet keeps style and
    // pictures.
    skin.background = background;
    if (style != 0 && style != 1)
        return 1;  // another style loads nothing: the pictures of the style before stay
    skin.style = style;
    LoadMapBitmap(&skin.frame, style == 0 ? IDB_MAP_FRAME_0 : IDB_MAP_FRAME_1);
    // normal, hover, pressed, disabled
    const int states[2][4] = {
        {IDB_MAP_FRAME_BTN_NORMAL_0, IDB_MAP_FRAME_BTN_HOVER_0, IDB_MAP_FRAME_BTN_PRESSED_0,
         IDB_MAP_FRAME_BTN_DISABLED_0},
        {IDB_MAP_FRAME_BTN_NORMAL_1, IDB_MAP_FRAME_BTN_HOVER_1, IDB_MAP_FRAME_BTN_PRESSED_1,
         IDB_MAP_FRAME_BTN_DISABLED_1},
    };
    for (int k = 0; k < 4; ++k) {
        CBitmap loaded;
        LoadMapBitmap(&loaded, states[style][k]);
        // The close image takes columns 30 to 60 and the maximise image columns 0 to 29, so a
        // state bitmap needs 61 columns to yield both.
        CopyColumns(loaded, 30, kCloseWidth, &skin.close[k]);
        CopyColumns(loaded, 0, kMaximiseWidth, &skin.maximise[k]);
    }
    return 1;
}

int CPopFrame::SkinStyle()
{
    return Skin().style;
}

COLORREF CPopFrame::SkinBackground()
{
    return Skin().background;
}

HBITMAP CPopFrame::SkinFrameBitmap()
{
    return Skin().frame.GetSafeHandle();
}

// The handle stays the skin's own and is replaced by the next InitSkin with style 0 or 1, so
// callers should not keep it across that call.
HBITMAP CPopFrame::SkinButtonImage(bool close, int state)
{
    if (state < 0 || state > 3)
        return 0;
    return (close ? Skin().close[state] : Skin().maximise[state]).GetSafeHandle();
}

CPopFrame::CPopFrame() : CDialog(kTemplateId) {}

CPopFrame::CPopFrame(UINT templateId) : CDialog(templateId) {}

CPopFrame::~CPopFrame()
{
    // Runs while the frame's members still exist; a subclass's overrides are no longer reached
    // from here.
    DestroyWindow();
}

void CPopFrame::CreateFrameControls()
{
    if (created_)
        return;
    created_ = true;
    m_brFrame.CreateSolidBrush(Skin().background);
    m_stCaption.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, this, kCaptionId);
    const FrameSkin& skin = Skin();
    // The bits are read only here, so a subclass has to set them before its window is made, as in
    // its constructor.
    if (m_nButtons & kCloseButton) {
        m_btnClose.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT{0, 0, 0, 0}, this, kCloseId);
        // The images are passed as normal, pressed, hover, disabled, which is why indexes 2 and 1
        // are swapped against the array's order.
        m_btnClose.SetSkin(skin.close[0], skin.close[2], skin.close[1], skin.close[3], 0, 0, 0, 0);
    }
    if (m_nButtons & kMaximiseButton) {
        m_btnMax.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT{0, 0, 0, 0}, this, kMaximiseId);
        m_btnMax.SetSkin(skin.maximise[0], skin.maximise[2], skin.maximise[1], skin.maximise[3], 0, 0, 0, 0);
    }
}

BOOL CPopFrame::OnInitDialog()
{
    // The layer's dialogs are made from their templates without a creation message: the frame's
    // own pieces are made here, before anything else of the dialog.
    CreateFrameControls();
    CDialog::OnInitDialog();
    m_fontCaption.CreateFont(15, 0, 0, 0, 600, 0, 0, 0, kAnsiCharset, 0, 0, 0, kSwissFamily, "Arial");
    m_stCaption.SetFont(&m_fontCaption);
    m_stCaption.SetTextColor(RGB(0, 0, 0));
    m_stCaption.SetText(m_strCaption);
    RECT rc{};
    GetClientRect(&rc);
    // The pieces were made with empty rectangles; this call gives them their first place and the
    // window its rounded shape.
    OnSize(0, rc.right - rc.left, rc.bottom - rc.top);
    return TRUE;
}

void CPopFrame::OnDestroy()
{
    // The pieces go with the window; a new window makes them again.
    created_ = false;
    // A window destroyed in mid-drag must not leave its successor following the mouse from an old
    // start point.
    dragging_ = false;
    CDialog::OnDestroy();
}

// Places the pieces for a client width of cx. At 200 the close button starts at 200 - 10 - 31 =
// 159 and the maximise button at 129, ending where the close button begins. The handle checks
// cover buttons that were not asked for and a size message that comes before the pieces exist.
void CPopFrame::PlaceFrameControls(int cx)
{
    if (m_stCaption.GetSafeHwnd() != 0)
        m_stCaption.MoveWindow(10, 2, cx / 2, 16);
    if (m_btnClose.GetSafeHwnd() != 0)
        m_btnClose.MoveWindow(cx - kButtonRightGap - kCloseWidth, 0, kCloseWidth, kButtonHeight);
    if (m_btnMax.GetSafeHwnd() != 0)
        m_btnMax.MoveWindow(cx - kCloseWidth - kButtonRightGap - kMaximiseWidth, 0, kMaximiseWidth, kButtonHeight);
}

void CPopFrame::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (Skin().frame.GetSafeHandle() != 0) {
        RECT rc{};
        GetClientRect(&rc);
        CRgn region;
        region.CreateRoundRectRgn(rc.left, rc.top, rc.right, rc.bottom, kCornerRound, kCornerRound);
        SetWindowRgn(&region, TRUE);
    }
    if (type != SIZE_MINIMIZED)
        PlaceFrameControls(cx);
}

void CPopFrame::OnPaint()
{
    // Made before the skin check, so the paint request is answered even when there is nothing to
    // draw.
    CPaintDC dc(this);
    const CBitmap& frame = Skin().frame;
    BITMAP info{};
    if (frame.GetSafeHandle() == 0 || frame.GetBitmap(&info) == 0)
        return;
    RECT rc{};
    GetClientRect(&rc);
    const int W = rc.right - rc.left;
    const int H = rc.bottom - rc.top;
    const int BW = info.bmWidth;
    const int BH = info.bmHeight;
    const int L = kBorderLeft, T = kBorderTop, R = kBorderRight, B = kBorderBottom;
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(const_cast<CBitmap*>(&frame));
    // The eight border pieces, each stretched from its part of the bitmap; the middle stays the
    // dialog's own.
    const int pieces[8][8] = {
        {0, 0, L, T, 0, 0, L, T},
        {W - R, 0, R, T, BW - R, 0, R, T},
        {L, 0, W - R - L, T, L, 0, BW - R - L, T},
        {0, H - B, L, B, 0, BH - B, L, B},
        {0, T, L, H - B - T, 0, T, L, BH - B - T},
        {W - R, H - B, R, B, BW - R, BH - B, R, B},
        {L, H - B, W - R - L, B, L, BH - B, BW - R - L, B},
        {W - R, T, R, H - B - T, BW - R, T, R, BH - B - T},
    };
    // Each row holds the target's x, y, width and height, then the same for the source. In a 200 x
    // 300 window the top edge is 200 - 12 - 12 = 176 wide; in one under 24 wide it would be
    // negative and mirror the picture, so such pieces are skipped.
    for (const auto& p : pieces)
        if (p[2] > 0 && p[3] > 0)
            dc.StretchBlt(p[0], p[1], p[2], p[3], &memory, p[4], p[5], p[6], p[7], SRCCOPY);
    memory.SelectObject(old);
}

void CPopFrame::OnLButtonDown(UINT flags, POINT point)
{
    if (m_bMovable) {
        // The window layer has no system move: the frame follows the mouse itself while the
        // button is held.
        dragFrom_ = point;
        // Kept in screen coordinates because the client area's origin moves along with the frame.
        ClientToScreen(&dragFrom_);
        GetWindowRect(&dragStart_);
        dragging_ = true;
        // Capture keeps the moves coming when the pointer leaves the frame.
        SetCapture();
    }
    CDialog::OnLButtonDown(flags, point);
}

void CPopFrame::OnMouseMove(UINT flags, POINT point)
{
    if (dragging_ && (flags & MK_LBUTTON)) {
        POINT now = point;
        ClientToScreen(&now);
        // Each move is worked out from the rectangle at the press, not from the last position, so
        // rounding or lost messages cannot add up. A press at (60, 120) moved to (90, 100) shifts
        // the frame by 30 and -20.
        RECT target = dragStart_;
        const int dx = now.x - dragFrom_.x;
        const int dy = now.y - dragFrom_.y;
        target.left += dx;
        target.right += dx;
        target.top += dy;
        target.bottom += dy;
        CWnd* parent = GetParent();
        // A child window is positioned in its parent's client coordinates, a popup in screen
        // coordinates.
        if ((GetStyle() & WS_CHILD) && parent != nullptr)
            parent->ScreenToClient(&target);
        SetWindowPos(nullptr, target.left, target.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (dragging_) {
        // A move without the button means the release went elsewhere, so the drag ends here.
        dragging_ = false;
        ReleaseCapture();
    }
    CDialog::OnMouseMove(flags, point);
}

void CPopFrame::OnLButtonUp(UINT flags, POINT point)
{
    // Capture is released only if a drag took it, so another window's capture is left alone.
    if (dragging_) {
        dragging_ = false;
        ReleaseCapture();
    }
    CDialog::OnLButtonUp(flags, point);
}

void CPopFrame::OnLButtonDblClk(UINT flags, POINT point)
{
    CDialog::OnLButtonDblClk(flags, point);
}

HBRUSH CPopFrame::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    CDialog::OnCtlColor(dc, wnd, ctlColor);
    if (dc != nullptr) {
        dc->SetTextColor(RGB(200, 200, 200));
        dc->SetBkColor(RGB(80, 144, 202));
        dc->SetBkMode(TRANSPARENT);
    }
    // Replaces the base class's brush with the frame's own, which keeps the background colour the
    // skin had when the window was made.
    return &m_brFrame;
}

BOOL CPopFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only the control id is looked at, so every notification of the close button closes the
    // frame.
    switch (LOWORD(wParam)) {
        case kCloseId:
            OnClose();
            return TRUE;
        case kMaximiseId:
            // Reported as handled without any action, so the base class does not see it.
            return TRUE;
        default:
            return CDialog::OnCommand(wParam, lParam);
    }
}

void CPopFrame::OnClose()
{
    // Hiding keeps the window and its pieces, ready to be shown again.
    if (m_bCloseEndsDialog)
        OnCancel();
    else
        ShowWindow(SW_HIDE);
}
