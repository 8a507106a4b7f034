// CPlaybackDownloadDlg: the download list of the playback window. One row per download of
// recorded video (record files, or a time span of a camera) with its name, camera, times, a
// progress bar and a status. The list starts the transfers through the logic module, follows
// their answers, notifications and failures, restarts them from a check timer, names and renames
// the files they write (in parts for a large download), keeps them in the local database so that
// they survive a restart, and lets the operator continue, stop or delete them.
//
// Everything it needs of the playback window, the data store, the configuration and the main
// window comes through DownloadListHost. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/localdb/localdatabase.h"
#include "client/playback/downloadtask.h"
#include "client/shell/clientcontext.h"
#include "logic/core/logicmessage.h"
#include "model/datastore/datastorerecords.h"
#include "platform/ui/cdialog.h"
#include "ui/toolkit/listctrlex.h"

class CDataCenter;
class CQueryStore;

enum PlaybackDownloadControl : UINT {
    IDD_PLAYBACK_DOWNLOAD = 189,
    IDC_DOWNLOAD_LIST = 1444,
    ID_DOWNLOAD_DELETE = 11024,
    ID_DOWNLOAD_CONTINUE = 11025,
    ID_DOWNLOAD_CANCEL_ALL = 11026,
    ID_DOWNLOAD_STOP = 11027,
};

// The download requests the list sends (kind 0) are LOT_Play_Start, LOT_Play_Stop and LOT_Play_Seek.

// What the download list asks of the rest of the client. Unset hooks answer "no" (a failed
// look-up, right 2, nothing sent).
struct DownloadListHost {
    // The logic module's request sender (the main window's SendCommand).
    std::function<int(const LOGIC_COMMAND&)> sendCommand;
    // Where the engine reads the download requests from (the data store).
    CQueryStore* requests = nullptr;
    CLocalDataBase* database = nullptr;
    // Data store look-ups: 0 and the record, else nonzero.
    std::function<int(const char* id, bool isDevice, DEVICE_INFO* out)> deviceInfoOf;
    std::function<int(const char* id, DEVICE_INFO* out, int32_t* number)> resolveDeviceOrChannel;
    std::function<int(const char* channelId, CHANNEL_INFO* out)> channelInfo;
    // The download right (9021) of the camera: 0 allowed, 1 no right, 2 an id the store lacks.
    std::function<int(const std::string& id, bool isDevice, bool visitor)> checkRight;
    std::function<std::string(const std::string& id, bool isDevice)> title;
    // The id of the device's department in the organisation tree.
    std::function<std::string(const std::string& deviceId)> departmentOf;
    // Files a local file row (the window actions' SaveLocalFileRecord): 0 or an error.
    std::function<int(const LOCAL_FILE_INFO&)> saveLocalFileRecord;
    // The record folder of the configuration (with or without a final "/").
    std::function<std::string()> recordFolder;
    // The configuration's interlocked counter: a new download id.
    std::function<int32_t()> nextId;
    // Free bytes of the drive holding the folder.
    std::function<uint64_t(const std::string& folder)> freeSpace;
    // The main window's notice.
    std::function<void(const std::string& text)> notice;
    // The playback window shows the list.
    std::function<void()> showList;
    // The clock, seconds since 1970.
    std::function<int64_t()> now;
    Translator translate;
    // The check timer's period ([TimeOutSet] "Download_Check"); 0: the timer is not started and
    // the owner calls CheckTasks itself.
    UINT checkPeriodMs = 2000;
};

// The data store's look-ups of a host, over the store that the logic module reads too.
void UseDataCenter(DownloadListHost* host, CDataCenter* store);

