// What the arming and the linkage pages of the alarm configuration dialog share: the scheme they
// edit, the organisation tree over a copy of the data store's organisation, the skin's dialog and
// edit colours as the dialog around them wears them, tick boxes that read on that ground, a place
// over the whole display area of the tab control that holds them, and Enter and Escape kept from
// closing that dialog. UI thread only.
#pragma once

#include "client/alarmcfg/alarmpageservices.h"
#include "client/devtree/organizationsnapshot.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/devicetree.h"

// Every tick box of a page (its check box buttons, and the check boxes of a tree) drawn to stand
// out from the skin's dark ground, ticked or not.
void SkinPageTickBoxes(CWnd& page);

class CAlarmTreePage : public CDialog, public CMyTreeCtrl::ISink {
public:
    void SetSchemeId(int schemeId) { schemeId_ = schemeId; }
    int SchemeId() const { return schemeId_; }
    CMyTreeCtrl& Tree() { return tree_; }

    // CMyTreeCtrl::ISink: the tree's items have no pictures.
    int ItemImage(IOrganizationView::Node node, CMyTreeCtrl* tree, int extra) override;

protected:
    using OrgNode = COrganizationSnapshot::OrgNode;

    CAlarmTreePage(UINT templateId, AlarmPageServices services, CWnd* parent);

    // The colours, the translated texts, the tree over the copy, the place in the tab control.
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    // Empties the tree and fills it again from a new copy of the organisation with the levels
    // (the tree's kTree flags), its top item expanded.
    void LoadTree(unsigned levels);

    AlarmPageServices services_;
    COrganizationSnapshot snapshot_;
    CMyTreeCtrl tree_;
    int schemeId_ = 0;

private:
    CBrush dialogBrush_, editBrush_;
};
