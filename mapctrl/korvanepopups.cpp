// The map control's popups: the device-tree popup and the overview window, their creation, and
// what the control's loading, switching and clearing of maps tells them.
#include "mapctrl/korvanepopups.h"

#include <algorithm>

#include "mapctrl/popframe.h"
#include "platform/ui/sysinfo.h"

void CKorvanePopups::CreatePopups()
{
    CPopFrame::InitSkin(owner_.SkinVersion(), owner_.WindowColour());
    CNodeListDlg::RegisterTemplate();
    CBreviewDlg::RegisterTemplate();
    if (owner_.m_hWnd == 0)
        return;
    // A new skin makes both windows anew; the tree is filled again from what is loaded.
    ResetPopups();
    if (owner_.m_NodeListDlg.GetSafeHwnd() != 0)
        owner_.m_NodeListDlg.DestroyWindow();
    if (owner_.m_BreviewDlg.GetSafeHwnd() != 0)
        owner_.m_BreviewDlg.DestroyWindow();
    owner_.m_NodeListDlg.SetOwner(&owner_);
    owner_.m_BreviewDlg.SetOwner(&owner_);
    owner_.m_NodeListDlg.Create(CNodeListDlg::kTemplateId, &owner_);
    owner_.m_BreviewDlg.Create(CBreviewDlg::kTemplateId, &owner_);
    if (owner_.m_pCurMap != nullptr) {
        FillNodeList();
        GiveBreviewPicture(false);
    }
}

void CKorvanePopups::ResetPopups()
{
    if (owner_.m_BreviewDlg.GetSafeHwnd() != 0 && owner_.m_BreviewDlg.IsWindowVisible()) {
        owner_.m_BreviewDlg.ShowWindow(SW_HIDE);
        owner_.m_BreviewDlg.PlaceButton(true);
    }
    owner_.m_NodeListDlg.ResetTree();
}

void CKorvanePopups::FillNodeList()
{
    owner_.m_NodeListDlg.ResetTree();
    if (owner_.m_NodeListDlg.GetSafeHwnd() == 0)
        return;
    if (XMLMapItem* root = owner_.m_MapParser.GetFirstMap())
        owner_.m_NodeListDlg.FillMap(root, nullptr, nullptr);
}

void CKorvanePopups::GiveBreviewPicture(bool hide)
{
    if (owner_.m_BreviewDlg.GetSafeHwnd() == 0)
        return;
    owner_.m_BreviewDlg.SetPicture(owner_.m_bmpMap.GetSafeHandle(), owner_.m_nPicWidth, owner_.m_nPicHeight);
    // Hidden through its toggle, so the button goes home and its face follows.
    if (hide && owner_.m_BreviewDlg.IsWindowVisible())
        owner_.ToggleBreview(false);
}

void CKorvanePopups::PlaceBreview(const RECT& client)
{
    const int width = owner_.m_rcBreview.right - owner_.m_rcBreview.left;
    const int height = owner_.m_rcBreview.bottom - owner_.m_rcBreview.top;
    owner_.m_rcBreview = RECT{client.right - width, client.bottom - height, client.right, client.bottom};
    if (owner_.m_BreviewDlg.GetSafeHwnd() == 0)
        return;
    if (owner_.m_BreviewDlg.IsWindowVisible() && owner_.m_btnThumbnail.GetSafeHwnd() != 0)
        owner_.m_btnThumbnail.ShowWindow(SW_HIDE);
    if (owner_.m_bmpMap.GetSafeHandle() != 0)
        owner_.m_BreviewDlg.SetPicture(owner_.m_bmpMap.GetSafeHandle(), owner_.m_nPicWidth, owner_.m_nPicHeight);
}

void CKorvanePopups::ShowBreview(bool show)
{
    if (owner_.m_pCurMap == nullptr || owner_.m_BreviewDlg.GetSafeHwnd() == 0)
        return;
    if (show) {
        owner_.m_BreviewDlg.ShowWindow(SW_SHOW);
        owner_.m_BreviewDlg.PlaceButton(false);
    } else {
        owner_.m_BreviewDlg.ShowWindow(SW_HIDE);
        owner_.m_BreviewDlg.PlaceButton(true);
    }
}

void CKorvanePopups::ShowNodeList(bool show)
{
    if (owner_.m_NodeListDlg.GetSafeHwnd() == 0)
        return;
    if (!show) {
        owner_.m_NodeListDlg.ShowWindow(SW_HIDE);
        return;
    }
    RECT popup{};
    owner_.m_NodeListDlg.GetWindowRect(&popup);
    const int w = popup.right - popup.left;
    const int h = popup.bottom - popup.top;
    RECT window{};
    owner_.GetWindowRect(&window);
    RECT client{};
    owner_.GetClientRect(&client);
    RECT below{};
    if (CWnd* step = owner_.GetDlgItem(216))
        step->GetWindowRect(&below);
    const POINT at = owner_.NodeListPopupPlace(window, client.right - client.left, GetSystemMetrics(SM_CXSCREEN),
                                               SIZE{w, h}, below.top);
    owner_.m_NodeListDlg.MoveWindow(at.x, at.y, w, h);
    owner_.m_NodeListDlg.ShowWindow(SW_SHOW);
}

int CKorvanePopups::GetViewGeometry(SIZE* zoomed, POINT* origin, SIZE* client) const
{
    if (zoomed != nullptr)
        *zoomed = SIZE{static_cast<int32_t>(owner_.m_nPicWidth * owner_.m_dScaleX),
                       static_cast<int32_t>(owner_.m_nPicHeight * owner_.m_dScaleY)};
    if (origin != nullptr)
        *origin = owner_.m_ptOrigin;
    if (client != nullptr) {
        RECT rc{};
        if (owner_.m_hWnd != 0)
            owner_.GetClientRect(&rc);
        *client = SIZE{rc.right - rc.left, rc.bottom - rc.top};
    }
    return 1;
}

void CKorvanePopups::CenterViewOn(int x, int y)
{
    RECT rc{};
    if (owner_.m_hWnd != 0)
        owner_.GetClientRect(&rc);
    const int cw = rc.right - rc.left;
    const int ch = rc.bottom - rc.top;
    owner_.m_ptCenter =
        POINT{static_cast<int32_t>(cw / 2 * owner_.m_dScaleX + x), static_cast<int32_t>(ch / 2 * owner_.m_dScaleY + y)};
    owner_.RepaintView();
}
