/*
 * Connects the PTZ panel with the helper singleton, the main window, the video grid and the
 * configuration handler. Start() gives the helper its services, makes the panel, then registers
 * callbacks that forward wheel, grid and rights events to it. Those callbacks hold a plain pointer
 * to the panel, so Stop() clears them before it destroys the panel. A null panel_ means nothing is
 * wired, and the other methods then return at once.
 */
#include "client/app/ptzwiring.h"

#include <ctime>

#include "base/log/clogger.h"
#include "client/app/programcontext.h"
#include "client/bars/righttoolbar.h"
#include "client/config/confighandler.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/ptz/auxdlgs.h"
#include "client/ptz/ptzcontroldlg.h"
#include "client/ptz/ptzhelper.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"
#include "client/shell/logicmodules.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logicmdl.h"
#include "platform/videownd/videowndctrl.h"
#include "platform/videownd/videowndids.h"
#include "ui/toolkit/messagedlg.h"

CPtzWiring::CPtzWiring(CQelClientDlg& main, CVideoDisplayDlg& grid) : main_(main), grid_(grid) {}

CPtzWiring::~CPtzWiring()
{
    // Harmless after an explicit Stop(), which leaves panel_ null.
    Stop();
}

bool CPtzWiring::Start()
{
    CPtzHelper* helper = CPtzHelper::GetInstance();
    CVideoDisplayDlg* grid = &grid_;
    PtzServices s;
    // Looked up on each call, because the current logic module can change or be absent; callers
    // must then cope with a null store.
    s.store = []() -> CDataCenter* {
        CLogicMdl* logic = ProgramState().logicModules.GetCurrentLogicMdl();
        return logic != nullptr ? logic->GetDataCenter() : nullptr;
    };
    s.main = &main_;
    s.record = [grid](int window) { return grid->Handler()->Record(window); };
    s.setSimulateMode = [grid](int window, bool on) { grid->Control().SetSimulateMode(window, on ? 1 : 0); };
    s.simulateMode = [grid](int window) { return grid->Control().GetSimulateMode(window) != 0; };
    s.setSitMode = [grid](int window, bool on) { grid->Control().SetSitMode(window, on ? 1 : 0); };
    s.sitMode = [grid](int window) { return grid->Control().GetSitMode(window) != 0; };
    s.setMaxPtzStep = [grid](int step) { grid->Control().SetMaxPtzStep(static_cast<int16_t>(step)); };
    s.renderClientRect = [grid](int window, RECT* client) {
        return qel::videownd::GetRenderClientRect(grid->Control().GetRenderHandle(window), client);
    };
    s.projectRunning = [] { return ProgramState().monitorRun.RunningItem().state == 3; };
    s.translate = &ProgramContext();
    s.context = &ProgramContext();
    s.messageBox = [this](const std::string& text, const std::string& caption) {
        ShowMessageBoxEx(&main_, text, caption, MB_ICONEXCLAMATION);
    };
    // A configured value below 1 falls back to 30 seconds: 0 gives 30, while 5 stays 5.
    s.ptzTimeout = [] {
        const int seconds = CClientConfig::GetInstance()->PtzTimeout();
        return seconds < 1 ? 30 : seconds;
    };
    // The services go in before the panel is constructed on this helper. s is moved from here and
    // must not be used afterwards.
    helper->SetServices(std::move(s));

    panel_ = std::make_unique<CPTZControlDlg>(helper);
    if (!panel_->Create(&main_)) {
        QEL_LOG(LOG_SEVERE, "live view: the PTZ panel could not be made");
        // Back to the unwired state: no callback has been registered yet, so Stop() has nothing to
        // undo.
        panel_.reset();
        return false;
    }
    CPTZControlDlg* panel = panel_.get();
    // Grown taller (the advanced buttons, a camera with the advanced right), it keeps to the room
    // of the panels beside the right tool bar, the main window as it stands then.
    panel->SetGrownTop([this](int top, int height) {
        // top is in the main window's client coordinates, but the placement works on the screen,
        // hence the conversion both ways. With the client area starting at screen y 200, a top of
        // 50 goes in as 250, and an answer of 230 comes back as 30.
        POINT at{0, top};
        main_.ClientToScreen(&at);
        at.y = GrownPanelTopBesideRightToolBar(main_, main_.TitleBar(), main_.BottomTool(), at.y, height);
        main_.ScreenToClient(&at);
        return static_cast<int>(at.y);
    });
    helper->SetPanel(panel);
    main_.SetReceiver(EventReceiver::Ptz, panel);
    RegisterFeatureWindow(IDC_RIGHT_PTZ, [this] { ShowPanel(); });
    main_.Hooks().ptzWheel = [panel](int direction, int) { panel->WheelZoom(direction); };
    grid_.SetPtzEventListener([panel](int event, const std::vector<int>& v) {
        // The length is checked before indexing: a box event with five values matches neither
        // branch and is dropped.
        if (event == qel::videownd::VWE_SIT_BOX && v.size() >= 6)
            panel->OnBoxPositionEvent(v[0], v[1], v[2], v[3], v[4], v[5]);
        else if (event == qel::videownd::VWE_SIMULATE_PTZ && v.size() >= 3)
            panel->OnMousePtzEvent(v[0], v[1], v[2]);
    });
    // Two clean-ups: the first is told the window and the camera whose video closed, the second
    // releases a camera by its id alone.
    grid_.Handler()->SetPtzCleanup(
        [helper](int window, const std::string& camera) { helper->OnWindowVideoClosed(window, camera); },
        [helper](const std::string& camera) { helper->ReleaseCamera(camera); });
    CConfigHandler* config = CConfigHandler::GetInstance();
    // On the logic thread: the cruise dialog's wait holds the UI thread (the wait is thread-safe).
    config->Hooks().cruiseSaved = [panel](const LOGIC_COMMAND& answer) { panel->ForwardToCruiseDialog(answer); };
    config->Ui().ptzRightsChanged = [panel] { panel->OnRightsChanged(); };
    return true;
}

