// CPlaybackRecSearchDlg: the "Record Search" page of the playback window. The operator picks a
// camera in the device tree (or up to four in the multi-play list) and a day in the month
// calendar; the page keeps one record query per camera in the data store under a fresh sequence
// number and sends request 1202 for it, waits for the answer with a time-out (re-sending a query
// up to ten times), downloads a time span of a camera and starts the outside conversion tool.
//
// Everything it asks of the playback window comes through RecordSearchHost; the data store is
// handed in. UI thread only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/playback/playbackmonthdlg.h"
#include "client/playback/searchpage.h"
#include "logic/core/logicmessage.h"
#include "model/datastore/datastorerecords.h"
#include "platform/ui/cmenu.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/loadbmp.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/staticex.h"

class CDataCenter;

enum PlaybackRecSearchControl : UINT {
    IDD_PLAYBACK_RECSEARCH = 191,
    IDC_RECSEARCH_FILELIST = 2,
    IDC_RECSEARCH_TIMEDOWNLOAD = 1118,
    IDC_RECSEARCH_ALL = 1441,
    IDC_RECSEARCH_DEVICE = 1442,
    IDC_RECSEARCH_PLATFORM = 1443,
    IDC_RECSEARCH_MULTIPLAY_LIST = 1445,
    IDC_RECSEARCH_DEVICE_LABEL = 1461,
    IDC_RECSEARCH_PLATFORM_LABEL = 1462,
    IDC_RECSEARCH_CONVERT = 1482,
    IDC_RECSEARCH_DEVICE_NAME = 1606,
    IDC_RECSEARCH_QUERY_STATUS = 1656,
    IDC_RECSEARCH_MULTIPLAY = 10086,
    ID_RECSEARCH_CONVERT_TOOL1 = 32820,
    ID_RECSEARCH_CONVERT_TOOL2 = 32821,
};

namespace recsearch {

// At most this many cameras play in step.
constexpr int kMaxMultiPlay = 4;
// Re-sends of a query that got no answer before "Query Timeout".
constexpr int32_t kMaxRetries = 10;
using searchpage::kQueryTimer;
// Where the records are searched: the where-to-search choice.
enum Choice { kAll = 0, kDevice = 1, kPlatform = 2 };
// Request modes of a 1202.
enum Mode { kListSearch = 0, kTimeSpanDownload = 1 };

// The record type a query asks for, from the source (1-3) and the type the operator chose (1, 3,
// 4, 5, 6); 6 when the pair is not in the table.
int RecordTypeFor(int source, int uiType);
// 00:00:00 and 23:59:59 of a day in local time; false for a year below 1900, a month outside
// 1..12 or a day outside 1..31.
bool DayRange(int year, int month, int day, int64_t* start, int64_t* end);
// The conversion tool's program below the program folder (tool 1 or 2) and its arguments.
std::string ToolProgram(const std::string& programFolder, int tool);
std::vector<std::string> ToolArguments(int tool);

}  // namespace recsearch

// What the page asks of the playback window and the rest of the client, beside what every search
// page asks.
struct RecordSearchHost : RequestPageHost {
    // The playback window's selected video window (-1 none) and whether its record is in use.
    std::function<int()> selectedWindow;
    std::function<bool(int window)> windowBusy;
    // The playback window drops the previous search: the queries (ResetQueries), its time line and
    // record list.
    std::function<void()> resetSearch;
    // The playback window shows the record-search layout.
    std::function<void()> showRecordSearch;
    // The time line and the record list show a query's results.
    std::function<void(int32_t sequence)> refreshTypeView;
    // The playback window stops a multi-play row's camera and lets its query and results go.
    std::function<void(const RECORD_QUERY& query)> stopPlaybacksOfChannelItem;
    // The first four video windows refreshed after the multi-play list was emptied.
    std::function<void()> refreshWindows;
    // The time-span dialog of a camera on the chosen day: true with the span on OK.
    std::function<bool(int year, int month, int day, const std::string& name, int64_t* start, int64_t* end)> timeSpan;
    // Starts an outside program with an argument array; -1 when it could not be started.
    std::function<pid_t(const std::string& program, const std::vector<std::string>& args)> startProcess;
    std::string programFolder;  // ends with "/"
    bool chineseLanguage = false;
    // "Record_Search" of [TimeOutSet].
    UINT recordSearchTimeoutMs = 15000;
};

