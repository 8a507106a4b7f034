/*
 * Gives dialogs a frame drawn from a skin: a border picture, a title label and optional close and
 * maximize buttons. LoadFrameSkin fills the one FrameSkin that the frames share, and should run
 * before a frame opens, because the buttons are handed their pictures when they are created.
 * OnInitDialog creates the controls without a size and then calls OnSize, which holds the whole
 * layout. Clicks on the caption buttons come back through OnCommand, and OnCtlColor supplies the
 * skin's colours to the child controls.
 */
#include "ui/toolkit/popdlgframe.h"

#include <QFontMetrics>
#include <QWidget>
#include <algorithm>

#include "platform/ui/cdc.h"
#include "platform/ui/hosts.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/skinpaint.h"

using qel::toolkit::ReadSkinValue;

namespace {
constexpr DWORD kChildStyle = 0x50000000;
constexpr DWORD kSkinButtonStyle = 0x5000000B;
constexpr UINT kHandCursor = 156;
constexpr int kTitleGap = 4;  // between the title and the caption buttons
}  // namespace

// Created on first use and shared by the frames, so loading another skin also changes what open
// frames draw at their next paint.
FrameSkin& CPopDlgFrame::Skin()
{
    static FrameSkin skin;
    return skin;
}

int CPopDlgFrame::LoadFrameSkin(const std::string& root, const std::string& setFolder, const std::string& fileName)
{
    FrameSkin& s = Skin();
    std::string file = root + setFolder + "\\" + fileName;
    auto image = [&](const std::string& value) { return root + setFolder + "\\" + value; };
    LoadBitmapFile(image(ReadSkinValue(file, "MainSettings", "BackImage_Up")), &s.frame);
    s.border = ParseRectText(ReadSkinValue(file, "DialogFrame", "Border"));
    POINT round = ParsePointText(ReadSkinValue(file, "DialogFrame", "RoundSize"));
    s.round = SIZE{round.x, round.y};
    s.title = ParseRectText(ReadSkinValue(file, "DialogFrame", "Title_Position"));
    s.closeDistance = ParsePointText(ReadSkinValue(file, "DialogFrame", "Close_Distance"));
    CBitmap strips[4];  // Up, Over, Down, Disable
    const char* keys[] = {"Close_Up", "Close_Over", "Close_Down", "Close_Disable"};
    for (int i = 0; i < 4; ++i)
        LoadBitmapFile(image(ReadSkinValue(file, "MainSettings", keys[i])), &strips[i]);
    RECT close = ParseRectText(ReadSkinValue(file, "DialogFrame", "Close_Position"));
    RECT max = ParseRectText(ReadSkinValue(file, "DialogFrame", "Max_Position"));
    s.closeSize = SIZE{close.right - close.left, close.bottom - close.top};
    s.maxSize = SIZE{max.right - max.left, max.bottom - max.top};
    // Slots: normal from Up, pressed from Down, hover from Over, disabled from Disable.
    const int fromStrip[4] = {0, 2, 1, 3};
    for (int i = 0; i < 4; ++i) {
        // The old pieces are dropped first so that a skin can be loaded over another. Slot 1, for
        // example, is then cut from strips[2], the Down picture, with the same rectangle as the
        // other states.
        s.close[i].DeleteObject();
        s.max[i].DeleteObject();
        CutBitmap(strips[fromStrip[i]].m_hObject, close, &s.close[i]);
        CutBitmap(strips[fromStrip[i]].m_hObject, max, &s.max[i]);
    }
    return 1;
}

CPopDlgFrame::CPopDlgFrame(const std::string& title, UINT templateId, CWnd* parent, BYTE captionButtons,
                           bool endOnClose)
    : CDialog(templateId, parent), title_(title), captionButtons_(captionButtons), endOnClose_(endOnClose)
{
}

void CPopDlgFrame::CreateFrameControls()
{
    FrameSkin& s = Skin();
    titleLabel_.Create("", kChildStyle, RECT{}, this, IDC_FRAME_TITLE);
    // Only the buttons asked for are created; the other methods ask GetSafeHwnd whether one
    // exists. The empty rectangles last until OnSize places the controls.
    if (captionButtons_ & kFrameCloseButton) {
        closeButton_.Create("", kSkinButtonStyle, RECT{}, this, IDC_FRAME_CLOSE);
        closeButton_.SetSkin(s.close[0], s.close[1], s.close[2], s.close[3], 0, 1, 0, kHandCursor);
    }
    if (captionButtons_ & kFrameMaximizeButton) {
        maxButton_.Create("", kSkinButtonStyle, RECT{}, this, IDC_FRAME_MAXIMIZE);
        maxButton_.SetSkin(s.max[0], s.max[1], s.max[2], s.max[3], 0, 1, 0, kHandCursor);
    }
}

