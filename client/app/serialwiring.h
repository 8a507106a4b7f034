// Puts the serial control keyboard into the running client: its keys act on the main window (the
// right tool bar's layout, full-screen and device-tree commands, the lock popup), the video grid,
// the live-video handler, the PTZ helper, the device tree panel and the information centre; the
// handler starts on the configured port when its purpose is the keyboard, the main view is the
// keys' context, and the bars' lock screen reads the handler's lock state. Undone before the main
// window goes. UI thread only.
#pragma once

#include <memory>
#include <string>

class CLiveWiring;
class CQelClientDlg;
class ISerialKeyboardHost;

class CSerialWiring {
public:
    CSerialWiring(CQelClientDlg& main, CLiveWiring& live);
    ~CSerialWiring();
    CSerialWiring(const CSerialWiring&) = delete;
    CSerialWiring& operator=(const CSerialWiring&) = delete;

    // Hands the keyboard its host and context, and starts the handler on the kept port when the
    // purpose is the keyboard. configFile: "Qel_Config.ini" of the program folder when empty.
    void Start(const std::string& configFile = {});
    void Stop();
    ISerialKeyboardHost& Host() { return *host_; }

private:
    CQelClientDlg& main_;
    std::unique_ptr<ISerialKeyboardHost> host_;
    bool started_ = false;
};
