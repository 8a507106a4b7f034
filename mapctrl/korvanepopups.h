// CKorvanePopups: the map control's two popups, the device-tree popup and the overview window. It
// owns both windows and whether each is switched on (its panel toggle), makes them as the
// control's children (again for a new skin), fills the tree, gives the overview each new picture,
// places both and shows or hides them.
//
// Threads: the control's thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "mapctrl/breviewdlg.h"
#include "mapctrl/korvanenodes.h"
#include "mapctrl/korvaneview.h"
#include "mapctrl/nodelistdlg.h"
#include "platform/ui/cwnd.h"

class CKorvanePopups {
public:
    // window: the control, the popups' parent; mapShown: whether the control shows a map (the
    // overview has something to show).
    CKorvanePopups(CWnd& window, CKorvaneView& view, CMapNodes& nodes, std::function<bool()> mapShown)
        : window_(window), view_(view), nodes_(nodes), mapShown_(std::move(mapShown))
    {
    }
    CKorvanePopups(const CKorvanePopups&) = delete;
    CKorvanePopups& operator=(const CKorvanePopups&) = delete;

    // Who the tree's double-clicks and look-ups go to.
    void SetTreeOwner(CNodeListDlg::IOwner* owner) { treeOwner_ = owner; }
    // Builds the frames' skin (style, background colour) and (again) both popups as children of
    // the control; while a map shows, the tree is filled again from ownRoot and the overview
    // takes the picture.
    void CreatePopups(int32_t skinVersion, uint32_t colour, XMLMapItem* ownRoot);
    // Before a model is rebuilt or cleared: the overview hidden with its button home, the tree
    // and its records emptied.
    void ResetPopups();
    // The tree emptied and filled again from the own document's root map (none: left empty).
    void FillNodeList(XMLMapItem* root);
    // A loaded domain's maps below its link in the tree.
    void FillDomain(XMLDomain* domain) { m_NodeListDlg.FillDomain(domain); }
    // The overview takes the view's picture; hide: a visible overview is hidden, its button home.
    void GiveBreviewPicture(bool hide);
    // After a resize (the client rectangle): the overview's place follows the corner.
    void PlaceBreview(const RECT& client);
    void ShowBreview(bool show);
    void ShowNodeList(bool show);
    // The control repainted: a shown overview repaints its frame of the view.
    void RefreshOverview();
    // A toggle's state with its button's face, then ShowBreview / ShowNodeList: what hides or
    // shows either window goes through these, so the face follows.
    void ToggleBreview(bool show);
    void ToggleNodeList(bool show);
    // Commands 271 and 273; false for another id.
    bool OnPopupCommand(UINT id);
    bool BreviewShown() const { return breviewShown_; }
    bool NodeListShown() const { return nodeListShown_; }
    CNodeListDlg& NodeListDlg() { return m_NodeListDlg; }
    CBreviewDlg& BreviewDlg() { return m_BreviewDlg; }

    // Where the device-tree popup of size popup goes beside the control (its window rectangle on
    // the screen, its client width), on a screen screenWidth wide; stepDownTop is the top of
    // button 216 on the screen.
    static POINT NodeListPopupPlace(const RECT& controlOnScreen, int clientWidth, int screenWidth, SIZE popup,
                                    int stepDownTop);

private:
    CWnd& window_;
    CKorvaneView& view_;
    CMapNodes& nodes_;
    std::function<bool()> mapShown_;
    CNodeListDlg::IOwner* treeOwner_ = nullptr;
    bool breviewShown_ = false;
    bool nodeListShown_ = false;
    CNodeListDlg m_NodeListDlg;
    CBreviewDlg m_BreviewDlg;
};
