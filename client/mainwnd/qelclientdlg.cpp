#include "client/mainwnd/qelclientdlg.h"

#include <atomic>

#include "base/log/clogger.h"
#include "client/mainwnd/panelframe.h"
#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "logic/core/logicmdl.h"
#include "ui/toolkit/messagedlg.h"

namespace {

std::atomic<CQelClientDlg*> g_mainWindow{nullptr};

// The system's minimise-box style bit.
constexpr DWORD kMinimizeBoxStyle = 0x00020000;

std::string Tr(const std::string& text)
{
    return CInitLanguage::GetInstance()->Translate(text);
}

}  // namespace

CQelClientDlg::CQelClientDlg(CWnd* parent) : CDialog(IDD_QELCLIENT_DIALOG, parent)
{
    RegisterMainTemplate();
    MakePanels();
}

CQelClientDlg::~CQelClientDlg()
{
    CQelClientDlg* self = this;
    g_mainWindow.compare_exchange_strong(self, nullptr);
    if (m_hWnd != 0)
        DestroyWindow();
}

CQelClientDlg* CQelClientDlg::MainWindow()
{
    return g_mainWindow.load();
}

void CQelClientDlg::RegisterMainTemplate()
{
    if (FindDialogTemplate(IDD_QELCLIENT_DIALOG) != nullptr)
        return;
    DialogTemplate main;
    main.id = IDD_QELCLIENT_DIALOG;
    main.caption = "QelClient";
    main.style = WS_POPUP | kMinimizeBoxStyle | WS_SYSMENU;
    main.cx = 683;  // about 1024 x 739 pixels; OnInitDialog sets the size from the bars
    main.cy = 455;
    RegisterDialogTemplate(main);
}

// Every panel is made here, one line each; a panel that has no window of its own yet is an empty
// frame of the size its skin gives it.
void CQelClientDlg::MakePanels()
{
    m_pVideoDisplay = std::make_unique<CPanelFrame>("Video windows", SIZE{792, 549});
    m_pBottomTool = std::make_unique<CPanelFrame>("Bottom tool bar", SIZE{800, 120});
    m_pRightTool = std::make_unique<CPanelFrame>("Right tool bar", SIZE{224, 669});
    m_pAllInfo = std::make_unique<CPanelFrame>("Information centre", SIZE{640, 360});
    m_pTitleBar = std::make_unique<CPanelFrame>("QelClient", SIZE{1024, 70});
    m_pLeftBar = std::make_unique<CPanelFrame>("", SIZE{8, 549});
    m_pAlarmVideo = std::make_unique<CPanelFrame>("Alarm video", SIZE{640, 480});
    m_pSoundCtrl = std::make_unique<CPanelFrame>("Alarm sound", SIZE{120, 40});
    m_pFaceRecognize = std::make_unique<CPanelFrame>("Face recognition", SIZE{640, 480});
    m_pFaceList = std::make_unique<CPanelFrame>("Face list", SIZE{480, 360});
    m_pMatchList = std::make_unique<CPanelFrame>("Match list", SIZE{480, 360});
}

bool CQelClientDlg::CreatePanel(CDialog* panel, UINT templateId)
{
    if (panel == nullptr)
        return false;
    if (auto* frame = dynamic_cast<CPanelFrame*>(panel))
        return frame->CreateFrame(templateId, this) != FALSE;
    return panel->Create(templateId, this) != FALSE;
}

bool CQelClientDlg::CreatePanels()
{
    const std::pair<CDialog*, UINT> order[] = {
        {m_pTitleBar.get(), IDD_TITLE_BAR},
        {m_pLeftBar.get(), IDD_LEFT_BAR},
        {m_pBottomTool.get(), IDD_BOTTOM_TOOL},
        {m_pRightTool.get(), IDD_RIGHT_TOOL},
        {m_pAllInfo.get(), IDD_ALL_INFO},
        {m_pVideoDisplay.get(), IDD_VIDEO_DISPLAY},
        {m_pSoundCtrl.get(), IDD_SOUND_CTRL},
        {m_pAlarmVideo.get(), IDD_ALARM_VIDEO},
        {m_pFaceRecognize.get(), IDD_FACE_RECOGNIZE},
        {m_pFaceList.get(), IDD_FACE_LIST},
        {m_pMatchList.get(), IDD_MATCH_LIST},
    };
    for (const auto& [panel, templateId] : order) {
        if (!CreatePanel(panel, templateId)) {
            QEL_LOG(LOG_SEVERE, "main window: panel %u could not be created", templateId);
            return false;
        }
    }
    m_SkinSizes.titleBar = PanelSize(m_pTitleBar.get());
    m_SkinSizes.leftBar = PanelSize(m_pLeftBar.get());
    m_SkinSizes.bottomTool = PanelSize(m_pBottomTool.get());
    m_SkinSizes.rightTool = PanelSize(m_pRightTool.get());
    return true;
}

