/*
 * Start registers an opener for the monitor settings command and wraps the main window's
 * settings-rectangle hook; Stop undoes both and then destroys the sheet. The sheet is built in
 * OpenSheet on first need with the callbacks from Services, which ask the live view for its tree
 * at each call instead of keeping it. SettingsRect answers the wrapped hook from that same sheet,
 * so it reports false until one has been made.
 */
#include "client/app/monitorpageswiring.h"

#include "base/log/clogger.h"
#include "client/app/livewiring.h"
#include "client/app/programcontext.h"
#include "client/bars/bottomtoolbar.h"
#include "client/bars/clientbarhost.h"
#include "client/bars/righttoolbar.h"
#include "client/devtree/devictreedlg.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/monitor/monitorprojsetdlg.h"

CMonitorPagesWiring::CMonitorPagesWiring(CQelClientDlg& main, CLiveWiring* live) : main_(main), live_(live) {}

CMonitorPagesWiring::~CMonitorPagesWiring()
{
    Stop();
}

void CMonitorPagesWiring::Start()
{
    if (started_)
        return;
    started_ = true;
    RegisterFeatureWindow(ID_MONITOR_CONFIG, [this] { OpenSheet(); });
    settingsRect_ = main_.Hooks().monitorSettingsRect;
    // Our own windows are asked first, then the hook found at Start, so an earlier provider still
    // answers while the sheet is hidden. The lambda holds this, which is why the destructor runs
    // Stop.
    main_.Hooks().monitorSettingsRect = [this](RECT* screenRect) {
        return SettingsRect(screenRect) || (settingsRect_ && settingsRect_(screenRect));
    };
}

void CMonitorPagesWiring::Stop()
{
    if (!started_)
        return;
    started_ = false;
    RegisterFeatureWindow(ID_MONITOR_CONFIG, nullptr);
    main_.Hooks().monitorSettingsRect = std::move(settingsRect_);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
    settingsRect_ = nullptr;
    sheet_.reset();
}

MonitorPageServices CMonitorPagesWiring::Services()
{
    MonitorPageServices services = MonitorPageServices::Defaults(ProgramContext());
    // The callbacks capture this pointer, not the wiring, so the live view has to outlive the
    // pages that use them.
    CLiveWiring* live = live_;
    services.organization = [live]() -> const IOrganizationView* {
        return live != nullptr && live->Tree() != nullptr ? live->Tree()->View() : nullptr;
    };
    // The tree is a panel of the main window here: it is brought into sight on its organisation
    // tab where it stands, beside the editor, rather than moved.
    services.showDeviceTreeAt = [live](POINT) {
        CDevicTreeDlg* tree = live != nullptr ? live->Tree() : nullptr;
        if (tree == nullptr)
            return;
        tree->SelectTab(kTabOrganize);
        if (!tree->IsWindowVisible())
            ClientBarHost().OpenFeatureWindow(IDC_RIGHT_TREELIST);
    };
    services.clearDeviceTreeSearch = [live] {
        if (live != nullptr && live->Tree() != nullptr)
            live->Tree()->OnClearSearch();
    };
    services.collapseDeviceTree = [live] {
        if (live != nullptr && live->Tree() != nullptr)
            live->Tree()->CollapseItemsByImage(1, 0);
    };
    return services;
}

void CMonitorPagesWiring::OpenSheet()
{
    if (!sheet_) {
        CWnd* parent = main_.BottomTool() != nullptr ? static_cast<CWnd*>(main_.BottomTool()) : &main_;
        auto sheet = std::make_unique<CMonitorProjSetDlg>(parent, Services());
        if (!sheet->Create(IDD_MONITOR_PROJ_SET, parent)) {
            QEL_LOG(LOG_SEVERE, "monitor settings: the sheet could not be made");
            return;
        }
        // Kept only once Create has succeeded; after a failure sheet_ stays empty and the next
        // command tries again.
        sheet_ = std::move(sheet);
    }
    // A sheet already on screen is only brought to the front, without being moved or having its
    // pages reloaded.
    if (!sheet_->IsWindowVisible()) {
        sheet_->ShowWindow(SW_SHOW);
        sheet_->CenterWindow();
        sheet_->ReloadPages();
    }
    sheet_->SetForegroundWindow();
}

bool CMonitorPagesWiring::SettingsRect(RECT* screenRect) const
{
    if (!sheet_ || screenRect == nullptr)
        return false;
    // The editor wins when both are visible. On false the rectangle is left untouched for the next
    // hook.
    CMonitorTaskSetDlg* editor = sheet_->TaskPage().Editor();
    if (editor != nullptr && editor->IsWindowVisible()) {
        editor->GetWindowRect(screenRect);
        return true;
    }
    if (sheet_->IsWindowVisible()) {
        sheet_->GetWindowRect(screenRect);
        return true;
    }
    return false;
}
