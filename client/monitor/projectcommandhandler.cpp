#include "client/monitor/projectcommandhandler.h"

#include <utility>

#include "base/log/clogger.h"
#include "client/ptz/ptzcontroldlg.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/logiccopies.h"
#include "client/shell/logicmodules.h"
#include "client/video/monitorhandler.h"
#include "client/video/videodisplaydlg.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/clientrecords.h"
#include "model/datastore/datacenter.h"
#include "model/organization/ruddevice.h"
#include "platform/ui/cwnd.h"

namespace {

constexpr int kProjectVideo = 3;
constexpr int32_t kStreamTypeEvent = 30;

// The data store of the context's current logic module; null without a context.
CDataCenter* CurrentStore(const ClientContext* context)
{
    CLogicMdl* logic = context != nullptr ? context->LogicModules().GetCurrentLogicMdl() : nullptr;
    return logic != nullptr ? logic->GetDataCenter() : nullptr;
}

CProjectCommandHandler*& ProjectCommandHandlerInstance()
{
    static CProjectCommandHandler* instance = nullptr;
    return instance;
}

}  // namespace

// ---- The client's UI side ----

CMonitorHandler* CClientRunnerUi::Monitor()
{
    CMonitorHandler* handler = monitor ? monitor() : nullptr;
    if (handler == nullptr && context != nullptr)
        handler = context->MonitorHandler();
    return handler;
}

CDataCenter* CClientRunnerUi::Store()
{
    return store ? store() : CurrentStore(context);
}

CVideoWindowRecords* CClientRunnerUi::Records()
{
    CMonitorHandler* handler = Monitor();
    return handler != nullptr ? handler->Records() : nullptr;
}

void CClientRunnerUi::RequestOpenVideo(const std::string& cameraId, int streamType, int isDevice, int window)
{
    if (CMonitorHandler* handler = Monitor())
        handler->RequestOpenVideo(cameraId, streamType, isDevice, window);
}

void CClientRunnerUi::DetachWindowVideo(const std::string& cameraId, int streamType, int window, int flag)
{
    if (CMonitorHandler* handler = Monitor())
        handler->StopProjectVideo(cameraId, streamType, window, flag);
}

void CClientRunnerUi::CloseWindowVideo(const std::string& cameraId, int streamType, int window)
{
    if (CMonitorHandler* handler = Monitor())
        handler->StopVideo(cameraId, streamType, window);
}

CDrelmarctrl1* CClientRunnerUi::Control()
{
    CMonitorHandler* handler = Monitor();
    return handler != nullptr ? handler->Control() : nullptr;
}

void CClientRunnerUi::SetWindowState(int window, int showBackground)
{
    if (CDrelmarctrl1* control = Control())
        control->SetWindowState(window, showBackground);
}

void CClientRunnerUi::RepaintWindow(int window)
{
    if (CDrelmarctrl1* control = Control())
        control->RepaintWindow(window);
}

void CClientRunnerUi::SetWindowText(int window, const std::string& text)
{
    if (CDrelmarctrl1* control = Control())
        control->SetWindowText(window, text);
}

void CClientRunnerUi::PostLayout(int windowCount)
{
    // The tour plays in windows 1 to windowCount: the grid shows that page, also when the
    // selected window lies on another one (the layout keeps the selected window's page).
    CDrelmarctrl1* control = Control();
    if (control != nullptr) {
        const int selected = control->GetSelectedWindow();
        if (selected < 0 || selected >= windowCount)
            control->SelectWindow(0);
    }
    CWnd* target = grid ? grid() : nullptr;
    if (target != nullptr && target->GetSafeHwnd() != 0)
        ::PostMessage(target->GetSafeHwnd(), WM_VIDEO_SET_LAYOUT, static_cast<WPARAM>(windowCount), 0);
}