SIZE CQelClientDlg::PanelSize(const CDialog* panel) const
{
    RECT r{};
    if (panel != nullptr && panel->GetSafeHwnd() != 0)
        panel->GetWindowRect(&r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

BOOL CQelClientDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    g_mainWindow.store(this);
    CUIDepFun::GetInstance()->SetMainWindow(this);

    if (!CreatePanels()) {
        ShowMessageBoxEx(this, Tr("Failed to create windows, maybe OCX is not registered. Please try to restart it!"),
                         Tr("System Prompt"), MB_ICONEXCLAMATION);
        EndDialog(IDCANCEL);
        return FALSE;
    }

    m_pMatchList->ShowWindow(SW_HIDE);
    m_pFaceList->CenterWindow(this);
    m_pFaceList->ShowWindow(SW_HIDE);
    m_pFaceRecognize->CenterWindow(this);
    m_pFaceRecognize->ShowWindow(SW_HIDE);
    m_pTitleBar->ShowWindow(SW_SHOW);
    m_pLeftBar->ShowWindow(SW_SHOW);
    m_pVideoDisplay->ShowWindow(SW_SHOW);
    m_pBottomTool->ShowWindow(SW_SHOW);
    m_pRightTool->ShowWindow(SW_SHOW);
    m_pAllInfo->ShowWindow(SW_HIDE);

    m_nWindowWidth = m_SkinSizes.titleBar.cx;
    m_nWindowHeight = m_SkinSizes.titleBar.cy + m_SkinSizes.rightTool.cy;
    m_pAlarmVideo->MoveWindow(0, 0, m_nWindowWidth, m_nWindowHeight);
    m_pAlarmVideo->CenterWindow(this);
    m_pAlarmVideo->ShowWindow(SW_HIDE);
    m_pSoundCtrl->ShowWindow(SW_HIDE);
    CenterWindow();
    MoveWindow(0, 0, m_nWindowWidth, m_nWindowHeight);

    SetWindowText(Tr("QelClient") + " " + CClientConfig::GetInstance()->m_strVersion);
    ModifyStyle(0, kMinimizeBoxStyle | WS_SYSMENU);
    LayoutPanels();
    return TRUE;
}

void CQelClientDlg::LayoutPanels()
{
    if (m_pTitleBar == nullptr || m_pTitleBar->GetSafeHwnd() == 0)
        return;
    RECT client{};
    GetClientRect(&client);
    const int cw = client.right - client.left;
    const int ch = client.bottom - client.top;
    const SIZE title = m_SkinSizes.titleBar;
    const SIZE left = m_SkinSizes.leftBar;
    const SIZE bottom = m_SkinSizes.bottomTool;
    const SIZE right = m_SkinSizes.rightTool;

    m_pTitleBar->MoveWindow(0, 0, cw, title.cy);
    if (m_bMaximized) {
        m_pLeftBar->MoveWindow(0, title.cy, left.cx, ch - bottom.cy - title.cy);
        m_pBottomTool->MoveWindow(0, ch - bottom.cy, cw - right.cx, bottom.cy);
        m_pRightTool->MoveWindow(cw - right.cx, title.cy, right.cx, ch - title.cy);
    } else {
        m_pLeftBar->MoveWindow(0, title.cy, left.cx, left.cy);
        m_pBottomTool->MoveWindow(0, ch - bottom.cy, bottom.cx, bottom.cy);
        m_pRightTool->MoveWindow(cw - right.cx, title.cy, right.cx, right.cy);
    }
    m_pVideoDisplay->MoveWindow(left.cx, title.cy, cw - left.cx - right.cx, ch - bottom.cy - title.cy);
    for (CDialog* panel :
         {m_pTitleBar.get(), m_pLeftBar.get(), m_pBottomTool.get(), m_pRightTool.get(), m_pVideoDisplay.get()}) {
        panel->ShowWindow(SW_SHOW);
        panel->Invalidate();
    }
}

void CQelClientDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (type != SIZE_MINIMIZED)
        LayoutPanels();
}

void CQelClientDlg::OnDestroy()
{
    CUIDepFun::GetInstance()->SetMainWindow(nullptr);
    CQelClientDlg* self = this;
    g_mainWindow.compare_exchange_strong(self, nullptr);
    CDialog::OnDestroy();
}

int CQelClientDlg::SendCommand(LOGIC_COMMAND& command)
{
    CClientConfig* config = CClientConfig::GetInstance();
    if (command.kind == LK_REQUEST)
        config->StoreRequest(command);
    if (CLogicMdl* logic = config->GetCurrentLogicMdl())
        logic->PostRequest(command);
    return 0;
}

LRESULT CQelClientDlg::OnLogicMessage(WPARAM key, LPARAM)
{
    CClientConfig* config = CClientConfig::GetInstance();
    LOGIC_COMMAND record{};
    if (config->TakeEvent(static_cast<int>(key), record) != 0)
        return 1;
    if (record.kind == LK_RESPONSE) {
        LOGIC_COMMAND request{};
        if (config->TakeRequest(record.seq, request) != 0)
            return 1;
    }
    return 0;
}

void CQelClientDlg::SetWindowState(int, int) {}

void CQelClientDlg::ClearWindowTitle(int) {}

void CQelClientDlg::ShowNotice(const std::string&) {}

void CQelClientDlg::AddInfoText(const std::string&) {}

void CQelClientDlg::ShowWindowText(int, const std::string&, COLORREF) {}

LRESULT CQelClientDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_LOGIC_MESSAGE:
            return OnLogicMessage(wParam, lParam);
        default:
            return CDialog::WindowProc(message, wParam, lParam);
    }
}
