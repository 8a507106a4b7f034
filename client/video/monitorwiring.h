// MonitorWiring: what the live-video handler is wired to (the grid, the video-window control, the
// main window, the data store, the client context, the local database, the window records, the
// texts' language and colour) and the routes over them that the handler and its parts (the
// events, the recorder) share: commands, notices and information lines, a window's state, repaint
// and text. The handler owns one, its setters fill it, and it hands its parts a reference, so a
// part reaches what is wired at the time of a call. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "client/shell/clientcontext.h"
#include "client/video/monitorsink.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logicmessage.h"

class CDataCenter;
class CDrelmarctrl1;
class CLocalDataBase;
class IMainWindowServices;

struct MonitorWiring {
    // Each may be null: that part is not wired (tests, a handler without a grid).
    IMonitorSink* sink = nullptr;
    CDrelmarctrl1* control = nullptr;
    IMainWindowServices* main = nullptr;
    CDataCenter* store = nullptr;
    const ClientContext* context = nullptr;
    CLocalDataBase* localDataBase = nullptr;  // the one set (see LocalDataBase)
    CVideoWindowRecords* records = nullptr;   // the live records in use; set by the handler
    Translator translate;
    COLORREF textColour = 0x438F32;  // of the texts written into windows ("Opening the video")

    // The live record of a grid window; null outside the grid.
    WND_VIDEO_INFO* Record(int window) const { return records->GetWindowInfo(window); }
    // Submits a command through the main window, else the program's command path (-1: none).
    int Send(LOGIC_COMMAND& command) const;
    // A notice and an information line: the main window's, else the program's.
    void ShowNotice(const std::string& text) const;
    void AddInfoText(const std::string& text) const;
    // The local database rows are filed into: the one set, else the configuration's (none without
    // a context).
    CLocalDataBase* LocalDataBase() const;
    // A window's background state, repaint and text through the control (nothing without one).
    void SetState(int window, BOOL showBackground) const;
    void Repaint(int window) const;
    void ShowText(int window, const std::string& text, COLORREF colour) const;
    // The main window's timer of a window (its re-open timer) killed.
    void KillMainTimer(int window) const;
    // The camera is an IPC device itself (without a store: isDevice).
    bool IsIpcCamera(const std::string& cameraId, int isDevice) const;
    // Sends a window's stop (1002, 1005, 1007) for the camera; -1 for an empty camera id.
    int SendStop(int32_t code, const std::string& cameraId, int streamType, int window, int32_t slot1) const;
};
