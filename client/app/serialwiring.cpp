/*
 * Connects a serial keyboard to the client's windows. The shared CSerialPortHandler reads the
 * keys, its Keyboard() holds the current context, and a host object carries out what the keys ask
 * for. CSerialLoginWiring installs the small dialog host and the login context; CSerialWiring
 * later installs the client host, which reaches the grid, PTZ panel, device tree and lock popup
 * through CQelClientDlg and CLiveWiring. Both wirings set the host before they start the handler,
 * and take it away again when they end.
 */
#include "client/app/serialwiring.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include "base/log/clogger.h"
#include "client/app/livewiring.h"
#include "client/app/programcontext.h"
#include "client/app/ptzwiring.h"
#include "client/bars/bottomtoolbar.h"
#include "client/bars/lockdlg.h"
#include "client/devtree/devictreedlg.h"
#include "client/login/logindlg.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/ptz/ptzcontroldlg.h"
#include "client/ptz/ptzhelper.h"
#include "client/serial/serialkeyboardhost.h"
#include "client/serial/serialporthandler.h"
#include "client/serial/serialportsetdlg.h"
#include "client/services/keyboardcontext.h"
#include "client/shell/clientstate.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/logicmodules.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/hooks.h"
#include "platform/win/programfolder.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/windowcodes.h"

namespace {

// The panel key that stands for the device tree in PanelVisible and HidePanel; those two treat
// other values as the information panel.
constexpr int kTreePanelKey = 22;
// Values for the state field of the shared running item. Starting a project writes 3 together with
// running = 1, stopping writes 1 together with running = 0.
constexpr int kRunnerStopped = 1, kRunnerRunning = 3;

// The modal dialog on top (a message box, the lock popup), or null.
CWnd* TopModal()
{
    // Qt gives the active modal widget, and FromWidget maps it back to its wrapper, so callers can
    // dynamic_cast to the dialog they expect. With two boxes stacked only the upper one is found.
    QWidget* top = QApplication::activeModalWidget();
    return top != nullptr ? CWnd::FromWidget(top) : nullptr;
}

// A key press as the control's own keyboard would give it, so that an edit takes the digit and a
// combo box moves its selection.
void PressKey(QWidget* widget, UINT key)
{
    // The HWND overload passes null for a handle without a window, so this test covers both ways
    // in.
    if (widget == nullptr)
        return;
    int qtKey = 0;
    QString text;
    if (key >= '0' && key <= '9') {
        // Virtual key codes of digits equal their characters, so the offset from '0' carries over:
        // '7' gives Qt::Key_0 + 7, which is Qt::Key_7, with the text "7". The text matters because
        // Qt line edits insert the event's text, not its key code.
        qtKey = Qt::Key_0 + static_cast<int>(key - '0');
        text = QChar(static_cast<char16_t>(key));
    } else if (key == VK_BACK) {
        qtKey = Qt::Key_Backspace;
        text = QStringLiteral("\b");
    } else if (key == VK_UP) {
        qtKey = Qt::Key_Up;
    } else if (key == VK_DOWN) {
        qtKey = Qt::Key_Down;
    } else {
        // Other keys are dropped here, so no event with key 0 is ever posted.
        return;
    }
    // postEvent takes ownership of the events, so they must be heap allocated and not deleted
    // here. They are delivered from the event loop after this call returns, press before release,
    // which means the control's text has not changed yet when PressKey comes back.
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, qtKey, Qt::NoModifier, text));
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, qtKey, Qt::NoModifier, text));
}

void PressKey(HWND control, UINT key)
{
    CWnd* wnd = CWnd::FromHandle(control);
    PressKey(wnd != nullptr ? wnd->GetWidget() : nullptr, key);
}