BOOL CPopDlgFrame::OnInitDialog()
{
    CreateFrameControls();
    CDialog::OnInitDialog();
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    dialogBrush_.CreateSolidBrush(skin.dialogBkColor);
    editBrush_.CreateSolidBrush(skin.editBkColor);
    if (QWidget* w = GetWidget()) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, qel::ui::ToQColor(skin.dialogBkColor));
        w->setPalette(palette);
    }
    titleLabel_.SetTextColor(skin.fontColor);
    titleFont_.CreateFont(15, 0, 0, 0, 600, 0, 0, 0, 0, 0, 0, 0, 0x20, "Arial");
    titleLabel_.SetFont(&titleFont_);
    RECT client;
    GetClientRect(&client);
    // Lays the controls out now, since they were created with empty rectangles and the title below
    // is shortened to the label's real width.
    OnSize(0, client.right, client.bottom);
    // A title longer than its label ends in an ellipsis rather than being cut off mid-letter.
    QString title = QString::fromStdString(title_);
    if (titleLabel_.GetWidget() != nullptr)
        title = QFontMetrics(titleFont_.Font()).elidedText(title, Qt::ElideRight, titleLabel_.GetWidget()->width());
    titleLabel_.SetText(title.toStdString());
    initialClient_ = client;
    return TRUE;
}

void CPopDlgFrame::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    const FrameSkin& s = Skin();
    // The rounded corners belong to the picture; without one the window keeps its plain shape.
    if (s.frame.m_hObject) {
        CRgn region;
        region.CreateRoundRectRgn(0, 0, cx, cy, s.round.cx, s.round.cy);
        SetWindowRgn(&region, TRUE);
    }
    // A minimized size says nothing useful about the layout, so the controls stay where they are.
    if (type == SIZE_MINIMIZED)
        return;
    if (titleLabel_.GetSafeHwnd()) {
        // From the title's place to the caption buttons, never narrower than half the frame.
        int right = cx - s.title.left;
        if (captionButtons_ & kFrameCloseButton)
            right = cx - s.closeDistance.x - s.closeSize.cx - kTitleGap;
        // The maximize button stands left of the close button, so its limit replaces the one
        // above. With cx 400, a close distance of 10, both buttons 20 wide and the gap of 4, right
        // is 366 with the close button alone and 346 with the maximize button.
        if (captionButtons_ & kFrameMaximizeButton)
            right = cx - s.closeSize.cx - s.closeDistance.x - s.maxSize.cx - kTitleGap;
        titleLabel_.MoveWindow(s.title.left, s.title.top, std::max(cx / 2, right - s.title.left),
                               s.title.bottom - s.title.top);
    }
    if (closeButton_.GetSafeHwnd())
        closeButton_.MoveWindow(cx - s.closeDistance.x - s.closeSize.cx, s.closeDistance.y, s.closeSize.cx,
                                s.closeSize.cy);
    if (maxButton_.GetSafeHwnd())
        maxButton_.MoveWindow(cx - s.closeSize.cx - s.closeDistance.x - s.maxSize.cx, s.closeDistance.y, s.maxSize.cx,
                              s.maxSize.cy);
}

void CPopDlgFrame::OnPaint()
{
    CPaintDC dc(this);
    const FrameSkin& s = Skin();
    auto image = s.frame.Image();
    RECT client;
    GetClientRect(&client);
    // The fill comes first because the pieces below cover only the border; it is also the whole
    // background when there is no picture.
    dc.FillSolidRect(&client, qel::toolkit::GetSharedSkin().dialogBkColor);
    if (!image || image->isNull())
        return;
    // The border's four numbers are used as the thickness of each side, not as coordinates: R is
    // the width of the right edge and B the height of the bottom one.
    const int L = s.border.left, T = s.border.top, R = s.border.right, B = s.border.bottom;
    const int IW = image->width(), IH = image->height(), W = client.right, H = client.bottom;
    HBITMAP b = s.frame.m_hObject;
    // Leaves out pieces without an area, such as the middle of an edge when the window is narrower
    // than its two corners together.
    auto piece = [&](int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
        if (w > 0 && h > 0 && sw > 0 && sh > 0)
            qel::toolkit::PaintBitmapPart(&dc, b, RECT{x, y, x + w, y + h}, RECT{sx, sy, sx + sw, sy + sh});
    };
    piece(0, 0, L, T, 0, 0, L, T);
    piece(W - R, 0, R, T, IW - R, 0, R, T);
    // Corners keep their size while the edges between them adapt. With L and R of 8, an image 100
    // wide and a window 400 wide, 84 source pixels cover 384.
    piece(L, 0, W - R - L, T, L, 0, IW - R - L, T);
    piece(0, H - B, L, B, 0, IH - B, L, B);
    piece(0, T, L, H - B - T, 0, T, L, IH - B - T);
    piece(W - R, H - B, R, B, IW - R, IH - B, R, B);
    piece(L, H - B, W - R - L, B, L, IH - B, IW - R - L, B);
    piece(W - R, T, R, H - B - T, IW - R, T, R, IH - B - T);
}

