#include "client/app/serialwiring.h"

#include <QApplication>
#include <QWidget>

#include "client/app/livewiring.h"
#include "client/app/ptzwiring.h"
#include "client/bars/bottomtoolbar.h"
#include "client/bars/lockdlg.h"
#include "client/devtree/devictreedlg.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/ptz/ptzcontroldlg.h"
#include "client/ptz/ptzhelper.h"
#include "client/serial/serialkeyboardhost.h"
#include "client/serial/serialporthandler.h"
#include "client/serial/serialportsetdlg.h"
#include "client/shell/clientconfig.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/programfolder.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "ui/toolkit/messagedlg.h"

namespace {

constexpr int kTreePanelKey = 22;
constexpr UINT kTreePanelCommand = 10001;
constexpr int kRunnerStopped = 1, kRunnerRunning = 3;

std::string Tr(const std::string& text)
{
    return CInitLanguage::GetInstance()->Translate(text);
}

// The modal dialog on top (a message box, the lock popup), or null.
CWnd* TopModal()
{
    QWidget* top = QApplication::activeModalWidget();
    return top != nullptr ? CWnd::FromWidget(top) : nullptr;
}

class CClientKeyboardHost : public ISerialKeyboardHost {
public:
    CClientKeyboardHost(CQelClientDlg& main, CLiveWiring& live) : main_(main), live_(live) {}

    // The layout, full-screen and device-tree commands are the right tool bar's.
    void SendMainCommand(UINT command) override
    {
        if (CWnd* right = main_.RightTool(); right != nullptr && right->GetSafeHwnd() != 0)
            right->SendMessage(WM_COMMAND, command, 0);
    }
    void PostMainMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        main_.PostMessage(message, wParam, lParam);
    }
    void ClosePopup() override
    {
        if (CLockDlg* popup = Popup())
            popup->PostMessage(WM_CLOSE);
    }
    void PopupCommand(UINT command) override
    {
        if (CLockDlg* popup = Popup())
            popup->SendMessage(WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
    }
    void PopupKey(UINT key) override
    {
        CLockDlg* popup = Popup();
        if (popup == nullptr)
            return;
        CEditEx& edit = popup->PasswordEdit();
        std::string text = edit.GetWindowText();
        if (key == VK_BACK) {
            if (!text.empty())
                text.pop_back();
        } else {
            text += static_cast<char>(key);
        }
        edit.SetWindowText(text);
        edit.SetFocus();
    }
    void ShowNotice(const std::string& text) override { main_.ShowNotice(Tr(text)); }
    void AddInfoText(const std::string& text) override { main_.AddInfoText(text); }
    void WarningBox(const std::string& text) override
    {
        ShowMessageBoxEx(&main_, Tr(text), Tr("System Prompt"), MB_ICONEXCLAMATION);  // the warning icon
    }
    bool AnswerSystemPrompt(int command) override
    {
        auto* box = dynamic_cast<CMessageDlg*>(TopModal());
        if (box == nullptr || box->m_caption != Tr("System Prompt"))
            return false;
        box->EndDialog(command);
        return true;
    }

    int LayoutWindows() override { return Grid() != nullptr ? Grid()->LayoutCount() : 1; }
    int PageFirstWindow() override
    {
        const int first = Grid() != nullptr ? Grid()->GetFirstVisibleWindow() : 0;
        return first < 0 ? 0 : first;
    }
    int SelectedWindow() override { return Grid() != nullptr ? Grid()->Control().GetSelectedWindow() : -1; }
    void SelectWindow(int window) override
    {
        if (Grid() == nullptr)
            return;
        Grid()->Control().SelectWindow(window);
        if (live_.Ptz() != nullptr)
            live_.Ptz()->OnWindowSelected(window);
    }
    bool OpenCamera(int window, const std::string& cameraId) override
    {
        if (Grid() == nullptr)
            return false;
        const int isDevice = IsIpc(cameraId) ? 1 : 0;
        const int stream = CClientConfig::GetInstance()->ChooseStreamType(cameraId, isDevice != 0, window);
        return Grid()->Handler()->OpenVideo(cameraId, isDevice, window, stream) == 0;
    }
    void SendGridCommand(UINT command) override
    {
        if (Grid() != nullptr)
            Grid()->SendMessage(WM_COMMAND, command, 0);
    }

    void PtzOperate(int operation, int value) override
    {
        CPtzHelper::GetInstance()->OperateSelectedWindow(operation, value);
    }
    void PtzGotoPreset(int preset) override { CPtzHelper::GetInstance()->GotoPresetOnSelectedWindow(preset); }
    void PtzToggleCruise(int cruise) override { CPtzHelper::GetInstance()->ToggleCruiseOnSelectedWindow(cruise); }
    void SetPtzPanelWindow(int window) override
    {
        if (live_.Ptz() != nullptr)
            live_.Ptz()->OnWindowSelected(window);
    }
    void SendPtzPanelCommand(UINT command) override
    {
        if (live_.Ptz() != nullptr && live_.Ptz()->Panel() != nullptr)
            live_.Ptz()->Panel()->SendMessage(WM_COMMAND, command, 0);
    }

    bool PanelVisible(int key) override
    {
        CWnd* panel = key == kTreePanelKey ? static_cast<CWnd*>(live_.Tree()) : main_.AllInfo();
        return panel != nullptr && panel->GetSafeHwnd() != 0 && panel->IsWindowVisible();
    }
    void HidePanel(int key) override
    {
        if (key == kTreePanelKey)
            SendMainCommand(kTreePanelCommand);  // the tree's own toggle keeps the grid's layout
        else if (main_.AllInfo() != nullptr)
            main_.AllInfo()->ShowWindow(SW_HIDE);
    }
    void SteerDeviceTree(int digit) override
    {
        if (live_.Tree() != nullptr)
            live_.Tree()->SteerByKeyboard(digit);
    }

    bool GlobalAlarmEnabled() override { return CClientConfig::GetInstance()->m_nGlobalAlarmEnable != 0; }
    void SetGlobalAlarmEnabled(bool on) override { CClientConfig::GetInstance()->m_nGlobalAlarmEnable = on ? 1 : 0; }
    void StartMonitorProject(int number) override
    {
        CClientBarHost& bars = ClientBarHost();
        const std::vector<std::string> projects = bars.MonitorProjects();
        if (number < 1 || number > static_cast<int>(projects.size()))
            return;
        CClientConfig::RunningMonitorItem& running = CClientConfig::GetInstance()->m_RunningItem;
        bars.StopMonitorRunner();
        if (Grid() != nullptr)
            Grid()->Handler()->CloseAllWindows();
        running.name = projects[static_cast<size_t>(number - 1)];
        running.running = 1;
        running.state = kRunnerRunning;
        running.project = 1;
        bars.StartMonitorItem(running.name, true);
    }
    void StopMonitorProject() override
    {
        CClientBarHost& bars = ClientBarHost();
        CClientConfig::RunningMonitorItem& running = CClientConfig::GetInstance()->m_RunningItem;
        bars.StopMonitorRunner();
        running.name.clear();
        bars.CloseProjectVideo();
        running.running = 0;
        running.state = kRunnerStopped;
    }

    std::string ControlClass(HWND control) override
    {
        CWnd* wnd = CWnd::FromHandle(control);
        return wnd != nullptr ? wnd->GetWin32ClassName() : std::string();
    }
    void ControlKey(HWND control, UINT key) override { ::PostMessage(control, WM_KEYDOWN, key, 0); }
    void FocusControl(HWND control) override
    {
        if (CWnd* wnd = CWnd::FromHandle(control))
            wnd->SetFocus();
    }
    void PostCommand(HWND window, UINT command) override { ::PostMessage(window, WM_COMMAND, command, 0); }

private:
    CVideoDisplayDlg* Grid() const { return live_.Grid(); }
    static CLockDlg* Popup() { return dynamic_cast<CLockDlg*>(TopModal()); }
    // True when the id names an IP camera device (opened by its device id).
    static bool IsIpc(const std::string& id)
    {
        CLogicMdl* logic = CClientConfig::GetInstance()->GetCurrentLogicMdl();
        CDataCenter* store = logic != nullptr ? logic->GetDataCenter() : nullptr;
        if (store == nullptr)
            return false;
        DEVICE_INFO device{};
        int32_t number = 0;
        return store->ResolveDeviceOrChannel(id.c_str(), &device, &number) == 0 &&
               device.deviceType == kDeviceTypeIpCamera && id == device.deviceId;
    }

    CQelClientDlg& main_;
    CLiveWiring& live_;
};

}  // namespace