// What the keys reach in any context dialog: its controls, its commands and the "System Prompt"
// boxes. Before the main window the information line is the log.
class CDialogKeyboardHost : public ISerialKeyboardHost {
public:
    void AddInfoText(const std::string& text) override { QEL_LOG(LOG_WARNING, "serial keyboard: %s", text.c_str()); }
    bool AnswerSystemPrompt(int command) override
    {
        // Only a box on top with the translated "System Prompt" caption is answered. The caption
        // goes through the same Tr call as the title in WarningBox, so the two match in any
        // interface language. False tells the caller that the key was not used up here.
        auto* box = dynamic_cast<CMessageDlg*>(TopModal());
        if (box == nullptr || box->m_caption != ProgramContext().Tr("System Prompt"))
            return false;
        box->EndDialog(command);
        return true;
    }
    std::string ControlClass(HWND control) override
    {
        CWnd* wnd = CWnd::FromHandle(control);
        return wnd != nullptr ? wnd->GetWin32ClassName() : std::string();
    }
    void ControlKey(HWND control, UINT key) override { PressKey(control, key); }
    void FocusControl(HWND control) override
    {
        if (CWnd* wnd = CWnd::FromHandle(control))
            wnd->SetFocus();
    }
    // Posted rather than sent, so the keyboard code returns before the window runs the command,
    // which may open a modal dialog.
    void PostCommand(HWND window, UINT command) override { ::PostMessage(window, WM_COMMAND, command, 0); }
};

// Adds the main window's targets to the dialog host. Grid, PTZ panel and tree are fetched from
// live_ on each call instead of being stored, since any of them may be null at that moment; the
// call then does nothing or returns a default.
class CClientKeyboardHost : public CDialogKeyboardHost {
public:
    CClientKeyboardHost(CQelClientDlg& main, CLiveWiring& live) : main_(main), live_(live) {}