IRunnerUi::GridLayout CClientRunnerUi::Layout()
{
    GridLayout layout;
    if (auto* shown = dynamic_cast<CVideoDisplayDlg*>(grid ? grid() : nullptr); shown != nullptr)
        layout.windowCount = shown->LayoutCount();
    if (CDrelmarctrl1* control = Control())
        layout.selected = control->GetSelectedWindow();
    return layout;
}

void CClientRunnerUi::ShowLayout(const GridLayout& layout)
{
    CWnd* target = grid ? grid() : nullptr;
    if (layout.windowCount <= 0 || target == nullptr || target->GetSafeHwnd() == 0)
        return;
    // The layout keeps the selected window's page: the operator's selection comes first.
    if (CDrelmarctrl1* control = Control(); control != nullptr && layout.selected >= 0)
        control->SelectWindow(layout.selected);
    ::PostMessage(target->GetSafeHwnd(), WM_VIDEO_SET_LAYOUT, static_cast<WPARAM>(layout.windowCount), 0);
}

void CClientRunnerUi::ShowStreamTypeError(int window)
{
    if (context == nullptr)
        return;
    LOGIC_COMMAND event{};
    event.id = kStreamTypeEvent;
    event.kind = LK_NOTIFY;
    records::StreamTypeError{.window = window}.Write(event);
    const int key = context->LogicCopies().StoreEvent(event);
    if (postEvent)
        postEvent(key);
}

void CClientRunnerUi::GotoPreset(int preset, const std::string& cameraId, int isDevice)
{
    CPTZControlDlg* panel = ptzPanel ? ptzPanel() : nullptr;
    if (panel != nullptr)
        panel->GotoPreset(preset, cameraId, isDevice, 0);
}

int CClientRunnerUi::IsDeviceIpc(const std::string& cameraId)
{
    CDataCenter* store = Store();
    return store != nullptr && store->IsDeviceIPC(cameraId.c_str()) != 0 ? 1 : 0;
}

bool CClientRunnerUi::LacksSubStream(const std::string& cameraId, int isDevice)
{
    CDataCenter* store = Store();
    if (store == nullptr)
        return false;
    // The node is read under the index lock: a rebuild frees the tree it belongs to.
    bool lacks = false;
    store->WithResidentTree([&](RUDOrganization&) {
        DEVICE_INFO device{};
        if (store->GetDeviceInfoOf(cameraId.c_str(), isDevice != 0, &device) == 0 && device.node != nullptr)
            lacks = device.node->assiststream == 0;
    });
    return lacks;
}

bool CClientRunnerUi::UseProxy()
{
    return context != nullptr && context->Config().UseProxy() != 0;
}

// ---- The handler ----

CProjectCommandHandler* CProjectCommandHandler::GetInstance()
{
    if (ProjectCommandHandlerInstance() == nullptr)
        ProjectCommandHandlerInstance() = new CProjectCommandHandler();
    return ProjectCommandHandlerInstance();
}

void CProjectCommandHandler::ReleaseInstance()
{
    delete ProjectCommandHandlerInstance();
    ProjectCommandHandlerInstance() = nullptr;
}

CProjectCommandHandler::CProjectCommandHandler(std::unique_ptr<IRunnerUi> ui, Post post,
                                               CProcessMonitorProject::SchemeAccess scheme, RunnerClock clock)
    : ui_(std::move(ui)),
      post_(std::move(post)),
      alive_(std::make_shared<int>(0)),
      runner_(this,
              scheme ? std::move(scheme)
                     : CProcessMonitorProject::SchemeAccess(
                           [this](const std::function<void(XMLMonitorSchemeParser&)>& visit) {
                               if (CDataCenter* store = CurrentStore(context_.load()))
                                   store->WithMonitorScheme(visit);
                           }),
              std::move(clock))
{
    if (!ui_) {
        auto client = std::make_unique<CClientRunnerUi>();
        clientUi_ = client.get();
        ui_ = std::move(client);
    }
    if (!post_)
        post_ = [](std::function<void()> work) { qel::ui::RunOnUiThread(std::move(work)); };
}

