// Puts the playback window into the main window's reach: the bottom tool bar's Playback button
// (10007) makes the window on its first press and shows it again later; it is the main window's
// Playback receiver while it exists; the main window's shut-down step stops every playback and
// download (closing first, at log-out and exit); the "-op Playback" start option opens it and
// hands it the "-cam" value. Undone before the main window goes. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/video/wndvideoinfo.h"
#include "protocol/clientops2/alarmrecordentry.h"

class CQelClientDlg;
class CPlaybackDlg;
class CPlaybackPanels;

class CPlaybackWiring {
public:
    explicit CPlaybackWiring(CQelClientDlg& main);
    ~CPlaybackWiring();
    CPlaybackWiring(const CPlaybackWiring&) = delete;
    CPlaybackWiring& operator=(const CPlaybackWiring&) = delete;

    void Start();
    void Stop();

    // The button's press: made the first time, shown again later.
    void OpenPlayback();
    // The start option: the window opened, the camera (a device or channel id) handed to it.
    void OpenPlaybackWithCamera(const std::string& cameraId);
    CPlaybackDlg* Playback() const { return playback_.get(); }
    // The record list's "Alarm Confirm" (the handling dialogs), before the window is made.
    using ConfirmAlarms =
        std::function<bool(const std::vector<const ALARM_RECORD_ENTRY*>& alarms, const std::string& numbers,
                           const std::string& description, std::string* text)>;
    void SetConfirmAlarms(ConfirmAlarms confirm) { confirmAlarms_ = std::move(confirm); }

private:
    CQelClientDlg& main_;
    bool started_ = false;
    std::function<void()> stopPlayback_;
    std::function<void()> reloadPanelData_;
    ConfirmAlarms confirmAlarms_;
    CVideoWindowRecords records_;              // the playback records; 0..3 serve the window's grid
    std::unique_ptr<CPlaybackPanels> panels_;  // outlives the window, which calls them
    std::unique_ptr<CPlaybackDlg> playback_;
};