    // The layout, full-screen and device-tree commands are the right tool bar's.
    void SendMainCommand(UINT command) override
    {
        // SendMessage runs the command before returning, so a caller sees the new layout or panel
        // state straight away. The handle test covers a tool bar object whose window is not
        // created.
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
        // Edits the password text directly instead of posting key events, so it works wherever the
        // focus is. With "12" in the field, '3' gives "123" and VK_BACK gives "1"; VK_BACK on an
        // empty field changes nothing. Any other key is appended as a character, so callers should
        // pass character codes only.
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
    void ShowNotice(const std::string& text) override { main_.ShowNotice(ProgramContext().Tr(text)); }
    void AddInfoText(const std::string& text) override { main_.AddInfoText(text); }
    void WarningBox(const std::string& text) override
    {
        ShowMessageBoxEx(&main_, ProgramContext().Tr(text), ProgramContext().Tr("System Prompt"),
                         MB_ICONEXCLAMATION);  // the warning icon
    }

    // Without a grid the layout counts as one window, which keeps page arithmetic away from zero.
    int LayoutWindows() override { return Grid() != nullptr ? Grid()->LayoutCount() : 1; }
    int PageFirstWindow() override
    {
        const int first = Grid() != nullptr ? Grid()->GetFirstVisibleWindow() : 0;
        // A negative first window is turned into 0, so callers can add an offset to the result
        // without checking it.
        return first < 0 ? 0 : first;
    }
    // Here -1 means no grid, unlike PageFirstWindow, where 0 is the fallback.
    int SelectedWindow() override { return Grid() != nullptr ? Grid()->Control().GetSelectedWindow() : -1; }
    void SelectWindow(int window) override
    {
        if (Grid() == nullptr)
            return;
        // The grid's selection changes first, then the PTZ side is told, so both refer to the same
        // window. SetPtzPanelWindow does only the second half and leaves the grid's selection
        // alone.
        Grid()->Control().SelectWindow(window);
        if (live_.Ptz() != nullptr)
            live_.Ptz()->OnWindowSelected(window);
    }
    bool OpenCamera(int window, const std::string& cameraId) override
    {
        CLogicMdl* logic = ProgramState().logicModules.GetCurrentLogicMdl();
        // A missing logic module is passed on as a null store; OpenTypedCamera then treats the id
        // as a channel.
        return Grid() != nullptr &&
               OpenTypedCamera(*Grid(), logic != nullptr ? logic->GetDataCenter() : nullptr, window, cameraId);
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
        // A panel counts as visible only when its object exists, its window is created and that
        // window is shown.
        return panel != nullptr && panel->GetSafeHwnd() != 0 && panel->IsWindowVisible();
    }
    void HidePanel(int key) override
    {
        if (key == kTreePanelKey)
            SendMainCommand(IDC_RIGHT_TREELIST);  // the tree's own toggle keeps the grid's layout
        else if (main_.AllInfo() != nullptr)
            main_.AllInfo()->ShowWindow(SW_HIDE);
    }
    void SteerDeviceTree(int digit) override
    {
        if (live_.Tree() != nullptr)
            live_.Tree()->SteerByKeyboard(digit);
    }

    // The centre's list that has the focus gets the arrows; 5 is the centre's command. Its pages
    // (4 and 6) belong to the alarm subsystem's centre, which this panel does not hold yet.
    void SteerInfoCentre(int digit) override
    {
        CWnd* panel = main_.AllInfo();
        if (panel == nullptr || panel->GetSafeHwnd() == 0)
            return;
        if (digit == 5) {
            panel->SendMessage(WM_COMMAND, ID_INFO_CENTRE_OPEN, 0);
        } else if (digit == 2 || digit == 8) {
            QWidget* focus = QApplication::focusWidget();
            // Arrows go out only when the focused widget lies inside the panel, so 2 and 8 cannot
            // move a selection elsewhere in the client. 2 moves up and 8 moves down, while 5 above
            // works wherever the focus is.
            if (focus != nullptr && panel->GetWidget() != nullptr && panel->GetWidget()->isAncestorOf(focus))
                PressKey(focus, digit == 2 ? VK_UP : VK_DOWN);
        }
    }

    bool GlobalAlarmEnabled() override { return ProgramState().globalAlarm.On() != 0; }
    void SetGlobalAlarmEnabled(bool on) override { ProgramState().globalAlarm.Set(on ? 1 : 0); }
    void StartMonitorProject(int number) override
    {
        CClientBarHost& bars = ClientBarHost();
        const std::vector<std::string> projects = bars.MonitorProjects();
        // Project numbers count from 1. With three projects, 1 to 3 are accepted, while 0 and 4
        // return before the running project is touched.
        if (number < 1 || number > static_cast<int>(projects.size()))
            return;
        RunningMonitorItem& running = ProgramState().monitorRun.RunningItem();
        // The old runner is stopped before the windows are closed and the shared item is
        // rewritten, so it is not working on either while they change.
        bars.StopMonitorRunner();
        if (Grid() != nullptr)
            Grid()->Handler()->CloseAllWindows();
        // The item is filled in completely before StartMonitorItem is called; number 1 takes
        // projects[0].
        running.name = projects[static_cast<size_t>(number - 1)];
        running.running = 1;
        running.state = kRunnerRunning;
        running.project = 1;
        bars.StartMonitorItem(running.name, true);
    }
    void StopMonitorProject() override
    {
        CClientBarHost& bars = ClientBarHost();
        RunningMonitorItem& running = ProgramState().monitorRun.RunningItem();
        bars.StopMonitorRunner();
        // The name is cleared after the runner has stopped and before the project's video is
        // closed; the running flag and state follow last.
        running.name.clear();
        bars.CloseProjectVideo();
        running.running = 0;
        running.state = kRunnerStopped;
    }

private:
    CVideoDisplayDlg* Grid() const { return live_.Grid(); }
    // Null when the top modal dialog is something else, so a message box above the lock popup
    // keeps popup keys from reaching it.
    static CLockDlg* Popup() { return dynamic_cast<CLockDlg*>(TopModal()); }
    CQelClientDlg& main_;
    CLiveWiring& live_;
};

}  // namespace

