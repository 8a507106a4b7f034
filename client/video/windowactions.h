// CVideoWindowActions: the video grid's window menu and what it does to a window: the context
// menu and its commands, the TV-wall tasks, IVS, favourites, close, play and simulate modes,
// talk, sound, local recording and snapshots. The grid keeps the state; this class holds the
// code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/video/videodisplaydlg.h"

class CVideoWindowActions {
public:
    explicit CVideoWindowActions(CVideoDisplayDlg& owner) : owner_(owner) {}

    std::string Tr(const std::string& text) const;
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
    CVideoDisplayDlg& owner_;
};
