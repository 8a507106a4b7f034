/*
 * Holds the playback window together and leaves most of the work to five helpers that it builds
 * over the services and panels it is handed. Calls from the panels come in through PanelSide,
 * clicks through OnEvent, and answers and notices through the main window's receiver; each is
 * passed to the helper in charge, which calls back through the window. The window itself keeps the
 * grid in use, the type filter, which pane shows and the tag save state. Panels that are not
 * handed in are replaced by ones that do nothing, so the code calls parts_ without null checks.
 * Closing only hides the window; OnDestroy lets go of the video control.
 */
#include "client/playback/playbackdlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <memory>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "client/playback/playbackanswerhandler.h"
#include "client/playback/playbackdownloads.h"
#include "client/playback/playbackfields.h"
#include "client/playback/playbacklayout.h"
#include "client/playback/playbackseeker.h"
#include "client/playback/playbackstarter.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/logicmodules.h"
#include "client/shell/mainwindowservices.h"
#include "client/shell/requestnumbers.h"
#include "client/shell/userdatabase.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/playback/decodechannel.h"
#include "logic/playback/playbackrequests.h"
#include "model/datastore/datacenter.h"
#include "model/datastore/devicecodes.h"
#include "model/organization/rightcodes.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/ui/gdi.h"
#include "platform/videownd/videowndctrl.h"
#include "platform/videownd/videowndids.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/windowcodes.h"

using playbackrules::kGridWindows;
using playbackwnd::Text;

// The grid on the window's own control 1000.
class CPlaybackDlg::ControlGrid : public IPlaybackGrid {
public:
    // Keeps a reference and a bare pointer, so it must not be used once the window's control is
    // gone; OnDestroy moves grid_ away from it for that reason.
    ControlGrid(CDrelmarctrl1& control, CWnd* window) : control_(control), window_(window) {}
    int SelectedWindow() override { return control_.GetSelectedWindow(); }
    void Select(int window) override { control_.SelectWindow(window); }
    HWND RenderHandle(int window) override { return static_cast<HWND>(control_.GetRenderHandle(window)); }
    void ShowBackground(int window, bool background) override { control_.SetWindowState(window, background); }
    void Repaint(int window) override { control_.RepaintWindow(window); }
    void SetText(int window, const std::string& text) override { control_.SetWindowText(window, text); }
    void Enlarge(bool enlarge) override { control_.Enlarge(enlarge); }
    // Shows or hides the whole video control, not one of its windows, and does nothing while that
    // control has no handle.
    void Show(bool show) override
    {
        if (window_ != nullptr && window_->GetSafeHwnd() != 0)
            window_->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }

private:
    CDrelmarctrl1& control_;
    CWnd* window_;
};

// Builds the services from the running client. The functions keep pointers and references into the
// context, so the context has to outlive the window that takes them. Without a current logic
// module the store stays null, and the window still works, with what needs the store switched off.
CPlaybackDlg::Services CPlaybackDlg::DefaultServices(const ClientContext& context, IMainWindowServices* main,
                                                     CDecodeChannelTable* channels)
{
    CClientConfig* config = &context.Config();
    Services s;
    s.context = &context;
    s.main = main;
    if (CLogicMdl* logic = context.LogicModules().GetCurrentLogicMdl())
        s.store = logic->GetDataCenter();
    UseChannelTable(s, channels);
    CRequestNumbers* numbers = &context.RequestNumbers();
    s.nextNumber = [numbers] { return numbers->Next(); };
    CUserDataBase* userDataBase = &context.UserDataBase();
    s.takeFileIndex = [userDataBase] { return userDataBase->TakeFileIndex(); };
    s.returnFileIndex = [userDataBase] { userDataBase->ReturnFileIndex(); };
    s.translate = [&context](const std::string& text) { return context.Tr(text); };
    s.stopAllSound = [] { StopAllSound(); };
    // Copies the store pointer at this moment, so s.store has to be set before this line. Without
    // a store there is nothing to look names up in, and the answer's own text is used.
    s.eventText = [store = s.store, &context](const LOGIC_COMMAND& answer) {
        if (store == nullptr)
            return records::PlaybackAnswerText::Read(answer).text;
        CDataStoreEventTextContext textContext(*store, &context.Language());
        return FormatEventText(answer, textContext);
    };
    s.recordFolder = config->RecordFolder();
    return s;
}

// Without a table both functions stay empty: ChannelOf then returns null and OnInitDialog creates
// no channels.
void CPlaybackDlg::UseChannelTable(Services& services, CDecodeChannelTable* channels)
{
    if (channels == nullptr)
        return;
    services.channel = [channels](int window) { return channels->GetChannel(window); };
    // Asks for channels only when the table holds fewer than count, so opening the window again
    // over a table that is large enough leaves the channels in it alone.
    services.makeChannels = [channels](int count) {
        if (channels->ChannelCount() < count)
            channels->CreateChannels(count);
    };
}

