/*
 * Provides a plain titled child panel that shows its name until a content window covers it.
 * CreateFrame makes the window, OnInitDialog gives it its real size, and SetContent and OnSize
 * keep the content filling the client area.
 */
#include "client/mainwnd/panelframe.h"

#include "platform/ui/cdc.h"
#include "platform/ui/gdi.h"

BOOL CPanelFrame::CreateFrame(UINT templateId, CWnd* parent)
{
    // Registered once per id; a template already known under this id is used as it is. The 40 by
    // 20 is only provisional, since OnInitDialog resizes to size_.
    if (FindDialogTemplate(templateId) == nullptr) {
        DialogTemplate frame;
        frame.id = templateId;
        frame.style = WS_CHILD;
        frame.cx = 40;
        frame.cy = 20;
        RegisterDialogTemplate(frame);
    }
    return Create(templateId, parent);
}

BOOL CPanelFrame::OnInitDialog()
{
    CDialog::OnInitDialog();
    MoveWindow(0, 0, size_.cx, size_.cy, FALSE);
    return TRUE;
}

void CPanelFrame::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(36, 44, 56));
    dc.Draw3dRect(&client, RGB(96, 110, 130), RGB(16, 20, 26));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(170, 182, 200));
    dc.DrawText(name_, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CPanelFrame::SetContent(CWnd* content)
{
    content_ = content;
    // Without a frame window the content is only remembered, and a later OnSize places it.
    if (content_ != nullptr && GetSafeHwnd() != 0) {
        RECT client{};
        GetClientRect(&client);
        content_->MoveWindow(client);
    }
}

void CPanelFrame::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (content_ != nullptr && content_->GetSafeHwnd() != 0)
        content_->MoveWindow(RECT{0, 0, cx, cy});
}
