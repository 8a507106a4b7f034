#include "client/monitor/schemesheetdlg.h"

#include <utility>

#include "client/monitor/monitorpageservices.h"
#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"

using monitorpages::Tr;

CSchemeSheetDlg::CSchemeSheetDlg(const char* title, UINT templateId, CWnd* parent, std::vector<const char*> tabs)
    : CPopDlgFrame(Tr(title), templateId, parent, kFrameCloseButton, false), tabTexts_(std::move(tabs))
{
    RegisterSheetTemplate(templateId);
}

CSchemeSheetDlg::~CSchemeSheetDlg() = default;

void CSchemeSheetDlg::RegisterSheetTemplate(UINT templateId)
{
    if (FindDialogTemplate(templateId) != nullptr)
        return;
    DialogTemplate t;
    t.id = templateId;
    t.cx = 440;
    t.cy = 310;
    t.style = WS_POPUP | DS_SETFONT;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    t.items = {
        {"SysTabControl32", "", IDC_SHEET_TABS, 8, 22, 424, 262, WS_CHILD | WS_VISIBLE},
        {"Button", "Import", IDC_SHEET_IMPORT, 264, 290, 50, 14, button},
        {"Button", "Export", IDC_SHEET_EXPORT, 320, 290, 50, 14, button},
        {"Button", "Exit", IDC_SHEET_EXIT, 376, 290, 50, 14, button},
    };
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
    CPopDlgFrame::OnInitDialog();
    CInitLanguage::GetInstance()->TranslateDialog(this);
    int tab = 0;
    for (const char* text : tabTexts_)
        tabs_.InsertTab(tab++, Tr(text));
    MakePages();
    const CClientSkin& skin = CClientConfig::GetInstance()->Skin();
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
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_SHEET_IMPORT:
                OnImport();
                return TRUE;
            case IDC_SHEET_EXPORT:
                OnExport();
                return TRUE;
            case IDC_SHEET_EXIT:
            case IDCANCEL:
                CloseFrame();
                return TRUE;
            case IDOK:
                return TRUE;
            default:
                break;
        }
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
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