CSerialWiring::CSerialWiring(CQelClientDlg& main, CLiveWiring& live)
    : main_(main), host_(std::make_unique<CClientKeyboardHost>(main, live))
{
}

CSerialWiring::~CSerialWiring()
{
    Stop();
}

void CSerialWiring::Start(const std::string& configFile)
{
    CSerialPortHandler* handler = CSerialPortHandler::GetInstance();
    handler->SetHost(host_.get());
    handler->Keyboard().SetContext(kContextMainView, main_.GetSafeHwnd());
    ClientBarHost().SetKeyboardLock(&handler->LockState());
    started_ = true;
    const std::string file = configFile.empty() ? qel::client::ProgramFile("Qel_Config.ini") : configFile;
    // The Others menu's "Serial Port Settings": Save starts the handler again with the choice.
    if (auto* bottom = dynamic_cast<CBottomToolDlg*>(main_.BottomTool())) {
        bottom->runSerialSettings = [this, file] {
            CSerialPortSetDlg dlg(&main_, file);
            dlg.DoModal();
        };
    }
    const SerialPortConfig config = SerialPortConfig::Load(file);
    if (config.IsKeyboard())
        handler->Start(config);
}

void CSerialWiring::Stop()
{
    if (!started_)
        return;
    started_ = false;
    if (auto* bottom = dynamic_cast<CBottomToolDlg*>(main_.BottomTool()))
        bottom->runSerialSettings = nullptr;
    CSerialPortHandler* handler = CSerialPortHandler::GetInstance();
    handler->Stop();
    handler->Keyboard().SetContext(kContextNone, 0);
    handler->SetHost(nullptr);
    ClientBarHost().SetKeyboardLock(nullptr);
}
