// CSarnithControlDlg: the video-wall screen controllers' window (dialog 321): on the left a tree of
// the organisation's departments and screen-controller devices (type text "7"), on the right a
// browser view that shows the selected controller's web page ("Black.htm" of the program folder
// otherwise), and on a controller a context menu that switches all its screens on ("Open the
// screen", 35001) or off ("Close the screen", 35002) with one JSON-RPC call. A controller's "ip"
// text is taken only as host[:port] or an http URL (CSNScreenController's reading); another text
// navigates nowhere and calls nothing. Made once by the bottom tool bar's wiring, then shown and
// hidden. UI thread only; a switch blocks it until the call ends (the client's 10 s at most).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/devtree/organizationsnapshot.h"
#include "client/monitor/monitorpageservices.h"
#include "client/shell/clientcontext.h"
#include "platform/ui/browserview.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skinscrollwnd.h"

inline constexpr UINT IDD_SARNITH_CONTROL = 321;
inline constexpr UINT IDC_SARNITH_TREE = 1615;
inline constexpr UINT IDC_SARNITH_BROWSER = 1616;
inline constexpr UINT ID_SARNITH_OPEN_SCREENS = 35001;
inline constexpr UINT ID_SARNITH_CLOSE_SCREENS = 35002;

class CSarnithControlDlg : public CPopDlgFrame, public CMyTreeCtrl::ISink, public monitorpages::Texts {
public:
    QEL_DECLARE_RUNTIME_CLASS(CSarnithControlDlg)

    struct Services {
        // The organisation the tree shows, read again at each load; none: the current data
        // store's resident tree (a snapshot the window keeps).
        std::function<const IOrganizationView*()> organization;
        // The blank page ("Black.htm" in the program folder unless set).
        std::string blankPage;
        // One switch of the controller of that "ip" text (1 on, 0 off): true when the success
        // message is due (SwitchAllScreens unless set).
        std::function<bool(const std::string& ip, int on)> switchScreens;
        // A browser for tests; none: the window makes its own view.
        qel::ui::IBrowserView* browser = nullptr;
        // The language, the skin's colours and the current data store (none: the texts as they
        // are, the tree's own colours, no data store).
        const ClientContext* context = nullptr;
    };

    CSarnithControlDlg(CWnd* parent, Services services);
    ~CSarnithControlDlg() override;
    static void RegisterTemplate();

    void ClearTree();
    // Departments and screen controllers (ascending numeric id), root expanded.
    void LoadControllerTree();
    void ShowBlankPage();
    // A selected controller's page; other items keep the page shown.
    void OnTreeSelChanged();
    // The menu a right click on the item offers (empty: none): "Open the screen", "Close the screen".
    std::vector<std::pair<UINT, std::string>> MenuFor(HTREEITEM item);
    // A right click at a point of the tree's client area: the item there is selected (else the
    // selection goes) and its menu tracked.
    void OnTreeRClick(POINT clientPoint);
    void PowerAllScreens(int on);

    // CMyTreeCtrl::ISink
    int ItemImage(IOrganizationView::Node node, CMyTreeCtrl* tree, int extra) override;
    int ItemColor(IOrganizationView::Node, COLORREF*, CMyTreeCtrl*, int) override { return 0; }

    CMyTreeCtrl& Tree() { return tree_; }
    qel::ui::IBrowserView& Browser() { return *browser_; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* msg) override;

private:
    const IOrganizationView* View();
    IOrganizationView::Node NodeOf(HTREEITEM item);
    bool IsController(IOrganizationView::Node node);

    Services services_;
    COrganizationSnapshot snapshot_;
    const IOrganizationView* view_ = nullptr;
    CMyTreeCtrl tree_;
    CSkinScrollWnd scrollFrame_;
    std::unique_ptr<CBrowserView> ownBrowser_;
    qel::ui::IBrowserView* browser_ = nullptr;
};
