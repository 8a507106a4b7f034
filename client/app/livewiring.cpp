#include "client/app/livewiring.h"

#include <QTimer>

#include "base/log/clogger.h"
#include "client/devtree/devictreedlg.h"
#include "client/mainwnd/panelframe.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "client/talk/talkhandler.h"
#include "client/video/monitorhandler.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logicmdl.h"
#include "ui/toolkit/messagedlg.h"

namespace {

CDataCenter* DataStore()
{
    CLogicMdl* logic = CClientConfig::GetInstance()->GetCurrentLogicMdl();
    return logic != nullptr ? logic->GetDataCenter() : nullptr;
}

}  // namespace

// The main window's plug-in points over the grid and the handlers.
class CLiveWiring::Adapters : public IVideoWindowControl {
public:
    explicit Adapters(CVideoDisplayDlg& grid) : grid_(grid) {}

    int GetSelectedWindow(HWND* render) override
    {
        const int window = grid_.Control().GetSelectedWindow();
        if (render != nullptr)
            *render = window >= 0 ? static_cast<HWND>(grid_.Control().GetRenderHandle(window)) : 0;
        return window;
    }
    void ClearWindowTitle(int window) override { grid_.Control().SetWindowText(window, ""); }
    void SetWindowState(int window, BOOL flag) override { grid_.Control().SetWindowState(window, flag); }
    int ShowWindowText(int window, const std::string& text, COLORREF colour) override
    {
        return grid_.Control().SetWindowTextColor(window, text, colour);
    }
    int WindowFromScreenPoint(POINT screenPoint) override { return grid_.SelectWindowAtPoint(screenPoint); }
    void CloseAllWindows() override { grid_.Handler()->CloseAllWindows(); }

    // The live-video handler's events.
    class Monitor : public ILogicEventSink {
    public:
        explicit Monitor(CMonitorHandler& handler) : handler_(handler) {}
        void OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) override
        {
            handler_.OnAnswer(request, answer);
        }
        void OnLogicNotify(const LOGIC_COMMAND& record) override { handler_.OnLogicNotify(record); }

    private:
        CMonitorHandler& handler_;
    };
    // The talk handler's events.
    class Talk : public ILogicEventSink {
    public:
        void OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) override
        {
            CTalkHandler::GetInstance()->OnLogicResponse(request, answer);
        }
        void OnLogicNotify(const LOGIC_COMMAND& record) override { CTalkHandler::GetInstance()->OnLogicNotify(record); }
    };

    CVideoDisplayDlg& grid_;
    std::unique_ptr<Monitor> monitor;
    Talk talk;
};

CLiveWiring::CLiveWiring(CQelClientDlg& main) : main_(main) {}

CLiveWiring::~CLiveWiring()
{
    Stop();
}

bool CLiveWiring::Start(const std::string& commandLine)
{
    auto* videoFrame = dynamic_cast<CPanelFrame*>(main_.VideoDisplay());
    auto* rightFrame = dynamic_cast<CPanelFrame*>(main_.RightTool());
    if (videoFrame == nullptr || rightFrame == nullptr || videoFrame->GetSafeHwnd() == 0)
        return false;
    CMonitorHandler* handler = CMonitorHandler::GetInstance();
    handler->SetMainWindow(&main_);
    handler->SetTranslator([](const std::string& text) { return CInitLanguage::GetInstance()->Translate(text); });
    grid_ = std::make_unique<CVideoDisplayDlg>(handler);
    if (!grid_->Create(IDD_VIDEO_DISPLAY_GRID, videoFrame)) {
        QEL_LOG(LOG_SEVERE, "live view: the video grid could not be made");
        grid_.reset();
        return false;
    }
    grid_->ShowWindow(SW_SHOW);
    videoFrame->SetContent(grid_.get());

    adapters_ = std::make_unique<Adapters>(*grid_);
    adapters_->monitor = std::make_unique<Adapters::Monitor>(*handler);
    main_.SetVideoControl(adapters_.get());
    main_.SetReceiver(EventReceiver::MonitorHandler, adapters_->monitor.get());
    main_.SetReceiver(EventReceiver::TalkHandler, &adapters_->talk);

    tree_ = std::make_unique<CDevicTreeDlg>(rightFrame);
    RECT frame{};
    rightFrame->GetClientRect(&frame);
    if (tree_->Create(rightFrame, frame)) {
        rightFrame->SetContent(tree_.get());
        main_.SetReceiver(EventReceiver::DeviceTree, tree_.get());
        CMyTreeCtrl::SetMainWindow(&main_);
        CDevicTreeDlg* tree = tree_.get();
        main_.Hooks().openFromTree = [tree](WPARAM item, int window, int mode) {
            tree->OpenFromTree(reinterpret_cast<HTREEITEM>(item), window, mode, 0);
        };
        grid_->SetSelectionListener([this](int window) {
            const WND_VIDEO_INFO* record = grid_->Handler()->Record(window);
            if (record != nullptr && record->busy == 1)
                tree_->SelectCameraItem(record->cameraId, record->isDeviceId != 0);
        });
    } else {
        QEL_LOG(LOG_SEVERE, "live view: the device tree could not be made");
        tree_.reset();
    }

    StartOptionTargets targets;
    targets.store = DataStore();
    CVideoDisplayDlg* grid = grid_.get();
    targets.setOneWindow = [grid] { grid->OnSetLayout(1, 1); };
    targets.setLayoutForCount = [grid](int count) { grid->SetLayoutForCount(count); };
    targets.messageBox = [this](const std::string& text, const std::string& caption) {
        ShowMessageBoxEx(&main_, text, caption, MB_ICONEXCLAMATION);
    };
    targets.translate = [](const std::string& text) { return CInitLanguage::GetInstance()->Translate(text); };
    options_ = ApplyCommandLine(commandLine, targets);
    main_.m_strCmdOp = options_.op;
    main_.m_strCmdCam = options_.cam;
    if (options_.hide) {
        main_.CenterWindow();
        main_.ShowWindow(SW_MINIMIZE);
        main_.SetTimer(TIMER_HIDE_WINDOW, 0);
    }
    if (options_.present) {
        QTimer::singleShot(10, grid_->GetWidget(), [this] {
            if (grid_)
                OpenCommandLineVideo(options_, *grid_->Handler(), DataStore(), &grid_->Control());
        });
    }
    QEL_LOG(LOG_INFO, "live view: grid and device tree in the main window");
    return true;
}

void CLiveWiring::Stop()
{
    if (!adapters_)
        return;
    main_.Hooks().openFromTree = nullptr;
    main_.SetReceiver(EventReceiver::DeviceTree, nullptr);
    main_.SetReceiver(EventReceiver::MonitorHandler, nullptr);
    main_.SetReceiver(EventReceiver::TalkHandler, nullptr);
    main_.SetVideoControl(nullptr);
    CMyTreeCtrl::SetMainWindow(nullptr);
    if (grid_) {
        grid_->SetSelectionListener(nullptr);
        grid_->Handler()->CloseAllVideo();
    }
    if (auto* frame = dynamic_cast<CPanelFrame*>(main_.RightTool()))
        frame->SetContent(nullptr);
    if (auto* frame = dynamic_cast<CPanelFrame*>(main_.VideoDisplay()))
        frame->SetContent(nullptr);
    tree_.reset();
    grid_.reset();
    adapters_.reset();
}
