/*
 * Fills the alarm search page's host in two steps: the constructor takes over what the services
 * offer, and Create adds the hooks that need the window and its record list. Create sets a list
 * hook only if it is still empty, so one put into Page().Host() earlier stays in force. The hooks
 * keep plain pointers to the window, the list and its part, which must therefore outlive the
 * page's use of them.
 */
#include "client/playback/playbackalarmsearchpanel.h"

#include "client/playback/playbacksearchpanel.h"
#include "client/shell/initlanguage.h"
#include "client/shell/mainwindowservices.h"

namespace {

AlarmSearchHost HostOf(const PlaybackServices& services)
{
    AlarmSearchHost h;
    FillSearchPageServices(h, services);
    FillRequestServices(h, services);
    h.recordSearchTimeoutMs = RecordSearchTimeoutOf(services, h.recordSearchTimeoutMs);
    return h;
}

}  // namespace

CPlaybackAlarmSearchPanel::CPlaybackAlarmSearchPanel(const PlaybackServices& services) : page_(HostOf(services)) {}

CPlaybackAlarmSearchPanel::~CPlaybackAlarmSearchPanel() = default;

bool CPlaybackAlarmSearchPanel::Create(CWnd& parent, IPlaybackSearchWindow& window, IPlaybackRecordList& listPart,
                                       CPlaybackRecListDlg& list, const RECT& place)
{
    AlarmSearchHost& h = page_.Host();
    IPlaybackSearchWindow* w = &window;
    CPlaybackRecListDlg* l = &list;
    IPlaybackRecordList* part = &listPart;
    if (!h.recordListVisible)
        h.recordListVisible = [l] { return l->GetSafeHwnd() != 0 && l->IsWindowVisible() != FALSE; };
    if (!h.showRecordList)
        h.showRecordList = [w] { w->ShowRecordList(); };
    if (!h.clearRecordList)
        h.clearRecordList = [part] { part->Clear(); };
    if (!h.showAlarms) {
        // Results that arrive while the list has no window are not passed on.
        h.showAlarms = [l](AlarmResultPages& results) {
            if (l->GetSafeHwnd() != 0)
                l->AppendAlarms(results);
        };
    }
    if (!h.setRecordListTitle) {
        h.setRecordListTitle = [l](const std::string& text) { l->SetTitle(text); };
    }
    // Set on each Create, unlike the hooks above; without a context it is false.
    h.chineseLanguage = h.context != nullptr && h.context->Language().GetLanguageName() == "Chinese";
    FillSearchPageHost(h, window, page_);
    return PlaceSearchPage(page_, parent, place, false);
}

void CPlaybackAlarmSearchPanel::Show(bool show)
{
    if (page_.GetSafeHwnd() != 0)
        page_.ShowWindow(show ? SW_SHOW : SW_HIDE);
}
