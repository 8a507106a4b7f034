/*
 * Joins the TV-wall windows to the main window, the device tree, the live view and the
 * configuration handler by filling their callback slots. Start saves the handler's two reload
 * callbacks before layering its own on top; Stop puts them back and destroys the windows. Those
 * windows are made on first use, so the callbacks test the members for null each time. A wall
 * opened from the live view reaches OpenTaskEditor with kind 1, one from the device tree with kind
 * 2, and the same number picks the camera source in the two service wrappers. The free functions
 * copy wall data out of the shared organisation, so their results stay valid after it changes.
 */
#include "client/app/tvwallwiring.h"

#include <utility>
#include <vector>

#include "base/log/clogger.h"
#include "client/app/livewiring.h"
#include "client/app/programcontext.h"
#include "client/bars/bottomtoolbar.h"
#include "client/bars/righttoolbar.h"
#include "client/config/confighandler.h"
#include "client/devtree/devictreedlg.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/shell/clientstate.h"
#include "client/shell/logicmodules.h"
#include "client/tvwall/matrixdevstatusdlg.h"
#include "client/tvwall/matrixhandler.h"
#include "client/tvwall/matrixtaskpage.h"
#include "client/tvwall/matrixtasksetdlg.h"
#include "client/tvwall/sarnithcontroldlg.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "model/documents/monitorproject.h"
#include "model/documents/monitortask.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "model/organization/tvwallorganization.h"

namespace {

// Base of two consecutive template ids: StandInPage uses 0x7E40 itself and 0x7E41 for "VideoLink".
// Another template under either id would be shown instead, because an id that is already
// registered is not registered again.
constexpr UINT kStandInPageTemplate = 0x7E40;

// Looks the data centre up anew on each call instead of keeping the pointer, so a change of the
// current logic module is followed. Gives null while there is no current module, which callers
// have to test for.
CDataCenter* Store()
{
    CLogicMdl* logic = ProgramState().logicModules.GetCurrentLogicMdl();
    return logic != nullptr ? logic->GetDataCenter() : nullptr;
}

}  // namespace

// Lists the wall's screens as decoder and channel pairs: the single screens first, then the parts
// of each big screen. A wall with four screens and one big screen of two parts gives six entries,
// the parts at index 4 and 5. An unknown id gives an empty list.
std::vector<std::pair<std::string, int>> ClientTvWallScreens(int tvWallId)
{
    std::vector<std::pair<std::string, int>> screens;
    // Ends the loops at every depth of the recursion once the wall is met, so a second wall with
    // the same id adds no screens.
    bool found = false;
    std::function<void(TVWallDepartment&)> walk = [&](TVWallDepartment& department) {
        for (TVWall* wall = department.tvWalls.First(); wall != nullptr && !found; wall = department.tvWalls.Next()) {
            if (static_cast<int>(wall->id) != tvWallId)
                continue;
            found = true;
            for (TVWallScreen* s = wall->screens.First(); s != nullptr; s = wall->screens.Next())
                screens.emplace_back(s->decoder, s->channelnum);
            for (TVWallBigScreen* b = wall->bigScreens.First(); b != nullptr; b = wall->bigScreens.Next())
                for (TVWallScreen* s = b->screens.First(); s != nullptr; s = b->screens.Next())
                    screens.emplace_back(s->decoder, s->channelnum);
        }
        for (TVWallDepartment* child = department.departments.First(); child != nullptr && !found;
             child = department.departments.Next())
            walk(*child);
    };
    ProgramState().tvWalls.WithTvWalls([&](const TVWallOrganization& merged) {
        // The cast is there because walk takes non-const departments and steps with First and
        // Next. Next takes no argument, so the position is kept in the list itself: two loops over
        // the same list must not be nested. The recursion is fine, since each department has its
        // own lists. Nothing in the organisation is altered here.
        auto& organization = const_cast<TVWallOrganization&>(merged);
        for (TVWallDepartment* d = organization.departments.First(); d != nullptr && !found;
             d = organization.departments.Next())
            walk(*d);
    });
    return screens;
}

