// What the control keyboard's keys reach on the UI thread: the main window and its popup, the
// video grid, the PTZ helper, the device tree panel, the context dialogs' controls, the message
// boxes and the settings. client/app implements it over the running client; tests record the
// calls. Every operation has a harmless default. UI thread only.
#pragma once

#include <string>

#include "platform/ui/wintypes.h"

class ISerialKeyboardHost {
public:
    virtual ~ISerialKeyboardHost() = default;

    // ---- The main window ----
    virtual void SendMainCommand(UINT command) { (void)command; }
    virtual void PostMainMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        (void)message;
        (void)wParam;
        (void)lParam;
    }
    // The lock popup (0x472) and its password edit.
    virtual void ClosePopup() {}
    virtual void PopupCommand(UINT command) { (void)command; }
    virtual void PopupKey(UINT virtualKey) { (void)virtualKey; }
    // Notices and the information line.
    virtual void ShowNotice(const std::string& text) { (void)text; }
    virtual void AddInfoText(const std::string& text) { (void)text; }
    // A warning box titled "System Prompt".
    virtual void WarningBox(const std::string& text) { (void)text; }
    // Answers the "System Prompt" message box that is open (command 6 IDYES, 7 IDNO); false when
    // none is open.
    virtual bool AnswerSystemPrompt(int command)
    {
        (void)command;
        return false;
    }

    // ---- The video grid ----
    // The layout's window count, the first window of the shown page and the selected window
    // (0-based; -1 none).
    virtual int LayoutWindows() { return 1; }
    virtual int PageFirstWindow() { return 0; }
    virtual int SelectedWindow() { return -1; }
    virtual void SelectWindow(int window) { (void)window; }
    // Opens the camera with this number in the window; false when it cannot.
    virtual bool OpenCamera(int window, const std::string& cameraId)
    {
        (void)window;
        (void)cameraId;
        return false;
    }
    virtual void SendGridCommand(UINT command) { (void)command; }
    // The grid's picture-dialog flag.
    virtual bool PictureDialogOpen() { return false; }

    // ---- PTZ ----
    virtual void PtzOperate(int operation, int value)
    {
        (void)operation;
        (void)value;
    }
    virtual void PtzGotoPreset(int preset) { (void)preset; }
    virtual void PtzToggleCruise(int cruise) { (void)cruise; }
    // The PTZ panel's window follows the selection; a command to the panel when it exists.
    virtual void SetPtzPanelWindow(int window) { (void)window; }
    virtual void SendPtzPanelCommand(UINT command) { (void)command; }

    // ---- The two panels the keyboard opens: 22 the device tree, 27 the information centre ----
    virtual bool PanelVisible(int key)
    {
        (void)key;
        return false;
    }
    virtual void HidePanel(int key) { (void)key; }
    // The device tree panel steered by digits: 2/8 previous/next visible item, 4/6 previous/next
    // tab page, 5 expand or open the selected item.
    virtual void SteerDeviceTree(int digit) { (void)digit; }
    // The information centre steered by digits: 2/8 the up and down arrow keys to the list of its
    // current page, 4/6 its previous and next page (of six), 5 its command 11026.
    virtual void SteerInfoCentre(int digit) { (void)digit; }

    // ---- Settings and monitor projects ----
    virtual bool GlobalAlarmEnabled() { return true; }
    virtual void SetGlobalAlarmEnabled(bool on) { (void)on; }
    // Starts the n-th project of the monitor scheme (1-based); stops the running one.
    virtual void StartMonitorProject(int number) { (void)number; }
    virtual void StopMonitorProject() {}
    virtual void OpenProjectMenu() {}

    // ---- Context dialogs ----
    // The Win32 class of a control ("ComboBox", "Edit", ...); a key pressed on it; its focus.
    virtual std::string ControlClass(HWND control)
    {
        (void)control;
        return {};
    }
    virtual void ControlKey(HWND control, UINT virtualKey)
    {
        (void)control;
        (void)virtualKey;
    }
    virtual void FocusControl(HWND control) { (void)control; }
    virtual void PostCommand(HWND window, UINT command)
    {
        (void)window;
        (void)command;
    }
};
