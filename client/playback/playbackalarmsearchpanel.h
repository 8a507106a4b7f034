// The alarm search page as the playback window's IPlaybackAlarmSearch: the adapter fills the
// page's host from the calls of the window it is handed, the window's record list and the
// services the window was made with, and
// hands the page the window's calls (the answers of its queries, the page switches, the trees).
// The owner makes it before the window and calls Create after the window's. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "client/playback/playbackalarmsearchdlg.h"
#include "client/playback/playbackpanelwindow.h"
#include "client/playback/playbackreclistdlg.h"
#include "client/playback/playbackservices.h"

class CPlaybackAlarmSearchPanel : public IPlaybackAlarmSearch {
public:
    // The host's data store, requests, counter, translation and message box come from services;
    // the window's hooks are filled by Create. Tests may change Page().Host() before Create.
    explicit CPlaybackAlarmSearchPanel(const PlaybackServices& services);
    ~CPlaybackAlarmSearchPanel() override;
    // Makes the page as parent's child, hidden, with its top-left at the place's; the found
    // alarms go to list (the window's record list, whose part the window holds as listPart).
    bool Create(CWnd& parent, IPlaybackSearchWindow& window, IPlaybackRecordList& listPart, CPlaybackRecListDlg& list,
                const RECT& place);
    CPlaybackAlarmSearchDlg& Page() { return page_; }
    // The query in progress (the window's alarmSequence).
    int32_t CurrentSequence() const { return page_.CurrentSequence(); }

    void Show(bool show) override;
    // The filter button the operator left on another page: its mode (the caption follows it).
    void SetFilter(const std::string& caption, int mode) override
    {
        (void)caption;
        page_.OnSearchMode(mode);
    }
    void SetDateNow() override { page_.SetEndTimeNow(); }
    void ClearTree() override { page_.ClearTrees(); }
    void ReloadTree() override { page_.ReloadTree(); }
    void UpdateDeviceImage(const std::string& id, int32_t a, int32_t b) override { page_.UpdateDeviceImage(id, a, b); }
    void StopTimeout() override { page_.OnAnswerArrived(); }
    void AddResult(int32_t sequence, const ALARM_QUERY& query, const ALARM_QUERY_RESULT& result) override
    {
        (void)query;
        page_.AddResult(sequence, result);
    }
    // The window calls it after every alarm query answer: the chain goes on after its own.
    void EndWait() override { page_.OnAlarmAnswer(); }
    void ClearResults() override { page_.ClearResults(); }

private:
    CPlaybackAlarmSearchDlg page_;
};