namespace {

// The TV-wall organisation's departments with the walls that carry right 9025.
TvWallTreeDepartment TreeDepartmentOf(TVWallDepartment& department)
{
    TvWallTreeDepartment out;
    // A wall whose rightValue is 0 is left out, but its department stays in the tree even if that
    // leaves it with no walls.
    for (TVWall* wall = department.tvWalls.First(); wall != nullptr; wall = department.tvWalls.Next())
        if (wall->rightValue != 0)
            out.walls.emplace_back(static_cast<int>(wall->id), wall->name);
    for (TVWallDepartment* child = department.departments.First(); child != nullptr;
         child = department.departments.Next())
        out.departments.push_back(TreeDepartmentOf(*child));
    return out;
}

}  // namespace

// Copies the department tree by value inside the WithTvWalls callback, so the caller holds no
// pointers into the organisation.
std::vector<TvWallTreeDepartment> ClientTvWallTree()
{
    std::vector<TvWallTreeDepartment> tree;
    ProgramState().tvWalls.WithTvWalls([&](const TVWallOrganization& merged) {
        auto& organization = const_cast<TVWallOrganization&>(merged);
        for (TVWallDepartment* d = organization.departments.First(); d != nullptr; d = organization.departments.Next())
            tree.push_back(TreeDepartmentOf(*d));
    });
    return tree;
}

void SwitchToMarkedOutput(const std::string& camera, const std::string& decoder, int channel)
{
    // A failure with an empty decoder is passed over without a log line; only a named decoder
    // makes it worth a warning.
    if (CMatrixHandler::GetInstance()->SendToDecoder(camera, decoder, channel) != 0 && !decoder.empty())
        QEL_LOG(LOG_WARNING, "matrix output: camera %s or decoder %s is unknown", camera.c_str(), decoder.c_str());
}

// Takes the walls from the same default services that the task page is built on, so an id picked
// from this list is one the task editor can be opened with.
std::vector<std::pair<int, std::string>> ClientTvWalls()
{
    std::vector<std::pair<int, std::string>> walls;
    for (const MatrixTaskWall& wall : MatrixTaskPageServices::Defaults(ProgramContext()).walls())
        walls.emplace_back(wall.id, wall.name);
    return walls;
}

// Only prepares the page descriptions and the status panel's opener; nothing is hooked into the
// other windows until Start runs.
CTvWallWiring::CTvWallWiring(CQelClientDlg& main, CLiveWiring* live) : main_(main), live_(live)
{
    pages_.tasks = StandInPage("MatrixTask");
    pages_.alarmLinks = StandInPage("VideoLink");
    // A matrix's status panel, made on first use and shown for the matrix asked for.
    openMatrixStatus_ = [this](const std::string& matrixId) {
        if (!matrixStatus_) {
            matrixStatus_ = std::make_unique<CMatrixDevStatusDlg>(&main_, &ProgramContext());
            if (!matrixStatus_->Create(&main_)) {
                QEL_LOG(LOG_SEVERE, "matrix status: the panel could not be made");
                // Dropping the half-made panel lets the next request try again instead of finding
                // a pointer to a panel without a window.
                matrixStatus_.reset();
                return;
            }
        }
        matrixStatus_->SetMatrixId(matrixId);
        matrixStatus_->ShowWindow(SW_SHOW);
    };
}

// Stop reaches into main_ and live_, so if the wiring is still started both must be alive at this
// point. After an earlier Stop the call does nothing.
CTvWallWiring::~CTvWallWiring()
{
    Stop();
}

// Describes a page that is a plain dialog with one line of text. The template is registered at
// most once per id, and make captures only that id, so the description can be copied and used
// later. TaskEditor finds no editor on such a page.
TvWallSheetPage CTvWallWiring::StandInPage(const std::string& text)
{
    const UINT id = kStandInPageTemplate + (text == "VideoLink" ? 1 : 0);
    if (FindDialogTemplate(id) == nullptr) {
        DialogTemplate t;
        t.id = id;
        t.cx = 420;
        t.cy = 250;
        t.style = WS_CHILD | DS_SETFONT;
        t.items = {{"Static", text.c_str(), 0xFFFF, 12, 12, 200, 10, WS_CHILD | WS_VISIBLE}};
        RegisterDialogTemplate(t);
    }
    TvWallSheetPage page;
    page.dialogId = id;
    page.make = [id] { return std::make_unique<CDialog>(id, nullptr); };
    return page;
}