// What stands for each panel the window is made without: it does nothing.
class CPlaybackDlg::AbsentPanels {
public:
    // The parts with these in the places of the panels not handed.
    PlaybackParts FillIn(PlaybackParts parts)
    {
        // A panel that was handed in is kept; only a null is replaced. After this none of the nine
        // panel pointers is null, while the other members, such as alarmSequence, pass through
        // unchanged and may still be empty.
        parts.controlBar = parts.controlBar != nullptr ? parts.controlBar : &controlBar_;
        parts.slider = parts.slider != nullptr ? parts.slider : &slider_;
        parts.timeLine = parts.timeLine != nullptr ? parts.timeLine : &timeLine_;
        parts.recordSearch = parts.recordSearch != nullptr ? parts.recordSearch : &recordSearch_;
        parts.recordList = parts.recordList != nullptr ? parts.recordList : &recordList_;
        parts.downloadList = parts.downloadList != nullptr ? parts.downloadList : &downloadList_;
        parts.alarmSearch = parts.alarmSearch != nullptr ? parts.alarmSearch : &alarmSearch_;
        parts.localSearch = parts.localSearch != nullptr ? parts.localSearch : &localSearch_;
        parts.tagSearch = parts.tagSearch != nullptr ? parts.tagSearch : &tagSearch_;
        return parts;
    }
    // Whether the part stands for a panel not handed.
    bool Stands(const void* part) const
    {
        // Compares addresses, so the argument must be a pointer as stored in parts_. This is the
        // one way to tell a missing panel, since FillIn leaves no null to test for.
        const void* const standIns[] = {&controlBar_,   &slider_,      &timeLine_,    &recordSearch_, &recordList_,
                                        &downloadList_, &alarmSearch_, &localSearch_, &tagSearch_};
        return std::find(std::begin(standIns), std::end(standIns), part) != std::end(standIns);
    }

private:
    IPlaybackControlBar controlBar_;
    IPlaybackSlider slider_;
    IPlaybackTimeLine timeLine_;
    IPlaybackRecordSearch recordSearch_;
    IPlaybackRecordList recordList_;
    IPlaybackDownloadList downloadList_;
    IPlaybackAlarmSearch alarmSearch_;
    IPlaybackSearchPage localSearch_;
    IPlaybackTagSearch tagSearch_;
};

// The window as the panels see it: each panel's few calls, every one the window's own.
class CPlaybackDlg::PanelSide final : public IPlaybackTimeLineWindow,
                                      public IPlaybackSliderWindow,
                                      public IPlaybackControlWindow,
                                      public IPlaybackListsWindow,
                                      public IPlaybackSearchWindow,
                                      public IPlaybackRecordSearchWindow,
                                      public IPlaybackTagWindow {
public:
    // Keeps a reference to the window and no state of its own. Where several of the interfaces
    // declare the same call, such as Record, the single override here answers for all of them.
    explicit PanelSide(CPlaybackDlg& window) : w_(window) {}

    // The same object fills every place after the first, each time as another of its interfaces.
    // What is returned leads back to this object, so it is good only while the window lives.
    PlaybackPanelWindows Windows() { return {w_, *this, *this, *this, *this, *this, *this, *this}; }

    // The grid, the windows' records and the requests.
    IPlaybackGrid& Grid() override { return w_.Grid(); }
    WND_VIDEO_INFO* Record(int window) override { return w_.Record(window); }
    int SendCommand(LOGIC_COMMAND& command) override { return w_.SendCommand(command); }
    // Playing and seeking.
    void SeekPlayByTime(int hour, int minute, int second, bool useTimer) override
    {
        w_.SeekPlayByTime(hour, minute, second, useTimer);
    }
    bool StartMultiPlay() override { return w_.StartMultiPlay(); }
    bool GetPlayedTime(int* hour, int* minute, int* second) override { return w_.GetPlayedTime(hour, minute, second); }
    bool StartFilePlayback(const PLAYBACK_FILE_REQUEST& request, int source, int offset) override
    {
        return w_.StartFilePlayback(request, source, offset);
    }
    bool StartTagVideo(int window, int32_t sequence, int64_t start, int source) override
    {
        return w_.StartTagVideo(window, sequence, start, source);
    }
    bool StopPlayback(int32_t playbackId, bool final, int next) override
    {
        return w_.StopPlayback(playbackId, final, next);
    }
    bool StopTimePlayback(int32_t playbackId, bool refresh) override
    {
        return w_.StopTimePlayback(playbackId, refresh);
    }
    bool StopSynchronousPlaybacks() override { return w_.StopSynchronousPlaybacks(); }
    void StopPlaybacksOfId(const std::string& id, bool isDevice, bool showText) override
    {
        w_.StopPlaybacksOfId(id, isDevice, showText);
    }
    int OpenLocalFile(int window, const std::string& path) override { return w_.OpenLocalFile(window, path); }
    bool CloseLocalFile(int window, bool stopOnly) override { return w_.CloseLocalFile(window, stopOnly); }
    bool FileSwitchPending() const override { return w_.FileSwitchPending(); }
    // The panes and the pages.
    bool SliderShown() const override { return w_.SliderShown(); }
    void ToggleDownloadList() override { w_.ToggleDownloadList(); }
    void ShowDownloadList() override { w_.ShowDownloadList(); }
    bool DownloadListShown() const override { return w_.DownloadListShown(); }
    bool AddFileDownloads(const PLAYBACK_FILE_REQUEST& request, int source) override
    {
        return w_.AddFileDownloads(request, source);
    }
    void ShowRecordList() override { w_.ShowRecordList(); }
    void ShowSearchPage(UINT command) override { w_.ShowSearchPage(command); }
    bool HasSearchPage(UINT command) const override { return w_.HasSearchPage(command); }
    void SetSearchFilter(const std::string& caption, int mode) override { w_.SetSearchFilter(caption, mode); }
    void RefreshTypeView(int32_t sequence) override { w_.RefreshTypeView(sequence); }
    // The tagging dialog's save state.
    int GetTagSaveState() override { return w_.GetTagSaveState(); }
    void SetTagSaveState(int state) override { w_.SetTagSaveState(state); }

private:
    CPlaybackDlg& w_;
};

