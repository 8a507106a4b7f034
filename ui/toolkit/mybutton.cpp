/*
 * Shows a skin picture as a button and turns mouse input into moves along the x axis, held to a
 * track set through the public members. A press records the grab point, moves shift the window by
 * the distance from that point, and release or loss of focus ends the drag. The parent hears of
 * presses, drags and releases through posted messages, so it handles them after the mouse handler
 * has gone on.
 */
#include "ui/toolkit/mybutton.h"

#include "platform/ui/cdc.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/skinpaint.h"

bool CMyButton::LoadImage(const std::string& root, const std::string& setFolder)
{
    static const char* kKeys[] = {"Thumb_Up", "StartLine_BackImage", "EndLine_BackImage"};
    // The kind indexes kKeys, so the order of the keys must match the Kind enum.
    if (m_kind < 0 || m_kind > 2)
        return false;
    std::string file = root + setFolder + "\\playback_graphics_config.ini";
    std::string value = qel::toolkit::ReadSkinValue(file, "MainSettings", kKeys[m_kind]);
    return !value.empty() && LoadBitmapFile(root + setFolder + "\\" + value, &bitmap_);
}

void CMyButton::SetBitmap(HBITMAP bitmap)
{
    bitmap_.DeleteObject();
    if (auto image = CBitmap::ImageOf(bitmap); image && !image->isNull())
        bitmap_.CreateFromImage(image->copy());
}

void CMyButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    item->hDC->SetBkMode(TRANSPARENT);
    qel::toolkit::PaintBitmap(item->hDC, bitmap_, item->rcItem, 0);
}

RECT CMyButton::RectInParent() const
{
    RECT r;
    GetWindowRect(&r);
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&r);
    return r;
}

void CMyButton::OnLButtonDown(UINT flags, POINT point)
{
    pressed_ = true;
    press_ = point;
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_MARKER_PRESSED, static_cast<WPARAM>(GetDlgCtrlID()), 0);
    CButton::OnLButtonDown(flags, point);
}

void CMyButton::OnMouseMove(UINT flags, POINT point)
{
    CButton::OnMouseMove(flags, point);
    if (!pressed_ || !(flags & MK_LBUTTON))
        return;
    RECT r = RectInParent();
    int width = r.right - r.left;
    int half = width / 2;
    int lowest = m_origin - half;
    int highest = lowest + m_length;
    if (r.left < lowest || r.left > highest)
        return;
    // The point is relative to the button, which moves along, so press_ stays valid for the whole
    // drag. With origin 100, width 20 and length 300, left is held to 90..390 and the posted
    // offset runs from 0 to 300.
    int left = r.left + (point.x - press_.x);
    left = left < lowest ? lowest : (left > highest ? highest : left);
    MoveWindow(left, m_y, width, r.bottom - r.top);
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_MARKER_DRAGGED, static_cast<WPARAM>(GetDlgCtrlID()), half + left - m_origin);
}

void CMyButton::OnLButtonUp(UINT flags, POINT point)
{
    pressed_ = false;
    RECT r = RectInParent();
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_MARKER_RELEASED, static_cast<WPARAM>(GetDlgCtrlID()), (r.left + r.right) / 2 - m_origin);
    CButton::OnLButtonUp(flags, point);
}

void CMyButton::OnKillFocus(CWnd* newWnd)
{
    if (GetCapture() == this)
        ReleaseCapture();
    pressed_ = false;
    CButton::OnKillFocus(newWnd);
}
