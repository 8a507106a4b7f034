/*
 * Builds the common frame of a scheme's sheet and routes its input. The constructor registers the
 * dialog template; initialization then binds the controls, inserts the translated tabs, has the
 * derived sheet make its pages and applies the skin. From then on, button clicks and tab changes
 * are passed to the derived sheet's virtual methods, while closing is handled here.
 */
#include "client/monitor/schemesheetdlg.h"

#include <utility>

#include "client/shell/clientconfig.h"

// The frame base is constructed before the Texts base, so the title goes through a Translator of
// its own; Translate() is not usable at that point.
CSchemeSheetDlg::CSchemeSheetDlg(const char* title, UINT templateId, CWnd* parent, std::vector<const char*> tabs,
                                 const ClientContext* context)
    : CPopDlgFrame(Translator(context)(title), templateId, parent, kFrameCloseButton, false),
      monitorpages::Texts(context),
      context_(context),
      tabTexts_(std::move(tabs))
{
    RegisterSheetTemplate(templateId);
}

CSchemeSheetDlg::~CSchemeSheetDlg() = default;

void CSchemeSheetDlg::RegisterSheetTemplate(UINT templateId)
{
    // The first registration of an id stands; a later sheet with the same id reuses it.
    if (FindDialogTemplate(templateId) != nullptr)
        return;
    // The tabs over the dialog, the three buttons in a row under them.
    DialogTemplate t{templateId, "", 440, 310, WS_POPUP | DS_SETFONT, {}};
    t.items.push_back({"SysTabControl32", "", IDC_SHEET_TABS, 8, 22, 424, 262, WS_CHILD | WS_VISIBLE});
    // The buttons start at 264, 320 and 376, 50 wide with a gap of 6, so the last ends at 426 in a
    // dialog 440 wide.
    int x = 264;
    for (const auto& [text, id] : {std::pair{"Import", IDC_SHEET_IMPORT}, std::pair{"Export", IDC_SHEET_EXPORT},
                                   std::pair{"Exit", IDC_SHEET_EXIT}}) {
        t.items.push_back({"Button", text, id, x, 290, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP});
        x += 56;
    }
    RegisterDialogTemplate(t);
}

void CSchemeSheetDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Control(dx, IDC_SHEET_TABS, tabs_);
    DDX_Control(dx, IDC_SHEET_EXIT, exitButton_);
    DDX_Control(dx, IDC_SHEET_EXPORT, exportButton_);
    DDX_Control(dx, IDC_SHEET_IMPORT, importButton_);
}

BOOL CSchemeSheetDlg::OnInitDialog()
{
    // The base comes first because the steps below use the controls bound in DoDataExchange.
    CPopDlgFrame::OnInitDialog();
    TranslateDialog(this);
    int tab = 0;
    for (const char* text : tabTexts_)
        tabs_.InsertTab(tab++, Translate()(text));
    // The tabs are already in place here, so the derived sheet makes its pages on a control that
    // has its headers.
    MakePages();
    static const CClientSkin kNoSheetSkin;
    const CClientSkin& skin = context_ != nullptr ? context_->Config().Skin() : kNoSheetSkin;
    // One non-zero colour of these two is enough to apply the whole set; with both at zero the tab
    // control keeps its own colours.
    if (skin.m_TabCtrlSelBkColor != 0 || skin.m_TabCtrlUnSelBkColor != 0)
        tabs_.SetColors(skin.m_FontColor, skin.m_FontColor, skin.m_TabCtrlSelBkColor, skin.m_TabCtrlUnSelBkColor,
                        skin.m_DialogBkColor, skin.m_TabCtrlHeaderBkColor, skin.m_TabCtrlBorderBkColor);
    for (CWinXPButtonST* b : {&exitButton_, &exportButton_, &importButton_})
        b->SetSkinColors();
    tabs_.SetCurSel(0);
    return TRUE;
}

BOOL CSchemeSheetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) != BN_CLICKED)
        return CPopDlgFrame::OnCommand(wParam, lParam);
    // Esc arrives as IDCANCEL and takes the same way as Exit. IDOK matches no branch and is
    // reported as handled, which keeps it from the base class.
    if (id == IDC_SHEET_IMPORT)
        OnImport();
    else if (id == IDC_SHEET_EXPORT)
        OnExport();
    else if (id == IDC_SHEET_EXIT || id == IDCANCEL)
        CloseFrame();
    else if (id != IDOK)  // Enter closes nothing
        return CPopDlgFrame::OnCommand(wParam, lParam);
    return TRUE;
}

BOOL CSchemeSheetDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_SHEET_TABS && header->code == TCN_SELCHANGE) {
        OnTabSelChange();
        if (result != nullptr)
            *result = 0;
        return TRUE;
    }
    return CPopDlgFrame::OnNotify(wParam, lParam, result);
}