class CPlaybackDownloadDlg : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPlaybackDownloadDlg)

    explicit CPlaybackDownloadDlg(DownloadListHost host, CWnd* parent = nullptr);
    ~CPlaybackDownloadDlg() override;
    static void RegisterTemplate();
    BOOL Create(CWnd* parent);

    // A new or reloaded download (see the file comment); false when the camera is unknown or the
    // same download is listed already.
    bool AddTask(std::unique_ptr<DOWNLOAD_TASK> task);
    // The start answer (2, or 1/5 with the event text) and the failure events (4).
    void SetTaskState(int32_t downloadId, int32_t state, const std::string& text);
    // Stream event 4: p percent of the current file.
    void UpdateProgress(int32_t downloadId, int32_t percent);
    // 0 when a download of record files has no request, else 1.
    int StopDownload(int32_t downloadId, bool byTime, bool final, int32_t stopFlag);
    // The engine's notifications: a part or the download's file finished (18), and the name of
    // the file written from now on (19).
    void OnPartClosed(const LOGIC_COMMAND& notice);
    void OnTempFileChanged(const LOGIC_COMMAND& notice);
    void StopAllDownloads();
    void SetClosing(int32_t closing) { closing_ = closing; }
    int LoadTasks();
    // One pass of the check timer.
    void CheckTasks();
    static int RecordTypeText(int32_t type, std::string* out) { return DownloadRecordTypeText(type, out); }

    // The file a running download writes, for deleting it after a failed start: the folder and
    // temporary name kept for that download id when they lie inside the record folder, else empty.
    std::string WrittenFileOf(int32_t downloadId) const;

    // The commands and list clicks, as their controls run them.
    void OnContinue();
    void OnStop();
    void OnDelete();
    void OnCancelAll();
    void OnDoubleClick(int row);
    void OnRightClick(int row, POINT screenPoint);

    bool PrepareTask(DOWNLOAD_TASK& task);
    void StartTask(DOWNLOAD_TASK& task);
    bool RemoveTask(int32_t downloadId);
    void DeleteTaskFiles(DOWNLOAD_TASK& task);
    void RenamePart(DOWNLOAD_TASK& task, const std::string& path);
    void StorePartRow(DOWNLOAD_TASK& task, int64_t start, int64_t end, const std::string& path);
    int64_t DownloadedSize(const DOWNLOAD_TASK& task) const;
    bool IsFileNameInList(const std::string& name) const;

    CProgressListCtrl& List() { return list_; }
    int TaskCount() const { return static_cast<int>(tasks_.size()); }
    DOWNLOAD_TASK* TaskAt(int row) { return row >= 0 && row < TaskCount() ? tasks_[size_t(row)].get() : nullptr; }
    DOWNLOAD_TASK* FindTask(int32_t downloadId);
    int RowOf(int32_t downloadId) const;
    std::string StatusText(int row) const { return list_.GetItemText(row, 5); }
    int ProgressOf(int row) const;
    bool TimerRunning() const { return timerRunning_; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    int Send(const LOGIC_COMMAND& command);
    int Right(const DOWNLOAD_TASK& task) const;
    std::string RecordFolder() const;
    bool SafePath(const std::string& path) const;
    bool FileOpens(const std::string& path) const;
    void SetStatus(DOWNLOAD_TASK& task, const std::string& text);
    void SetProgressCell(DOWNLOAD_TASK& task, int32_t percent);
    void SendStart(const DOWNLOAD_TASK& task, bool continuing);
    // Stores the task's request (the one the engine reads under its download id).
    void StoreRequest(const DOWNLOAD_TASK& task, const std::string& resumeText, int64_t resumeBytes);
    void StoreTask(const DOWNLOAD_TASK& task);
    void UpdateStored(const DOWNLOAD_TASK& task);
    void StopAndFlag(DOWNLOAD_TASK& task, bool final, int32_t stopFlag);
    void FailForRight(DOWNLOAD_TASK& task, int right);
    std::vector<int32_t> SelectedIds() const;
    // Whether a notification's file index names the file the download is at.
    bool FileIndexMatches(const DOWNLOAD_TASK& task, const LOGIC_COMMAND& notice) const;
    void RemoveRow(int row);

    DownloadListHost host_;
    CProgressListCtrl list_;
    mutable std::recursive_mutex lock_;
    int32_t closing_ = 0;
    bool timerRunning_ = false;
    std::vector<std::unique_ptr<DOWNLOAD_TASK>> tasks_;  // in row order
};
