// IPlaybackWindowHost: what the playback window's helpers (the starter, the seeker, the answer
// handler, the downloads and the layout) ask of the window that owns them. Each helper keeps the
// state it changes and is handed the data store's entries and the panels it uses when it is made;
// the window keeps what several of them read (the grid, the window records, the type filter) and
// hands it out only through this interface. The window implements it privately; UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "client/playback/playbackanswers.h"
#include "client/playback/playbackparts.h"
#include "client/playback/playbackservices.h"

class CDecodeChannel;
class CWnd;
struct WND_VIDEO_INFO;

class IPlaybackWindowHost {
public:
    static constexpr UINT_PTR kSeekTimer = 3;
    static constexpr UINT kSeekTimerMs = 300;
    static constexpr uint32_t kSeekQuietMs = 2000;  // the played time is not read back after a seek
    // Request modes of slot 2.
    static constexpr int32_t kByFile = 0;
    static constexpr int32_t kByTime = 1;
    static constexpr int32_t kDownloadFile = 2;
    static constexpr int32_t kDownloadTime = 3;

    // The rest of the client, as the window was handed it.
    virtual const PlaybackServices& Client() const = 0;
    virtual IPlaybackGrid& Grid() = 0;
    // The window itself, for its handle, timers, controls and painting.
    virtual CWnd& Window() = 0;
    virtual WND_VIDEO_INFO* Record(int window) = 0;
    virtual CDecodeChannel* ChannelOf(int window) = 0;
    virtual int32_t NextNumber() = 0;
    // The message box "System Prompt".
    virtual int Box(const std::string& text, UINT style) = 0;
    virtual int SendCommand(LOGIC_COMMAND& command) = 0;
    // The control bar and the slider follow the selected window.
    virtual void UpdatePanels() = 0;
    virtual void ShowWindowTextTr(int window, const std::string& text) = 0;
    virtual void SetSliderShown(bool shown) = 0;
    virtual int TypeFilter() const = 0;
    // "All" chosen as its button does (the tag search's video): the time line and the record list
    // show the time line's query anew.
    virtual void ResetTypeFilter() = 0;
    virtual void ShowDownloadList() = 0;
    // The window's operations an answer or a notification leads to.
    virtual void ClearResource() = 0;
    virtual void OnRelogin() = 0;
    virtual void UpdateDevTreeImage(const std::string& id, int32_t a, int32_t b) = 0;
    virtual void RefreshWindowAfterFailure(int window) = 0;
    virtual void SetTagSaveState(int state) = 0;
    // A seek waiting for the seek timer is dropped (a new start or a stop).
    virtual void CancelPendingSeek() = 0;

protected:
    ~IPlaybackWindowHost() = default;
};