void CTvWallWiring::Start()
{
    // A second run would save this object's own callbacks as the earlier ones, and each would then
    // call itself without end.
    if (started_)
        return;
    started_ = true;
    RegisterFeatureWindow(IDC_RIGHT_MATRIXPROJ, [this] { OpenSheet(); });
    RegisterFeatureWindow(ID_FURTHER_SARNITH, [this] { OpenScreenControllers(); });
    CConfigHandler::UiHooks& ui = CConfigHandler::GetInstance()->Ui();
    reloadTvWallEditors_ = ui.reloadTvWallEditors;
    ui.reloadTvWallEditors = [this] {
        if (reloadTvWallEditors_)
            reloadTvWallEditors_();
        // A hidden sheet is skipped because OpenSheet reloads the pages whenever it brings the
        // sheet up.
        if (sheet_ && sheet_->IsWindowVisible())
            sheet_->ReloadPages();
        // Not tied to the sheet being visible, since OpenTaskEditor can open the editor while the
        // sheet stays hidden.
        if (CMatrixTaskSetDlg* editor = TaskEditor())
            editor->ReloadTvWalls();
        if (CDevicTreeDlg* tree = live_ != nullptr ? live_->Tree() : nullptr)
            tree->ReloadTvWallItems();
    };
    reloadDeviceTrees_ = ui.reloadDeviceTrees;
    ui.reloadDeviceTrees = [this](int flag) {
        // Emptied before the earlier callback runs and filled again only after it, so the
        // controllers' tree keeps no old entries while the other device trees are reloaded.
        if (controllers_)
            controllers_->ClearTree();
        if (reloadDeviceTrees_)
            reloadDeviceTrees_(flag);
        if (CMatrixTaskSetDlg* editor = TaskEditor())
            editor->ReloadDeviceTree();
        if (controllers_) {
            controllers_->LoadControllerTree();
            controllers_->ShowBlankPage();
        }
    };
    FillDeviceTreeHooks();
    // The TV walls came with the login, before the tree had the way to show them.
    if (CDevicTreeDlg* tree = live_ != nullptr ? live_->Tree() : nullptr)
        tree->ReloadTvWallItems();
    // Comes last here and is undone first in Stop.
    FillLiveViewHooks(true);
}

// Undoes Start and may be called repeatedly. The callbacks go before the windows, so that no event
// arrives for a window that is being destroyed.
void CTvWallWiring::Stop()
{
    if (!started_)
        return;
    started_ = false;
    FillLiveViewHooks(false);
    RegisterFeatureWindow(IDC_RIGHT_MATRIXPROJ, nullptr);
    RegisterFeatureWindow(ID_FURTHER_SARNITH, nullptr);
    CConfigHandler::UiHooks& ui = CConfigHandler::GetInstance()->Ui();
    // Puts back exactly what Start found. A callback that someone else layered on top after Start
    // is lost here, so such layers have to be removed first.
    ui.reloadTvWallEditors = std::move(reloadTvWallEditors_);
    ui.reloadDeviceTrees = std::move(reloadDeviceTrees_);
    // A moved-from std::function is in an unspecified state, so both are emptied explicitly.
    reloadTvWallEditors_ = nullptr;
    reloadDeviceTrees_ = nullptr;
    // The main window was given plain pointers to the sheet and its editor; they are cleared
    // before sheet_ is destroyed below.
    main_.SetReceiver(EventReceiver::TvWallProject, nullptr);
    main_.SetReceiver(EventReceiver::TvWallTask, nullptr);
    sheet_.reset();
    controllers_.reset();
    matrixStatus_.reset();
}

