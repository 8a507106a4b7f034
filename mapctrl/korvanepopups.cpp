// The map control's popups: the device-tree popup and the overview window, their creation, and
// what the control's loading, switching and clearing of maps tells them.
#include "mapctrl/korvanepopups.h"

#include <algorithm>

#include "mapctrl/popframe.h"
#include "platform/ui/sysinfo.h"

// Makes both popups for a skin and can be called again to change it. The skin and the two dialog
// templates are set up even while the control has no window yet; the popups themselves need that
// window as parent, so without it the call ends there.
void CKorvanePopups::CreatePopups(int32_t skinVersion, uint32_t colour, XMLMapItem* ownRoot)
{
    CPopFrame::InitSkin(skinVersion, colour);
    CNodeListDlg::RegisterTemplate();
    CBreviewDlg::RegisterTemplate();
    if (window_.m_hWnd == 0)
        return;
    // A new skin makes both windows anew.
    ResetPopups();
    // The same two dialog objects are used again, so a window left from an earlier call has to go
    // before Create makes the next one.
    if (m_NodeListDlg.GetSafeHwnd() != 0)
        m_NodeListDlg.DestroyWindow();
    if (m_BreviewDlg.GetSafeHwnd() != 0)
        m_BreviewDlg.DestroyWindow();
    m_NodeListDlg.SetOwner(treeOwner_);
    m_BreviewDlg.SetOwner(&view_, &nodes_);
    m_NodeListDlg.Create(CNodeListDlg::kTemplateId, &window_);
    m_BreviewDlg.Create(CBreviewDlg::kTemplateId, &window_);
    // The new windows start without content, so a map that is already shown is handed to them
    // again here.
    if (mapShown_()) {
        FillNodeList(ownRoot);
        GiveBreviewPicture(false);
    }
}

void CKorvanePopups::RefreshOverview()
{
    // The overview repaints its own frame of the view.
    if (m_BreviewDlg.GetSafeHwnd() != 0 && m_BreviewDlg.IsWindowVisible())
        m_BreviewDlg.Invalidate(FALSE);
}

void CKorvanePopups::ResetPopups()
{
    if (m_BreviewDlg.GetSafeHwnd() != 0 && m_BreviewDlg.IsWindowVisible()) {
        m_BreviewDlg.ShowWindow(SW_HIDE);
        m_BreviewDlg.PlaceButton(true);
    }
    m_NodeListDlg.ResetTree();
}

void CKorvanePopups::FillNodeList(XMLMapItem* root)
{
    // The tree is emptied before the checks below, so a null root leaves it empty instead of
    // showing the previous map's nodes.
    m_NodeListDlg.ResetTree();
    if (m_NodeListDlg.GetSafeHwnd() == 0)
        return;
    if (root != nullptr)
        m_NodeListDlg.FillMap(root, nullptr, nullptr);
}

void CKorvanePopups::GiveBreviewPicture(bool hide)
{
    if (m_BreviewDlg.GetSafeHwnd() == 0)
        return;
    m_BreviewDlg.SetPicture(view_.Picture().GetSafeHandle(), view_.PictureWidth(), view_.PictureHeight());
    // Hidden through its toggle, so the button goes home and its face follows.
    if (hide && m_BreviewDlg.IsWindowVisible())
        ToggleBreview(false);
}

void CKorvanePopups::PlaceBreview(const RECT& client)
{
    // Keeps the overview's size and moves it into the client area's bottom right corner: a 200 x
    // 150 overview in a 500 x 500 client lands at (300, 350). The rectangle is stored before the
    // window check, so it is kept even while the overview has no window.
    const RECT placed = m_BreviewDlg.PlacedRect();
    const int width = placed.right - placed.left;
    const int height = placed.bottom - placed.top;
    m_BreviewDlg.SetPlacedRect(RECT{client.right - width, client.bottom - height, client.right, client.bottom});
    if (m_BreviewDlg.GetSafeHwnd() == 0)
        return;
    if (m_BreviewDlg.IsWindowVisible() && view_.ThumbnailButton().GetSafeHwnd() != 0)
        view_.ThumbnailButton().ShowWindow(SW_HIDE);
    if (view_.Picture().GetSafeHandle() != 0)
        m_BreviewDlg.SetPicture(view_.Picture().GetSafeHandle(), view_.PictureWidth(), view_.PictureHeight());
}

void CKorvanePopups::ShowBreview(bool show)
{
    // Without a map a request to hide is ignored as well as one to show.
    if (!mapShown_() || m_BreviewDlg.GetSafeHwnd() == 0)
        return;
    if (show) {
        m_BreviewDlg.ShowWindow(SW_SHOW);
        m_BreviewDlg.PlaceButton(false);
    } else {
        m_BreviewDlg.ShowWindow(SW_HIDE);
        m_BreviewDlg.PlaceButton(true);
    }
}

void CKorvanePopups::ShowNodeList(bool show)
{
    if (m_NodeListDlg.GetSafeHwnd() == 0)
        return;
    if (!show) {
        m_NodeListDlg.ShowWindow(SW_HIDE);
        return;
    }
    // The place is worked out anew at each showing, so the popup follows a control that has moved
    // since; its size stays as it is.
    RECT popup{};
    m_NodeListDlg.GetWindowRect(&popup);
    const int w = popup.right - popup.left;
    const int h = popup.bottom - popup.top;
    RECT window{};
    window_.GetWindowRect(&window);
    RECT client{};
    window_.GetClientRect(&client);
    // Stays all zero when the control has no button 216, which makes the top passed on 0.
    RECT below{};
    if (CWnd* step = window_.GetDlgItem(216))
        step->GetWindowRect(&below);
    const POINT at =
        NodeListPopupPlace(window, client.right - client.left, GetSystemMetrics(SM_CXSCREEN), SIZE{w, h}, below.top);
    m_NodeListDlg.MoveWindow(at.x, at.y, w, h);
    m_NodeListDlg.ShowWindow(SW_SHOW);
}

void CKorvanePopups::ToggleBreview(bool show)
{
    // The flag and the button's face change even if ShowBreview then returns early, so
    // OnPopupCommand checks for a map before it toggles.
    breviewShown_ = show;
    view_.ShowToggleChecked(271, show);
    ShowBreview(show);
}

void CKorvanePopups::ToggleNodeList(bool show)
{
    nodeListShown_ = show;
    view_.ShowToggleChecked(273, show);
    ShowNodeList(show);
}

bool CKorvanePopups::OnPopupCommand(UINT id)
{
    switch (id) {
        case 271:
            if (mapShown_())
                ToggleBreview(!breviewShown_);
            // The command counts as handled even when no map is shown and nothing was toggled.
            return true;
        case 273:
            ToggleNodeList(!nodeListShown_);
            return true;
        default:
            return false;
    }
}

POINT CKorvanePopups::NodeListPopupPlace(const RECT& controlOnScreen, int clientWidth, int screenWidth, SIZE popup,
                                         int stepDownTop)
{
    const int x = controlOnScreen.left;
    const int y = controlOnScreen.top;
    // The right side is tried first. With the control at x 100, 500 wide, on a 1024 screen, 424
    // pixels remain, so a 200 wide popup goes to x 602. With the control at x 700, 300 wide, only
    // 24 remain, and the popup goes left to x 498.
    if (screenWidth - (x + clientWidth) >= popup.cx)
        return POINT{x + clientWidth + 2, y - 10};  // right of the control
    if (x >= popup.cx)
        return POINT{x - popup.cx - 2, y - 10};  // left of it
    return POINT{clientWidth - popup.cx, stepDownTop + 20};
}
