// Puts the alarm video window and the alarm sound panel into the running client: both are made
// with the main window and handed to it in place of its empty frames; the window registers itself
// as the receiver of the alarm video events when it is made, the shut-down clears it, and the
// sound panel stops the looping alarm sound. UI thread only.
#pragma once

class CQelClientDlg;
class CLiveWiring;
class CAlarmVideoDlg;
class CSoundCtrlDlg;

class CAlarmWndWiring {
public:
    // Before the main window is made. live gives the PTZ panel for preset moves (may be null).
    CAlarmWndWiring(CQelClientDlg& main, CLiveWiring* live);
    ~CAlarmWndWiring();
    CAlarmWndWiring(const CAlarmWndWiring&) = delete;
    CAlarmWndWiring& operator=(const CAlarmWndWiring&) = delete;

    void Start();
    void Stop();
    CAlarmVideoDlg* Window() const { return window_; }
    CSoundCtrlDlg* SoundPanel() const { return sound_; }

private:
    CQelClientDlg& main_;
    CAlarmVideoDlg* window_ = nullptr;  // owned by the main window
    CSoundCtrlDlg* sound_ = nullptr;
};
