#include "client/app/livewiring.h"

#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/log/clogger.h"
#include "client/app/programcontext.h"
#include "client/app/ptzwiring.h"
#include "client/bars/righttoolbar.h"
#include "client/config/confighandler.h"
#include "client/devtree/devictreedlg.h"
#include "client/favorites/userfavoritedlg.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/panelframe.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/pictures/picturemanagerdlg.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"
#include "client/shell/logicmodules.h"
#include "client/talk/talkhandler.h"
#include "client/video/adjustcolordlg.h"
#include "client/video/monitorhandler.h"
#include "client/video/saveastask.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logicmdl.h"
#include "logic/playback/decodechannel.h"
#include "platform/videownd/videowndctrl.h"
#include "ui/toolkit/messagedlg.h"

namespace {

// The width of the device tree's column beside the right tool bar.
constexpr int kTreeWidth = 240;

CDataCenter* DataStore()
{
    CLogicMdl* logic = ProgramState().logicModules.GetCurrentLogicMdl();
    return logic != nullptr ? logic->GetDataCenter() : nullptr;
}

}  // namespace

// The talk handler's events, which the main window routes here.
class CLiveWiring::Adapters {
public:
    class Talk : public ILogicEventSink {
    public:
        void OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) override
        {
            CTalkHandler::GetInstance()->OnLogicResponse(request, answer);
        }
        void OnLogicNotify(const LOGIC_COMMAND& record) override { CTalkHandler::GetInstance()->OnLogicNotify(record); }
    };

    Talk talk;
};

CLiveWiring::CLiveWiring(CQelClientDlg& main) : main_(main), later_(std::make_unique<QObject>()) {}

CLiveWiring::~CLiveWiring()
{
    Stop();
}

bool CLiveWiring::Start(const std::string& commandLine)
{
    CVideoDisplayDlg* grid = main_.Grid();
    CWnd* rightTool = main_.RightTool();
    if (grid == nullptr || rightTool == nullptr || rightTool->GetSafeHwnd() == 0)
        return false;
    grid_ = grid;
    CMonitorHandler* handler = CMonitorHandler::GetInstance();
    handler->SetMainWindow(&main_);
    handler->SetTranslator(&ProgramContext());
    handler->SetContext(&ProgramContext());
    grid->SetTranslator(&ProgramContext());
    LinkGrid(*grid);
    MakeTree(*grid);
    StartPtz(*grid, *handler);
    HookWindowMenu(*grid);
    ApplyStartOptions(*grid, commandLine);
    QEL_LOG(LOG_INFO, "live view: grid and device tree in the main window (tree %s)",
            treeFloats_ ? "beside the grid" : "in its frame");
    return true;
}

void CLiveWiring::LinkGrid(CVideoDisplayDlg& grid)
{
    // The main window's grid registers its control and the live answers itself; the talk
    // handler's events come here.
    adapters_ = std::make_unique<Adapters>();
    main_.SetReceiver(EventReceiver::TalkHandler, &adapters_->talk);

    // The right tool bar's layout menu and window scale act on the grid, and the grid's own
    // layout changes put the menu's check on their item.
    CClientBarHost& bars = ClientBarHost();
    CVideoDisplayDlg* shown = &grid;
    bars.setSplit = [shown](int windows) { shown->SetSplit(windows); };
    bars.windowScale = [shown] { return static_cast<double>(shown->WindowScale()); };
    bars.setWindowScale = [shown](UINT command) { shown->SetWindowScale(static_cast<int>(command)); };
    grid.SetLayoutItemChecker([this](int item) { CheckLayoutMenuItem(main_.RightTool(), static_cast<UINT>(item)); });

    // The stream chosen by window size measures the client area of the window's render surface.
    ProgramState().streamChoice.SetWindowAreaProvider([shown](int window) -> std::optional<int64_t> {
        RECT client{};
        if (!qel::videownd::GetRenderClientRect(shown->Control().GetRenderHandle(window), &client))
            return std::nullopt;
        return int64_t{client.right - client.left} * (client.bottom - client.top);
    });
}