// Fills the device tree's service slots. Without a live wiring or a tree there is nothing to fill,
// and the call has no effect.
void CTvWallWiring::FillDeviceTreeHooks()
{
    CDevicTreeDlg* tree = live_ != nullptr ? live_->Tree() : nullptr;
    if (tree == nullptr)
        return;
    CDevicTreeDlg::Services& s = tree->WiringServices();
    s.switchToOutput = SwitchToMarkedOutput;
    s.monitorSchemeNames = [] {
        // First holds the project names, second the task names; both stay empty when there is no
        // data centre. The names are copied while the scheme is held by WithMonitorScheme.
        std::pair<std::vector<std::string>, std::vector<std::string>> names;
        if (CDataCenter* store = Store())
            store->WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) {
                for (MonitorProject* p = scheme.GetFirstProject(); p != nullptr; p = scheme.GetNextProject())
                    names.first.emplace_back(p->name);
                for (MonitorTask* t = scheme.GetFirstTask(); t != nullptr; t = scheme.GetNextTask())
                    names.second.emplace_back(t->name);
            });
        return names;
    };
    s.cancelMatrixOutput = [](const std::string& id, int32_t mask) {
        CConfigHandler::GetInstance()->SendMatrixClose(id, mask);
    };
    s.outputMonitorProject = [](const std::string& name, const std::string& decoder, int32_t mask) {
        CDataCenter* store = Store();
        if (store == nullptr)
            return;
        // Only the clone is made inside the callback. Copying to the TV-wall scheme and sending
        // happen after the scheme has been let go, on an object that later scheme changes can't
        // touch.
        std::unique_ptr<MonitorProject> project;
        store->WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) {
            if (MonitorProject* found = scheme.FindProject(name.c_str()))
                project = found->Clone();
        });
        if (project == nullptr)
            return;
        std::string copy;
        CConfigHandler::GetInstance()->CopyToTvWallScheme(*project, &copy);
        // A project is sent with id 0 and the string that CopyToTvWallScheme filled in; a task,
        // below, is sent by its id alone.
        CConfigHandler::GetInstance()->SendMatrixOutput(decoder, mask, 0, copy);
    };
    s.outputMonitorTask = [](const std::string& name, const std::string& decoder, int32_t mask) {
        CDataCenter* store = Store();
        if (store == nullptr)
            return;
        std::unique_ptr<MonitorTask> task;
        store->WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) {
            if (MonitorTask* found = scheme.FindTask(name.c_str()))
                task = found->Clone();
        });
        if (task == nullptr)
            return;
        // Has to happen before the append, which takes the task over.
        CConfigHandler::GetInstance()->FillTaskDeviceInfo(*task);
        int32_t id = -1;
        store->WithPendingDecoderTasks([&](XMLMonitorSchemeParser& pending) {
            // The plain pointer is taken before the move empties task. It is read only when
            // AppendTask returns 0, because after a refusal the object may already be gone. The id
            // then stays -1 and nothing is sent.
            MonitorTask* added = task.get();
            if (pending.AppendTask(std::move(task)) == 0)
                id = added->id;
        });
        if (id >= 0)
            CConfigHandler::GetInstance()->SendMatrixOutput(decoder, mask, id);
    };
    s.tvWallScreens = [](int tvWallId) { return ClientTvWallScreens(tvWallId); };
    s.tvWalls = [] { return ClientTvWalls(); };
    s.tvWallTree = [] { return ClientTvWallTree(); };
    // Kind 2 makes the editor take its cameras from this tree's selection, through
    // WithDeviceTreeEntry.
    s.openTvWallTask = [this](int tvWallId) { OpenTaskEditor(tvWallId, 2); };
    s.sendMatrixControl = [](const std::string& decoder, int32_t type, int32_t tvIndex, int32_t value) {
        CConfigHandler::GetInstance()->SendMatrixTask(decoder, type, nullptr, 0, tvIndex, value);
    };
    s.openMatrixStatus = openMatrixStatus_;
}

// Makes the sheet once and reports whether there is one. sheet_ is set only after Create has
// succeeded, so a failure leaves it null and the next call tries again.
bool CTvWallWiring::MakeSheet()
{
    if (sheet_)
        return true;
    CWnd* parent = main_.BottomTool() != nullptr ? static_cast<CWnd*>(main_.BottomTool()) : &main_;
    auto sheet = std::make_unique<CMatrixProjSetDlg>(parent, pages_, TvWallPageServices::Defaults(ProgramContext()));
    if (!sheet->Create(IDD_MATRIX_PROJ_SET, parent)) {
        QEL_LOG(LOG_SEVERE, "TV wall: the configuration sheet could not be made");
        return false;
    }
    sheet->CenterWindow();
    sheet_ = std::move(sheet);
    main_.SetReceiver(EventReceiver::TvWallProject, sheet_.get());
    // TaskEditor reads sheet_, so this must follow the assignment above. With a task page that has
    // no editor, the receiver is set to null.
    main_.SetReceiver(EventReceiver::TvWallTask, TaskEditor());
    return true;
}

