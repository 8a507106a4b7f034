#include "client/app/mainwindowstart.h"

#include <cstdio>
#include <cstring>

#include "base/log/clogger.h"
#include "base/ov_api/ov_os.h"
#include "client/app/qelclientapp.h"
#include "client/shell/clientconfig.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cdc.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/skincommon.h"

namespace {

constexpr UINT IDC_MAIN_STATUS = 1000;
constexpr UINT IDC_MAIN_ORGANISATION = 1001;
// Time for the CMS session to send the logout before its threads stop.
constexpr int kLogoutSendMs = 200;

constexpr UINT_PTR kShownTimer = 1;

std::function<void(CWnd*)>& ShownHook()
{
    static std::function<void(CWnd*)> hook;
    return hook;
}

std::string Tr(const std::string& text)
{
    return CInitLanguage::GetInstance()->Translate(text);
}

// The frame of the main window: its status line tells the login and the connection's state. The
// panels join it as they are built.
class CMainFrameDlg : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMainFrameDlg)

    CMainFrameDlg(CQelClientApp& app, std::string password)
        : CDialog(IDD_MAIN_WINDOW), app_(app), password_(std::move(password))
    {
        DialogTemplate t;
        t.id = IDD_MAIN_WINDOW;
        t.caption = "QelClient";
        t.cx = 680;
        t.cy = 400;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
        t.items = {{"Static", "", IDC_MAIN_STATUS, 8, 8, 664, 12, WS_CHILD | WS_VISIBLE},
                   {"Static", "", IDC_MAIN_ORGANISATION, 8, 24, 664, 12, WS_CHILD | WS_VISIBLE}};
        RegisterDialogTemplate(t);
    }
    ~CMainFrameDlg() override { std::fill(password_.begin(), password_.end(), '\0'); }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        app_.m_pMainDlg = this;
        CClientConfig* config = CClientConfig::GetInstance();
        SetWindowText(Tr("QelClient") + " " + config->m_strVersion);
        status_ = GetDlgItem(IDC_MAIN_STATUS);
        background_.CreateSolidBrush(qel::toolkit::GetSharedSkin().dialogBkColor);
        ShowOrganisation();
        ShowStatus(Tr("Login") + ": " + config->m_strUserName + "@" + config->m_strServerAddress);
        QEL_LOG(LOG_INFO, "main window: open");
        if (ShownHook())
            SetTimer(kShownTimer, 200);
        return TRUE;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kAppLogicEventMessage) {
            OnLogicEvent(static_cast<int>(wParam));
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

    std::string Status() const { return status_ != nullptr ? status_->GetWindowText() : std::string(); }

protected:
    void OnClose() override { Close(); }
    void OnTimer(UINT_PTR id) override
    {
        if (id != kShownTimer) {
            CDialog::OnTimer(id);
            return;
        }
        KillTimer(kShownTimer);
        if (ShownHook())
            ShownHook()(this);
    }
    void OnCancel() override { Close(); }
    void OnOK() override {}

    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override
    {
        CDialog::OnCtlColor(dc, wnd, ctlColor);
        const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
        dc->SetTextColor(skin.fontColor);
        dc->SetBkColor(skin.dialogBkColor);
        return &background_;
    }

private:
    // What the login loaded: the devices and channels of the user's groups.
    void ShowOrganisation()
    {
        CLogicMdl* logic = CClientConfig::GetInstance()->GetCurrentLogicMdl();
        CWnd* line = GetDlgItem(IDC_MAIN_ORGANISATION);
        if (logic == nullptr || line == nullptr)
            return;
        CDataCenter* store = logic->GetDataCenter();
        int devices = 0;
        int channels = 0;
        store->ForEachDevice([&](const DEVICE_INFO& device) {
            ++devices;
            for (const auto& channelId : device.channelIds)
                channels += channelId[0] != '\0' ? 1 : 0;
        });
        char text[160];
        std::snprintf(text, sizeof text, "%s: %d, %s: %d, %s: %d", Tr("Group").c_str(), store->UserGroupCount(),
                      Tr("Device").c_str(), devices, Tr("Channel").c_str(), channels);
        line->SetWindowText(text);
    }

    void ShowStatus(const std::string& text)
    {
        if (status_ != nullptr)
            status_->SetWindowText(text);
        QEL_LOG(LOG_INFO, "main window status: %s", text.c_str());
    }

    void OnLogicEvent(int key)
    {
        LOGIC_COMMAND record;
        if (CClientConfig::GetInstance()->TakeEvent(key, record) != 0)
            return;
        CLogicMdl* logic = CClientConfig::GetInstance()->GetCurrentLogicMdl();
        if (logic == nullptr)
            return;
        CDataCenter* store = logic->GetDataCenter();
        if (record.id == LOT_Ui_ConnectionState && record.param[0] == 0)
            store->SetCmsOnline(0);
        if (record.id == LOT_Ui_ReloginResult && record.param[0] == 0) {
            store->RebuildOrganizationIndex();
            store->SetCmsOnline(1);
        }
        if (record.id != LOT_Ui_ConnectionState && record.id != LOT_Ui_ReloginResult)
            return;
        CDataStoreEventTextContext context(*store, CInitLanguage::GetInstance());
        const std::string text = FormatEventText(record, context);
        if (!text.empty())
            ShowStatus(text);
    }

    // The close logs out while online and stops the logic module's threads.
    void Close()
    {
        CLogicMdl* logic = CClientConfig::GetInstance()->GetCurrentLogicMdl();
        if (logic != nullptr && logic->GetDataCenter()->CmsOnline() != 0) {
            logic->GetDataCenter()->SetCmsOnline(0);
            LOGIC_COMMAND logout;
            std::memset(&logout, 0, sizeof(logout));
            logout.id = LOT_Cms_Logout;
            logout.kind = LK_NOTIFY;
            logic->PostRequest(logout);
            OV_Sleep(kLogoutSendMs);
            logic->Stop();
        }
        app_.m_pMainDlg = nullptr;
        QEL_LOG(LOG_INFO, "main window: closed");
        EndDialog(IDOK);
    }

    CQelClientApp& app_;
    std::string password_;
    CWnd* status_ = nullptr;
    CBrush background_;
};

}  // namespace

int RunMainWindow(CQelClientApp& app, const std::string& password, LoginDocuments&)
{
    CMainFrameDlg dialog(app, password);
    const intptr_t result = dialog.DoModal();
    app.m_pMainDlg = nullptr;
    return static_cast<int>(result);
}

void SetMainWindowShownHook(std::function<void(CWnd*)> hook)
{
    ShownHook() = std::move(hook);
}