void CPopDlgFrame::OnLButtonDown(UINT flags, POINT point)
{
    if (drag_) {
        // Windows takes a press reported on HTCAPTION as the start of a title bar drag, so the
        // frame can be moved by its client area. That message carries screen coordinates, hence
        // the conversion.
        POINT screen = point;
        ClientToScreen(&screen);
        SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
    }
    CDialog::OnLButtonDown(flags, point);
}

void CPopDlgFrame::OnLButtonDblClk(UINT flags, POINT point)
{
    // A double click does what the maximize button does, so it has no such effect on a frame
    // without one.
    if (maxButton_.GetSafeHwnd())
        ToggleMaximize();
    CDialog::OnLButtonDblClk(flags, point);
}

void CPopDlgFrame::ToggleMaximize()
{
    if (!maximized_) {
        // The rectangle is saved before the move, as it is the only record of where to return to;
        // it has meaning only while maximized_ is true.
        GetWindowRect(&restoreRect_);
        RECT work{};
        qel::ui::IScreens& screens = qel::ui::Hosts::Screens();
        auto monitors = screens.Monitors();
        // The frame fills the work area of its nearest monitor, which leaves the taskbar
        // uncovered. An index outside the list falls back to the first monitor.
        int nearest = screens.NearestMonitor(m_hWnd);
        if (nearest >= 0 && nearest < static_cast<int>(monitors.size()))
            work = monitors[nearest].work;
        else if (!monitors.empty())
            work = monitors.front().work;
        MoveWindow(work);
        maximized_ = true;
    } else {
        MoveWindow(restoreRect_);
        maximized_ = false;
    }
    Invalidate(TRUE);
}

void CPopDlgFrame::CloseFrame()
{
    // Ending goes through the dialog's cancel; hiding keeps the window and its controls, so the
    // frame can be shown again as it was.
    if (endOnClose_)
        CDialog::OnCancel();
    else
        ShowWindow(SW_HIDE);
}

BOOL CPopDlgFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word is the control's id. TRUE marks the command as handled, so the base class does
    // not see it.
    switch (LOWORD(wParam)) {
        case IDC_FRAME_CLOSE:
            CloseFrame();
            return TRUE;
        case IDC_FRAME_MAXIMIZE:
            ToggleMaximize();
            return TRUE;
        default:
            return CDialog::OnCommand(wParam, lParam);
    }
}

HBRUSH FrameCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor, CBrush* dialogBrush, CBrush* editBrush)
{
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    dc->SetTextColor(skin.fontColor);
    // List boxes are decided by the control code alone, before the window is looked at, and are
    // the one case that gets editBrush.
    if (ctlColor == CTLCOLOR_LISTBOX) {
        dc->SetBkMode(TRANSPARENT);
        return editBrush;
    }
    // wnd may be null, in which case the general colours below apply. Edit text is drawn opaque on
    // the skin's edit colour, other text transparently.
    if (wnd && std::string(wnd->GetWin32ClassName()) == "Edit") {
        dc->SetBkMode(OPAQUE);
        dc->SetBkColor(skin.editBkColor);
        return dialogBrush;
    }
    dc->SetBkMode(TRANSPARENT);
    dc->SetBkColor(skin.dialogCtrlBkColor);
    return dialogBrush;
}

HBRUSH CPopDlgFrame::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    // The base class goes first so that the skin's colours overwrite whatever it set on dc; its
    // brush is not used. The brushes returned instead are members, so they stay valid after this
    // call while the control paints.
    CDialog::OnCtlColor(dc, wnd, ctlColor);
    return FrameCtlColor(dc, wnd, ctlColor, &dialogBrush_, &editBrush_);
}
