// CPlaybackDlg: the playback window. A grid of four video windows (control 1000) plays a camera's
// recordings by file or by time, one window alone or up to four in step; the record type filter
// buttons with their legend colours choose what the time line and the record list show; the
// window is where every answer and notification of playback, record search, tag and download
// requests arrives (the main window's Playback receiver) and is handed to the panel that asked.
// The panels it hosts (control bar, slider, time line, record search, record list, download
// list) are reached through PlaybackParts; the main window, the data store, the window records and
// the decode channels through Services. Made once by the bottom tool bar's Playback button, then
// shown and hidden. UI thread only; only the tag save state is read from another dialog's thread
// and has its own lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/playback/playbackanswers.h"
#include "client/playback/playbackbmp.h"
#include "client/playback/playbackids.h"
#include "client/playback/playbackpanelwindow.h"
#include "client/playback/playbackparts.h"
#include "client/playback/playbackservices.h"
#include "client/playback/playbackstarter.h"
#include "client/playback/playbackwindowhost.h"
#include "client/services/mainwndsinks.h"
#include "client/shell/clientcontext.h"
#include "client/video/drelmarctrl.h"
#include "model/datastore/datastorerecords.h"
#include "platform/component/component.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/skinbutton.h"

class ClientContext;
class CDataCenter;
class CDecodeChannel;
class CDecodeChannelTable;
class CPlaybackAnswerHandler;
class CPlaybackDownloads;
class CPlaybackLayout;
class CPlaybackSeeker;
class CPlaybackStarter;
class CVideoWindowRecords;
class IMainWindowServices;
struct WND_VIDEO_INFO;
namespace qel::videownd {
class CVideoWndCtrl;
}

class CPlaybackDlg : public CMyDialog,
                     public ILogicEventSink,
                     public qel::component::IEventSink,
                     private IPlaybackWindowHost {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPlaybackDlg)
    static constexpr int kDecodeChannels = 64;
    // The id of the seek timer (OnTimer).
    using IPlaybackWindowHost::kSeekTimer;

    // What the window asks of the rest of the client; DefaultServices wires the process's.
    using Services = PlaybackServices;
    // The decode channels are the table handed (its channels made when the window opens).
    static Services DefaultServices(const ClientContext& context, IMainWindowServices* main,
                                    CDecodeChannelTable* channels);
    // The window's decode channels are those of the table (made when the window opens).
    static void UseChannelTable(Services& services, CDecodeChannelTable* channels);

    explicit CPlaybackDlg(Services services, PlaybackParts parts = {});
    ~CPlaybackDlg() override;
    static void RegisterTemplate();
    BOOL Create(CWnd* parent);
    // The window as each panel it hosts sees it: the parent of their controls and the few calls
    // each makes (each call is the window's own below).
    PlaybackPanelWindows PanelWindows();

    // ---- The main window ----
    void OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) override;
    void OnLogicNotify(const LOGIC_COMMAND& record) override;
    void ClearResource() override;
    void ReloadSearchTrees();
    // Logged in again (the organisation taken again): the search trees reload and the downloads
    // that ClearResource stopped go on.
    void OnRelogin() override;
    // The close command: may ask first; true when the window was hidden.
    bool CloseWindow();

    // ---- The grid (the window's own control, or the one handed) ----
    void SetGrid(IPlaybackGrid* grid) { grid_ = grid != nullptr ? grid : &noGrid_; }
    IPlaybackGrid& Grid() override { return *grid_; }
    void OnGridClick();
    void OnGridDoubleClick();

    // ---- Playback (start, stop, seek) ----
    bool StartFilePlayback(const PLAYBACK_FILE_REQUEST& request, int source, int offset);
    bool StartMultiPlay();
    // The tag search's video: the held query's records on the time line and played in the window
    // from start to the end of its day as StartMultiPlay plays one query, under the "All" view;
    // false when nothing was started.
    bool StartTagVideo(int window, int32_t sequence, int64_t start, int source);
    bool StopPlayback(int32_t playbackId, bool final, int next);
    bool StopTimePlayback(int32_t playbackId, bool refresh);
    bool StopSynchronousPlaybacks();
    void CloseWindowPlayback(int window);
    void SeekPlayByTime(int hour, int minute, int second, bool useTimer);
    bool GetPlayedTime(int* hour, int* minute, int* second);
    void RestoreSpeed(int window);
    int OpenLocalFile(int window, const std::string& path);
    bool CloseLocalFile(int window, bool stopOnly);
    void OnTimer(UINT_PTR id) override;
    void RefreshWindowAfterFailure(int window) override;
    void StopPlaybacksOfId(const std::string& id, bool isDevice, bool showText);
    void UpdateDevTreeImage(const std::string& id, int32_t a, int32_t b) override;

    // ---- Search pages ----
    // The page the operator leaves stores its filter button's caption and mode (1 by device, 0 by
    // channel) here; the page shown next takes them.
    void SetSearchFilter(const std::string& caption, int mode);
    const std::string& SearchCaption() const;
    int FilterMode() const;
    int SearchMode() const;
    void ShowRecordSearch();
    void ShowAlarmSearch();
    void ShowLocalRecordSearch();
    void ShowTagSearch();
    void ShowRecordList();
    // The search pages' buttons (10030 record, 10031 alarm, 10088 local record, 10089 tag search):
    // whether that page was handed, and the switch to it.
    bool HasSearchPage(UINT command) const;
    void ShowSearchPage(UINT command);

    // ---- Downloads ----
    bool AddFileDownloads(const PLAYBACK_FILE_REQUEST& request, int source);
    bool AddTimeSpanDownload(int32_t sequence);

    // The "-cam" value of the start option: selected in the record search.
    void SelectCamera(const std::string& cameraId);

    // ---- Type filter and panels ----
    void SelectTypeFilter(int filter);
    int TypeFilter() const override { return typeFilter_; }
    void RefreshTypeView(int32_t sequence);
    void SetSliderShown(bool shown) override;
    bool SliderShown() const { return sliderShown_; }
    void ToggleDownloadList();
    void ShowDownloadList() override;
    bool DownloadListShown() const { return downloadListShown_; }
    int GetTagSaveState();
    void SetTagSaveState(int state) override;

    // ---- State the panels read ----
    WND_VIDEO_INFO* Record(int window) override;
    bool SeekTimerRunning() const;
    // A switch to the next record file waits for its start answer.
    bool FileSwitchPending() const;
    const std::string& RecordFolder() const { return services_.recordFolder; }
    int SendCommand(LOGIC_COMMAND& command) override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnClose() override;
    void OnDestroy() override;
    void OnShowWindow(BOOL show, UINT status) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Events of control 1000.
    void OnEvent(qel::component::DISPID event, const std::vector<qel::component::Variant>& args) override;