void CProjectCommandHandler::SetContext(const ClientContext* context)
{
    context_.store(context);
    if (clientUi_ != nullptr)
        clientUi_->context = context;
}

CProjectCommandHandler::~CProjectCommandHandler()
{
    runner_.ThreadBase::stop();
    alive_.reset();
}

void CProjectCommandHandler::Queue(std::function<void()> work)
{
    post_([token = std::weak_ptr<int>(alive_), work = std::move(work)] {
        if (!token.expired())
            work();
    });
}

void CProjectCommandHandler::PublishWindows()
{
    CVideoWindowRecords* records = ui_->Records();
    WindowView fresh[kRunnerWindows];
    for (int w = 0; w < kRunnerWindows; ++w) {
        const WND_VIDEO_INFO* r = records != nullptr ? records->GetWindowInfo(w) : nullptr;
        if (r == nullptr)
            continue;
        fresh[w] = WindowView{true, r->busy, r->kind, r->cameraId, r->streamType};
    }
    std::lock_guard<std::mutex> hold(viewLock_);
    for (int w = 0; w < kRunnerWindows; ++w) {
        if (!(views_[w] == fresh[w]))
            views_[w] = std::move(fresh[w]);
    }
}

void CProjectCommandHandler::PublishWindow(int window)
{
    CVideoWindowRecords* records = ui_->Records();
    const WND_VIDEO_INFO* r = records != nullptr ? records->GetWindowInfo(window) : nullptr;
    WindowView fresh;
    if (r != nullptr)
        fresh = WindowView{true, r->busy, r->kind, r->cameraId, r->streamType};
    std::lock_guard<std::mutex> hold(viewLock_);
    views_[window] = std::move(fresh);
}

int CProjectCommandHandler::IsWindowBusy(int window)
{
    if (window < 0 || window >= kRunnerWindows)
        return 1;
    std::lock_guard<std::mutex> hold(viewLock_);
    return Spared(views_[window]) ? 1 : 0;
}

std::string CProjectCommandHandler::GetWindowCamera(int window)
{
    if (window < 0 || window >= kRunnerWindows)
        return {};
    std::lock_guard<std::mutex> hold(viewLock_);
    return views_[window].cameraId;
}

int CProjectCommandHandler::GetWindowStream(int window)
{
    if (window < 0 || window >= kRunnerWindows)
        return 0;
    std::lock_guard<std::mutex> hold(viewLock_);
    return views_[window].exists ? views_[window].streamType : 0;
}

int CProjectCommandHandler::SetLayout(int windowCount)
{
    Queue([this, windowCount] {
        if (!operatorLayout_)
            operatorLayout_ = ui_->Layout();
        runnerLayout_ = windowCount;
        ui_->PostLayout(windowCount);
    });
    return 0;
}

int CProjectCommandHandler::RestoreLayout()
{
    Queue([this] {
        if (!operatorLayout_)
            return;
        const IRunnerUi::GridLayout before = *operatorLayout_;
        operatorLayout_.reset();
        // A layout the operator chose while the run went on is his: it stays.
        if (before.windowCount > 0 && ui_->Layout().windowCount == runnerLayout_)
            ui_->ShowLayout(before);
    });
    return 0;
}

int CProjectCommandHandler::PlayInWindow(const MonitorTaskItem& item, int window)
{
    if (window < 0 || window >= kRunnerWindows)
        return -1;
    {
        // What the window will show, until the UI thread publishes what it does show.
        std::lock_guard<std::mutex> hold(viewLock_);
        WindowView& view = views_[window];
        if (!view.exists)
            return -1;
        view = WindowView{true, 1, kProjectVideo, item.channelId, item.streamType};
    }
    Queue([this, item, window] { PlayOnUi(item, window); });
    return 0;
}

