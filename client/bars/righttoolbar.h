// The right tool bar: the column of buttons along the main window's right edge that opens the
// floating panels (device tree, PTZ, e-map, colour adjustment), switches the grid's layout and
// window scale, toggles full screen and opens the TV-wall project sheet. UI thread only.
#pragma once

#include <optional>

#include "client/bars/toolbarbase.h"
#include "platform/ui/cmenu.h"
#include "ui/toolkit/loadbmp.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/windowcodes.h"

inline constexpr UINT IDC_RIGHT_PTZ = 10002;
inline constexpr UINT IDC_RIGHT_ELECMAP = 10003;
inline constexpr UINT IDC_RIGHT_COLOR = 10004;
inline constexpr UINT IDC_RIGHT_SCREENDV = 10005;
inline constexpr UINT IDC_RIGHT_FULLSCREEN = 10026;
inline constexpr UINT IDC_RIGHT_MATRIXPROJ = 10027;
inline constexpr UINT ID_WINDOW_SCALE = 32831;

class CRightToolBmp : public CLoadBmp {
public:
    CxSkinButton m_btnTreeList, m_btnPtz, m_btnScreenDv, m_btnElecMap, m_btnColor, m_btnFullScreen, m_btnMatrixProj;
    void ShowButtons(bool show);
    CxSkinButton* Buttons(int index);  // 0..6 in table order

protected:
    void LoadControls() override;
};

// Where a floating panel goes beside the bar. Variant A (PTZ and colour panels) grows the panel
// upwards from the screen bottom when it would pass it; variant B (tree, e-map) centres it.
struct PanelPlacement {
    // The screen's right and bottom edges, and its top: a screen below another begins lower.
    int screenWidth = 0, screenHeight = 0;
    int screenTop = 0;
    int mainWidth = 0, barWidth = 0;
    // The bar's left edge on the screen when the bar is known: the panel ends there, wherever the
    // main window stands. Without it the panel goes where the bar is when the main window is
    // centred on the screen.
    std::optional<int> barLeft;
    int panelWidth = 0, panelHeight = 0;
    int buttonTop = 0;
    // The screen y of the top of what the panel must not cover (the bottom tool bar while it is
    // shown); 0 for none: the screen's bottom is the limit.
    int bottomLimit = 0;
    // The screen y of the bottom of what the panel never covers above it (the main window's title
    // bar while it is shown, with its lock, minimise and close buttons); 0 for none: the screen's
    // top is the limit. It wins over the bottom limit; the screen wins over both.
    int topLimit = 0;
};
RECT PlacePanel(const PanelPlacement& p, bool variantA);
// Where the top of a panel that stands with its top at p.buttonTop goes when it takes the height
// p.panelHeight (the PTZ panel's advanced part): up as far as it must to end above the bottom
// limit, under the same top limit and on the screen as PlacePanel's.
int GrownPanelTop(const PanelPlacement& p);

// The number of windows of a layout item (32771-32780), 0 for another id.
int WindowsOfLayoutItem(UINT command);

class CRightToolDlg : public CToolBarBase {
public:
    QEL_DECLARE_RUNTIME_CLASS(CRightToolDlg)
    static constexpr UINT IDD = 131;
    CRightToolDlg(IBarHost& host, const ClientContext& context);

    BOOL OnInitDialog() override;
    void SetFullScreenMode(int flag);
    void SetFullScreenState(int flag);
    void CheckLayoutItem(UINT command);
    void UpdateCommandUI() override;
    // Places the FullScreen button of the normal skin (main window's layout).
    void PlaceFullScreenButton(bool maximized, int mainClientHeight, int titleBarHeight);

    // The layout popup ("ScreenDivision") and the window-scale popup.
    CMenu& LayoutMenu() { return *m_menuLayout.GetSubMenu(0); }
    // The text the bar prepares when a layout change is refused while a project runs.
    const std::string& RefusalText() const { return refusal_; }

    CRightToolBmp m_skinFull;    // "right_config.ini"
    CRightToolBmp m_skinNormal;  // "right1_config.ini"
    RECT m_rcFullScreen{};
    POINT m_ptStretch{};
    int m_nDeviceTreeFirst = 1;
    int m_nPtzFirst = 1;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;

private:
    void LoadLayoutMenu();
    void BuildLayoutMenu();
    void OnLayoutChoice(UINT command);
    void OnScaleChoice(UINT command);
    void PopLayoutMenu();
    bool ProjectRunsOnline();

    CMenu m_menuLayout;
    CMenu m_menuScale;
    std::string refusal_;
};
