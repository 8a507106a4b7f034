/*
 * Joins the record search page to the playback window through the page's host, a set of callbacks.
 * The constructor fills the host from the services, and Create adds the window's callbacks
 * wherever the host has none, so a callback set in between is kept. Only then is the page's window
 * made and put in its place. The callbacks hold plain pointers to the window, the page and the
 * store, so these must live for as long as the page may call them.
 */
#include "client/playback/playbacksearchpanel.h"

#include "client/playback/playbacktimedownloaddlg.h"
#include "client/shell/clientconfig.h"
#include "client/shell/mainwindowservices.h"
#include "client/shell/uihelpers.h"
#include "client/video/wndvideoinfo.h"
#include "model/datastore/datacenter.h"
#include "ui/toolkit/messagedlg.h"

namespace {

// Runs while page_ is still being constructed, so it uses nothing but the services; the callbacks
// that need the window have to wait for Create.
RecordSearchHost HostOf(const PlaybackServices& services)
{
    RecordSearchHost h;
    FillSearchPageServices(h, services);
    FillRequestServices(h, services);
    h.programFolder = GetModulePathInfo().folder;
    // The host's built-in time-out is passed as its own fallback, so it stays unless the
    // configuration gives a positive one.
    h.recordSearchTimeoutMs = RecordSearchTimeoutOf(services, h.recordSearchTimeoutMs);
    return h;
}

}  // namespace

UINT RecordSearchTimeoutOf(const PlaybackServices& services, UINT fallback)
{
    // A missing context counts as 0, and 0 or a negative value selects the fallback: 200 gives
    // 200, while 0 or -1 gives the fallback.
    const int timeout = services.context != nullptr ? services.context->Config().TimeOuts()[TO_Record_Search] : 0;
    return timeout > 0 ? static_cast<UINT>(timeout) : fallback;
}

CPlaybackSearchPanel::CPlaybackSearchPanel(const PlaybackServices& services) : page_(HostOf(services)) {}

CPlaybackSearchPanel::~CPlaybackSearchPanel() = default;

void FillSearchPageHost(SearchPageHost& host, IPlaybackSearchWindow& window, const CSearchPage& page)
{
    IPlaybackSearchWindow* w = &window;
    if (!host.searchFilter)
        host.searchFilter = [w](const std::string& caption, int mode) { w->SetSearchFilter(caption, mode); };
    if (!host.filterTree) {
        // Mode 1 searches by device, 0 by channel.
        host.filterTree = [&page](CMyTreeCtrl& from, CMyTreeCtrl& to, const std::string& text, int mode) {
            // The view is asked for at each call, not when the callback is made; while the page
            // has none, both trees are left as they are.
            if (const IOrganizationView* view = page.View())
                searchpage::FilterDeviceTree(text, from, to, mode == 1, *view);
        };
    }
    if (!host.showPage)
        host.showPage = [w](UINT pageCommand) { w->ShowSearchPage(pageCommand); };
    if (!host.pageThere)
        host.pageThere = [w](UINT pageCommand) { return w->HasSearchPage(pageCommand); };
}

void FillRequestServices(RequestPageHost& host, const PlaybackServices& services)
{
    // Without main window services the host keeps the sendCommand it had, whereas the counter is
    // always replaced.
    if (IMainWindowServices* main = services.main)
        host.sendCommand = [main](LOGIC_COMMAND& command) { return main->SendCommand(command); };
    host.nextSequence = services.nextNumber;
}

bool PlaceSearchPage(CSearchPage& page, CWnd& parent, const RECT& place, bool show)
{
    if (!page.Create(&parent))
        return false;
    // Only the top left of the place counts. A place of 6, 28, 186, 630 puts the page at 6, 28,
    // but the width of 180 and height of 602 are not applied.
    RECT own{};
    page.GetWindowRect(&own);
    page.MoveWindow(place.left, place.top, own.right - own.left, own.bottom - own.top);
    page.ShowWindow(show ? SW_SHOW : SW_HIDE);
    return true;
}

bool CPlaybackSearchPanel::Create(CWnd& parent, IPlaybackSearchWindow& pages, IPlaybackRecordSearchWindow& window,
                                  const RECT& place)
{
    RecordSearchHost& h = page_.Host();
    IPlaybackRecordSearchWindow* w = &window;
    if (!h.selectedWindow)
        h.selectedWindow = [w] { return w->Grid().SelectedWindow(); };
    if (!h.windowBusy) {
        h.windowBusy = [w](int index) {
            // An index without a record counts as not busy.
            const WND_VIDEO_INFO* r = w->Record(index);
            return r != nullptr && r->busy != 0;
        };
    }
    if (!h.resetSearch) {
        h.resetSearch = [this, w] {
            // The queries are reset before the window refreshes, so the refresh does not run on
            // queries about to go.
            page_.ResetQueries();
            w->RefreshTypeView(0);
        };
    }
    if (!h.refreshTypeView)
        h.refreshTypeView = [w](int32_t sequence) { w->RefreshTypeView(sequence); };
    if (!h.stopPlaybacksOfChannelItem) {
        // The store is taken once, here; a store put into the host after Create is not seen by
        // this callback.
        CDataCenter* store = h.store;
        h.stopPlaybacksOfChannelItem = [w, store](const RECORD_QUERY& query) {
            // The id is a fixed array that may be filled without a closing zero, so its length is
            // bounded by the array's size.
            w->StopPlaybacksOfId(std::string(query.id, strnlen(query.id, sizeof(query.id))), query.wholeDevice != 0,
                                 false);
            // The playbacks are stopped before their query and its result leave the store.
            // Sequence 0 removes nothing.
            if (store != nullptr && query.sequence != 0) {
                store->RemoveRecordQuery(query.sequence);
                store->RemoveRecordQueryResult(query.sequence);
            }
            w->RefreshTypeView(0);
        };
    }
    if (!h.refreshWindows) {
        h.refreshWindows = [w] {
            for (int i = 0; i < 4; ++i)
                w->Grid().Repaint(i);
        };
    }
    // A day chosen: the window's record-search layout, the time line in the slider's place.
    if (!h.showRecordSearch)
        h.showRecordSearch = [p = &pages] { p->ShowSearchPage(searchpage::kPageRecord); };
    if (!h.showRecordList)
        h.showRecordList = [p = &pages] { p->ShowRecordList(); };
    FillSearchPageHost(h, pages, page_);
    if (!h.timeSpan) {
        h.timeSpan = [owner = &parent, translate = h.translate](int year, int month, int day, const std::string& name,
                                                                int64_t* start, int64_t* end) {
            CPlaybackTimeDownloadDlg dialog(owner, translate);
            dialog.SetPresetDate(year, month, day);
            dialog.SetCameraName(name);
            // On cancel the caller's start and end stay untouched, and false tells it that no span
            // was chosen.
            if (dialog.DoModal() != IDOK)
                return false;
            *start = dialog.StartTime();
            *end = dialog.EndTime();
            return true;
        };
    }
    // By now the callbacks are set, so whatever the page calls while it is being created finds
    // them.
    return PlaceSearchPage(page_, parent, place, true);
}

void CPlaybackSearchPanel::EndWait()
{
    page_.EndQueryWait();
    page_.Calendar().SetLocked(false);
}

void CPlaybackSearchPanel::Show(bool show)
{
    // Before Create there is no window and the call is dropped, not remembered: Create shows the
    // page in any case.
    if (page_.GetSafeHwnd() != 0)
        page_.ShowWindow(show ? SW_SHOW : SW_HIDE);
}
