// Puts the talk windows into the running client: the talk and broadcast window, made on the first
// opening from the bottom tool bar's "AudioTalk/Broadcast" and then kept (the main window's
// receiver "TalkWindow" while it exists; reloaded at each opening), and the local settings
// sheet's audio format choice through the audio settings dialog. Undone before the main window
// goes. UI thread only.
#pragma once

#include <functional>
#include <memory>

class CQelClientDlg;
class CAudioTalkDlg;

class CTalkWiring {
public:
    explicit CTalkWiring(CQelClientDlg& main);
    ~CTalkWiring();
    CTalkWiring(const CTalkWiring&) = delete;
    CTalkWiring& operator=(const CTalkWiring&) = delete;

    void Start();
    void Stop();
    // Shows the talk window (made on first use) and reloads it.
    void OpenTalkWindow();
    CAudioTalkDlg* TalkWindow() const { return window_.get(); }

private:
    CQelClientDlg& main_;
    std::unique_ptr<CAudioTalkDlg> window_;
    // The main window's panel clear and reload before the talk window joined them.
    std::function<void()> clearPanelData_;
    std::function<void()> reloadPanelData_;
    bool started_ = false;
};
