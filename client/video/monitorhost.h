// What the live-video handler's parts (its events, its recorder) reach of the handler: the grid,
// the video-window control, the main window, the data store, the client context, the window
// records, the texts' language and the command path. The handler hands each part a host of its
// own (each part's IHost adds what only that part asks for). UI thread only.
#pragma once

#include <string>

#include "client/video/monitorsink.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logicmessage.h"

class CDataCenter;
class CDrelmarctrl1;
class ClientContext;
class IMainWindowServices;

class IMonitorHost {
public:
    virtual ~IMonitorHost() = default;

    // Each may be null: that part is not wired (tests, a handler without a grid).
    virtual IMonitorSink* Sink() = 0;
    virtual CDrelmarctrl1* Control() = 0;
    virtual IMainWindowServices* Main() = 0;
    virtual CDataCenter* Store() = 0;
    virtual const ClientContext* Context() = 0;
    // The live record of a grid window; null outside the grid.
    virtual WND_VIDEO_INFO* Record(int window) = 0;
    virtual std::string Translate(const std::string& text) = 0;
    // Submits a command as the handler's own (a request gets its sequence there).
    virtual int Send(LOGIC_COMMAND& command) = 0;
    // A notice and an information line: the main window's, else the program's.
    virtual void ShowNotice(const std::string& text) = 0;
    virtual void AddInfoText(const std::string& text) = 0;
};