CMatrixTaskSetDlg* CTvWallWiring::TaskEditor() const
{
    auto* page = sheet_ ? dynamic_cast<CMatrixTaskPage*>(sheet_->TaskPage()) : nullptr;
    return page != nullptr ? page->Editor() : nullptr;
}

void CTvWallWiring::OpenSheet()
{
    if (!MakeSheet())
        return;
    // Pages are reloaded only on the way from hidden to visible; a sheet already on screen keeps
    // its contents and just gets the focus.
    if (!sheet_->IsWindowVisible()) {
        sheet_->ShowWindow(SW_SHOW);
        sheet_->ReloadPages();
    }
    sheet_->SetFocus();
}

// Makes the sheet if needed, because the editor belongs to its task page, but does not show it.
// The kind, 1 for the live view or 2 for the device tree, is handed on to the editor.
void CTvWallWiring::OpenTaskEditor(int wallId, int kind)
{
    if (!MakeSheet())
        return;
    CMatrixTaskSetDlg* editor = TaskEditor();
    if (editor == nullptr) {
        QEL_LOG(LOG_WARNING, "TV wall: no task editor to open on wall %d", wallId);
        return;
    }
    editor->OpenTask(wallId, kind);
}

// Replaces liveSource and liveSelection outright, without calling what was there before. It
// therefore has to be applied before WithDeviceTreeEntry, which does pass other kinds on.
MatrixTaskPageServices WithLiveViewEntry(MatrixTaskPageServices s, std::function<CVideoDisplayDlg*()> gridOf)
{
    auto camera = s.model.camera;
    auto name = s.cameraName;
    // Works in two steps: the outer call checks the kind and fixes the first shown window, the
    // returned function fills the item for position k. An empty function means there is no source
    // for this kind.
    s.liveSource = [gridOf, camera, name](int kind) -> std::function<bool(int, TvWallTaskItem*)> {
        CVideoDisplayDlg* grid = gridOf ? gridOf() : nullptr;
        if (kind != 1 || grid == nullptr || grid->Handler() == nullptr)
            return {};
        const int start = grid->FirstShownWindow();
        if (start < 0)
            return {};
        return [grid, start, camera, name](int k, TvWallTaskItem* item) {
            // With start 4, k = 2 reads window 6. The start stays as it was when the source was
            // made, but the record is read at each call. A window without running video returns
            // false for its k, so the positions after it don't move up.
            const int window = start + k;
            // The limit is tested before Record is called, since start + k can run past the last
            // window.
            const WND_VIDEO_INFO* record =
                window < CVideoWindowRecords::kCount ? grid->Handler()->Record(window) : nullptr;
            if (record == nullptr || record->busy != 1 || record->cameraId.empty())
                return false;
            item->cameraId = record->cameraId;
            item->streamType = record->streamType;
            MatrixTaskCamera found;
            if (camera && camera(record->cameraId, &found)) {
                item->deviceId = found.deviceId;
                item->channelNumber = found.number;
            } else {
                // For a camera the lookup doesn't know, its own id stands in as device id and
                // channelNumber is left as it was.
                item->deviceId = record->cameraId;
            }
            item->name = name ? name(record->cameraId) : std::string();
            return true;
        };
    };
    // Needs only a camera id in the selected window, not running video as the source does, so a
    // camera can be selected in the editor that the source did not supply.
    s.liveSelection = [gridOf](int kind, std::string* id, bool* isDevice) {
        CVideoDisplayDlg* grid = gridOf ? gridOf() : nullptr;
        if (kind != 1 || grid == nullptr || grid->Handler() == nullptr)
            return false;
        const int window = grid->Control().GetSelectedWindow();
        const WND_VIDEO_INFO* record =
            window >= 0 && window < CVideoWindowRecords::kCount ? grid->Handler()->Record(window) : nullptr;
        if (record == nullptr || record->cameraId.empty())
            return false;
        *id = record->cameraId;
        *isDevice = record->isDeviceId != 0;
        return true;
    };
    return s;
}