void CLiveWiring::MakeTree(CVideoDisplayDlg& grid)
{
    // The tree fills the right tool bar's frame; beside a real right tool bar it takes a column
    // between the grid and the bar, from the bar's Tree button down, and the grid narrows so that
    // every window stays in sight. The Tree button shows and hides it.
    CPanelFrame* rightFrame = main_.RightToolFrame();
    treeFloats_ = rightFrame == nullptr;
    CWnd* treeParent = treeFloats_ ? static_cast<CWnd*>(&main_) : static_cast<CWnd*>(rightFrame);
    RECT frame{};
    treeParent->GetClientRect(&frame);
    tree_ =
        std::make_unique<CDevicTreeDlg>(treeParent, CDevicTreeDlg::DefaultServices(ProgramContext(), &main_, &grid));
    if (!tree_->Create(treeParent, frame)) {
        QEL_LOG(LOG_SEVERE, "live view: the device tree could not be made");
        tree_.reset();
        return;
    }
    if (treeFloats_)
        FloatTreeBesideGrid(grid);
    else
        rightFrame->SetContent(tree_.get());
    LinkTree(grid);
}

void CLiveWiring::FloatTreeBesideGrid(CVideoDisplayDlg& /*grid*/)
{
    // Each layout of the main window places the grid and then the bars' controls: the tree
    // takes its column after that, and hides while the grid fills the screen.
    MainWindowHooks& hooks = main_.Hooks();
    barsFullScreen_ = hooks.setBarsFullScreen;
    placeBarControls_ = hooks.placeBarControls;
    hooks.setBarsFullScreen = [this](bool fullScreen) {
        if (barsFullScreen_)
            barsFullScreen_(fullScreen);
        if (fullScreen && tree_)
            tree_->ShowWindow(SW_HIDE);
    };
    hooks.placeBarControls = [this](bool maximised, int clientWidth, int clientHeight) {
        if (placeBarControls_)
            placeBarControls_(maximised, clientWidth, clientHeight);
        PlaceTreeBesideGrid();
    };
    treeShown_ = true;
    // The main window is laid out after this: the tree takes its place once it is.
    QTimer::singleShot(0, later_.get(), [this] { PlaceTreeBesideGrid(); });
    SetDeviceTreeToggle([this] {
        if (!tree_)
            return;
        treeShown_ = !treeShown_;
        PlaceTreeBesideGrid();
    });
}

void CLiveWiring::LinkTree(CVideoDisplayDlg& grid)
{
    main_.SetReceiver(EventReceiver::DeviceTree, tree_.get());
    CMyTreeCtrl::SetMainWindow(&main_);
    CDevicTreeDlg* tree = tree_.get();
    // The trees follow the organisation the data store holds: emptied with the other panels before
    // it changes (a relogin, a fetched organisation, a deleted group), loaded again first after.
    MainWindowHooks& hooks = main_.Hooks();
    clearPanelData_ = hooks.clearPanelData;
    reloadPanelData_ = hooks.reloadPanelData;
    hooks.clearPanelData = [this, tree] {
        tree->ClearTrees();
        if (clearPanelData_)
            clearPanelData_();
    };
    hooks.reloadPanelData = [this, tree] {
        tree->ReloadTrees(1);
        if (reloadPanelData_)
            reloadPanelData_();
    };
    main_.Hooks().openFromTree = [tree](WPARAM item, int window, int mode) {
        tree->OpenFromTree(reinterpret_cast<HTREEITEM>(item), window, mode, 0);
    };
    // Favourites: the window menu's add command, and a live window dragged onto the panel,
    // which shows its "Favorite" tab while the window is over it.
    main_.Hooks().addWindowsToFavorites = [tree] {
        if (CUserFavoriteDlg* favorites = tree->Favorites())
            favorites->AddWindowsToFavorites();
    };
    grid.SetFavoritesDrag(
        [tree](POINT screenPoint) {
            CUserFavoriteDlg* favorites = tree->Favorites();
            RECT panel{};
            tree->GetWindowRect(&panel);
            if (favorites == nullptr || !tree->IsWindowVisible() || screenPoint.x < panel.left ||
                screenPoint.x >= panel.right || screenPoint.y < panel.top || screenPoint.y >= panel.bottom)
                return false;
            if (tree->CurrentTab() != kTabFavorite)
                tree->SelectTab(kTabFavorite);
            return favorites->TrackDragOver(screenPoint);
        },
        [tree](int window, POINT screenPoint) {
            if (CUserFavoriteDlg* favorites = tree->Favorites())
                favorites->OnDropWindow(window, screenPoint);
        });
    grid.SetSelectionListener([this](int window) {
        if (colour_)
            colour_->LoadWindowColor(-1);
        const WND_VIDEO_INFO* record = Grid()->Handler()->Record(window);
        if (record != nullptr && record->busy == 1)
            tree_->SelectCameraItem(record->cameraId, record->isDeviceId != 0);
        if (ptz_)
            ptz_->OnWindowSelected(window);
    });
}

