// CVideoWindowActions: the video grid's window menu and what it does to a window: the context
// menu and its commands, the TV-wall tasks, IVS, favourites, close, play and simulate modes,
// talk, sound, local recording and snapshots. It owns the menus, the hooks the commands reach
// beyond the grid, the snapshot's wait and the picture dialog's state; it reaches the grid only
// through the services the grid hands it. UI thread only.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/services/pictureitem.h"
#include "client/shell/clientcontext.h"
#include "client/video/monitorsink.h"
#include "client/video/wndvideoinfo.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/wintypes.h"

class CDataCenter;
class CDecodeChannelTable;
class CDrelmarctrl1;
class CMonitorHandler;
class CWnd;
struct DEVICE_INFO;
struct MainWindowHooks;

// The window menu and its commands (its sound, snapshot and local-record items, which the control
// keyboard sends too, are in the client's catalogue: ID_WINDOW_AUDIO, ID_WINDOW_SNAPSHOT,
// ID_WINDOW_LOCAL_RECORD).
enum WindowMenuCommand : UINT {
    IDR_WINDOW_MENU = 173,
    ID_WINDOW_TITLE = 32793,
    ID_WINDOW_CLOSE = 32794,
    ID_WINDOW_CLOSE_ALL = 32796,
    ID_WINDOW_SIMULATE = 32797,
    ID_WINDOW_SAVE_AS_TASK = 32798,
    ID_WINDOW_PLAY_MODE = 32799,
    ID_WINDOW_TALK = 32813,
    ID_WINDOW_IVS_SHOW = 32852,
    ID_WINDOW_SAVE_TO_FAVORITE = 32938,
    ID_WINDOW_IVS_RULE = 32944,
    ID_WINDOW_IVS_LOCUS = 32945,
    ID_WINDOW_TVWALL_FIRST = 34900,
    ID_WINDOW_TVWALL_LAST = 34999,
};

// Texts of the window menu's commands (translated before use).
extern const char* const kTextAudioOpen;           // "Audio open!"
extern const char* const kTextAudioClose;          // "Audio close!"
extern const char* const kTextDeviceSpeaking;      // "Device[%s] is currently speaking, Can not open audio!"
extern const char* const kTextSnapNotSupported;    // "This device is not supported to snap picture!"
extern const char* const kTextSnapFailed;          // "Snap picture failed!"
extern const char* const kTextFileNameTooLong;     // "FileNameTooLong"
extern const char* const kTextRecordNotSupported;  // "This device is not supported to record!"

// The wait of a snapshot for its answer: armed on the UI thread before the command goes, answered
// on the logic thread. Only the answer to the armed request ends it; a late answer of an earlier
// snapshot is dropped.
class CSnapshotWait {
public:
    // Before the command is submitted (its sequence is not known yet).
    void Arm();
    // Once submitted: the command's sequence.
    void SetKey(int32_t key);
    // Logic thread: the answer to request key.
    void Answer(int32_t key, bool success);
    // Waits up to ms for the answer; true when it came and reported success. Disarms.
    bool Wait(int ms);

private:
    std::mutex lock_;
    std::condition_variable answered_;
    bool armed_ = false;
    int32_t key_ = -1;
    bool done_ = false;
    bool success_ = false;
    std::map<int32_t, bool> early_;  // answers that came before the key was known
};

class CVideoWindowActions {
public:
    // What the commands reach of the grid: the grid window itself (the owner of the menus and the
    // message boxes), its video-window control, its live-video handler, its sink (timers, disk
    // room) and the language of the texts. All outlive the actions.
    struct Services {
        CWnd* window = nullptr;
        CDrelmarctrl1* control = nullptr;
        CMonitorHandler* handler = nullptr;
        IMonitorSink* sink = nullptr;
        const Translator* translate = nullptr;
    };

