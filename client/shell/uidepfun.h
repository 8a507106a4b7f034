// The way to the main window for code that does not know its class (the live-video handler, the
// device tree). The main window registers itself as its services
// (client/shell/mainwindowservices.h); each call forwards to it.
// UI thread.
#pragma once

#include <mutex>
#include <string>

#include "client/shell/mainwindowservices.h"
#include "logic/core/logicmessage.h"
#include "platform/ui/wintypes.h"

class CUIDepFun {
public:
    static CUIDepFun* GetInstance();
    // Deleted by the application at exit.
    static void ReleaseInstance();
    virtual ~CUIDepFun() = default;

    // The main window registers itself when made and unregisters (null) before it goes.
    void SetMainWindow(IMainWindowServices* mainWindow) { main_ = mainWindow; }

    // Each forwards to the main window; without one, SendCommand returns -1 and the rest do nothing.
    int SendCommand(LOGIC_COMMAND& command);
    void SetWindowState(int windowIndex, int state);
    void ClearWindowTitle(int windowIndex);
    void ShowNotice(const std::string& text);
    void AddInfoText(const std::string& text);
    // Translates the text first.
    void ShowWindowText(int windowIndex, const std::string& text, COLORREF colour);
    void KillTimer(UINT_PTR id);

private:
    CUIDepFun() = default;
    IMainWindowServices* main_ = nullptr;
};
