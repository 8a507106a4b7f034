// What the main window offers the panels and handlers it is handed to: commands to the logic
// module, the video grid's texts and states, the information lines, the parent of message boxes,
// the organisation panels' reload, and the registration of event receivers. The main window
// implements it; a panel or handler keeps the pointer it was given (client/app wires them) and
// never looks the main window up. The operations after KillTimer have harmless defaults so that a
// test double implements only what it records. UI thread, except SendCommand (any thread).
#pragma once

#include <string>

#include "logic/core/logicmessage.h"
#include "platform/ui/wintypes.h"

class CWnd;
class ILogicEventSink;
class IVideoWindowControl;
enum class EventReceiver : int;  // client/services/mainwndsinks.h

class IMainWindowServices {
public:
    virtual ~IMainWindowServices() = default;
    virtual int SendCommand(LOGIC_COMMAND& command) = 0;
    virtual void SetWindowState(int windowIndex, int state) = 0;
    virtual void ClearWindowTitle(int windowIndex) = 0;
    virtual void ShowNotice(const std::string& text) = 0;
    virtual void AddInfoText(const std::string& text) = 0;
    virtual void ShowWindowText(int windowIndex, const std::string& text, COLORREF colour) = 0;
    virtual void KillTimer(UINT_PTR id) = 0;

    // The main window as a window: the parent of message boxes and pop-ups (null: none).
    virtual CWnd* Window() { return nullptr; }
    // The video-window control's selected window (-1 none) and, when one is selected, its render
    // handle.
    virtual int GetSelectedWindow(HWND* render)
    {
        if (render != nullptr)
            *render = 0;
        return -1;
    }
    // The organisation panels: pop-up panels hidden, their data emptied, and filled again.
    virtual void HidePopupPanels() {}
    virtual void ClearPanelData() {}
    virtual void ReloadPanelData() {}
    // Registration of the receivers of logic events and of the video-window control; null
    // unregisters (before the receiver goes).
    virtual void SetReceiver(EventReceiver receiver, ILogicEventSink* sink)
    {
        (void)receiver;
        (void)sink;
    }
    virtual ILogicEventSink* Receiver(EventReceiver receiver) const
    {
        (void)receiver;
        return nullptr;
    }
    virtual void SetVideoControl(IVideoWindowControl* control) { (void)control; }
};
