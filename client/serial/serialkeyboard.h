// The control keyboard's keys on the UI thread: number entry and the modifier keys over the
// frames the port thread hands over, then the action of each key on the window the keys act on
// (the login window, the main video view, a further dialog). The modifier is also the key state
// the lock screen and the mouse hook read: 0xE0 while the client is locked, 0xE1 while an exit
// prompt is up. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/serial/keyframe.h"
#include "client/services/barhost.h"
#include "client/services/keyboardcontext.h"
#include "platform/ui/wintypes.h"

class ISerialKeyboardHost;

// Key codes of the frames.
enum SerialKey : uint8_t {
    kKeyDigit = 1,
    kKeyClear = 2,
    kKeyEnter = 3,
    kKeyLayout = 19,
    kKeyCamera = 20,
    kKeyWindow = 21,
    kKeyTreePanel = 22,
    kKeyPreset = 23,
    kKeyGlobalAlarm = 24,
    kKeyCruise = 25,
    kKeyInfoPanel = 27,
    kKeyProject = 30,
    kKeyPtzPanel = 32,
    kKeyGrid1 = 33,
    kKeyGrid2 = 34,
    kKeyGrid3 = 35,
    kKeyFullScreen = 222,
    kKeyUp = 0xD0,
    kKeyDown = 0xD1,
    kKeyLeft = 0xD2,
    kKeyRight = 0xD3,
    kKeyIrisClose = 0xDD,
    kKeyLock = 0xE0,
    kKeyExit = 0xE1,
};

// Which window the keys act on.
enum SerialContext : int { kContextNone = 0, kContextLogin = 1, kContextMainView = 2, kContextDialog = 3 };

// One decoded key: its code, the digits typed for a numbered command, the parameter.
struct SerialKeyEvent {
    uint8_t code = 0;
    std::string digits;
    uint8_t parameter = 0;
};

class CSerialKeyboard {
public:
    // host: what the keys act on; null acts on nothing.
    explicit CSerialKeyboard(ISerialKeyboardHost* host = nullptr) : host_(host) {}
    void SetHost(ISerialKeyboardHost* host) { host_ = host; }

    // One frame from the port: feeds number entry; a finished key acts at once.
    void OnFrame(const KeyFrame& frame);
    // Whether the frames are one whole layout command as number entry reads it: the layout key,
    // its digits (16 at most) and Enter, naming a layout there is. Any thread.
    static bool IsLayoutCommand(const std::vector<KeyFrame>& frames);
    // Whether a layout command here only changes the layout (the main view, not locked, no exit
    // prompt): one replaced by a newer one before it acted changes nothing that stays.
    bool LayoutsCoalesce() const { return context_ == kContextMainView && !PopupUp(); }

    // The window the keys act on, and for a context dialog its controls in tab order with the
    // current one (kNoControl: none until a direction key or a click picks one). The main window
    // sets kContextMainView at start.
    static constexpr size_t kNoControl = static_cast<size_t>(-1);
    void SetContext(int context, HWND window, std::vector<HWND> controls = {}, size_t current = 0);
    int Context() const { return context_; }
    HWND ContextWindow() const { return contextWindow_; }
    // A control of the context dialog clicked: it becomes the current entry.
    void SetCurrentControl(HWND control);
    HWND CurrentControl() const;

    // The lock screen's and the mouse hook's fields; keyState is the modifier.
    KeyboardLockState& LockState() { return lock_; }
    int Modifier() const { return lock_.keyState; }
    // The keyboard hook clears the modifier: a key of the computer's keyboard ends the digits'
    // steering of a panel the keys opened. The lock screen's and the exit prompt's states stay,
    // so that the control keyboard stays ignored while the client is locked.
    void ClearModifier();
    bool PtzMode() const { return ptzMode_; }
    // The digits typed in the number entry in progress.
    const std::string& Digits() const { return digits_; }

private:
    void Act(const SerialKeyEvent& event);
    void ActDigit(const SerialKeyEvent& event);
    void ActClear();
    void ActEnter();
    void ActNumbered(const SerialKeyEvent& event);
    void TogglePanel(int key);
    void ActArrow(const SerialKeyEvent& event);
    void ActLock();
    void ActExit();
    void MoveControl(int step);
    bool PopupUp() const { return lock_.keyState == kKeyLock || lock_.keyState == kKeyExit; }
    bool InDialog() const { return context_ == kContextLogin || context_ == kContextDialog; }
    void ClosePopupKeepingState();

    ISerialKeyboardHost& Host();

    ISerialKeyboardHost* host_;
    KeyboardLockState lock_;
    int context_ = kContextNone;
    HWND contextWindow_ = 0;
    std::vector<HWND> controls_;
    size_t current_ = 0;
    int entryCode_ = 0;
    std::string digits_;
    bool treePanelOpened_ = false;
    bool infoPanelOpened_ = false;
    bool ptzMode_ = false;
};

// The dialogs' registrations with the keyboard (client/services/keyboardcontext.h) reaching a
// keyboard: a dialog mode with its fields, the first current, and a clicked field made current.
class CKeyboardContextSink : public IKeyboardContextSink {
public:
    explicit CKeyboardContextSink(CSerialKeyboard& keyboard) : keyboard_(keyboard) {}
    void SetContext(int mode, HWND dialog, const std::vector<HWND>& fields) override
    {
        keyboard_.SetContext(mode, dialog, fields);
    }
    void SelectField(HWND window) override { keyboard_.SetCurrentControl(window); }

private:
    CSerialKeyboard& keyboard_;
};
