#include "client/monitor/monitorprojsetdlg.h"

#include <filesystem>
#include <vector>

#include "base/log/clogger.h"
#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "platform/ui/hosts.h"

using monitorpages::Box;
using monitorpages::Tr;

namespace {

constexpr const char* kImportFilter = "XML Files (*.xml) | *.xml|";
constexpr const char* kExportFilter = "XML Files (*.xml) | *.xml|All Files(*.*)|*.*|";

// The scheme as text; false when it does not fit the document's limit.
bool SchemeText(XMLMonitorSchemeParser& scheme, std::vector<char>* text)
{
    text->assign(XMLMonitorSchemeParser::kTextLimit, '\0');
    int length = 0;
    return scheme.ToString(text->data(), &length) >= 0;
}

}  // namespace

CMonitorProjSetDlg::CMonitorProjSetDlg(CWnd* parent, MonitorPageServices services)
    : CPopDlgFrame(Tr("MonitorProject"), IDD_MONITOR_PROJ_SET, parent, kFrameCloseButton, false),
      services_(std::move(services)),
      projectPage_(std::make_unique<CMonitorProjPage>(services_)),
      taskPage_(std::make_unique<CMonitorTaskPage>(services_))
{
    RegisterTemplate();
}

CMonitorProjSetDlg::~CMonitorProjSetDlg()
{
    taskPage_.reset();
    projectPage_.reset();
    if (m_hWnd != 0)
        DestroyWindow();
}

void CMonitorProjSetDlg::RegisterTemplate()
{
    if (FindDialogTemplate(IDD_MONITOR_PROJ_SET) != nullptr)
        return;
    DialogTemplate t;
    t.id = IDD_MONITOR_PROJ_SET;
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

void CMonitorProjSetDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Control(dx, IDC_SHEET_TABS, tabs_);
    DDX_Control(dx, IDC_SHEET_EXIT, exitButton_);
    DDX_Control(dx, IDC_SHEET_EXPORT, exportButton_);
    DDX_Control(dx, IDC_SHEET_IMPORT, importButton_);
}

BOOL CMonitorProjSetDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    CInitLanguage::GetInstance()->TranslateDialog(this);
    tabs_.InsertTab(0, Tr("MonitorTask"));
    tabs_.InsertTab(1, Tr("MonitorProject"));
    if (taskPage_->Create(IDD_MONITOR_TASK_PAGE, &tabs_))
        taskPage_->ShowWindow(SW_SHOW);
    if (projectPage_->Create(IDD_MONITOR_PROJ_PAGE, &tabs_))
        projectPage_->ShowWindow(SW_HIDE);
    projectPage_->SetCloseSheet([this] { CloseFrame(); });
    const CClientSkin& skin = CClientConfig::GetInstance()->Skin();
    if (skin.m_TabCtrlSelBkColor != 0 || skin.m_TabCtrlUnSelBkColor != 0)
        tabs_.SetColors(skin.m_FontColor, skin.m_FontColor, skin.m_TabCtrlSelBkColor, skin.m_TabCtrlUnSelBkColor,
                        skin.m_DialogBkColor, skin.m_TabCtrlHeaderBkColor, skin.m_TabCtrlBorderBkColor);
    for (CWinXPButtonST* b : {&exitButton_, &exportButton_, &importButton_})
        b->SetSkinColors();
    tabs_.SetCurSel(0);
    return TRUE;
}

void CMonitorProjSetDlg::ReloadPages()
{
    projectPage_->ReloadProjects();
    taskPage_->ReloadTasks();
}

void CMonitorProjSetDlg::OnTabSelChange()
{
    const bool projects = tabs_.GetCurSel() == 1;
    projectPage_->ShowWindow(projects ? SW_SHOW : SW_HIDE);
    taskPage_->ShowWindow(projects ? SW_HIDE : SW_SHOW);
}

void CMonitorProjSetDlg::CloseFrame()
{
    CClientConfig::GetInstance()->RunningItem().settingsWindowOpen = 0;
    ShowWindow(SW_HIDE);
    if (services_.collapseDeviceTree)
        services_.collapseDeviceTree();
}

void CMonitorProjSetDlg::OnImport()
{
    if (!CClientConfig::GetInstance()->RunningItem().name.empty()) {
        Box(this, "Please stop the running project or task first!");
        return;
    }
    std::string path;
    if (!qel::ui::Hosts::FileDialogs().OpenFile(GetSafeHwnd(), Tr("Import"), kImportFilter, &path) || path.empty())
        return;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        Box(this, "failed to load xml!");
        return;
    }
    // The file is read once into a scratch document; only a document that loaded whole is put in
    // force, under the scheme's lock, and the scheme in force is left as it was otherwise.
    XMLMonitorSchemeParser scratch;
    std::vector<char> text;
    if (scratch.LoadFile(path.c_str()) < 0 || !SchemeText(scratch, &text)) {
        QEL_LOG(LOG_WARNING, "monitor scheme: \"%s\" is not imported: %s", path.c_str(), scratch.GetLastError());
        Box(this, "failed to load xml!");
        return;
    }
    bool installed = false;
    const bool reached = monitorpages::WithScheme(services_, [&](XMLMonitorSchemeParser& scheme) {
        std::vector<char> before;
        const bool kept = SchemeText(scheme, &before);
        if (scheme.ParseString(text.data()) >= 0) {
            installed = true;
        } else if (kept) {
            scheme.ParseString(before.data());
        }
    });
    if (!reached || !installed) {
        Box(this, "failed to load xml!");
        return;
    }
    QEL_LOG(LOG_INFO, "monitor scheme: imported from \"%s\"", path.c_str());
    ReloadPages();
    if (services_.uploadScheme)
        services_.uploadScheme();
}

void CMonitorProjSetDlg::OnExport()
{
    std::string path;
    if (!qel::ui::Hosts::FileDialogs().SaveFile(GetSafeHwnd(), Tr("Export"), kExportFilter, "xml", {}, &path) ||
        path.empty())
        return;
    int result = -1;
    monitorpages::WithScheme(services_,
                             [&](XMLMonitorSchemeParser& scheme) { result = scheme.SaveFile(path.c_str()); });
    if (result < 0)
        Box(this, "Failed to export file!", MB_OK);
}

BOOL CMonitorProjSetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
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

BOOL CMonitorProjSetDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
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