bool OpenTypedCamera(CVideoDisplayDlg& grid, CDataCenter* store, int window, const std::string& cameraId)
{
    // An IP camera device is opened by its device id; anything else as a channel.
    DEVICE_INFO device{};
    int32_t number = 0;
    // The id is a camera device only if the store resolves it, the type is IPC and the id equals
    // the resolved deviceId. An id that resolves to an IPC device with a different deviceId is
    // therefore opened as a channel. The order matters: device is read only after
    // ResolveDeviceOrChannel has returned 0.
    const bool ipc = store != nullptr && store->ResolveDeviceOrChannel(cameraId.c_str(), &device, &number) == 0 &&
                     device.deviceType == DEVICE_TYPE_IPC && cameraId == device.deviceId;
    const int stream = ProgramContext().ChooseStreamType(cameraId, ipc, window);
    return grid.Handler()->OpenVideo(cameraId, ipc ? 1 : 0, window, stream) == 0;
}

CSerialLoginWiring::CSerialLoginWiring(CLoginDlg& login) : login_(login), host_(std::make_unique<CDialogKeyboardHost>())
{
}

CSerialLoginWiring::~CSerialLoginWiring()
{
    // Destroying the timer's context object cancels a queued SetContext call, whose lambda would
    // otherwise use this object after its end.
    pending_.reset();
    if (mouseHook_ != 0)
        UnhookWindowsHookEx(mouseHook_);
    // Without Start the shared handler was not touched, so there is nothing to undo.
    if (!started_)
        return;
    CSerialPortHandler* handler = CSerialPortHandler::GetInstance();
    // The context is reset only while it is still the login's; one set by another window stays.
    // The handler itself is not stopped, so the port keeps being read for the main window.
    if (handler->Keyboard().Context() == kContextLogin)
        handler->Keyboard().SetContext(kContextNone, 0);
    handler->SetHost(nullptr);
}

void CSerialLoginWiring::Start(const std::string& configFile)
{
    CSerialPortHandler* handler = CSerialPortHandler::GetInstance();
    // The host is installed before the port is opened, so the first key already finds one.
    handler->SetHost(host_.get());
    started_ = true;
    const SerialPortConfig config =
        SerialPortConfig::Load(configFile.empty() ? qel::ProgramFile("Qel_Config.ini") : configFile);
    if (config.IsKeyboard())
        handler->Start(config);
    if (login_.GetSafeHwnd() != 0) {
        SetContext();
    } else {
        pending_ = std::make_unique<QObject>();
        // The login window has no handle yet, so the context is set on the next pass of the event
        // loop. This is tried once: if there is still no handle, SetContext returns without doing
        // anything.
        QTimer::singleShot(0, pending_.get(), [this] { SetContext(); });
    }
}

void CSerialLoginWiring::SetContext()
{
    if (login_.GetSafeHwnd() == 0)
        return;
    CSerialPortHandler::GetInstance()->Keyboard().SetContext(kContextLogin, login_.GetSafeHwnd(), login_.Fields(),
                                                             CSerialKeyboard::kNoControl);
    if (CSerialPortHandler::GetInstance()->IsRunning())
        QEL_LOG(LOG_INFO, "serial keyboard: the login window takes the keys");
    // A click in the window: the clicked field becomes current, and anything but an edit makes the
    // first field current.
    if (mouseHook_ == 0) {
        mouseHook_ = SetWindowsHookEx(WH_MOUSE, [this](int code, WPARAM message, LPARAM info) -> LRESULT {
            if (code == HC_ACTION && message == WM_LBUTTONDOWN && info != 0) {
                const HWND pressed = reinterpret_cast<const MOUSEHOOKSTRUCT*>(info)->hwnd;
                CSerialKeyboard& keyboard = CSerialPortHandler::GetInstance()->Keyboard();
                CWnd* wnd = CWnd::FromHandle(pressed);
                if (keyboard.Context() == kContextLogin && wnd != nullptr &&
                    (wnd == &login_ || login_.GetWidget()->isAncestorOf(wnd->GetWidget()))) {
                    // The clicked control is set first and then replaced if it is not an edit. A
                    // click on the second edit makes that one current; a click on a button or the
                    // background falls back to Fields().front(), so Fields() must not be empty.
                    keyboard.SetCurrentControl(pressed);
                    if (wnd->GetWin32ClassName() != "Edit")
                        keyboard.SetCurrentControl(login_.Fields().front());
                }
            }
            // The message is passed on in every case, so the click still reaches its control.
            return CallNextHookEx(mouseHook_, code, message, info);
        });
    }
}

