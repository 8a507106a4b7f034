// The live grid's links to the main window: the video-window control as the main window uses it
// (selected window, window texts and states, the window under a point, closing every window) and
// the live-video handler as the receiver of the main window's live answers and notifications.
#pragma once

#include "client/services/mainwndsinks.h"

class CMonitorHandler;
class CVideoDisplayDlg;

class CMonitorEventSink : public ILogicEventSink {
public:
    explicit CMonitorEventSink(CMonitorHandler& handler) : handler_(handler) {}
    void OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) override;
    void OnLogicNotify(const LOGIC_COMMAND& record) override;

private:
    CMonitorHandler& handler_;
};

class CGridVideoControl : public IVideoWindowControl {
public:
    explicit CGridVideoControl(CVideoDisplayDlg& grid) : grid_(grid) {}
    int GetSelectedWindow(HWND* render) override;
    void ClearWindowTitle(int window) override;
    void SetWindowState(int window, BOOL flag) override;
    int ShowWindowText(int window, const std::string& text, COLORREF colour) override;
    int WindowFromScreenPoint(POINT screenPoint) override;
    void CloseAllWindows() override;

private:
    CVideoDisplayDlg& grid_;
};
