/*
 * Chains lambdas onto hook slots shared by the main window and the configuration handler, so that
 * calls meant for the alarm-link editor reach it through the page. Attach saves each slot's
 * function before replacing it, and Detach moves the saved ones back. The page is held as a raw
 * pointer, so Detach has to run while the page still exists.
 */
#include "client/app/matrixalarmlinkwiring.h"

#include <ctime>
#include <string>

#include "client/app/programcontext.h"
#include "client/config/confighandler.h"
#include "client/mainwnd/alarmschedule.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/shell/clientstate.h"
#include "client/tvwall/matrixalarmlinktaskpage.h"
#include "client/tvwall/matrixalarmlinktasksetdlg.h"
#include "model/documents/xmlalarmlinktvwallparser.h"

MatrixAlarmLinkServices AppMatrixAlarmLinkServices()
{
    MatrixAlarmLinkServices s = MatrixAlarmLinkServices::Defaults(ProgramContext());
    s.publish = [] { PublishTvWallAlarmLinks(); };
    return s;
}

void PublishTvWallAlarmLinks()
{
    // The periods may have been replaced: the period in force is chosen again before publishing.
    const LinkPeriod* period =
        SelectTvWallLinkByTime(LocalMinutesOfDay(std::time(nullptr)), ProgramState().tvWalls.GetTvWallAlarmLinks());
    // When no period is selected, id 0 is published.
    ProgramState().tvWalls.PublishTvWallMission(period != nullptr ? period->alarmschemeId : 0);
}

void CMatrixAlarmLinkWiring::Attach(CMatrixAlarmLinkTaskPage* page)
{
    // Undoing an earlier attachment first keeps this object's own lambdas from being saved as the
    // "before" functions, which would leave them in the slots after Detach.
    Detach();
    if (page == nullptr)
        return;
    page_ = page;
    MainWindowHooks& hooks = main_.Hooks();
    hitTestBefore_ = hooks.tvWallHitTest;
    dropBefore_ = hooks.tvWallDrop;
    reloadBefore_ = CConfigHandler::GetInstance()->Ui().reloadTvWallEditors;
    clearPanelsBefore_ = hooks.clearPanelData;
    reloadPanelsBefore_ = hooks.reloadPanelData;
    hooks.clearPanelData = [page, before = clearPanelsBefore_] {
        if (before)
            before();
        // The editor is looked up on every call because the page may have none at that moment.
        if (CMatrixAlarmLinkTaskSetDlg* editor = page->Editor())
            editor->ClearTrees();
    };
    hooks.reloadPanelData = [page, before = reloadPanelsBefore_] {
        if (before)
            before();
        if (CMatrixAlarmLinkTaskSetDlg* editor = page->Editor())
            editor->ReloadTrees();
    };
    auto hitTest = hooks.tvWallHitTest;
    hooks.tvWallHitTest = [page, hitTest](bool alarmLink, POINT point) -> std::string {
        if (!alarmLink)
            return hitTest ? hitTest(alarmLink, point) : std::string();
        CMatrixAlarmLinkTaskSetDlg* editor = page->Editor();
        // A hidden or unmade editor yields an empty key, meaning no window is hit. With screen 1
        // split into four, a point in its first quarter gives "1-1".
        if (editor == nullptr || editor->GetSafeHwnd() == 0 || !editor->IsWindowVisible() ||
            editor->Grid().GetSafeHwnd() == 0)
            return {};
        return editor->Grid().HitTestWindow(point);
    };
    auto drop = hooks.tvWallDrop;
    hooks.tvWallDrop = [page, drop](bool alarmLink, WPARAM item, const std::string& screenWindow) {
        if (!alarmLink) {
            if (drop)
                drop(alarmLink, item, screenWindow);
            return;
        }
        if (CMatrixAlarmLinkTaskSetDlg* editor = page->Editor())
            editor->AddLinkToWindow(reinterpret_cast<HTREEITEM>(item), screenWindow);
    };
    auto& reload = CConfigHandler::GetInstance()->Ui().reloadTvWallEditors;
    // The copy must be taken before the assignment, since `reload` refers to the slot itself and
    // the lambda would otherwise call itself without end.
    auto before = reload;
    reload = [page, before] {
        if (before)
            before();
        if (CMatrixAlarmLinkTaskSetDlg* editor = page->Editor())
            editor->ReloadTvWalls();
    };
}

void CMatrixAlarmLinkWiring::Detach()
{
    // The saved functions are moved out below, so a second call, such as the destructor's after an
    // explicit Detach, must not write them into the hooks again.
    if (page_ == nullptr)
        return;
    main_.Hooks().tvWallHitTest = std::move(hitTestBefore_);
    main_.Hooks().tvWallDrop = std::move(dropBefore_);
    main_.Hooks().clearPanelData = std::move(clearPanelsBefore_);
    main_.Hooks().reloadPanelData = std::move(reloadPanelsBefore_);
    CConfigHandler::GetInstance()->Ui().reloadTvWallEditors = std::move(reloadBefore_);
    page_ = nullptr;
}