void CPtzWiring::Stop()
{
    if (!panel_)
        return;
    // Everything that could still call the panel is detached first; resetting panel_ earlier would
    // leave these callbacks with a dangling pointer.
    CConfigHandler* config = CConfigHandler::GetInstance();
    config->Hooks().cruiseSaved = nullptr;
    config->Ui().ptzRightsChanged = nullptr;
    grid_.Handler()->SetPtzCleanup(nullptr, nullptr);
    grid_.SetPtzEventListener(nullptr);
    main_.Hooks().ptzWheel = nullptr;
    RegisterFeatureWindow(IDC_RIGHT_PTZ, nullptr);
    main_.SetReceiver(EventReceiver::Ptz, nullptr);
    CPtzHelper::GetInstance()->SetPanel(nullptr);
    panel_.reset();
}

void CPtzWiring::OnWindowSelected(int window)
{
    if (!panel_)
        return;
    panel_->OnWindowSelected(window);
    panel_->OnWindowSelectedVisible(window);
    // The second auxiliary dialog may not exist; when it does, it has to follow the selection too.
    if (COtherTwoDlg* aux2 = panel_->Aux2Dialog(); aux2 != nullptr)
        aux2->RefreshForWindow(window);
}

void CPtzWiring::ShowPanel()
{
    if (!panel_)
        return;
    // A panel already on show keeps its position and is just raised and focused; the placement
    // below is for a hidden one.
    if (panel_->IsWindowVisible()) {
        panel_->BringWindowToTop();
        panel_->SetFocus();
        return;
    }
    // Left of the right tool bar, level with its PTZ button, on the main window's screen, above the
    // bottom tool bar and under the title bar (placement A), wherever the main window stands; its
    // height kept.
    const SIZE size{CPTZControlDlg::kWidth,
                    panel_->IsAdvancedSize() ? CPTZControlDlg::kTallHeight : CPTZControlDlg::kShortHeight};
    // place comes back in screen coordinates and is converted because the panel is a child of the
    // main window. It supplies the corner, while size gives the width and height. If no place is
    // found, the panel is shown where it last stood.
    if (RECT place{}; PanelBesideRightToolBar(main_, main_.TitleBar(), main_.RightTool(), main_.BottomTool(),
                                              IDC_RIGHT_PTZ, size, true, &place)) {
        main_.ScreenToClient(&place);
        panel_->MoveWindow(place.left, place.top, size.cx, size.cy, TRUE);
    }
    panel_->ShowWindow(SW_SHOW);
    panel_->BringWindowToTop();
    panel_->RefreshForSelectedWindow();
}
