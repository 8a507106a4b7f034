/*
 * Handles the keys, the hiding and the window shape common to the tool bars. In full-screen mode
 * OnMouseMove asks for one leave notice, and OnMouseLeave hides the bar and allows the next
 * request.
 */
#include "client/bars/toolbarbase.h"

#include "platform/ui/gdi.h"
#include "platform/ui/sysinfo.h"
#include "ui/toolkit/loadbmp.h"
#include "ui/toolkit/skincommon.h"

BOOL CToolBarBase::PreTranslateMessage(MSG* msg)
{
    // TRUE ends the message here, so the dialog never sees these keys.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN))
        return TRUE;
    UpdateCommandUI();
    return CDialog::PreTranslateMessage(msg);
}

void CToolBarBase::OnMouseMove(UINT flags, POINT point)
{
    if (m_nFullScreen == 1 && m_nNotTracking == 1) {
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = GetSafeHwnd();
        TrackMouseEvent(&track);
        m_nNotTracking = 0;
    }
    CDialog::OnMouseMove(flags, point);
}

void CToolBarBase::OnMouseLeave()
{
    if (m_nFullScreen == 1) {
        POINT cursor{};
        GetCursorPos(&cursor);
        RECT r{};
        GetWindowRect(&r);
        // A leave notice also comes when the mouse moves onto a child button, so the cursor is
        // checked against the whole bar.
        const bool inside = cursor.x >= r.left && cursor.x < r.right && cursor.y >= r.top && cursor.y < r.bottom;
        if (!inside)
            ShowWindow(SW_HIDE);
    }
    m_nNotTracking = 1;
    CDialog::OnMouseLeave();
}

void CToolBarBase::ApplyModeShape(const CLoadBmp& skin, bool shaped)
{
    skin.GetWindowSize(&m_nWidth, &m_nHeight);
    if (!shaped) {
        SetWindowRgn(nullptr, TRUE);
        return;
    }
    CRgn region;
    // If no region can be made, the window keeps its present shape.
    if (CreateBitmapRegion(skin.backNormal_.m_hObject, qel::toolkit::kKeyColor, &region))
        SetWindowRgn(&region, TRUE);
}