CSerialWiring::CSerialWiring(CQelClientDlg& main, CLiveWiring& live)
    : main_(main), live_(live), host_(std::make_unique<CClientKeyboardHost>(main, live))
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
    // The bars receive a pointer to the handler's own lock state, not a copy; Stop sets it back to
    // null.
    ClientBarHost().SetKeyboardLock(&handler->LockState());
    contexts_ = std::make_unique<CKeyboardContextSink>(handler->Keyboard());
    // The sink is a shared pointer variable that does not own its target. contexts_ owns it, so
    // Stop must clear the variable before freeing the object.
    KeyboardContextSink() = contexts_.get();
    // After the picture dialog of a snapshot the keys are the main view's again, aimed at the grid
    // when the picture was kept.
    if (CVideoDisplayDlg* grid = live_.Grid()) {
        grid->ActionHooks().keyboardTarget = [this](bool toGrid) {
            CVideoDisplayDlg* shown = live_.Grid();
            // The grid is looked up again when the hook runs, not captured, because it may have
            // gone by then; the main window is the fallback target.
            const HWND target = toGrid && shown != nullptr ? shown->GetSafeHwnd() : main_.GetSafeHwnd();
            CSerialPortHandler::GetInstance()->Keyboard().SetContext(kContextMainView, target);
        };
    }
    started_ = true;
    const std::string file = configFile.empty() ? qel::ProgramFile("Qel_Config.ini") : configFile;
    // The Others menu's "Serial Port Settings": Save starts the handler again with the choice.
    if (auto* bottom = dynamic_cast<CBottomToolDlg*>(main_.BottomTool())) {
        // The file name is captured by value, since the menu entry runs long after Start has
        // returned.
        bottom->runSerialSettings = [this, file] {
            CSerialPortSetDlg dlg(ProgramContext(), &main_, file);
            dlg.DoModal();
        };
    }
    // Started at the login already, it goes on reading.
    const SerialPortConfig config = SerialPortConfig::Load(file);
    // Starts the port only if the settings ask for a keyboard and the login has not already done
    // so.
    if (config.IsKeyboard() && !handler->IsRunning())
        handler->Start(config);
}

void CSerialWiring::Stop()
{
    // Makes Stop harmless before Start and on a second call, such as an explicit Stop followed by
    // the destructor.
    if (!started_)
        return;
    started_ = false;
    // The callbacks given to the tool bar and the grid capture this, so they are removed here
    // before the object can go away.
    if (auto* bottom = dynamic_cast<CBottomToolDlg*>(main_.BottomTool()))
        bottom->runSerialSettings = nullptr;
    CSerialPortHandler* handler = CSerialPortHandler::GetInstance();
    // Reading stops first, and only then are the context and the host removed.
    handler->Stop();
    handler->Keyboard().SetContext(kContextNone, 0);
    handler->SetHost(nullptr);
    ClientBarHost().SetKeyboardLock(nullptr);
    // Cleared only if it still points to this object's sink, so one installed by somebody else is
    // left in place.
    if (KeyboardContextSink() == contexts_.get())
        KeyboardContextSink() = nullptr;
    contexts_.reset();
    if (CVideoDisplayDlg* grid = live_.Grid())
        grid->ActionHooks().keyboardTarget = nullptr;
}