// FillIn runs on absent_ while parts_ is being initialised, so absent_ must be declared before
// parts_ in the class: members are initialised in the order of their declaration, not of this
// list. MakeHelpers reads services_ and parts_ and therefore waits for the body. The template is
// registered here so that it is known before Create asks for it.
CPlaybackDlg::CPlaybackDlg(Services services, PlaybackParts parts)
    : CMyDialog(IDD_PLAYBACK, nullptr),
      services_(std::move(services)),
      absent_(std::make_unique<AbsentPanels>()),
      parts_(absent_->FillIn(std::move(parts))),
      panelSide_(std::make_unique<PanelSide>(*this))
{
    MakeHelpers();
    RegisterTemplate();
}

// Makes the helpers in the order of their needs: the seeker takes the starter, and the answer
// handler takes the starter, the seeker and the downloads. They receive the store and panel
// pointers as they are now, so a later change to services_ or parts_ would not reach them.
void CPlaybackDlg::MakeHelpers()
{
    IPlaybackWindowHost& host = *this;
    CDataCenter* const store = services_.store;
    // False both without a store and when the store reports anything but 0; the caller may read
    // the record only after true.
    auto deviceInfo = [store](const std::string& deviceId, DEVICE_INFO* out) {
        return store != nullptr && store->GetDeviceInfo(deviceId.c_str(), out) == 0;
    };
    auto title = [store](const char* id, bool isDevice) {
        // Zero-filled, so without a store the title comes out as an empty string.
        char text[256] = {};
        if (store != nullptr)
            store->GetTitle(id, isDevice, text, sizeof(text));
        return std::string(text);
    };
    // A check handed in with the services wins over the store's. In the store's check only
    // RIGHT_CHECK_GRANTED counts as a yes, and without a store the right is refused.
    std::function<bool(const std::string&, bool)> playbackRight = services_.playbackRight;
    if (!playbackRight)
        playbackRight = [store](const std::string& id, bool isDevice) {
            return store != nullptr && store->CheckPlaybackRight(id.c_str(), isDevice, false) == RIGHT_CHECK_GRANTED;
        };
    starter_ = std::make_unique<CPlaybackStarter>(host, PlaybackStarterLinks{.queries = store,
                                                                             .deviceInfo = deviceInfo,
                                                                             .playbackRight = std::move(playbackRight),
                                                                             .alarmSequence = parts_.alarmSequence,
                                                                             .recordSearch = parts_.recordSearch,
                                                                             .timeLine = parts_.timeLine,
                                                                             .recordList = parts_.recordList,
                                                                             .slider = parts_.slider,
                                                                             .controlBar = parts_.controlBar});
    seeker_ = std::make_unique<CPlaybackSeeker>(
        host, *starter_,
        PlaybackSeekerLinks{.queries = store, .timeLine = parts_.timeLine, .controlBar = parts_.controlBar});
    downloads_ = std::make_unique<CPlaybackDownloads>(host, PlaybackDownloadLinks{.queries = store,
                                                                                  .deviceInfo = deviceInfo,
                                                                                  .title = title,
                                                                                  .alarmSequence = parts_.alarmSequence,
                                                                                  .recordSearch = parts_.recordSearch,
                                                                                  .downloadList = parts_.downloadList});
    // Made after the starter, the seeker and the downloads because it is handed all three; it must
    // not be used once any of them is gone.
    answers_ = std::make_unique<CPlaybackAnswerHandler>(host,
                                                        PlaybackAnswerLinks{.queries = store,
                                                                            .tags = store,
                                                                            .title = title,
                                                                            .alarmSequence = parts_.alarmSequence,
                                                                            .tagSearchAnswer = parts_.tagSearchAnswer,
                                                                            .tagListRefresh = parts_.tagListRefresh,
                                                                            .tagSearchIdle = parts_.tagSearchIdle,
                                                                            .tagRowRemoved = parts_.tagRowRemoved,
                                                                            .timeLine = parts_.timeLine,
                                                                            .recordSearch = parts_.recordSearch,
                                                                            .recordList = parts_.recordList,
                                                                            .downloadList = parts_.downloadList,
                                                                            .alarmSearch = parts_.alarmSearch,
                                                                            .tagSearch = parts_.tagSearch},
                                                        *starter_, *seeker_, *downloads_);
    layout_ = std::make_unique<CPlaybackLayout>(host, PlaybackLayoutLinks{.recordSearch = parts_.recordSearch,
                                                                          .alarmSearch = parts_.alarmSearch,
                                                                          .localSearch = parts_.localSearch,
                                                                          .tagSearch = parts_.tagSearch,
                                                                          .recordList = parts_.recordList});
}