void CLiveWiring::StartPtz(CVideoDisplayDlg& grid, CMonitorHandler& handler)
{
    ptz_ = std::make_unique<CPtzWiring>(main_, grid);
    if (!ptz_->Start())
        ptz_.reset();
    if (!tree_)
        grid.SetSelectionListener([this](int window) {
            if (colour_)
                colour_->LoadWindowColor(-1);
            if (ptz_)
                ptz_->OnWindowSelected(window);
        });
    handler.SetVideoChangeListener([this](int window) {
        if (colour_)
            colour_->LoadWindowColor(window);
    });
    RegisterFeatureWindow(IDC_RIGHT_COLOR, [this] { ShowColourPanel(); });
}

void CLiveWiring::HookWindowMenu(CVideoDisplayDlg& grid)
{
    // The window menu: the main window's hooks (talk, favourites), the picture dialog after a
    // snapshot, whose answer the configuration handler gives the grid's wait, and save as task.
    grid.SetMainWindowHooks(&main_.Hooks());
    CConfigHandler::GetInstance()->Hooks().captureDone = [wait = grid.SnapshotWait()](const LOGIC_COMMAND& request,
                                                                                      const LOGIC_COMMAND& answer) {
        wait->Answer(request.seq, answer.result == LR_OK);
    };
    CVideoDisplayDlg::WindowActionHooks& actions = grid.ActionHooks();
    actions.decodeChannels = CDecodeChannelTable::GetInstance();
    actions.showPicture = [this](const PICTURE_ITEM& picture) {
        CPictureManagerDlg dialog(&main_, CPictureManagerDlg::DefaultServices(ProgramContext()));
        dialog.AddPictureItem(picture);
        return static_cast<int>(dialog.DoModal());
    };
    CVideoDisplayDlg* shown = &grid;
    actions.saveAsTask = [this, shown] {
        if (CDataCenter* store = DataStore())
            RunSaveAsTask(
                &main_, *shown, *store, [] { CConfigHandler::GetInstance()->UploadUserFile(0, nullptr, 0); },
                &ProgramContext());
    };
}

void CLiveWiring::ApplyStartOptions(CVideoDisplayDlg& grid, const std::string& commandLine)
{
    StartOptionTargets targets;
    targets.store = DataStore();
    CVideoDisplayDlg* shown = &grid;
    targets.setOneWindow = [shown] { shown->OnSetLayout(1, 1); };
    targets.setLayoutForCount = [shown](int count) { shown->SetLayoutForCount(count); };
    targets.messageBox = [this](const std::string& text, const std::string& caption) {
        QEL_LOG(LOG_INFO, "main window: message box \"%s\"", text.c_str());
        ShowMessageBoxEx(&main_, text, caption, MB_ICONEXCLAMATION);
    };
    targets.translate = &ProgramContext();
    options_ = ApplyCommandLine(commandLine, targets);
    main_.m_strCmdOp = options_.op;
    main_.m_strCmdCam = options_.cam;
    if (options_.hide) {
        main_.CenterWindow();
        main_.ShowWindow(SW_MINIMIZE);
        main_.SetTimer(TIMER_HIDE_WINDOW, 0);
    }
    if (options_.present) {
        QTimer::singleShot(10, later_.get(), [this] {
            if (CVideoDisplayDlg* live = Grid())
                OpenCommandLineVideo(options_, *live->Handler(), DataStore(), &live->Control());
            if (WantsPlayback(options_) && main_.Hooks().openPlayback)
                main_.Hooks().openPlayback(options_.cam);
        });
    }
}

void CLiveWiring::PlaceTreeBesideGrid()
{
    CWnd* rightTool = main_.RightTool();
    CWnd* gridPanel = main_.VideoDisplay();
    if (!tree_ || rightTool == nullptr || rightTool->GetSafeHwnd() == 0 || gridPanel == nullptr ||
        gridPanel->GetSafeHwnd() == 0 || main_.IsFullScreen())
        return;
    RECT bar{};
    rightTool->GetWindowRect(&bar);
    main_.ScreenToClient(&bar);
    RECT grid{};
    gridPanel->GetWindowRect(&grid);
    main_.ScreenToClient(&grid);
    // The main window gives the grid everything up to the bar; the tree's column comes off it.
    const int column = treeShown_ ? std::min<int>(kTreeWidth, std::max<int>(0, bar.left - grid.left)) : 0;
    const RECT narrowed{grid.left, grid.top, bar.left - column, grid.bottom};
    if (narrowed.right != grid.right)
        gridPanel->MoveWindow(narrowed);
    if (!treeShown_) {
        tree_->ShowWindow(SW_HIDE);
        return;
    }
    // The tree starts level with the bar's Tree button, as the bar's panels do.
    int top = grid.top;
    if (RECT place{}; DeviceTreeButtonRect(main_.RightTool(), &place)) {
        main_.ScreenToClient(&place);
        top = std::clamp<int>(place.top, grid.top, grid.bottom);
    }
    tree_->MoveWindow(RECT{narrowed.right, top, bar.left, grid.bottom});
    tree_->ShowWindow(SW_SHOW);
}

