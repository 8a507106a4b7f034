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

#include "client/playback/downloadfiles.h"
#include "client/playback/downloadlisthost.h"
#include "client/playback/downloadrequests.h"
#include "client/playback/downloadtask.h"
#include "client/shell/clientcontext.h"
#include "logic/core/logicmessage.h"
#include "model/datastore/datastorerecords.h"
#include "platform/ui/cdialog.h"
#include "ui/toolkit/listctrlex.h"

enum PlaybackDownloadControl : UINT {
    IDD_PLAYBACK_DOWNLOAD = 189,
    IDC_DOWNLOAD_LIST = 1444,
    ID_DOWNLOAD_DELETE = 11024,
    ID_DOWNLOAD_CONTINUE = 11025,
    ID_DOWNLOAD_CANCEL_ALL = 11026,
    ID_DOWNLOAD_STOP = 11027,
};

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
    // After a relogin: what StopAllDownloads stopped goes on (the check runs again).
    void GoOn();
    // Set by the main window during log-out and exit: from then on a finished part is left for the
    // next start, and stopping keeps the progress of the unfinished tasks.
    void SetClosing(int32_t closing) { closing_ = closing; }
    int32_t Closing() const { return closing_; }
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
    bool IsFileNameInList(const std::string& name) const;

    CProgressListCtrl& List() { return list_; }
    int TaskCount() const { return static_cast<int>(tasks_.size()); }
    DOWNLOAD_TASK* TaskAt(int row) { return row >= 0 && row < TaskCount() ? tasks_[size_t(row)].get() : nullptr; }
    DOWNLOAD_TASK* FindTask(int32_t downloadId);
    int RowOf(int32_t downloadId) const;
    std::string StatusText(int row) const { return list_.GetItemText(row, 5); }
    int ProgressOf(int row) const;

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
    int Right(const DOWNLOAD_TASK& task) const;
    void SetStatus(DOWNLOAD_TASK& task, const std::string& text);
    void SetProgressCell(DOWNLOAD_TASK& task, int32_t percent);
    void StoreTask(const DOWNLOAD_TASK& task);
    void UpdateStored(const DOWNLOAD_TASK& task);
    void StopAndFlag(DOWNLOAD_TASK& task, bool final, int32_t stopFlag);
    void FailForRight(DOWNLOAD_TASK& task, int right);
    std::vector<int32_t> SelectedIds() const;
    // Whether a notification's file index names the file the download is at.
    bool FileIndexMatches(const DOWNLOAD_TASK& task, const LOGIC_COMMAND& notice) const;
    void RemoveRow(int row);

    DownloadListHost host_;
    DownloadFiles files_;
    DownloadRequests requests_;
    CProgressListCtrl list_;
    mutable std::recursive_mutex lock_;
    int32_t closing_ = 0;
    std::vector<std::unique_ptr<DOWNLOAD_TASK>> tasks_;  // in row order
};