// Answers kind 2 from the main tree's selection and hands every other kind to the entries that s
// already had.
MatrixTaskPageServices WithDeviceTreeEntry(MatrixTaskPageServices s, std::function<CDevicTreeDlg*()> treeOf)
{
    // The main tree's selected device or channel: the ids to fill with and the node to select.
    struct Selection {
        std::vector<std::string> channels;
        std::string id;
        bool isDevice = false;
    };
    // Reads the tree at the moment of the call. A channel gives its own id as the only channel; a
    // device or matrix gives its id and the ids of all its channels in the view's order. Any other
    // node, no selection or a missing tree window gives false.
    auto selected = [treeOf](Selection* out) {
        CDevicTreeDlg* tree = treeOf ? treeOf() : nullptr;
        const IOrganizationView* view = tree != nullptr ? tree->View() : nullptr;
        if (view == nullptr || tree->OrganizationTree().GetSafeHwnd() == 0)
            return false;
        HTREEITEM item = tree->OrganizationTree().GetSelectedItem();
        const auto node = item != nullptr
                              ? reinterpret_cast<IOrganizationView::Node>(tree->OrganizationTree().GetItemData(item))
                              : nullptr;
        if (node == nullptr)
            return false;
        const int type = view->Type(node);
        if (type == IOrganizationView::kChannel) {
            out->id = view->Id(node);
            out->channels = {out->id};
            return true;
        }
        if (type != IOrganizationView::kDevice && type != IOrganizationView::kMatrix)
            return false;
        out->id = view->Id(node);
        out->isDevice = true;
        for (IOrganizationView::Node channel : view->Channels(node))
            out->channels.push_back(view->Id(channel));
        return true;
    };
    auto camera = s.model.camera;
    auto name = s.cameraName;
    // Copied before liveSource is overwritten below; this is how kind 1 still reaches the live
    // view's source.
    auto nextSource = s.liveSource;
    s.liveSource = [selected, camera, name, nextSource](int kind) -> std::function<bool(int, TvWallTaskItem*)> {
        if (kind != 2)
            return nextSource ? nextSource(kind) : nullptr;
        Selection selection;
        if (!selected(&selection))
            return {};
        // The selection is captured by value, so selecting something else in the tree later
        // doesn't change what this source supplies.
        return [selection, camera, name](int k, TvWallTaskItem* item) {
            const bool single = !selection.isDevice;
            // A channel is given for every k from 0 on, so it can fill the whole wall. A device
            // with four channels answers k = 0 to 3 and returns false from k = 4. A device without
            // channels returns false throughout.
            if (k < 0 || (!single && static_cast<size_t>(k) >= selection.channels.size()) || selection.channels.empty())
                return false;
            const std::string& id = single ? selection.channels.front() : selection.channels[static_cast<size_t>(k)];
            item->cameraId = id;
            MatrixTaskCamera found;
            if (camera && camera(id, &found)) {
                item->deviceId = found.deviceId;
                item->channelNumber = found.number;
            }
            item->name = name ? name(id) : std::string();
            return true;
        };
    };
    auto nextSelection = s.liveSelection;
    // A device without channels still counts as a selection here, although its source supplies no
    // cameras.
    s.liveSelection = [selected, nextSelection](int kind, std::string* id, bool* isDevice) {
        if (kind != 2)
            return nextSelection ? nextSelection(kind, id, isDevice) : false;
        Selection selection;
        if (!selected(&selection))
            return false;
        *id = selection.id;
        *isDevice = selection.isDevice;
        return true;
    };
    return s;
}

// The live view's entry is the inner one, so that the device tree's can forward kind 1 to it. The
// lambdas ask live for its grid and tree at each use, so windows made after the page are found
// too.
MatrixTaskPageServices CTvWallWiring::TaskPageServices() const
{
    CLiveWiring* live = live_;
    return WithDeviceTreeEntry(WithLiveViewEntry(MatrixTaskPageServices::Defaults(ProgramContext()),
                                                 [live] { return live != nullptr ? live->Grid() : nullptr; }),
                               [live] { return live != nullptr ? live->Tree() : nullptr; });
}

