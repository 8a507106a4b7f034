// CPlaybackControlDlg: the strip of buttons under the playback grid. It acts on the selected
// window's playback (or on its group of windows playing by time in step): play, pause, faster,
// slower, frame steps, stop, next file, sound and volume, a snapshot into the picture folder, a
// local recording of the played stream into the record folder, opening a local record file,
// tagging the video, and two text buttons (the download list, the record folder). It drives the
// windows' decode channels itself and reaches the playback window and the rest of the client
// only through IPlaybackControlHost. UI thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>

#include "client/localdb/localdatabase.h"
#include "client/playback/playbackcontrolrules.h"
#include "client/services/pictureitem.h"
#include "client/shell/clientcontext.h"
#include "client/video/wndvideoinfo.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/loadbmp.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/skinslider.h"

class CDecodeChannel;

// A camera as the data store knows it, for the names of snapshots, recordings and tags.
struct PlaybackCamera {
    int manufacturer = 0;  // 1 or 2: the player types this bar records and snaps
    std::string departmentId, departmentName;
    std::string deviceId, deviceTitle;
    std::string channelId;        // empty for a device id
    std::string channelTitle;     // the device's first channel, or the device title
    std::string rowChannelTitle;  // the channel title of a local file row (the device title for type 1)
};

// What the tagging dialog is handed.
struct PlaybackTagRequest {
    int window = 0;
    std::string cameraId;
    int32_t isDeviceId = 0;
    int32_t recordSource = 0;
    PlaybackCamera camera;
    std::string timeText;  // "%02d-%02d-%02d %02d:%02d:%02d"
    int64_t time = 0;      // the same, as seconds since 1970 (local time)
};

// What the control bar asks of the playback window and the client.
class IPlaybackControlHost {
public:
    virtual ~IPlaybackControlHost() = default;
    // The playback window's grid and records (null outside 0..35), and the decode channels.
    virtual int GetSelectedWindow() = 0;
    virtual WND_VIDEO_INFO* GetPlaybackWindowInfo(int window) = 0;
    virtual CDecodeChannel* GetDecodeChannel(int window) = 0;
    // The playback window's operations.
    virtual void StopPlayback(int32_t playbackId, bool final, int window) = 0;
    virtual void StopTimePlayback(int32_t playbackId, bool refresh) = 0;
    virtual void StopSynchronousPlaybacks() = 0;
    virtual bool OpenLocalFile(int window, const std::string& path) = 0;
    virtual void CloseLocalFile(int window, bool stopOnly) = 0;
    virtual void ToggleDownloadList() = 0;
    // A switch to the next record file waits for its answer.
    virtual bool IsFileSwitchPending() = 0;
    // The record list has a selected row after the one playing.
    virtual bool HasNextSelectedLocalRow() = 0;
    // The played file's index and the count of its files; false when the store has no request.
    virtual bool GetFilePlayback(int32_t playbackId, int* fileIndex, int* fileCount) = 0;
    // The talk handler holds the sound output while a talk runs.
    virtual bool IsTalkRunning() = 0;
    virtual void StopAllSound() = 0;
    // The main window's notifier.
    virtual void ShowNotice(const std::string& text) = 0;
    // 0 when the folder's drive lacks room.
    virtual int CheckDiskSpace(const std::string& folder) = 0;
    // 0 and the camera when the store knows it, 1 when it does not, -1 when its channel is missing.
    virtual int ResolveCamera(const WND_VIDEO_INFO& record, PlaybackCamera* camera) = 0;
    virtual std::string OperatorName() = 0;
    // Runs the picture library's dialog for a snapshot: IDOK keeps the picture.
    virtual int ShowPicture(const PICTURE_ITEM& picture) = 0;
    // The local database: stores a finished recording, counts rows of a file.
    virtual void SaveLocalFileRecord(const LOCAL_FILE_INFO& row) = 0;
    virtual int CountLocalFiles(const std::string& folder, const std::string& name) = 0;
    // Opens a folder with the desktop; false when the desktop has nothing to open it with.
    virtual bool OpenFolder(const std::string& folder) = 0;
    // Runs the tagging dialog.
    virtual void TagVideo(const PlaybackTagRequest& request) = 0;
    // The local clock (seconds since 1970).
    virtual int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }
};