CPlaybackDlg::~CPlaybackDlg()
{
    // The main window is told first, so that no event is sent to a window on its way out.
    if (services_.main != nullptr && GetSafeHwnd() != 0)
        services_.main->SetReceiver(EventReceiver::Playback, nullptr);
    // Destroyed here and not left to the base class: by the time a base destructor runs, the
    // object is no longer a CPlaybackDlg and this class's OnDestroy would not be called.
    if (GetSafeHwnd() != 0)
        DestroyWindow();
}

void CPlaybackDlg::RegisterTemplate()
{
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    // Holds the push buttons only. The video control is missing on purpose from the list:
    // OnInitDialog creates it, because its place can come from the skin file.
    RegisterDialogTemplate(IDD_PLAYBACK, 688, 440, WS_POPUP | DS_SETFONT,
                           {
                               {"Button", "Change", IDC_PLAYBACK_CHANGE, 608, 400, 70, 14, button},
                               {"Button", "All", IDC_PLAYBACK_ALL, 170, 382, 40, 12, button},
                               {"Button", "Normal", IDC_PLAYBACK_NORMAL, 228, 382, 46, 12, button},
                               {"Button", "OutAlarm", IDC_PLAYBACK_OUTALARM, 292, 382, 50, 12, button},
                               {"Button", "Motion", IDC_PLAYBACK_MOTION, 360, 382, 46, 12, button},
                               {"Button", "Video Lose", IDC_PLAYBACK_VIDEOLOSE, 424, 382, 56, 12, button},
                               {"Button", "Video Cover", IDC_PLAYBACK_VIDEOCOVER, 498, 382, 60, 12, button},
                           },
                           "Playback");
}

BOOL CPlaybackDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_PLAYBACK, parent);
}

PlaybackPanelWindows CPlaybackDlg::PanelWindows()
{
    return panelSide_->Windows();
}

// Brings the window up in a fixed order: the video control and its grid, a selected window, the
// layout and skin, the decode channels, then the panels. The main window's events are asked for
// last, when everything they may touch is in place.
BOOL CPlaybackDlg::OnInitDialog()
{
    CMyDialog::OnInitDialog();
    SetWindowText(services_.translate("Playback"));
    ctrl_ = std::make_unique<qel::videownd::CVideoWndCtrl>();
    RECT video{};
    // Without a place in the skin, the video takes the client area less fixed margins. A client
    // area of 1000 by 700 gives left 180, top 24, right 994 and bottom 580.
    if (!qel::toolkit::ReadSkinRect(services_.skinFile, "MainControl", "Video_Position", &video)) {
        GetClientRect(&video);
        video.left += 180;
        video.top += 24;
        video.bottom -= 120;
        video.right -= 6;
    }
    // Any result but 0 is success. Attach has to come before the other control_ calls, since they
    // go to the attached control.
    if (ctrl_->CreateControlWindow(m_hWnd, video, IDC_PLAYBACK_VIDEO) != 0) {
        ctrl_->Advise(this);
        control_.Attach(ctrl_.get());
        control_.SetMaxWindows(kGridWindows);
        control_.Initialize("");
        control_.SetWindowCount(kGridWindows);
        control_.SetBackColor(RGB(32, 36, 44));
        control_.SetPlayColor(RGB(0, 160, 255));
        controlGrid_ = std::make_unique<ControlGrid>(control_, ctrl_.get());
        // Only the empty default grid is replaced; a grid that was set before the window was
        // created stays in use.
        if (grid_ == &noGrid_)
            grid_ = controlGrid_.get();
    } else {
        // The window still opens without a video control: grid_ stays as it was, and the calls
        // below go to it.
        ctrl_.reset();
    }
    // The first window is chosen from the start, so the record list's play has a window to go to.
    if (grid_->SelectedWindow() < 0)
        grid_->Select(0);
    layout_->Layout();
    skin_.Load(this, services_.skinFile, services_.translate);
    // Done before the main window can send events, so that an answer which starts a playback finds
    // its decode channel.
    if (services_.makeChannels)
        services_.makeChannels(kDecodeChannels);
    SelectTypeFilter(playbackrules::kFilterAll);
    parts_.recordSearch->Show(true);
    parts_.timeLine->Show(true);
    UpdatePanels();
    if (services_.main != nullptr)
        services_.main->SetReceiver(EventReceiver::Playback, this);
    return TRUE;
}

