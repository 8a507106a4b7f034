#include "client/app/livewiring.h"

#include <QTimer>
#include <algorithm>

#include "base/log/clogger.h"
#include "client/devtree/devictreedlg.h"
#include "client/mainwnd/mainwndbars.h"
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

// The device tree's width when it floats beside the right tool bar.
constexpr int kFloatingTreeWidth = 240;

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
    mainGrid_ = dynamic_cast<CVideoDisplayDlg*>(main_.VideoDisplay());
    CWnd* rightTool = main_.RightTool();
    auto* rightFrame = dynamic_cast<CPanelFrame*>(rightTool);
    if (rightTool == nullptr || rightTool->GetSafeHwnd() == 0)
        return false;
    CMonitorHandler* handler = CMonitorHandler::GetInstance();
    handler->SetMainWindow(&main_);
    handler->SetTranslator([](const std::string& text) { return CInitLanguage::GetInstance()->Translate(text); });
    if (mainGrid_ == nullptr) {
        if (videoFrame == nullptr || videoFrame->GetSafeHwnd() == 0)
            return false;
        grid_ = std::make_unique<CVideoDisplayDlg>(handler);
        if (!grid_->Create(IDD_VIDEO_DISPLAY_GRID, videoFrame)) {
            QEL_LOG(LOG_SEVERE, "live view: the video grid could not be made");
            grid_.reset();
            return false;
        }
        grid_->ShowWindow(SW_SHOW);
        videoFrame->SetContent(grid_.get());
    }
    CVideoDisplayDlg* grid = Grid();

    adapters_ = std::make_unique<Adapters>(*grid);
    adapters_->monitor = std::make_unique<Adapters::Monitor>(*handler);
    if (grid_) {
        // The main window's own grid registers its control and the live answers itself.
        main_.SetVideoControl(adapters_.get());
        main_.SetReceiver(EventReceiver::MonitorHandler, adapters_->monitor.get());
    }
    main_.SetReceiver(EventReceiver::TalkHandler, &adapters_->talk);

    // The tree fills the right tool bar's frame; beside a real right tool bar it floats over the
    // grid's right edge, below the title bar, and the bar's Tree button shows and hides it.
    treeFloats_ = rightFrame == nullptr;
    CWnd* treeParent = treeFloats_ ? static_cast<CWnd*>(&main_) : static_cast<CWnd*>(rightFrame);
    RECT frame{};
    treeParent->GetClientRect(&frame);
    tree_ = std::make_unique<CDevicTreeDlg>(treeParent, CDevicTreeDlg::DefaultServices(&main_, grid));
    if (tree_->Create(treeParent, frame)) {
        if (treeFloats_) {
            // The main window is laid out after this: the tree takes its place once it is.
            QTimer::singleShot(0, grid->GetWidget(), [this] { PlaceFloatingTree(); });
            SetDeviceTreeToggle([this] {
                if (!tree_)
                    return;
                if (tree_->IsWindowVisible())
                    tree_->ShowWindow(SW_HIDE);
                else
                    PlaceFloatingTree();
            });
        } else {
            rightFrame->SetContent(tree_.get());
        }
        main_.SetReceiver(EventReceiver::DeviceTree, tree_.get());
        CMyTreeCtrl::SetMainWindow(&main_);
        CDevicTreeDlg* tree = tree_.get();
        main_.Hooks().openFromTree = [tree](WPARAM item, int window, int mode) {
            tree->OpenFromTree(reinterpret_cast<HTREEITEM>(item), window, mode, 0);
        };
        grid->SetSelectionListener([this](int window) {
            const WND_VIDEO_INFO* record = Grid()->Handler()->Record(window);
            if (record != nullptr && record->busy == 1)
                tree_->SelectCameraItem(record->cameraId, record->isDeviceId != 0);
        });
    } else {
        QEL_LOG(LOG_SEVERE, "live view: the device tree could not be made");
        tree_.reset();
    }

    StartOptionTargets targets;
    targets.store = DataStore();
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
        QTimer::singleShot(10, grid->GetWidget(), [this] {
            if (CVideoDisplayDlg* shown = Grid())
                OpenCommandLineVideo(options_, *shown->Handler(), DataStore(), &shown->Control());
        });
    }
    QEL_LOG(LOG_INFO, "live view: grid and device tree in the main window (tree %s)",
            treeFloats_ ? "floating" : "in its frame");
    return true;
}

void CLiveWiring::PlaceFloatingTree()
{
    CWnd* rightTool = main_.RightTool();
    if (!tree_ || rightTool == nullptr || rightTool->GetSafeHwnd() == 0)
        return;
    RECT bar{};
    rightTool->GetWindowRect(&bar);
    main_.ScreenToClient(&bar);
    RECT title{};
    if (CWnd* titleBar = main_.TitleBar(); titleBar != nullptr && titleBar->GetSafeHwnd() != 0) {
        titleBar->GetWindowRect(&title);
        main_.ScreenToClient(&title);
    }
    auto bottom = bar.bottom;
    if (CWnd* bottomBar = main_.BottomTool(); bottomBar != nullptr && bottomBar->GetSafeHwnd() != 0) {
        RECT below{};
        bottomBar->GetWindowRect(&below);
        main_.ScreenToClient(&below);
        if (below.top > title.bottom)
            bottom = std::min(bottom, below.top);
    }
    tree_->MoveWindow(RECT{bar.left - kFloatingTreeWidth, title.bottom, bar.left, bottom});
    tree_->ShowWindow(SW_SHOW);
    tree_->BringWindowToTop();
}

void CLiveWiring::Stop()
{
    if (!adapters_)
        return;
    main_.Hooks().openFromTree = nullptr;
    main_.SetReceiver(EventReceiver::DeviceTree, nullptr);
    main_.SetReceiver(EventReceiver::TalkHandler, nullptr);
    if (grid_) {
        main_.SetVideoControl(nullptr);
        main_.SetReceiver(EventReceiver::MonitorHandler, nullptr);
    }
    if (treeFloats_)
        SetDeviceTreeToggle(nullptr);
    CMyTreeCtrl::SetMainWindow(nullptr);
    if (CVideoDisplayDlg* grid = Grid()) {
        grid->SetSelectionListener(nullptr);
        grid->Handler()->CloseAllVideo();
    }
    if (auto* frame = dynamic_cast<CPanelFrame*>(main_.RightTool()))
        frame->SetContent(nullptr);
    if (auto* frame = dynamic_cast<CPanelFrame*>(main_.VideoDisplay()))
        frame->SetContent(nullptr);
    tree_.reset();
    grid_.reset();
    mainGrid_ = nullptr;
    adapters_.reset();
}
