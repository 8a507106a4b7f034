/*
 * Sets up a page with an organisation tree inside a tab control and fills that tree on request.
 * OnInitDialog prepares colours, texts, tick boxes and position, and attaches the tree to the
 * snapshot with the page as its sink. LoadTree then refreshes the snapshot before the tree reads
 * it.
 */
#include "client/alarmcfg/alarmtreepage.h"

#include <utility>

#include "client/skin/checkskin.h"
#include "platform/ui/controls.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincommon.h"

// The snapshot takes the store from the member, as the parameter has been moved from by then;
// services_ must stay declared before snapshot_.
CAlarmTreePage::CAlarmTreePage(UINT templateId, AlarmPageServices services, CWnd* parent)
    : CDialog(templateId, parent), services_(std::move(services)), snapshot_(services_.store)
{
}

int CAlarmTreePage::ItemImage(IOrganizationView::Node, CMyTreeCtrl*, int)
{
    return -1;
}

void SkinPageTickBoxes(CWnd& page)
{
    // Walks the page's direct children, not controls nested deeper.
    for (CWnd* child = page.GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
        const bool tickBox = dynamic_cast<CButton*>(child) != nullptr &&
                             (child->GetStyle() & BS_TYPEMASK) == static_cast<DWORD>(BS_AUTOCHECKBOX);
        const bool tickedTree = dynamic_cast<CTreeCtrl*>(child) != nullptr && (child->GetStyle() & TVS_CHECKBOXES) != 0;
        if (tickBox || tickedTree)
            qel::bars::SkinCheckBoxes(*child);
    }
}

BOOL CAlarmTreePage::OnInitDialog()
{
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    dialogBrush_.CreateSolidBrush(skin.dialogBkColor);
    editBrush_.CreateSolidBrush(skin.editBkColor);
    CDialog::OnInitDialog();
    services_.translate.Dialog(this);
    SkinPageTickBoxes(*this);
    tree_.SetView(&snapshot_);
    tree_.m_sink = this;
    if (auto* tab = dynamic_cast<CTabCtrl*>(GetParent())) {
        RECT area{};
        tab->GetClientRect(&area);
        RECT header{};
        // A header ending at 21 puts the page's top at 23; without a first tab the page fills the
        // whole client area.
        if (tab->GetItemRect(0, &header))
            area.top = header.bottom + 2;
        MoveWindow(area);
    }
    return TRUE;
}

HBRUSH CAlarmTreePage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    CDialog::OnCtlColor(dc, wnd, ctlColor);
    return FrameCtlColor(dc, wnd, ctlColor, &dialogBrush_, &editBrush_);
}

BOOL CAlarmTreePage::PreTranslateMessage(MSG* msg)
{
    // TRUE marks the key as handled, so it goes no further.
    if (msg != nullptr && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void CAlarmTreePage::LoadTree(unsigned levels)
{
    snapshot_.SetStore(services_.store);
    snapshot_.Reload();
    tree_.SetView(&snapshot_);
    tree_.m_sink = this;
    tree_.LoadTree(levels, services_.HideEmptyDepartments(), false);
    if (HTREEITEM root = tree_.GetRootItem())
        tree_.Expand(root, TVE_EXPAND);
}