BOOL CPlaybackDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // A negative result means that the button is not a type filter, and the command goes on to the
    // switch.
    if (const int filter = CPlaybackLayout::FilterOfButton(id); filter >= 0) {
        SelectTypeFilter(filter);
        return TRUE;
    }
    switch (id) {
        case IDC_PLAYBACK_CHANGE:
            SetSliderShown(!sliderShown_);
            return TRUE;
        case IDC_PLAYBACK_CLOSE:
        case IDC_PLAYBACK_CLOSE_CMD:
            CloseWindow();
            return TRUE;
        default:
            return CMyDialog::OnCommand(wParam, lParam);
    }
}

void CPlaybackDlg::OnClose()
{
    // Does not call the base class, so the window is hidden, or stays open when the user refuses,
    // and is not destroyed.
    CloseWindow();
}

// The window closes by hiding and lives on: shown again with the local record page in front, the
// page lists its day again, so that what was recorded or downloaded meanwhile is among the files.
void CPlaybackDlg::OnShowWindow(BOOL show, UINT status)
{
    CMyDialog::OnShowWindow(show, status);
    if (show && layout_)
        layout_->ShownAgain();
}

void CPlaybackDlg::OnDestroy()
{
    if (services_.main != nullptr)
        services_.main->SetReceiver(EventReceiver::Playback, nullptr);
    // The control is about to go, so later grid calls are sent to the grid that does nothing. A
    // grid that came from elsewhere is not touched.
    if (grid_ == controlGrid_.get())
        grid_ = &noGrid_;
    // Detached before the base class handles the destruction, so control_ does not keep pointing
    // at a control that is going away.
    control_.Attach(nullptr);
    CMyDialog::OnDestroy();
}

void CPlaybackDlg::OnEvent(qel::component::DISPID event, const std::vector<qel::component::Variant>& args)
{
    (void)args;
    // The event's arguments are not read: by the time of a click, the window in question is taken
    // from the grid's own selection.
    if (event == qel::videownd::VWE_CLICK)
        OnGridClick();
    else if (event == qel::videownd::VWE_DBLCLICK)
        OnGridDoubleClick();
}

LRESULT CPlaybackDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The end of a played file arrives as a window message. wParam and lParam go to the starter as
    // an int and an unsigned 32-bit number, and the message ends here.
    if (message == WM_PLAYBACK_FILE_END) {
        starter_->OnFileEnd(static_cast<int>(wParam), static_cast<uint32_t>(lParam));
        return 0;
    }
    return CMyDialog::WindowProc(message, wParam, lParam);
}

// ---- helpers -------------------------------------------------------------------------------

int CPlaybackDlg::Box(const std::string& text, UINT style)
{
    // A message box handed in with the services takes the place of the real one, so a question can
    // be answered without a dialog. It must return a button's id, because CloseWindow compares the
    // result with IDYES.
    if (services_.messageBox)
        return services_.messageBox(text, style);
    return ShowMessageBoxEx(this, text, services_.translate("System Prompt"), style);
}

int32_t CPlaybackDlg::NextNumber()
{
    // Used only when no number source was handed in. It is static, so all windows of this class
    // share the count, and the first number is 1, never 0.
    static int32_t local = 0;
    return services_.nextNumber ? services_.nextNumber() : ++local;
}

// Null for a window outside the range, without a record table, or when the table itself has none.
// A negative selection may therefore be passed straight in, but the result has to be checked.
WND_VIDEO_INFO* CPlaybackDlg::Record(int window)
{
    if (services_.records == nullptr || window < 0 || window >= CVideoWindowRecords::kCount)
        return nullptr;
    return services_.records->GetPlaybackWindowInfo(window);
}

CDecodeChannel* CPlaybackDlg::ChannelOf(int window)
{
    return services_.channel ? services_.channel(window) : nullptr;
}

int CPlaybackDlg::SendCommand(LOGIC_COMMAND& command)
{
    // Without a main window the command goes nowhere and the result is -1, as for a failure.
    return services_.main != nullptr ? services_.main->SendCommand(command) : -1;
}

// Shows the state of the selected window, whichever window has just changed. With nothing selected
// the record is null, and both panels must accept that.
void CPlaybackDlg::UpdatePanels()
{
    const int window = grid_->SelectedWindow();
    parts_.controlBar->UpdateForWindow(window, Record(window));
    parts_.slider->UpdateForWindow(window, Record(window));
}

