// CVideoWindowActions: the video grid's window menu and what it does to a window: the context
// menu and its commands, the TV-wall tasks, IVS, favourites, close, play and simulate modes,
// talk, sound, local recording and snapshots. The grid keeps the state; this class holds the
// code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "client/video/videodisplaydlg.h"

class CDataCenter;
struct DEVICE_INFO;

class CVideoWindowActions {
public:
    explicit CVideoWindowActions(CVideoDisplayDlg& owner) : owner_(owner) {}

    void Notice(const std::string& text);
    void Prompt(const std::string& text);
    void OnControlContextMenu();
    void FillTvWallTaskMenu(CMenu& popup);
    void OnInitMenuPopup(CMenu* popup);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam);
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
    };
    // The device and camera of the window's snapshot; false (the operator told where the device
    // takes none) when there is none.
    bool SnapshotSource(const WND_VIDEO_INFO& r, CDataCenter& store, Snapshot* shot);
    // Asks the live stream for the picture and waits for it; false (the operator told) when it did
    // not come.
    bool RequestSnapshot(const WND_VIDEO_INFO& r, int pictureType, const std::string& name);
    // The picture library's dialog for the new picture; the file is removed unless it is kept.
    void OfferSnapshot(const Snapshot& shot, const std::string& name, const std::tm& t);

    CVideoDisplayDlg& owner_;
};
