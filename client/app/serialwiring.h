// Puts the serial control keyboard into the running client: its keys act on the main window (the
// right tool bar's layout, full-screen and device-tree commands, the lock popup), the video grid,
// the live-video handler, the PTZ helper, the device tree panel and the information centre; the
// handler starts on the configured port when its purpose is the keyboard, the main view is the
// keys' context, and the bars' lock screen reads the handler's lock state. Undone before the main
// window goes. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CDataCenter;
class CKeyboardContextSink;
class CLiveWiring;
class CLoginDlg;
class QObject;
class CQelClientDlg;
class CVideoDisplayDlg;
class ISerialKeyboardHost;

// Opens the camera a control keyboard typed (the number is the camera's id) in a window of the
// grid: by its device id when it names an IP camera device, else as a channel, with the stream type
// chosen for that window. True when the open went out.
bool OpenTypedCamera(CVideoDisplayDlg& grid, CDataCenter* store, int window, const std::string& cameraId);

// The control keyboard from the login on: the handler runs on the kept port when its purpose is
// the keyboard, and the login window is the keys' context (mode 1) with its server list, port,
// user name and password fields in that order, none of them current until a direction key or a
// click picks one. The main window's wiring takes the running handler over; undone before the
// login window goes.
class CSerialLoginWiring {
public:
    explicit CSerialLoginWiring(CLoginDlg& login);
    ~CSerialLoginWiring();
    CSerialLoginWiring(const CSerialLoginWiring&) = delete;
    CSerialLoginWiring& operator=(const CSerialLoginWiring&) = delete;

    // configFile: "Qel_Config.ini" of the program folder when empty. The context is set once the
    // login window is made (now, or when its modal loop runs).
    void Start(const std::string& configFile = {});

private:
    void SetContext();

    CLoginDlg& login_;
    std::unique_ptr<ISerialKeyboardHost> host_;
    std::unique_ptr<QObject> pending_;  // the context's set-up waiting for the window
    uint32_t mouseHook_ = 0;
    bool started_ = false;
};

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
    CLiveWiring& live_;
    std::unique_ptr<ISerialKeyboardHost> host_;
    std::unique_ptr<CKeyboardContextSink> contexts_;  // the dialogs' registrations
    bool started_ = false;
};