TvWallSheetPage CTvWallWiring::ProgramTaskPage()
{
    TvWallSheetPage page;
    page.dialogId = IDD_MATRIX_TASK_PAGE;
    // Captures this, so the wiring must still exist when the sheet makes the page.
    page.make = [this] { return std::make_unique<CMatrixTaskPage>(TaskPageServices()); };
    // The cast relies on reload being given the dialog that make above produced.
    page.reload = [](CDialog& made) { static_cast<CMatrixTaskPage&>(made).ReloadTasks(); };
    return page;
}

// Sets or clears the same slots depending on the flag. A missing grid skips only the grid's part;
// the main window's drag hooks are handled in either case.
void CTvWallWiring::FillLiveViewHooks(bool on)
{
    CVideoDisplayDlg* grid = live_ != nullptr ? live_->Grid() : nullptr;
    if (grid != nullptr) {
        CVideoDisplayDlg::WindowActionHooks& actions = grid->ActionHooks();
        // The explicit std::function type is needed because a lambda and nullptr have no common
        // type in a conditional expression.
        actions.tvWalls = on ? std::function<std::vector<std::pair<int, std::string>>()>([] {
            std::vector<std::pair<int, std::string>> walls;
            for (const MatrixTaskWall& wall : MatrixTaskPageServices::Defaults(ProgramContext()).walls())
                walls.emplace_back(wall.id, wall.name);
            return walls;
        })
                             : nullptr;
        actions.openTvWallTask =
            on ? std::function<void(int)>([this](int wallId) { OpenTaskEditor(wallId, 1); }) : nullptr;
    }
    // Cameras dragged from the task editor's tree onto its screen grid (the alarm-link editor
    // takes the drops with the alarm-link flag).
    MainWindowHooks& hooks = main_.Hooks();
    if (!on) {
        hooks.tvWallHitTest = nullptr;
        hooks.tvWallDrop = nullptr;
        return;
    }
    // Gives the grid's key for the window under the point, screen number and window number, such
    // as "3-1". An alarm-link drag, or an editor that is absent or hidden, gives an empty string,
    // so an editor that can't be seen takes no drop.
    hooks.tvWallHitTest = [this](bool alarmLink, POINT point) -> std::string {
        auto* page = sheet_ && !alarmLink ? dynamic_cast<CMatrixTaskPage*>(sheet_->TaskPage()) : nullptr;
        CMatrixTaskSetDlg* editor = page != nullptr ? page->Editor() : nullptr;
        if (editor == nullptr || editor->GetSafeHwnd() == 0 || !editor->IsWindowVisible())
            return {};
        return editor->Grid().HitTestWindow(point);
    };
    // The tree item travels as a WPARAM and is turned back into its handle here; screenWindow is a
    // key of the form the hit test returns.
    hooks.tvWallDrop = [this](bool alarmLink, WPARAM item, const std::string& screenWindow) {
        auto* page = sheet_ && !alarmLink ? dynamic_cast<CMatrixTaskPage*>(sheet_->TaskPage()) : nullptr;
        if (CMatrixTaskSetDlg* editor = page != nullptr ? page->Editor() : nullptr)
            editor->DropOnScreenWindow(screenWindow, reinterpret_cast<HTREEITEM>(item));
    };
}

// The window is kept after its first opening, and the reloadDeviceTrees callback refreshes its
// tree from then on. It is stored only once Create has succeeded, so a failed attempt is repeated
// on the next request.
void CTvWallWiring::OpenScreenControllers()
{
    if (!controllers_) {
        CWnd* parent = main_.BottomTool() != nullptr ? static_cast<CWnd*>(main_.BottomTool()) : &main_;
        CSarnithControlDlg::Services services;
        services.context = &ProgramContext();
        auto window = std::make_unique<CSarnithControlDlg>(parent, services);
        if (!window->Create(IDD_SARNITH_CONTROL, parent)) {
            QEL_LOG(LOG_SEVERE, "TV wall: the screen controllers' window could not be made");
            return;
        }
        controllers_ = std::move(window);
    }
    controllers_->ShowWindow(SW_SHOW);
    controllers_->SetForegroundWindow();
}
