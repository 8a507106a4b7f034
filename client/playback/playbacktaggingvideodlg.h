// CPlaybackTaggingVideoDlg: the tagging dialog. It puts a named tag on the video a playback window
// shows (add mode, opened by the control bar) or changes a found tag (update mode, opened by the
// tag search page). Save has the data store hold a tag save request, sends request 1211 and polls
// the playback window's tag save state every 100 ms until the answer sets it (saved: the dialog
// ends; failed: back to editing) or the save times out. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "client/shell/clientcontext.h"
#include "logic/core/logicmessage.h"
#include "model/datastore/datastorerecords.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skinedit.h"

class CDataCenter;

enum PlaybackTaggingControl : UINT {
    IDD_PLAYBACK_TAGGING = 282,
    IDC_TAGGING_NAME = 1012,
    IDC_TAGGING_CONTENT = 1013,
    IDC_TAGGING_NOTE1 = 1014,
    IDC_TAGGING_NOTE2 = 1015,
    IDC_TAGGING_NOTE3 = 1016,
    IDC_TAGGING_VIDEO_GROUP = 1586,
    IDC_TAGGING_DEPARTMENT = 1587,
    IDC_TAGGING_DEVICE = 1588,
    IDC_TAGGING_CHANNEL = 1589,
    IDC_TAGGING_TIME = 1590,
    IDC_TAGGING_SAVE = 1591,
    IDC_TAGGING_TYPE = 1592,
    IDC_TAGGING_TAG_GROUP = 1593,
};

namespace tagging {

enum Mode { kAdd = 1, kUpdate = 2 };
constexpr UINT_PTR kSaveTimer = 1;
constexpr UINT_PTR kPollTimer = 4;
constexpr UINT kPollMs = 100;
// The tag save state of the playback window.
enum SaveState { kWaiting = 0, kSaved = 1, kFailed = 2 };

// A device or channel name as the dialog shows it: 15 characters or more become the first 15
// and "...".
std::string ShortName(const std::string& name);

}  // namespace tagging

// What the dialog is handed about the video (add mode) or the found tag (update mode).
struct TaggingValues {
    std::string departmentId, deviceId, channelId;  // at most 31 characters are kept
    std::string departmentName, deviceName, channelName;
    std::string timeText;
    int64_t videoTime = 0;
    int64_t createTime = 0;  // update mode
    int32_t source = 0;      // where the video was played from
    std::map<int32_t, std::string> types;
    int32_t selectedType = 0;                                    // 0 none
    std::string subject, content, comment1, comment2, comment3;  // update mode
};

// What the dialog asks of the playback window and the client.
struct TaggingHost {
    CDataCenter* store = nullptr;
    std::function<int(LOGIC_COMMAND& command)> sendCommand;
    std::function<int32_t()> nextSequence;
    Translator translate;
    // The language of the dialog's own texts (none: as they are).
    const ClientContext* context = nullptr;
    std::function<int(const std::string& text, const std::string& caption, UINT style)> messageBox;
    // The playback window's tag save state (read and reset under its lock).
    std::function<int()> saveState;
    std::function<void(int state)> setSaveState;
    // Timers 1 and 4; absent: the dialog's own.
    std::function<void(UINT_PTR id, UINT ms)> startTimer;
    std::function<void(UINT_PTR id)> killTimer;
    std::function<int64_t()> now;
    UINT tagOperationTimeoutMs = 1500;
};

class CPlaybackTaggingVideoDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPlaybackTaggingVideoDlg)
    // extra: the opener's value (the row of a found tag); the held save request has no field for it.
    CPlaybackTaggingVideoDlg(TaggingHost host, CWnd* parent, int mode, int32_t tagId, int32_t extra);
    ~CPlaybackTaggingVideoDlg() override;
    static void RegisterTemplate();
    void SetValues(const TaggingValues& values) { values_ = values; }

    // Save (button 1591).
    void OnSave();
    void OnTimer(UINT_PTR id) override;

    // ---- Tests ----
    int Mode() const { return mode_; }
    int32_t PendingSequence() const { return pending_; }
    bool Saved() const { return saved_; }
    std::string ItemText(UINT id) const;
    bool ItemEnabled(UINT id) const;
    void SetItemText(UINT id, const std::string& text);
    // The request that Save would send, as filled now (the texts of the edits).
    VIDEO_TAG_SAVE_REQUEST BuildRequest() const;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

private:
    void Prompt(const std::string& text);
    void SendQueryMsg();
    void KillSaveTimer();
    void StartTimer(UINT_PTR id, UINT ms);
    void StopTimer(UINT_PTR id);
    void SetSaveButton(bool enabled, const std::string& caption);

    TaggingHost host_;
    int mode_;
    int32_t tagId_;
    TaggingValues values_;
    std::map<int, int32_t> typeOfRow_;
    int32_t pending_ = 0;  // 0: no save waits
    bool saved_ = false;
    bool saveTimer_ = false;
    bool pollTimer_ = false;
    CharLimitEdit edits_[5];
    CSkinCbx types_;
    CBrush back_;
};