// The page's skin: the four page buttons, "MultiPlay" and its label.
class PlaybackRecSearchDlgBmp : public CSearchPageSkin {
public:
    CxSkinButton m_btnMultiPlay;
    CStaticEx m_multiPlayLabel;
    CFont m_labelFont;  // a size smaller: the label fits beside its button

protected:
    void LoadControls() override;
};

class CPlaybackRecSearchDlg : public CSearchPageOver<RecordSearchHost, PlaybackRecSearchDlgBmp> {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPlaybackRecSearchDlg)

    explicit CPlaybackRecSearchDlg(RecordSearchHost host);
    ~CPlaybackRecSearchDlg() override;

    // ---- What the playback window and the record list call ----
    void SendRecordQuery(int32_t sequence, int32_t visitor, int32_t mode);
    void EndQueryWait();
    void StartQuery(int row);
    // 0 when a further multi-play query was started, 1 when there is none.
    int QueryNext();
    int GetQueryCount() const;
    int32_t GetQuerySequence(int row, bool exact) const;
    void ResetQueries();
    void ResetMultiPlay();
    void ReloadDeviceTree();
    // The trees emptied and the multi-play button off.
    void ClearTrees();
    void SearchByDate(int year, int month, int day);
    // 1 when an item was selected.
    int SelectCamera(const std::string& cameraId);
    // The query in progress (0 none), the query the time line shows, whether a query is pending.
    int32_t CurrentQuerySequence() const { return currentSequence_; }
    int32_t ShownSequence() const;
    bool QueryPending() const { return timerRunning_; }
    int32_t LastMode() const { return lastMode_; }

    // ---- The operator's actions, as the controls run them ----
    void OnTimeDownload();
    void OnConvertTool(int tool);
    void OnMultiPlayToggled();
    // Adds a tree node to the multi-play list (a double click, or a drop); true when added.
    bool AddMultiPlayNode(Node node, bool dropped);
    // A double click on a row: the row and its query go.
    void RemoveMultiPlayRow(int row);
    void OnMultiPlayRowSelected(int row);
    void OnQueryTimeout();
    void SetChoice(int choice);
    int Choice() const { return choice_; }
    bool MultiPlayOn() const { return multiPlay_; }

    CListCtrlEx& MultiPlayList() { return list_; }
    CPlaybackMyMonthDlg& Calendar() { return calendar_; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnPageTimer(UINT_PTR id) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    // A chosen camera: the id, device or channel, its device and display name.
    struct Camera {
        Node node = nullptr;
        std::string id;
        std::string deviceId;
        std::string name;
        int32_t isDevice = 0;
        int32_t channel = 0;
    };

    // A node as a camera (a device of type IPC or a channel of a device); false otherwise.
    bool CameraOf(Node node, Camera* camera) const;
    // The camera of the trees' selection (the result tree's, mapped to the device tree's node).
    bool SelectedCamera(Camera* camera) const;
    // The offline rule: false (with the text) when the device is offline and the choice is
    // "device"; "all" becomes "platform".
    bool PassesOfflineRule(const Camera& camera, bool showText);
    RECORD_QUERY MakeQuery(const Camera& camera, int64_t start, int64_t end) const;
    bool BuildQueries(int year, int month, int day);
    void StartTimer();
    void StopTimer();
    void PlaceChoice();
    void ShowChoice();
    void QueryTimedOut();

    CListCtrlEx list_;
    CPlaybackMyMonthDlg calendar_{&host_};
    CMenu convertMenu_;
    CBrush radioBrush_;
    int choice_ = recsearch::kDevice;
    bool multiPlay_ = false;
    RECORD_QUERY single_{};
    std::vector<RECORD_QUERY> queries_;
    // The camera of each multi-play row, held by its ids: a reload of the tree replaces the nodes.
    std::vector<Camera> rows_;
    int currentIndex_ = 0;
    int32_t currentSequence_ = 0;
    bool timerRunning_ = false;
    int32_t lastMode_ = recsearch::kListSearch;
};