    // What the commands reach beyond the grid (each may be empty: that part does nothing).
    struct Hooks {
        // The picture dialog over a new snapshot, run modally: its result (IDOK keeps the file).
        std::function<int(const PICTURE_ITEM& picture)> showPicture;
        // The serial keyboard after the picture dialog: its target the grid (true) or the main
        // window, its mode 2.
        std::function<void(bool grid)> keyboardTarget;
        // The TV walls of the client's list, in order: id and name.
        std::function<std::vector<std::pair<int, std::string>>()> tvWalls;
        // The TV-wall task editor opened on a TV wall.
        std::function<void(int tvWallId)> openTvWallTask;
        // The PTZ panel: whether it is shown; its Sit button released; its Simulate button
        // pressed or released.
        std::function<bool()> ptzPanelShown;
        std::function<void()> releaseSitButton;
        std::function<void(bool pressed)> pressSimulateButton;
        // The save-as-task command (the dialog, the task, the upload).
        std::function<void()> saveAsTask;
        // The free room of a folder's drive: 0 full, 1 room (the drive's own figures unless set).
        std::function<int(const std::string& path)> diskProbe;
        // Message boxes ("System Prompt", warning icon) and notices; the program's own unless set.
        std::function<void(const std::string& text)> messageBox;
        // The decode channels the windows of a decoder play in (none: their sound stays off).
        CDecodeChannelTable* decodeChannels = nullptr;
    };

    explicit CVideoWindowActions(Services services) : services_(services) {}

    Hooks& GetHooks() { return hooks_; }
    void SetMainWindowHooks(MainWindowHooks* hooks) { mainHooks_ = hooks; }
    // Whether a talk holds the sound output (the talk has a device): the sound then stays as it is
    // when another window is selected.
    bool TalkHoldsSound() const;
    std::shared_ptr<CSnapshotWait> SnapshotWait() const { return snapshotWait_; }
    bool IsPictureDialogOpen() const { return pictureDialogOpen_; }

    void Notice(const std::string& text);
    void Prompt(const std::string& text);
    void OnControlContextMenu();
    void FillTvWallTaskMenu(CMenu& popup);
    void OnInitMenuPopup(CMenu* popup);
    BOOL OnWindowCommand(UINT command);
    void OnToggleIvs(int kind);
    void OnOpenTvWallTask(UINT command);
    void OnSaveToFavorite();
    void OnCloseWindow();
    void OnCloseAllWindows();
    void OnTogglePlayMode();
    void OnToggleSimulateMode();
    void OnSaveAsTask();
    // The talk target of a window's camera: device, by channel and channel; false when unknown.
    bool TalkTarget(const WND_VIDEO_INFO& r, std::string* deviceId, bool* byChannel, int* channel);
    bool IsTalkingWithWindow(int window);
    void OnTalk();
    void OnToggleAudio();
    int CheckStoragePath(int record);
    void OnToggleLocalRecord();
    void OnSnapshot();

private:
    // What a snapshot names: the device, its camera and (for a channel's window) the channel.
    struct Snapshot {
        std::unique_ptr<DEVICE_INFO> device;
        std::string deviceName;
        std::string cameraName;
        std::string channelId;
        std::string departmentId;  // of the device's node, read with the names
    };
    // The device and camera of the window's snapshot; false (the operator told where the device
    // takes none) when there is none.
    bool SnapshotSource(const WND_VIDEO_INFO& r, CDataCenter& store, Snapshot* shot);
    // Asks the live stream for the picture and waits for it; false (the operator told) when it did
    // not come.
    bool RequestSnapshot(const WND_VIDEO_INFO& r, int pictureType, const std::string& name);
    // The picture library's dialog for the new picture; the file is removed unless it is kept.
    void OfferSnapshot(const Snapshot& shot, const std::string& name, const std::tm& t);
    std::string Tr(const std::string& text) const;
    WND_VIDEO_INFO* Record(int window) const;

    Services services_;
    Hooks hooks_;
    MainWindowHooks* mainHooks_ = nullptr;
    CMenu menu_;
    CMenu tvWallMenu_;
    CMenu ivsMenu_;
    std::vector<std::string> tvWallIds_;
    bool pictureDialogOpen_ = false;
    std::shared_ptr<CSnapshotWait> snapshotWait_ = std::make_shared<CSnapshotWait>();
};
