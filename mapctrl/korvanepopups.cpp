// The map control's popups: the device-tree popup and the overview window, their creation, and
// what the control's loading, switching and clearing of maps tells them.
#include <algorithm>

#include "mapctrl/korvanectrl.h"
#include "mapctrl/popframe.h"
#include "platform/ui/sysinfo.h"

void CKorvaneCtrl::CreatePopups()
{
    CPopFrame::InitSkin(SkinVersion(), WindowColour());
    CNodeListDlg::RegisterTemplate();
    CBreviewDlg::RegisterTemplate();
    if (m_hWnd == 0)
        return;
    // A new skin makes both windows anew; the tree is filled again from what is loaded.
    ResetPopups();
    if (m_NodeListDlg.GetSafeHwnd() != 0)
        m_NodeListDlg.DestroyWindow();
    if (m_BreviewDlg.GetSafeHwnd() != 0)
        m_BreviewDlg.DestroyWindow();
    m_NodeListDlg.SetOwner(this);
    m_BreviewDlg.SetOwner(this);
    m_NodeListDlg.Create(CNodeListDlg::kTemplateId, this);
    m_BreviewDlg.Create(CBreviewDlg::kTemplateId, this);
    if (m_pCurMap != nullptr) {
        FillNodeList();
        GiveBreviewPicture(false);
    }
}

void CKorvaneCtrl::ResetPopups()
{
    if (m_BreviewDlg.GetSafeHwnd() != 0 && m_BreviewDlg.IsWindowVisible()) {
        m_BreviewDlg.ShowWindow(SW_HIDE);
        m_BreviewDlg.PlaceButton(true);
    }
    m_NodeListDlg.ResetTree();
}

void CKorvaneCtrl::FillNodeList()
{
    m_NodeListDlg.ResetTree();
    if (m_NodeListDlg.GetSafeHwnd() == 0)
        return;
    if (XMLMapItem* root = m_MapParser.GetFirstMap())
        m_NodeListDlg.FillMap(root, nullptr, nullptr);
}

void CKorvaneCtrl::GiveBreviewPicture(bool hide)
{
    if (m_BreviewDlg.GetSafeHwnd() == 0)
        return;
    m_BreviewDlg.SetPicture(m_bmpMap.GetSafeHandle(), m_nPicWidth, m_nPicHeight);
    // Hidden through its toggle, so the button goes home and its face follows.
    if (hide && m_BreviewDlg.IsWindowVisible())
        ToggleBreview(false);
}

void CKorvaneCtrl::PlaceBreview(const RECT& client)
{
    const int width = m_rcBreview.right - m_rcBreview.left;
    const int height = m_rcBreview.bottom - m_rcBreview.top;
    m_rcBreview = RECT{client.right - width, client.bottom - height, client.right, client.bottom};
    if (m_BreviewDlg.GetSafeHwnd() == 0)
        return;
    if (m_BreviewDlg.IsWindowVisible() && m_btnThumbnail.GetSafeHwnd() != 0)
        m_btnThumbnail.ShowWindow(SW_HIDE);
    if (m_bmpMap.GetSafeHandle() != 0)
        m_BreviewDlg.SetPicture(m_bmpMap.GetSafeHandle(), m_nPicWidth, m_nPicHeight);
}

void CKorvaneCtrl::ShowBreview(bool show)
{
    if (m_pCurMap == nullptr || m_BreviewDlg.GetSafeHwnd() == 0)
        return;
    if (show) {
        m_BreviewDlg.ShowWindow(SW_SHOW);
        m_BreviewDlg.PlaceButton(false);
    } else {
        m_BreviewDlg.ShowWindow(SW_HIDE);
        m_BreviewDlg.PlaceButton(true);
    }
}

void CKorvaneCtrl::ShowNodeList(bool show)
{
    if (m_NodeListDlg.GetSafeHwnd() == 0)
        return;
    if (!show) {
        m_NodeListDlg.ShowWindow(SW_HIDE);
        return;
    }
    RECT popup{};
    m_NodeListDlg.GetWindowRect(&popup);
    const int w = popup.right - popup.left;
    const int h = popup.bottom - popup.top;
    RECT window{};
    GetWindowRect(&window);
    RECT client{};
    GetClientRect(&client);
    RECT below{};
    if (CWnd* step = GetDlgItem(216))
        step->GetWindowRect(&below);
    const POINT at =
        NodeListPopupPlace(window, client.right - client.left, GetSystemMetrics(SM_CXSCREEN), SIZE{w, h}, below.top);
    m_NodeListDlg.MoveWindow(at.x, at.y, w, h);
    m_NodeListDlg.ShowWindow(SW_SHOW);
}

int CKorvaneCtrl::GetViewGeometry(SIZE* zoomed, POINT* origin, SIZE* client) const
{
    if (zoomed != nullptr)
        *zoomed = SIZE{static_cast<int32_t>(m_nPicWidth * m_dScaleX), static_cast<int32_t>(m_nPicHeight * m_dScaleY)};
    if (origin != nullptr)
        *origin = m_ptOrigin;
    if (client != nullptr) {
        RECT rc{};
        if (m_hWnd != 0)
            GetClientRect(&rc);
        *client = SIZE{rc.right - rc.left, rc.bottom - rc.top};
    }
    return 1;
}

void CKorvaneCtrl::CenterViewOn(int x, int y)
{
    RECT rc{};
    if (m_hWnd != 0)
        GetClientRect(&rc);
    const int cw = rc.right - rc.left;
    const int ch = rc.bottom - rc.top;
    m_ptCenter = POINT{static_cast<int32_t>(cw / 2 * m_dScaleX + x), static_cast<int32_t>(ch / 2 * m_dScaleY + y)};
    RepaintView();
}
