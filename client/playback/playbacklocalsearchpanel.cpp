/*
 * Builds the host of the local record search page from the window's services, then adds the
 * window's own calls once the page is placed in it. The constructor settles the database and the
 * record folder hook; Create completes the same host through page_.Host() and makes the page
 * hidden, so Show has to bring it up.
 */
#include "client/playback/playbacklocalsearchpanel.h"

#include "client/playback/playbacksearchpanel.h"
#include "client/shell/clientconfig.h"
#include "client/shell/userdatabase.h"

namespace {

LocalRecordSearchHost HostOf(const PlaybackServices& services, CLocalDataBase* database)
{
    LocalRecordSearchHost h;
    FillSearchPageServices(h, services);
    const ClientContext* context = services.context;
    // A database handed in wins; otherwise the context's user database is used. With neither, the
    // pointer stays null.
    h.database = database != nullptr || context == nullptr ? database : &context->UserDataBase().DataBase();
    // The window was handed its record folder; without one the configuration reads it.
    if (services.recordFolder.empty() && context != nullptr)
        h.loadRecordFolder = [context] { context->Config().RecordFolder(); };
    return h;
}

}  // namespace

CPlaybackLocalSearchPanel::CPlaybackLocalSearchPanel(const PlaybackServices& services, CLocalDataBase* database)
    : page_(HostOf(services, database))
{
}

CPlaybackLocalSearchPanel::~CPlaybackLocalSearchPanel() = default;

bool CPlaybackLocalSearchPanel::Create(CWnd& parent, IPlaybackSearchWindow& window, const RECT& place)
{
    LocalRecordSearchHost& h = page_.Host();
    // A hook the owner filled before Create is kept. The default one holds the window's address,
    // so the window must outlive its use.
    if (!h.showRecordList)
        h.showRecordList = [w = &window] { w->ShowRecordList(); };
    FillSearchPageHost(h, window, page_);
    return PlaceSearchPage(page_, parent, place, false);
}

void CPlaybackLocalSearchPanel::Show(bool show)
{
    if (page_.GetSafeHwnd() != 0)
        page_.ShowWindow(show ? SW_SHOW : SW_HIDE);
}