void CPlaybackDlg::ShowWindowTextTr(int window, const std::string& text)
{
    grid_->SetText(window, services_.translate(text));
}

// ---- the main window ----------------------------------------------------------------------

void CPlaybackDlg::ClearResource()
{
    // Unlike CloseWindow, this asks nothing and does not hide the window; it also empties the
    // pages and, at the end, stops the unfinished downloads.
    if (services_.killTimer) {
        services_.killTimer(2);
        services_.killTimer(4);
    }
    parts_.recordSearch->ClearTrees();
    parts_.alarmSearch->ClearTree();
    parts_.localSearch->ClearTree();
    parts_.timeLine->StopClock();
    parts_.recordList->Clear();
    parts_.recordSearch->Reset();
    parts_.timeLine->Clear();
    parts_.alarmSearch->ClearResults();
    QEL_LOG(LOG_INFO, "QelClient ClearResource CloseAllWindow");
    for (int w = 0; w < kGridWindows; ++w)
        CloseWindowPlayback(w);
    parts_.downloadList->StopAllUnfinished();
}

// Covers the same three pages that ClearResource empties and UpdateDevTreeImage keeps current. The
// tag search page takes no part in any of these.
void CPlaybackDlg::ReloadSearchTrees()
{
    parts_.recordSearch->ReloadTree();
    parts_.alarmSearch->ReloadTree();
    parts_.localSearch->ReloadTree();
}

void CPlaybackDlg::OnRelogin()
{
    ReloadSearchTrees();
    parts_.downloadList->GoOnAfterRelogin();
}

