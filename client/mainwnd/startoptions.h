// The command line's start options: "-hide" sends the main window to the background, "-op
// Monitor" with "-cam ID" opens that camera in a one-window grid, with "-devname NAME" or "-devid
// ID" the channels of that device in the first windows. ApplyCommandLine runs once at start;
// OpenCommandLineVideo ten milliseconds later. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "client/shell/clientcontext.h"
#include "model/datastore/datastorerecords.h"

class CDataCenter;
class CMonitorHandler;
class CDrelmarctrl1;

struct StartOptions {
    bool present = false;  // the command line was not empty
    bool hide = false;
    std::string op, cam, devName, devId;
    bool deviceFound = false;
    DEVICE_INFO device{};
};

// What the start options act on.
struct StartOptionTargets {
    CDataCenter* store = nullptr;
    // The grid's layout: one window (keeping the selection), or the smallest that holds a count.
    std::function<void()> setOneWindow;
    std::function<void(int count)> setLayoutForCount;
    std::function<void(const std::string& text, const std::string& caption)> messageBox;
    Translator translate;
};

// Reads the switches and prepares the grid; a device named but not known is told in a message box.
StartOptions ApplyCommandLine(const std::string& commandLine, const StartOptionTargets& targets);

// True for "-op Playback" (any case): the playback window opens with the "-cam" value.
bool WantsPlayback(const StartOptions& options);

// Opens what the options asked for in the live grid: the camera in window 0, or the device's
// channels in windows 0 to 35. Returns the number of windows opened.
int OpenCommandLineVideo(const StartOptions& options, CMonitorHandler& handler, CDataCenter* store,
                         CDrelmarctrl1* control);
