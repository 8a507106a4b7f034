// PlaybackServices: what the playback window and its helpers ask of the rest of the client (the
// main window, the data store, the playback window records, the decode channels, the counters,
// translation, the message box, the tick and the window's timers, the record folder and the
// skin file). CPlaybackDlg::DefaultServices fills it from the client context; tests fill it with
// doubles.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/shell/clientcontext.h"
#include "logic/core/logicmessage.h"
#include "platform/ui/wintypes.h"

class CDataCenter;
class CDecodeChannel;
class CVideoWindowRecords;
class IMainWindowServices;

struct PlaybackServices {
    // The client context the services were made from (null in a test that gives none).
    const ClientContext* context = nullptr;
    IMainWindowServices* main = nullptr;
    CDataCenter* store = nullptr;
    CVideoWindowRecords* records = nullptr;  // the playback records 0..3 serve the grid
    std::function<CDecodeChannel*(int window)> channel;
    // Makes the decode channels (at least count) when the window opens; absent: nothing made.
    std::function<void(int count)> makeChannels;
    std::function<int32_t()> nextNumber;  // the configuration's interlocked counter
    // Download tasks' file index counter: taken (the new value) and given back.
    std::function<int32_t()> takeFileIndex;
    std::function<void()> returnFileIndex;
    Translator translate;
    // The skinned message box "System Prompt"; IDYES / IDNO / IDOK.
    std::function<int(const std::string& text, UINT style)> messageBox;
    std::function<uint32_t()> tick;  // milliseconds
    std::function<bool()> talkRunning;
    std::function<void()> stopAllSound;
    // Timer 3 of the window; absent: the window's own timers.
    std::function<void(UINT_PTR id, UINT ms)> startTimer;
    std::function<void(UINT_PTR id)> killTimer;
    // The playback right of a camera; absent: the data store's.
    std::function<bool(const std::string& id, bool isDevice)> playbackRight;
    // The text of a failed answer (the event texts of the main window).
    std::function<std::string(const LOGIC_COMMAND& answer)> eventText;
    std::string recordFolder;  // downloads and local recordings are written below it
    std::string skinFile;      // "playback_config.ini" of the interface set in use
};
