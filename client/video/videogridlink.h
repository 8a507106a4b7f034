// The live grid's links to the main window: the video-window control as the main window uses it
// (selected window, window texts and states, the window under a point, closing every window) and
// the live-video handler as the receiver of the main window's live answers and notifications.
#pragma once

#include <functional>
#include <utility>

#include "client/services/mainwndsinks.h"

class CDrelmarctrl1;
class CMonitorHandler;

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
    // The grid's control and handler, and its look-up of the shown window under a screen point.
    CGridVideoControl(CDrelmarctrl1& control, CMonitorHandler& handler, std::function<int(POINT)> windowAt)
        : control_(control), handler_(handler), windowAt_(std::move(windowAt))
    {
    }
    int GetSelectedWindow(HWND* render) override;
    void ClearWindowTitle(int window) override;
    void SetWindowState(int window, BOOL flag) override;
    int ShowWindowText(int window, const std::string& text, COLORREF colour) override;
    int WindowFromScreenPoint(POINT screenPoint) override;
    void CloseAllWindows() override;

private:
    CDrelmarctrl1& control_;
    CMonitorHandler& handler_;
    std::function<int(POINT)> windowAt_;
};
