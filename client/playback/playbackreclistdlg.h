// CPlaybackRecListDlg: the result list of the playback window, in three modes, one per search
// page: 1 the record files a record search found (ticked rows play or download), 2 the alarms an
// alarm search found with the record files linked to the chosen alarm (request 2303), 3 the files
// this client downloaded or recorded, found by the local record search (open, delete, save as).
//
// Everything it asks of the playback window, the data store and the main window comes through
// RecordListHost. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/localdb/localdatabase.h"
#include "client/shell/clientcontext.h"
#include "logic/core/logicmessage.h"
#include "model/datastore/datastorerecords.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/popdlgframe.h"

class CQueryStore;

enum PlaybackRecListControl : UINT {
    IDD_PLAYBACK_RECLIST = 193,
    IDC_RECLIST_PLAY = 1,
    IDC_RECLIST_HIDE = 2,
    IDC_RECLIST_DOWNLOAD = 3,
    IDC_RECLIST_SELALL = 1021,
    IDC_RECLIST_DELETE = 1130,
    IDC_RECLIST_RECORDS = 1444,
    IDC_RECLIST_LOCAL = 1445,
    IDC_RECLIST_ALARMS = 1448,
    IDC_RECLIST_LINKED = 1449,
    IDC_RECLIST_ALARM_CAPTION = 1464,
    IDC_RECLIST_LINKED_CAPTION = 1465,
    IDC_RECLIST_STATUS = 1460,
    IDC_RECLIST_DISK = 1461,
    IDC_RECLIST_SAVEAS = 1488,
    ID_RECLIST_ALARM_CONFIRM = 32816,
};

// Pages of alarms found by the alarm search and the next page to show.
struct AlarmResultPages {
    std::vector<AlarmRecordEntries> pages;
    size_t nextPage = 0;
};

// The local record search's map of local file records.
using LocalRecordMap = std::map<int32_t, std::unique_ptr<LOCAL_RECORD_ITEM>>;

struct RecordListHost {
    std::function<int(const LOGIC_COMMAND&)> sendCommand;
    // The data store (the record-by-alarm queries).
    CQueryStore* store = nullptr;
    CLocalDataBase* database = nullptr;
    // The playback window: play a request in window (selected + offset) mod 4 (offset -1: the
    // request's own rule), the source being the list's mode.
    std::function<int(const PLAYBACK_FILE_REQUEST& request, int mode, int offset)> startFilePlayback;
    // The playback window's download start of record files (one task per file).
    std::function<void(const std::vector<RECORD_FILE_ENTRY>& files, int mode)> addFileDownloads;
    // The playback window's selected video window, -1 when none.
    std::function<int()> selectedWindow;
    // The operator plays rows: the playback window shows its video windows, where they play (the
    // download list gives way).
    std::function<void()> showPlaybackWindows;
    // Plays a local file in a window, stopping what the window plays first: 0, or -3 refused. The
    // paths handed to the host are this system's file names.
    std::function<int(int window, const LOCAL_RECORD_ITEM& record, const std::string& path)> openLocalFile;
    // Whether this client writes the file now (a local recording, a download's file or part).
    std::function<bool(const std::string& path)> fileInUse;
    // The desktop's copy of files into a folder.
    std::function<bool(const std::vector<std::string>& files, const std::string& folder)> copyFiles;
    // Total and free bytes of the drive holding a path.
    std::function<bool(const std::string& path, uint64_t* total, uint64_t* free)> diskSpace;
    // Data store look-ups.
    std::function<int(const char* deviceId, DEVICE_INFO* out)> deviceInfo;
    std::function<std::string(const std::string& id, bool isDevice)> title;
    // The primary-domain flag of the configuration ([Version_Info] "Version_Primary_Domain").
    std::function<bool()> primaryDomain;
    // The alarm-deal dialogs: the rows' alarms, numbers joined by ",", the description of a single
    // alarm; true on OK with the dialog's text.
    std::function<bool(const std::vector<const ALARM_RECORD_ENTRY*>& alarms, const std::string& numbers,
                       const std::string& description, std::string* text)>
        confirmAlarms;
    std::function<int32_t()> nextSequence;
    std::function<void(const std::string& text)> notice;
    Translator translate;
    // "Record_Search" of [TimeOutSet]; 0: the time-out timer is not started and the owner calls
    // OnRecordByAlarmTimeout itself.
    UINT recordSearchTimeoutMs = 15000;
};

class CPlaybackRecListDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPlaybackRecListDlg)

    explicit CPlaybackRecListDlg(RecordListHost host, CWnd* parent = nullptr);
    ~CPlaybackRecListDlg() override;
    static void RegisterTemplate();
    BOOL Create(CWnd* parent);

    // The mode's lists and buttons; the frame paints the list's own title again.
    void ShowListMode(int mode);
    int Mode() const { return mode_; }
    // The window's title, which the frame paints: a search's words while they say something, the
    // list's own title when they are empty.
    void SetTitle(const std::string& text);
    // Mode 1: the entries that pass the type filter (0-5) and have a length.
    void FillRecords(const RECORD_QUERY_RESULT& result, int filter);
    // Mode 2: the records linked to the chosen alarm (the 2303 answer).
    void FillAlarmRecords(const RECORD_QUERY_RESULT& result);
    void EndAlarmRecordWait();
    void AppendAlarms(AlarmResultPages& alarms);
    // Mode 2: the alarms let go; the next search's rows are numbered from 1 again.
    void ClearAlarms();
    // Mode 3.
    void FillLocalFiles(LocalRecordMap& records);
    // Opens the next selected row after startRow in the selected window: 0 opened, -1 none, -2 its
    // file had gone (its row too), -3 the opening failed. The rows are numbered from 1 again after.
    int OpenSelectedLocalFile(int startRow);
    void UncheckAll();
    void ClearLocalRows();

    // The buttons and list actions, as their controls run them.
    void OnPlay();
    void OnDownload();
    void OnDeleteLocal();
    void OnSaveAs();
    void OnSelectAll(bool checked);
    void OnAlarmSelected(int row);
    void OnAlarmConfirm();
    void OnAlarmRightClick(POINT screenPoint);
    void OnRecordByAlarmTimeout();

    // Whether a record entry of that type passes the filter (and is ever listed).
    static bool PassesFilter(int type, int filter);
    static std::string SourceText(int source);
    static std::string AlarmTypeText(int kind);
    // The plan id an alarm record carries after its number.
    static int32_t PlanIdOf(const ALARM_RECORD_ENTRY& alarm);

    CListCtrlEx& Records() { return records_; }
    CListCtrlEx& Alarms() { return alarms_; }
    CListCtrlEx& Linked() { return linked_; }
    CListCtrlEx& Local() { return local_; }
    CButton& SelAll() { return selAll_; }
    int32_t PendingSequence() const { return pendingSequence_; }
    // The local row the last opening stopped at (-1 none).
    int LastOpenedRow() const { return lastOpenedRow_; }
    std::string ItemText(UINT id) const;
    bool ItemVisible(UINT id) const;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void Warn(const std::string& text);
    std::vector<const RECORD_FILE_ENTRY*> Ticked(CListCtrlEx& list) const;
    // Removes the row when its file has gone (list, map, database, notice): true when removed.
    // *failed when the database refused.
    bool PurgeMissing(int row, bool* failed);
    int OpenSelected(int startRow);
    // The "NO." column of the local rows from 1 again once rows went: after the whole action, so
    // each notice names the number its row showed when the operator pressed.
    void NumberLocalRows();
    LOCAL_RECORD_ITEM* RecordOfRow(int row) const;
    // The row's file as this system names it (its stored folder and name).
    std::string PathOfRow(int row) const;
    std::string AlarmName(const ALARM_RECORD_ENTRY& alarm) const;
    // Every control to its place for the client area's size and the mode.
    void Relayout();

    RecordListHost host_;
    CListCtrlEx records_, alarms_, linked_, local_;
    CButton selAll_;
    int mode_ = 1;
    int32_t pendingSequence_ = 0;
    int32_t lastSequence_ = 0;  // the record-by-alarm query kept in the data store
    bool waitTimer_ = false;
    int alarmRows_ = 0;
    int lastOpenedRow_ = -1;
    RecordEntries heldRecords_, heldLinked_;
    std::vector<AlarmRecordEntries> heldAlarms_;
    LocalRecordMap* localRecords_ = nullptr;
};