enum PlaybackControlId : UINT {
    IDD_PLAYBACK_CONTROL = 179,
    IDC_PLAY_PAUSE = 10012,
    IDC_PLAY_START = 10013,
    IDC_PLAY_STOP = 10014,
    IDC_PLAY_FAST = 10015,
    IDC_PLAY_SLOW = 10016,
    IDC_PLAY_HEAD = 10017,
    IDC_PLAY_TAIL = 10018,
    IDC_PLAY_VOLUME = 10080,
    IDC_PLAY_MUTE = 10081,
    IDC_PLAY_RECORD = 10082,
    IDC_PLAY_CAPTURE = 10083,
    IDC_PLAY_OPENFILE = 10084,
    IDC_PLAY_NEXTFILE = 10087,
    IDC_PLAY_TAGGING = 10140,
    IDC_PLAY_DOWNLOAD_LIST = 1449,
    IDC_PLAY_RECORD_LIST = 1450,
};

// The bar's skin ("play.ini" of the interface set): thirteen buttons and the volume slider.
class CPlaybackControlBmp : public CLoadBmp {
public:
    CxSkinButton m_buttons[playbackcontrol::kButtonCount];
    CSkinSlider m_volume;

    static UINT IdOf(int button);
    CxSkinButton& Button(playbackcontrol::Button b) { return m_buttons[b]; }

protected:
    void LoadControls() override;
};

class CPlaybackControlDlg : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPlaybackControlDlg)
    static constexpr UINT_PTR kDiskCheckTimer = 37;

    // context: the language of the bar's texts and prompts, its interface set and the folders it
    // writes to, read at use (none: the texts as they are, no skin, no folders).
    explicit CPlaybackControlDlg(IPlaybackControlHost* host, const ClientContext* context = nullptr);
    static void RegisterTemplate();
    BOOL Create(CWnd* parent);

    int UpdateForWindow(int window);
    int UpdateButtons(WND_VIDEO_INFO* record);
    // 1 when a local recording of the window was stopped, 0 when it was not recording.
    int StopLocalRecord(int window);
    // A paused window playing again and its local recording ended; false when the recording
    // could not be stopped.
    bool ResumeAndEndRecording(int window, WND_VIDEO_INFO* record);
    // 1 when the folder's drive has room (1 record folder, 0 picture folder), else 0 after "Disk Full".
    int CheckLocalDiskSpace(int recordFolder);
    // Swallows Enter, Escape and F12.
    BOOL PreTranslateMessage(struct MSG* msg) override;

    int RecordingCount() const { return recordingCount_; }
    const std::map<int32_t, LOCAL_FILE_INFO>& Recordings() const { return recordings_; }
    CPlaybackControlBmp& Skin() { return skin_; }
    CXButton& DownloadListButton() { return downloadList_; }
    CXButton& RecordListButton() { return recordList_; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    WND_VIDEO_INFO* Record(int window);
    CDecodeChannel* Channel(int window);
    std::vector<int> Group(int selected);
    void OnPause(int selected);
    void OnPlay(int selected);
    void OnFaster(int selected, bool faster);
    void OnFrame(int selected, bool back);
    void OnBtnStop(int selected);
    void OnNextFile(int selected);
    void OnSound(int selected);
    void OnVolume(LPARAM position);
    void OnOpenFile();
    // Asks before a busy window is taken and stops what it plays; false: the window stays as it is.
    bool FreeSelectedWindow(int selected);
    // The open-file dialog in the record folder; the chosen path, "" when cancelled.
    std::string ChooseRecordFile();
    void OnSnapshot(int selected);
    void OnLocalRecord(int selected);
    void OnTagging(int selected);
    void OnRecordList();
    void OnDiskCheck();
    bool PlayedTime(int window, playbackcontrol::StreamTime* t);
    // Every box of the bar says why a button did nothing (a refusal or a failure): a warning.
    void Prompt(const std::string& text);

    // The configuration's record (recordFolder) or picture folder; empty without a context.
    std::string Folder(bool recordFolder) const;

    IPlaybackControlHost* host_;
    const ClientContext* const context_;
    const Translator translate_;
    std::map<int32_t, LOCAL_FILE_INFO> recordings_;  // window -> the row of its running recording
    CPlaybackControlBmp skin_;
    CRgn region_;
    CXButton downloadList_, recordList_;
    int recordingCount_ = 0;
};