private:
    class ControlGrid;

    // What the window's helpers ask of it.
    const PlaybackServices& Client() const override { return services_; }
    CWnd& Window() override { return *this; }
    int Box(const std::string& text, UINT style) override;
    int32_t NextNumber() override;
    CDecodeChannel* ChannelOf(int window) override;
    void UpdatePanels() override;
    void ShowWindowTextTr(int window, const std::string& text) override;
    void ResetTypeFilter() override { SelectTypeFilter(playbackrules::kFilterAll); }
    void CancelPendingSeek() override;

    class AbsentPanels;
    class PanelSide;
    // The starter, the seeker, the downloads, the answer handler and the layout, each handed the
    // data store's look-ups and the panels it uses.
    void MakeHelpers();

    Services services_;
    std::unique_ptr<AbsentPanels> absent_;  // what stands for the panels not handed
    PlaybackParts parts_;
    std::unique_ptr<PanelSide> panelSide_;  // the panels' side of the window (PanelWindows)
    IPlaybackGrid noGrid_;
    IPlaybackGrid* grid_ = &noGrid_;
    std::unique_ptr<ControlGrid> controlGrid_;
    std::unique_ptr<qel::videownd::CVideoWndCtrl> ctrl_;
    CDrelmarctrl1 control_;
    CPlaybackBmp skin_;  // the window's close button, where the skin puts it

    bool sliderShown_ = false;
    bool enlarged_ = false;
    bool downloadListShown_ = false;
    int typeFilter_ = playbackrules::kFilterAll;
    std::mutex tagLock_;
    int tagSaveState_ = 0;  // guarded by tagLock_

    std::unique_ptr<CPlaybackStarter> starter_;
    std::unique_ptr<CPlaybackSeeker> seeker_;
    std::unique_ptr<CPlaybackAnswerHandler> answers_;
    std::unique_ptr<CPlaybackDownloads> downloads_;
    std::unique_ptr<CPlaybackLayout> layout_;
};
