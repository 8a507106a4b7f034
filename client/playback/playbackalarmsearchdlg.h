// CPlaybackAlarmSearchDlg: the "Alarm Search" page of the playback window. The operator picks a
// department, device, channel or alarm input in the device tree, an alarm type, a time-of-day
// range and a day in the month calendar; the page turns the choice into alarm-log queries (one
// ALARM_QUERY each, under a fresh sequence number) and sends them one after the other as requests
// 2302, each waiting for its answer with a time-out. The alarms found go to the playback window's
// record list (mode 2) as they come, while its title counts the queries answered.
//
// Everything it asks of the playback window comes through AlarmSearchHost; the data store is
// handed in. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/playback/playbackmonthdlg.h"
#include "client/playback/playbackreclistdlg.h"
#include "client/playback/searchpage.h"
#include "logic/core/logicmessage.h"
#include "model/datastore/datastorerecords.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/datetimectrl.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/loadbmp.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/staticex.h"

class CDataCenter;

enum PlaybackAlarmSearchControl : UINT {
    IDD_PLAYBACK_ALARMSEARCH = 192,
    IDC_ALARMSEARCH_BEGIN = 1441,
    IDC_ALARMSEARCH_END = 1443,
    IDC_ALARMSEARCH_ALARMLIST = 1446,
    IDC_ALARMSEARCH_TYPE = 1450,
    IDC_ALARMSEARCH_PROMPT = 1495,
    // The filter-mode menu items' pictures (program resources).
    IDB_ALARMSEARCH_BY_DEVICE = 293,
    IDB_ALARMSEARCH_BY_CHANNEL = 295,
};

namespace alarmsearch {

using searchpage::kQueryTimer;
// The alarm log of the centre.
constexpr int32_t kCenterSource = 3;
// Alarm type codes; kAll asks for every type.
enum AlarmType : int32_t {
    kAll = -1,
    kVideoLose = 1,
    kOutAlarm = 2,
    kMove = 3,
    kVideoCover = 4,
    kOtherChannelAlarm = 7,
};

struct TypeEntry {
    const char* label;  // translated when shown
    int32_t code;
};
// The alarm type box for a node kind, and whether the box takes a choice.
std::vector<TypeEntry> TypeEntries(int nodeKind, bool* enabled);
// The day at a time of day in local time; false for a date that does not exist.
bool DayAt(int year, int month, int day, int hour, int minute, int second, int64_t* out);
// The queries of a node for an alarm type (kAll or a code), in the order they are sent; false
// when the node is of a kind that cannot be searched. isCamera tells a device that is its own
// channel (type code 1).
bool QueriesFor(const IOrganizationView& view, IOrganizationView::Node node, int32_t type, int64_t begin, int64_t end,
                const std::function<bool(IOrganizationView::Node device)>& isCamera, std::vector<ALARM_QUERY>* queries);
// The record list's title while the queries are sent: "Finding the" " %d/%d " "Alarm Port...".
std::string ProgressTitle(const std::function<std::string(const std::string&)>& translate, int answered, int total);

}  // namespace alarmsearch

// What the page asks of the playback window and the rest of the client, beside what every search
// page asks.
struct AlarmSearchHost : RequestPageHost {
    // The playback window's record list: whether it is shown, emptying it, handing it
    // the found alarms (it lists the pages it has not shown yet) and its title.
    std::function<bool()> recordListVisible;
    std::function<void()> clearRecordList;
    std::function<void(AlarmResultPages& results)> showAlarms;
    std::function<void(const std::string& text)> setRecordListTitle;
    bool chineseLanguage = false;
    // "Record_Search" of [TimeOutSet].
    UINT recordSearchTimeoutMs = 15000;
};

// The page's skin: the four page buttons, the alarm type box and the three labels.
class CPlaybackAlarmSearchDlgBmp : public CSearchPageSkin {
public:
    CSkinCbx m_alarmType;
    CStaticEx m_typeLabel, m_beginLabel, m_endLabel;
    CFont m_labelFont;  // a size smaller: the labels fit beside their controls

protected:
    void LoadControls() override;
};

class CPlaybackAlarmSearchDlg : public CSearchPageOver<AlarmSearchHost, CPlaybackAlarmSearchDlgBmp> {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPlaybackAlarmSearchDlg)

    explicit CPlaybackAlarmSearchDlg(AlarmSearchHost host);
    ~CPlaybackAlarmSearchDlg() override;

    // ---- What the playback window calls ----
    void SearchAlarms(int year, int month, int day);
    void ReloadTree();
    // The answer of the query in progress arrived (its time-out is over).
    void OnAnswerArrived();
    // Its found alarms, when there are any.
    void AddResult(int32_t sequence, const ALARM_QUERY_RESULT& result);
    // The chain goes on after the answer of the query in progress.
    void OnAlarmAnswer();
    // The queries and their results let go (in the data store too) and the list emptied.
    void ClearResults();
    // The end time of day set to now.
    void SetEndTimeNow();

    // ---- The operator's actions, as the controls run them ----
    void OnTreeSelection();
    void OnQueryTimeout();
    // Times of day of the two pickers.
    void SetTimes(int beginHour, int beginMinute, int beginSecond, int endHour, int endMinute, int endSecond);
    // Chooses the alarm type box's entry of that code; false when the box has none.
    bool SelectType(int32_t code);

    // ---- State ----
    int32_t CurrentSequence() const { return currentSequence_; }
    bool Searching() const { return searching_; }
    bool QueryPending() const { return PageTimerRunning(alarmsearch::kQueryTimer); }
    int TotalQueries() const { return total_; }
    int AnsweredQueries() const { return answered_; }
    const std::map<int32_t, ALARM_QUERY>& Queries() const { return queries_; }
    const AlarmResultPages& Results() const { return results_; }
    // The filter-mode menu the mode button opens.
    const CMenu& SearchMenu() const { return CSearchPage::SearchMenu(); }
    CSkinCbx& TypeBox() { return skin_.m_alarmType; }
    CPlaybackMyMonthDlg& Calendar() { return calendar_; }
    // The type box's labels in order.
    std::vector<std::string> TypeLabels() const;

    // CMyTreeCtrl::ISink: a device's picture by the data store's type and state.
    int ItemImage(Node node, CMyTreeCtrl* tree, int extra) override;

protected:
    int DeviceImageFor(Node device, int32_t status) const override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnPageTimer(UINT_PTR id) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}

private:
    // The mode menu with the pictures of its two entries.
    void MakeModeMenu();
    void FillTypeBox(const std::vector<alarmsearch::TypeEntry>& entries, bool enabled, int32_t selected);
    int32_t ChosenType() const;
    bool IsCameraDevice(Node device) const;
    int DeviceImage(Node device, bool online) const;
    // Ends the search in progress: its queries and results leave the data store.
    void ForgetSearch();
    void SendCurrent();
    void StartTimer();
    void StopTimer();
    void ShowFoundAlarms();

    CDateTimeCtrl begin_, end_;
    CPlaybackMyMonthDlg calendar_{&host_};
    CBitmap byChannelBitmap_, byDeviceBitmap_;  // the menu items' pictures
    CBrush editBrush_, backBrush_;
    std::map<int32_t, ALARM_QUERY> queries_;
    std::map<int32_t, ALARM_QUERY>::iterator cursor_ = queries_.end();
    int32_t currentSequence_ = 0;
    bool answerArrived_ = false;
    bool searching_ = false;
    int total_ = 0;
    int answered_ = 0;
    AlarmResultPages results_;
};