bool CPlaybackDlg::CloseWindow()
{
    // Counts every window with a busy value other than 0, so live or local playbacks weigh as much
    // as network ones.
    int busy = 0;
    for (int w = 0; w < kGridWindows; ++w) {
        const WND_VIDEO_INFO* r = Record(w);
        busy += r != nullptr && r->busy != 0 ? 1 : 0;
    }
    // The question is asked only while the store is online and something plays. Two busy windows
    // offline are closed without a word; online, any answer but Yes returns false with nothing
    // changed.
    const bool loggedIn = services_.store != nullptr && services_.store->CmsOnline() != 0;
    if (loggedIn && busy > 0 &&
        Box(services_.translate("All playbacks will be canceled, continue?"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // Runs over idle windows too. The downloads are not touched, so hiding the window does not
    // stop them.
    for (int w = 0; w < kGridWindows; ++w)
        CloseWindowPlayback(w);
    parts_.recordSearch->EndWait();
    if (services_.killTimer) {
        services_.killTimer(2);
        services_.killTimer(4);
    }
    parts_.recordList->Show(false);
    if (GetSafeHwnd() != 0)
        ShowWindow(SW_HIDE);
    return true;
}

void CPlaybackDlg::SelectCamera(const std::string& cameraId)
{
    QEL_LOG(LOG_INFO, "playback: camera %s chosen at start", cameraId.c_str());
    parts_.recordSearch->SelectCamera(cameraId);
}

// ---- grid ----------------------------------------------------------------------------------

void CPlaybackDlg::OnGridClick()
{
    const int window = grid_->SelectedWindow();
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr)
        return;
    UpdatePanels();
    parts_.recordList->KeepOnTop();
    if (r->byTime != 0) {
        // Each window's time line is kept by the starter, so a click shows it again without a new
        // query. Without a query number there is nothing to show, and the line stays as it is.
        if (r->recordQuerySeq != 0) {
            // Record accepts any index below CVideoWindowRecords::kCount; the remainder keeps the
            // index within the grid's own windows.
            const PlaybackTimeLine& line = starter_->WindowTimeLine(window % kGridWindows);
            RECORD_QUERY_RESULT result;
            // Both counts take the same value, so the time line is given a complete result and not
            // a page of one.
            result.total = line.total;
            result.added = line.total;
            // Copies the entries, so what the time line holds does not change when the starter's
            // list does.
            result.entries = std::make_shared<const std::vector<RECORD_FILE_ENTRY>>(line.entries);
            parts_.timeLine->SetData(r->recordQuerySeq, typeFilter_, result);
        }
        SetSliderShown(false);
    } else if (r->busy == 2 || r->busy == 3) {
        // Files, from the network (2) or local (3), use the slider. With any other busy value the
        // pane last shown stays.
        SetSliderShown(true);
    }
}

void CPlaybackDlg::OnGridDoubleClick()
{
    enlarged_ = !enlarged_;
    grid_->Enlarge(enlarged_);
    UpdatePanels();
}

// Puts the background back on the failed window, but UpdatePanels works on the selected one, which
// may be another. The panels read the record here, so the caller has to reset it first.
void CPlaybackDlg::RefreshWindowAfterFailure(int window)
{
    grid_->ShowBackground(window, true);
    grid_->Repaint(window);
    UpdatePanels();
}

// Slider and time line are always switched together, so that one of them shows and the other does
// not. Showing either one directly would leave sliderShown_ wrong for the Change button.
void CPlaybackDlg::SetSliderShown(bool shown)
{
    sliderShown_ = shown;
    parts_.slider->Show(shown);
    parts_.timeLine->Show(!shown);
}

void CPlaybackDlg::ToggleDownloadList()
{
    // The flag turns first and the rest follows from it: the grid hides while the list shows. The
    // button names the view that the next press leads to, so it reads "RecordPlayback" while the
    // list is open.
    downloadListShown_ = !downloadListShown_;
    parts_.downloadList->Show(downloadListShown_);
    grid_->Show(!downloadListShown_);
    parts_.controlBar->SetViewButtonText(services_.translate(downloadListShown_ ? "RecordPlayback" : "Download list"));
}

void CPlaybackDlg::ShowDownloadList()
{
    // The check is needed because a toggle would hide a list that is already open.
    if (!downloadListShown_)
        ToggleDownloadList();
}

int CPlaybackDlg::GetTagSaveState()
{
    // The lock lets different threads read and set the state. It covers one call, so a read
    // followed by SetTagSaveState is two separate steps.
    std::lock_guard<std::mutex> guard(tagLock_);
    return tagSaveState_;
}

void CPlaybackDlg::SetTagSaveState(int state)
{
    std::lock_guard<std::mutex> guard(tagLock_);
    tagSaveState_ = state;
}

void CPlaybackDlg::SelectTypeFilter(int filter)
{
    // Values outside 0..5 are moved to the nearest end: -1 becomes 0 and 9 becomes 5. The time
    // line's current result is then shown again under the new filter, with no new query.
    typeFilter_ = std::clamp(filter, 0, 5);
    RefreshTypeView(parts_.timeLine->Sequence());
    if (GetSafeHwnd() != 0)
        Invalidate();
}

void CPlaybackDlg::RefreshTypeView(int32_t sequence)
{
    // Starts empty and stays so for sequence 0 or without a store, which clears both the time line
    // and the record list.
    RECORD_QUERY_RESULT result;
    // A failed read may have filled part of the result, so it is replaced by an empty one and not
    // shown half done.
    if (sequence != 0 && services_.store != nullptr && services_.store->GetRecordQueryResult(sequence, &result) != 0)
        result = RECORD_QUERY_RESULT{};
    if (result.total >= playbackrules::kPageEntries && result.added >= playbackrules::kPageEntries)
        return;  // more pages are on their way
    parts_.timeLine->SetData(sequence, typeFilter_, result);
    parts_.recordList->Fill(result, typeFilter_);
}

void CPlaybackDlg::UpdateDevTreeImage(const std::string& id, int32_t a, int32_t b)
{
    parts_.recordSearch->UpdateDeviceImage(id, a, b);
    parts_.alarmSearch->UpdateDeviceImage(id, a, b);
    parts_.localSearch->UpdateDeviceImage(id, a, b);
    // The images are updated in every case. Playbacks are stopped only when b is 2 and a is not 1,
    // and that needs the store to find the device's channels.
    if (b != 2 || a == 1 || services_.store == nullptr)
        return;
    auto device = std::make_unique<DEVICE_INFO>();
    if (services_.store->GetDeviceInfo(id.c_str(), device.get()) != 0)
        return;
    QEL_LOG(LOG_INFO, "QelClient UpdateTree StopPlayback devid[%s]", id.c_str());
    // This type is stopped under the device's own id, so its channels are not gone through; for
    // other types each channel is stopped under its channel id.
    if (device->deviceType == DEVICE_TYPE_IPC) {
        StopPlaybacksOfId(id, true, true);
        return;
    }
    // Bounded by the table's size as well as the count, so a channelCount above kDeviceTableSlots
    // does not read past the table. Empty ids are skipped.
    for (int c = 0; c < device->channelCount && c < kDeviceTableSlots; ++c) {
        const std::string channel = Text(device->channelIds[c], sizeof(device->channelIds[c]));
        if (!channel.empty())
            StopPlaybacksOfId(channel, false, true);
    }
}

// ---- start, stop and seek ------------------------------------------------------------------

void CPlaybackDlg::OnTimer(UINT_PTR id)
{
    // Only the seek timer belongs to this window; others must still reach the base class.
    if (id != kSeekTimer) {
        CMyDialog::OnTimer(id);
        return;
    }
    seeker_->OnSeekTimer();
}

// ---- search pages -------------------------------------------------------------------------

void CPlaybackDlg::ShowRecordList()
{
    parts_.recordList->Show(true);
}

// Tells whether a real page was handed in for the command. A null check could not tell, because a
// missing page is replaced by one that does nothing. An unknown command has no page.
bool CPlaybackDlg::HasSearchPage(UINT command) const
{
    switch (command) {
        case kPageRecordSearch:
            return !absent_->Stands(parts_.recordSearch);
        case kPageAlarmSearch:
            return !absent_->Stands(parts_.alarmSearch);
        case kPageLocalRecordSearch:
            return !absent_->Stands(parts_.localSearch);
        case kPageTagSearch:
            return !absent_->Stands(parts_.tagSearch);
        default:
            return false;
    }
}

// ---- the helpers' state ---------------------------------------------------------------------

void CPlaybackDlg::SetSearchFilter(const std::string& caption, int mode)
{
    layout_->SetSearchFilter(caption, mode);
}

const std::string& CPlaybackDlg::SearchCaption() const
{
    // Returns the layout's own text by reference; a caller that keeps it beyond the next filter
    // change should take a copy.
    return layout_->SearchCaption();
}

int CPlaybackDlg::FilterMode() const
{
    return layout_->FilterMode();
}

int CPlaybackDlg::SearchMode() const
{
    return layout_->SearchMode();
}

bool CPlaybackDlg::SeekTimerRunning() const
{
    return seeker_->TimerRunning();
}

bool CPlaybackDlg::FileSwitchPending() const
{
    return starter_->FileSwitchPending();
}

void CPlaybackDlg::CancelPendingSeek()
{
    // The starter is made before the seeker and is not handed it, so code that knows only the
    // window drops a waiting seek through this call.
    seeker_->CancelPendingSeek();
}

// ---- the role classes' entry points ---------------------------------------------------------

void CPlaybackDlg::StopPlaybacksOfId(const std::string& id, bool isDevice, bool showText)
{
    starter_->StopPlaybacksOfId(id, isDevice, showText);
}

bool CPlaybackDlg::StartFilePlayback(const PLAYBACK_FILE_REQUEST& request, int source, int offset)
{
    return starter_->StartFilePlayback(request, source, offset);
}

bool CPlaybackDlg::StartMultiPlay()
{
    return starter_->StartMultiPlay();
}

bool CPlaybackDlg::StopPlayback(int32_t playbackId, bool final, int next)
{
    return starter_->StopPlayback(playbackId, final, next);
}

bool CPlaybackDlg::StopTimePlayback(int32_t playbackId, bool refresh)
{
    return starter_->StopTimePlayback(playbackId, refresh);
}

bool CPlaybackDlg::StopSynchronousPlaybacks()
{
    return starter_->StopSynchronousPlaybacks();
}

void CPlaybackDlg::CloseWindowPlayback(int window)
{
    // ClearResource and CloseWindow call this for every grid window without a look at its record,
    // so it has to accept a window that plays nothing.
    starter_->CloseWindowPlayback(window);
}

bool CPlaybackDlg::StartTagVideo(int window, int32_t sequence, int64_t start, int source)
{
    return starter_->StartTagVideo(window, sequence, start, source);
}

int CPlaybackDlg::OpenLocalFile(int window, const std::string& path)
{
    return starter_->OpenLocalFile(window, path);
}

bool CPlaybackDlg::CloseLocalFile(int window, bool stopOnly)
{
    return starter_->CloseLocalFile(window, stopOnly);
}

void CPlaybackDlg::SeekPlayByTime(int hour, int minute, int second, bool useTimer)
{
    // With useTimer the seek may end later: the seek timer comes back through OnTimer, which hands
    // it to the same seeker.
    seeker_->SeekPlayByTime(hour, minute, second, useTimer);
}

bool CPlaybackDlg::GetPlayedTime(int* hour, int* minute, int* second)
{
    return seeker_->GetPlayedTime(hour, minute, second);
}

void CPlaybackDlg::RestoreSpeed(int window)
{
    seeker_->RestoreSpeed(window);
}

void CPlaybackDlg::OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    // The request comes along with its answer, so the handler can tell what was asked. A notice,
    // below, arrives without a request and has only its own record to go by.
    answers_->OnLogicAnswer(request, answer);
}

void CPlaybackDlg::OnLogicNotify(const LOGIC_COMMAND& record)
{
    answers_->OnLogicNotify(record);
}

bool CPlaybackDlg::AddFileDownloads(const PLAYBACK_FILE_REQUEST& request, int source)
{
    return downloads_->AddFileDownloads(request, source);
}

bool CPlaybackDlg::AddTimeSpanDownload(int32_t sequence)
{
    return downloads_->AddTimeSpanDownload(sequence);
}

void CPlaybackDlg::ShowRecordSearch()
{
    layout_->ShowRecordSearch();
}

void CPlaybackDlg::ShowAlarmSearch()
{
    layout_->ShowAlarmSearch();
}

void CPlaybackDlg::ShowLocalRecordSearch()
{
    layout_->ShowLocalRecordSearch();
}

void CPlaybackDlg::ShowTagSearch()
{
    layout_->ShowTagSearch();
}

void CPlaybackDlg::ShowSearchPage(UINT command)
{
    layout_->ShowSearchPage(command);
}

void CPlaybackDlg::OnPaint()
{
    // The layout does all the painting and the base class is not called, so anything new to be
    // drawn on the window itself belongs there.
    layout_->Paint();
}