int CProjectCommandHandler::StopWindowVideo(const std::string& cameraId, int streamType, int window, int flag)
{
    if (window < 0 || window >= kRunnerWindows)
        return 0;
    {
        std::lock_guard<std::mutex> hold(viewLock_);
        if (views_[window].exists)
            views_[window] = WindowView{true, 0, 0, {}, 1};
    }
    Queue([this, cameraId, streamType, window, flag] { StopOnUi(cameraId, streamType, window, flag); });
    return 0;
}

int CProjectCommandHandler::ClearWindowVideo(const std::string& cameraId, int streamType, int window)
{
    if (window < 0 || window >= kRunnerWindows)
        return 0;
    Queue([this, cameraId, streamType, window] { ClearOnUi(cameraId, streamType, window); });
    return 0;
}

// ---- On the UI thread ----

void CProjectCommandHandler::PlayOnUi(const MonitorTaskItem& item, int window)
{
    CVideoWindowRecords* records = ui_->Records();
    WND_VIDEO_INFO* r = records != nullptr ? records->GetWindowInfo(window) : nullptr;
    // The operator took the window after the runner looked at it: it stays his.
    if (r == nullptr || (r->busy != 0 && r->kind != kProjectVideo)) {
        PublishWindow(window);
        return;
    }
    const std::string camera = item.channelId;
    if (r->busy == 0 || r->cameraId != camera || r->streamType != item.streamType) {
        const int isDevice = ui_->IsDeviceIpc(camera);
        if (item.streamType != 1 && ui_->LacksSubStream(camera, isDevice)) {
            ui_->ShowStreamTypeError(window);
            PublishWindow(window);
            return;
        }
        // Project video of another camera still in the window (the runner's own, after a resume
        // started every window again at its first item) is taken off first, as the operator's own
        // open does: a camera opened over it would not be seen while it stays attached.
        if (r->busy != 0 && r->kind == kProjectVideo && !r->cameraId.empty())
            StopOnUi(std::string(r->cameraId), r->streamType, window, 0);
        ui_->RequestOpenVideo(camera, item.streamType, isDevice, window);
        r->Reset();
        r->cameraId = camera;
        r->isDeviceId = isDevice;
        r->busy = 1;
        r->playState = 1;
        r->kind = kProjectVideo;
        r->streamType = item.streamType;
        ui_->SetWindowState(window, 0);
    }
    if (item.preset != -1)
        ui_->GotoPreset(item.preset, camera, ui_->IsDeviceIpc(camera));
    PublishWindow(window);
}

void CProjectCommandHandler::StopOnUi(const std::string& cameraId, int streamType, int window, int flag)
{
    if (ui_->UseProxy()) {
        ClearOnUi(cameraId, streamType, window);
        return;
    }
    CVideoWindowRecords* records = ui_->Records();
    WND_VIDEO_INFO* r = records != nullptr ? records->GetWindowInfo(window) : nullptr;
    if (r != nullptr && !(r->busy != 0 && r->kind != kProjectVideo)) {
        ui_->DetachWindowVideo(cameraId, streamType, window, flag);
        r->Reset();
    }
    PublishWindow(window);
}

void CProjectCommandHandler::ClearOnUi(const std::string& cameraId, int streamType, int window)
{
    CVideoWindowRecords* records = ui_->Records();
    WND_VIDEO_INFO* r = records != nullptr ? records->GetWindowInfo(window) : nullptr;
    if (r == nullptr)
        return;
    const bool same = r->cameraId == cameraId && r->streamType == streamType;
    if (r->busy == 0) {
        ui_->SetWindowText(window, "");
        ui_->RepaintWindow(window);
    } else if (r->kind != kProjectVideo && same) {
        return;  // the operator's own video of that camera stays
    }
    ui_->CloseWindowVideo(cameraId, streamType, window);
    if (r->busy == 1 && r->kind == kProjectVideo && same) {
        r->Reset();
        ui_->SetWindowState(window, 1);
    }
    PublishWindow(window);
}