void CLiveWiring::ShowColourPanel()
{
    CVideoDisplayDlg* grid = Grid();
    if (grid == nullptr)
        return;
    if (!colour_) {
        auto panel =
            std::make_unique<CAdjustColorDlg>(&grid->Control(), grid->Handler()->Records(), &main_, ProgramContext());
        panel->SetDecodeChannels(CDecodeChannelTable::GetInstance());
        if (!panel->Create(main_.RightTool())) {
            QEL_LOG(LOG_SEVERE, "live view: the colour panel could not be made");
            return;
        }
        colour_ = std::move(panel);
    }
    // Placed each time it is asked for, beside the bar as the main window stands now.
    PlaceColourPanel();
    if (colour_->IsWindowVisible()) {
        colour_->SetFocus();
        return;
    }
    colour_->ShowAtSavedRect();
    colour_->LoadWindowColor(-1);
}

void CLiveWiring::PlaceColourPanel()
{
    if (!colour_)
        return;
    RECT panel{};
    colour_->GetWindowRect(&panel);
    // Left of the bar, on the screen the main window is on, wherever the main window stands.
    RECT place{};
    if (!PanelBesideRightToolBar(main_, main_.TitleBar(), main_.RightTool(), main_.BottomTool(), IDC_RIGHT_COLOR,
                                 SIZE{panel.right - panel.left, panel.bottom - panel.top}, true, &place))
        return;
    colour_->m_left = place.left;
    colour_->m_top = place.top;
    colour_->m_right = place.right;
    colour_->m_bottom = place.bottom;
    colour_->MoveWindow(place);
}

void CLiveWiring::Stop()
{
    if (!adapters_)
        return;
    RegisterFeatureWindow(IDC_RIGHT_COLOR, nullptr);
    CConfigHandler::GetInstance()->Hooks().captureDone = nullptr;
    if (CVideoDisplayDlg* grid = Grid()) {
        grid->Handler()->SetVideoChangeListener(nullptr);
        grid->SetMainWindowHooks(nullptr);
        grid->ActionHooks() = CVideoDisplayDlg::WindowActionHooks{};
    }
    colour_.reset();
    ptz_.reset();
    main_.Hooks().openFromTree = nullptr;
    main_.Hooks().addWindowsToFavorites = nullptr;
    if (tree_) {
        main_.Hooks().clearPanelData = std::move(clearPanelData_);
        main_.Hooks().reloadPanelData = std::move(reloadPanelData_);
        clearPanelData_ = nullptr;
        reloadPanelData_ = nullptr;
    }
    if (CVideoDisplayDlg* grid = Grid())
        grid->SetFavoritesDrag(nullptr, nullptr);
    main_.SetReceiver(EventReceiver::DeviceTree, nullptr);
    main_.SetReceiver(EventReceiver::TalkHandler, nullptr);
    if (treeFloats_) {
        SetDeviceTreeToggle(nullptr);
        main_.Hooks().setBarsFullScreen = std::move(barsFullScreen_);
        main_.Hooks().placeBarControls = std::move(placeBarControls_);
        barsFullScreen_ = nullptr;
        placeBarControls_ = nullptr;
    }
    CClientBarHost& bars = ClientBarHost();
    bars.setSplit = nullptr;
    bars.windowScale = nullptr;
    bars.setWindowScale = nullptr;
    ProgramState().streamChoice.SetWindowAreaProvider(nullptr);
    CMyTreeCtrl::SetMainWindow(nullptr);
    if (CVideoDisplayDlg* grid = Grid()) {
        grid->SetSelectionListener(nullptr);
        grid->SetLayoutItemChecker(nullptr);
        grid->Handler()->CloseAllVideo();
    }
    if (CPanelFrame* frame = main_.RightToolFrame())
        frame->SetContent(nullptr);
    tree_.reset();
    grid_ = nullptr;
    adapters_.reset();
}
