#include "client/playback/playbackdlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "client/shell/clientconfig.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/mainwindowservices.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/playback/decodechannel.h"
#include "logic/playback/playbackrequests.h"
#include "model/datastore/datacenter.h"
#include "model/datastore/devicecodes.h"
#include "model/organization/rightcodes.h"
#include "platform/ui/gdi.h"
#include "platform/videownd/videowndctrl.h"
#include "platform/videownd/videowndids.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"

using playbackrules::kGridWindows;

namespace {

constexpr int32_t kTagSearchMarker = 11027;
constexpr int32_t kFileExists = 17;
constexpr int32_t kRefusedCode = 427;
constexpr int32_t kStoppedFailure = 16;
constexpr int32_t kAlarmRecordsInWindow = 8;  // an alarm query whose records a window plays
constexpr int32_t kCenterQueryFailed = 201;
constexpr int32_t kDeviceQueryFailed = 202;
constexpr unsigned kFilteredDeviceFlags = 38;

// Stream events of notification 15.
constexpr int32_t kEventEnded = 3;
constexpr int32_t kEventProgress = 4;
constexpr int32_t kEventPositions = 5;
constexpr int32_t kEventTime = 9;

struct TypeButton {
    UINT id;
    const char* text;
    const char* key;
    COLORREF legend;
};
const TypeButton kTypeButtons[6] = {
    {IDC_PLAYBACK_ALL, "All", "All_Position", 0},
    {IDC_PLAYBACK_NORMAL, "Normal", "Normal_Position", RGB(0, 255, 0)},
    {IDC_PLAYBACK_OUTALARM, "OutAlarm", "Alarm_Position", RGB(255, 0, 0)},
    {IDC_PLAYBACK_MOTION, "Motion", "Mod_Position", RGB(0, 0, 255)},
    {IDC_PLAYBACK_VIDEOLOSE, "Video Lose", "VideoLoss_Position", RGB(255, 255, 0)},
    {IDC_PLAYBACK_VIDEOCOVER, "Video Cover", "VideoShelter_Position", RGB(0, 255, 255)},
};

std::string Text(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

}  // namespace

// The grid on the window's own control 1000.
class CPlaybackDlg::ControlGrid : public IPlaybackGrid {
public:
    ControlGrid(CDrelmarctrl1& control, CWnd* window) : control_(control), window_(window) {}
    int SelectedWindow() override { return control_.GetSelectedWindow(); }
    void Select(int window) override { control_.SelectWindow(window); }
    HWND RenderHandle(int window) override { return static_cast<HWND>(control_.GetRenderHandle(window)); }
    void ShowBackground(int window, bool background) override { control_.SetWindowState(window, background); }
    void Repaint(int window) override { control_.RepaintWindow(window); }
    void SetText(int window, const std::string& text) override { control_.SetWindowText(window, text); }
    void Enlarge(bool enlarge) override { control_.Enlarge(enlarge); }
    void Show(bool show) override
    {
        if (window_ != nullptr && window_->GetSafeHwnd() != 0)
            window_->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }

private:
    CDrelmarctrl1& control_;
    CWnd* window_;
};

CPlaybackDlg::Services CPlaybackDlg::DefaultServices(IMainWindowServices* main)
{
    CClientConfig* config = CClientConfig::GetInstance();
    Services s;
    s.main = main;
    if (CLogicMdl* logic = config->GetCurrentLogicMdl())
        s.store = logic->GetDataCenter();
    s.channel = [](int window) { return CDecodeChannelTable::GetInstance()->GetChannel(window); };
    s.nextNumber = [config] { return config->NextRequestNumber(); };
    s.takeFileIndex = [config] { return config->m_nFileIndexId++; };
    s.returnFileIndex = [config] { --config->m_nFileIndexId; };
    s.translate = [](const std::string& text) { return CInitLanguage::GetInstance()->Translate(text); };
    s.stopAllSound = [] { StopAllSound(); };
    s.eventText = [store = s.store](const LOGIC_COMMAND& answer) {
        if (store == nullptr)
            return std::string(answer.text1, strnlen(answer.text1, sizeof(answer.text1)));
        CDataStoreEventTextContext context(*store, CInitLanguage::GetInstance());
        return FormatEventText(answer, context);
    };
    s.recordFolder = config->RecordFolder();
    return s;
}

CPlaybackDlg::CPlaybackDlg(Services services, PlaybackParts parts)
    : CMyDialog(IDD_PLAYBACK, nullptr), services_(std::move(services)), parts_(parts)
{
    if (parts_.controlBar == nullptr)
        parts_.controlBar = &noControlBar_;
    if (parts_.slider == nullptr)
        parts_.slider = &noSlider_;
    if (parts_.timeLine == nullptr)
        parts_.timeLine = &noTimeLine_;
    if (parts_.recordSearch == nullptr)
        parts_.recordSearch = &noRecordSearch_;
    if (parts_.recordList == nullptr)
        parts_.recordList = &noRecordList_;
    if (parts_.downloadList == nullptr)
        parts_.downloadList = &noDownloadList_;
    if (parts_.alarmSearch == nullptr)
        parts_.alarmSearch = &noAlarmSearch_;
    if (parts_.localSearch == nullptr)
        parts_.localSearch = &noLocalSearch_;
    if (parts_.tagSearch == nullptr)
        parts_.tagSearch = &noTagSearch_;
    RegisterTemplate();
}

CPlaybackDlg::~CPlaybackDlg()
{
    if (services_.main != nullptr && GetSafeHwnd() != 0)
        services_.main->SetReceiver(EventReceiver::Playback, nullptr);
    if (GetSafeHwnd() != 0)
        DestroyWindow();
}

void CPlaybackDlg::RegisterTemplate()
{
    DialogTemplate t;
    t.id = IDD_PLAYBACK;
    t.caption = "Playback";
    t.cx = 688;
    t.cy = 440;
    t.style = WS_POPUP | DS_SETFONT;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    t.items = {
        {"Button", "Change", IDC_PLAYBACK_CHANGE, 608, 400, 70, 14, button},
        {"Button", "All", IDC_PLAYBACK_ALL, 170, 382, 40, 12, button},
        {"Button", "Normal", IDC_PLAYBACK_NORMAL, 228, 382, 46, 12, button},
        {"Button", "OutAlarm", IDC_PLAYBACK_OUTALARM, 292, 382, 50, 12, button},
        {"Button", "Motion", IDC_PLAYBACK_MOTION, 360, 382, 46, 12, button},
        {"Button", "Video Lose", IDC_PLAYBACK_VIDEOLOSE, 424, 382, 56, 12, button},
        {"Button", "Video Cover", IDC_PLAYBACK_VIDEOCOVER, 498, 382, 60, 12, button},
    };
    RegisterDialogTemplate(t);
}

BOOL CPlaybackDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_PLAYBACK, parent);
}

BOOL CPlaybackDlg::OnInitDialog()
{
    CMyDialog::OnInitDialog();
    SetWindowText(Tr("Playback"));
    ctrl_ = std::make_unique<qel::videownd::CVideoWndCtrl>();
    RECT video{};
    if (!qel::toolkit::ReadSkinRect(services_.skinFile, "MainControl", "Video_Position", &video)) {
        GetClientRect(&video);
        video.left += 180;
        video.top += 24;
        video.bottom -= 120;
        video.right -= 6;
    }
    if (ctrl_->CreateControlWindow(m_hWnd, video, IDC_PLAYBACK_VIDEO) != 0) {
        ctrl_->Advise(this);
        control_.Attach(ctrl_.get());
        control_.SetMaxWindows(kGridWindows);
        control_.Initialize("");
        control_.SetWindowCount(kGridWindows);
        control_.SetBackColor(RGB(32, 36, 44));
        control_.SetPlayColor(RGB(0, 160, 255));
        controlGrid_ = std::make_unique<ControlGrid>(control_, ctrl_.get());
        if (grid_ == &noGrid_)
            grid_ = controlGrid_.get();
    } else {
        ctrl_.reset();
    }
    Layout();
    if (CDecodeChannelTable::GetInstance()->ChannelCount() < kDecodeChannels)
        CDecodeChannelTable::GetInstance()->CreateChannels(kDecodeChannels);
    SelectTypeFilter(playbackrules::kFilterAll);
    parts_.recordSearch->Show(true);
    parts_.timeLine->Show(true);
    UpdatePanels();
    if (services_.main != nullptr)
        services_.main->SetReceiver(EventReceiver::Playback, this);
    return TRUE;
}

void CPlaybackDlg::Layout()
{
    for (size_t i = 0; i < std::size(kTypeButtons); ++i) {
        CWnd* button = GetDlgItem(kTypeButtons[i].id);
        if (button == nullptr)
            continue;
        button->SetWindowText(Tr(kTypeButtons[i].text));
        RECT r{};
        if (qel::toolkit::ReadSkinRect(services_.skinFile, "StaticText", kTypeButtons[i].key, &r))
            button->MoveWindow(r);
        button->GetWindowRect(&r);
        ScreenToClient(&r);
        if (i > 0) {
            // The legend square sits left of its button, 2 pixels in from top and bottom.
            RECT& legend = legends_[i - 1];
            legend = RECT{r.left - 20, r.top + 2, 0, r.bottom - 2};
            legend.right = legend.left + (legend.bottom - legend.top);
        }
    }
    if (closeButton_.GetSafeHwnd() == 0) {
        // The close button at the skin's place, else at the top right corner.
        RECT client{};
        GetClientRect(&client);
        RECT close{client.right - 26, 4, client.right - 4, 22};
        qel::toolkit::ReadSkinRect(services_.skinFile, "MainButtons", "Close_Position", &close);
        closeButton_.Create("X", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, close, this, IDC_PLAYBACK_CLOSE);
        closeButton_.SetTextColor(RGB(230, 230, 230));
        closeButton_.SetToolTipText(Tr("Close"));
    }
    RECT change{};
    if (CWnd* button = GetDlgItem(IDC_PLAYBACK_CHANGE)) {
        button->SetWindowText(Tr("Change"));
        if (qel::toolkit::ReadSkinRect(services_.skinFile, "MainButtons", "Slider_Grafic_Position", &change))
            button->MoveWindow(change);
    }
}

void CPlaybackDlg::OnPaint()
{
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    CBrush back(RGB(24, 28, 36));
    dc.FillRect(&client, &back);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(230, 230, 230));
    dc.TextOut(15, 3, Tr("Playback"));
    if (searchMode_ != 1)
        return;
    for (size_t i = 1; i < std::size(kTypeButtons); ++i) {
        CBrush brush(kTypeButtons[i].legend);
        dc.FillRect(&legends_[i - 1], &brush);
    }
}

BOOL CPlaybackDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    for (size_t i = 0; i < std::size(kTypeButtons); ++i) {
        if (id == kTypeButtons[i].id) {
            SelectTypeFilter(static_cast<int>(i));
            return TRUE;
        }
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
    CloseWindow();
}

void CPlaybackDlg::OnDestroy()
{
    if (services_.main != nullptr)
        services_.main->SetReceiver(EventReceiver::Playback, nullptr);
    if (grid_ == controlGrid_.get())
        grid_ = &noGrid_;
    control_.Attach(nullptr);
    CMyDialog::OnDestroy();
}

void CPlaybackDlg::OnEvent(qel::component::DISPID event, const std::vector<qel::component::Variant>& args)
{
    (void)args;
    if (event == qel::videownd::VWE_CLICK)
        OnGridClick();
    else if (event == qel::videownd::VWE_DBLCLICK)
        OnGridDoubleClick();
}

// ---- helpers -------------------------------------------------------------------------------

std::string CPlaybackDlg::Tr(const std::string& text) const
{
    return services_.translate ? services_.translate(text) : text;
}

int CPlaybackDlg::Box(const std::string& text, UINT style)
{
    if (services_.messageBox)
        return services_.messageBox(text, style);
    return ShowMessageBoxEx(this, text, Tr("System Prompt"), style);
}

int32_t CPlaybackDlg::NextNumber()
{
    static int32_t local = 0;
    return services_.nextNumber ? services_.nextNumber() : ++local;
}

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
    return services_.main != nullptr ? services_.main->SendCommand(command) : -1;
}

void CPlaybackDlg::UpdatePanels()
{
    const int window = grid_->SelectedWindow();
    parts_.controlBar->UpdateForWindow(window, Record(window));
    parts_.slider->UpdateForWindow(window, Record(window));
}

void CPlaybackDlg::BindChannel(int window)
{
    if (CDecodeChannel* channel = ChannelOf(window))
        channel->SetWindow(static_cast<uint32_t>(grid_->RenderHandle(window)));
    grid_->ShowBackground(window, false);
}

void CPlaybackDlg::SendPlay(int32_t code, int32_t playbackId, int32_t mode, int64_t slots56, int window,
                            bool withWindow)
{
    LOGIC_COMMAND cmd{};
    cmd.id = code;
    cmd.kind = LK_REQUEST;
    cmd.param[0] = playbackId;
    cmd.param[1] = mode;
    SetParam64(cmd, 4, slots56);
    if (withWindow)
        cmd.origId = window;
    SendCommand(cmd);
}

void CPlaybackDlg::SendSeek(int32_t playbackId, int64_t target, int64_t end, int window)
{
    LOGIC_COMMAND cmd{};
    cmd.id = LOT_Play_Seek;
    cmd.kind = LK_REQUEST;
    cmd.param[0] = playbackId;
    cmd.param[1] = 1;
    SetParam64(cmd, 4, target);
    SetParam64(cmd, 8, end);
    cmd.origId = window;
    SendCommand(cmd);
}

bool CPlaybackDlg::HasPlaybackRight(const std::string& id, bool isDevice)
{
    if (services_.playbackRight)
        return services_.playbackRight(id, isDevice);
    if (services_.store == nullptr)
        return false;
    return services_.store->CheckPlaybackRight(id.c_str(), isDevice, false) == RIGHT_CHECK_GRANTED;
}

void CPlaybackDlg::ShowWindowTextTr(int window, const std::string& text)
{
    grid_->SetText(window, Tr(text));
}

void CPlaybackDlg::RemoveAlarmQueryOf(WND_VIDEO_INFO* record)
{
    if (record == nullptr || record->alarmQuerySeq == 0 || services_.store == nullptr)
        return;
    services_.store->RemoveAlarmQuery(record->alarmQuerySeq);
    services_.store->RemoveRecordQueryResult(record->alarmQuerySeq);
}

bool CPlaybackDlg::ClosePlaybackFirst(int window)
{
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr)
        return false;
    switch (r->busy) {
        case 2:
            if (r->playStarted == 0)
                return false;  // still waiting for its start answer
            if (r->byTime != 0 && r->overFiles == 0)
                StopTimePlayback(r->playNumber, true);
            else
                StopPlayback(r->playNumber, true, -1);
            return true;
        case 3:
            CloseLocalFile(window, true);
            return true;
        default:
            return true;
    }
}

// ---- answers and notifications -------------------------------------------------------------

void CPlaybackDlg::OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    using playbackrules::AnswerRoute;
    switch (playbackrules::RouteAnswer(answer.id)) {
        case AnswerRoute::RecordQuery:
            OnRecordQueryAnswer(request, answer);
            parts_.recordSearch->EndWait();
            break;
        case AnswerRoute::Start:
            OnStartAnswer(request, answer);
            break;
        case AnswerRoute::Stop:
            OnStopAnswer(request, answer);
            break;
        case AnswerRoute::Seek:
            OnSeekAnswer(request, answer);
            break;
        case AnswerRoute::DeviceStatus:
            UpdateDevTreeImage(Text(request.text1, sizeof(request.text1)), request.param[0], answer.param[0]);
            break;
        case AnswerRoute::TagSave:
            OnTagSaveAnswer(request, answer);
            break;
        case AnswerRoute::TagQuery:
            OnTagQueryAnswer(request, answer);
            break;
        case AnswerRoute::AlarmQuery:
            OnAlarmQueryAnswer(request, answer);
            parts_.alarmSearch->EndWait();
            break;
        case AnswerRoute::RecordsByAlarm:
            OnRecordsByAlarmAnswer(request, answer);
            break;
        case AnswerRoute::Ignore:
            break;
    }
}

void CPlaybackDlg::OnLogicNotify(const LOGIC_COMMAND& record)
{
    using playbackrules::NotifyRoute;
    switch (playbackrules::RouteNotify(record)) {
        case NotifyRoute::ConnectionLost:
            QEL_LOG(LOG_INFO, "QelClient CMS Disconnect");
            ClearResource();
            break;
        case NotifyRoute::Relogin:
            ReloadSearchTrees();
            break;
        case NotifyRoute::DeviceStatus:
            UpdateDevTreeImage(Text(record.text1, sizeof(record.text1)), record.param[1], record.param[0]);
            break;
        case NotifyRoute::StreamEvent:
            OnStreamEvent(record);
            break;
        case NotifyRoute::DownloadPartClosed:
            parts_.downloadList->OnPartClosed(record);
            break;
        case NotifyRoute::DownloadTempFile:
            parts_.downloadList->OnTempFileChanged(record);
            break;
        case NotifyRoute::Ignore:
            break;
    }
}

void CPlaybackDlg::ClearResource()
{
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

void CPlaybackDlg::ReloadSearchTrees()
{
    parts_.recordSearch->ReloadTree();
    parts_.alarmSearch->ReloadTree();
    parts_.localSearch->ReloadTree();
}

bool CPlaybackDlg::CloseWindow()
{
    int busy = 0;
    for (int w = 0; w < kGridWindows; ++w) {
        const WND_VIDEO_INFO* r = Record(w);
        busy += r != nullptr && r->busy != 0 ? 1 : 0;
    }
    const bool loggedIn = services_.store != nullptr && services_.store->CmsOnline() != 0;
    if (loggedIn && busy > 0 && Box(Tr("All playbacks will be canceled, continue?"), MB_YESNO) != IDYES)
        return false;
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
    if (r->byTime != 0) {
        if (r->recordQuerySeq != 0) {
            const TimeLineRecord& line = timeLines_[static_cast<size_t>(window % kGridWindows)];
            RECORD_QUERY_RESULT result;
            result.total = line.total;
            result.added = line.total;
            result.entries = std::make_shared<const std::vector<RECORD_FILE_ENTRY>>(line.entries);
            parts_.timeLine->SetData(r->recordQuerySeq, typeFilter_, result);
        }
        SetSliderShown(false);
    } else if (r->busy == 2 || r->busy == 3) {
        SetSliderShown(true);
    }
}

void CPlaybackDlg::OnGridDoubleClick()
{
    enlarged_ = !enlarged_;
    grid_->Enlarge(enlarged_);
    UpdatePanels();
}

void CPlaybackDlg::RefreshWindowAfterFailure(int window)
{
    grid_->ShowBackground(window, true);
    grid_->Repaint(window);
    UpdatePanels();
}

void CPlaybackDlg::SetSliderShown(bool shown)
{
    sliderShown_ = shown;
    parts_.slider->Show(shown);
    parts_.timeLine->Show(!shown);
}

void CPlaybackDlg::ToggleDownloadList()
{
    downloadListShown_ = !downloadListShown_;
    parts_.downloadList->Show(downloadListShown_);
    grid_->Show(!downloadListShown_);
    parts_.controlBar->SetViewButtonText(Tr(downloadListShown_ ? "RecordPlayback" : "Download list"));
}

void CPlaybackDlg::ShowDownloadList()
{
    if (!downloadListShown_)
        ToggleDownloadList();
}

int CPlaybackDlg::GetTagSaveState()
{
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
    typeFilter_ = std::clamp(filter, 0, 5);
    RefreshTypeView(parts_.recordSearch->CurrentSequence());
    if (GetSafeHwnd() != 0)
        Invalidate();
}

void CPlaybackDlg::RefreshTypeView(int32_t sequence)
{
    RECORD_QUERY_RESULT result;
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
    if (b != 2 || a == 1 || services_.store == nullptr)
        return;
    auto device = std::make_unique<DEVICE_INFO>();
    if (services_.store->GetDeviceInfo(id.c_str(), device.get()) != 0)
        return;
    QEL_LOG(LOG_INFO, "QelClient UpdateTree StopPlayback devid[%s]", id.c_str());
    if (device->deviceType == DEVICE_TYPE_IPC) {
        StopPlaybacksOfId(id, true, true);
        return;
    }
    for (int c = 0; c < device->channelCount && c < kDeviceTableSlots; ++c) {
        const std::string channel = Text(device->channelIds[c], sizeof(device->channelIds[c]));
        if (!channel.empty())
            StopPlaybacksOfId(channel, false, true);
    }
}

void CPlaybackDlg::StopPlaybacksOfId(const std::string& id, bool isDevice, bool showText)
{
    if (services_.store == nullptr)
        return;
    for (int w = 0; w < kGridWindows; ++w) {
        WND_VIDEO_INFO* r = Record(w);
        if (r == nullptr || r->busy == 0 || r->busy == 3)
            continue;
        bool stopped = false;
        if (r->byTime == 0 || r->overFiles != 0) {
            auto file = services_.store->GetFilePlayback(r->playNumber);
            if (file && (file->wholeDevice != 0) == isDevice && Text(file->id, sizeof(file->id)) == id)
                stopped = StopPlayback(r->playNumber, true, -1);
        } else {
            auto time = services_.store->GetTimePlayback(r->playNumber);
            if (time && (time->wholeDevice != 0) == isDevice && Text(time->id, sizeof(time->id)) == id)
                stopped = StopTimePlayback(r->playNumber, true);
        }
        if (stopped && showText)
            ShowWindowTextTr(w, "Device was offline");
    }
}

// ---- start, stop and seek ------------------------------------------------------------------

bool CPlaybackDlg::StartFilePlayback(const PLAYBACK_FILE_REQUEST& request, int source, int offset)
{
    if (services_.store == nullptr || request.files.empty())
        return false;
    std::string cameraId;
    int32_t isDevice = 0;
    int32_t visitor = 0;
    int32_t recordSource = 0;
    if (source == 2) {
        const int32_t sequence = parts_.alarmSequence ? parts_.alarmSequence() : 0;
        ALARM_QUERY alarm{};
        if (sequence == 0 || services_.store->GetAlarmQuery(sequence, &alarm) != 0)
            return false;
        const RECORD_FILE_ENTRY& first = request.files.front();
        auto device = std::make_unique<DEVICE_INFO>();
        const std::string deviceId = Text(first.deviceId, sizeof(first.deviceId));
        if (services_.store->GetDeviceInfo(deviceId.c_str(), device.get()) != 0) {
            if (services_.main != nullptr)
                services_.main->ShowNotice(Tr("device is not exist!"));
            return false;
        }
        if (device->deviceType == DEVICE_TYPE_IPC) {
            cameraId = deviceId;
            isDevice = 1;
        } else {
            const uint32_t n = first.channelNo;
            cameraId = n < static_cast<uint32_t>(kDeviceTableSlots)
                           ? Text(device->channelIds[n], sizeof(device->channelIds[n]))
                           : std::string();
        }
    } else {
        RECORD_QUERY query{};
        if (services_.store->GetRecordQuery(parts_.recordSearch->CurrentSequence(), &query) != 0)
            return false;
        cameraId = Text(query.id, sizeof(query.id));
        isDevice = query.wholeDevice;
        visitor = query.visitor;
        recordSource = query.source - 1;
    }
    const int window = playbackrules::WindowForOffset(grid_->SelectedWindow(), offset);
    WND_VIDEO_INFO* r = Record(window);
    if (window < 0 || window >= kGridWindows || r == nullptr) {
        Box(Tr("Please select a window!"), MB_OK);
        return false;
    }
    if (!ClosePlaybackFirst(window))
        return false;
    if (!HasPlaybackRight(cameraId, isDevice != 0)) {
        grid_->ShowBackground(window, true);
        grid_->Repaint(window);
        ShowWindowTextTr(window, "you have no right to playback");
        return false;
    }
    const size_t index =
        request.fileIndex >= 0 && static_cast<size_t>(request.fileIndex) < request.files.size() ? request.fileIndex : 0;
    const int32_t id = NextNumber();
    r->recordSource = recordSource;
    r->cameraId = cameraId;
    r->isDeviceId = isDevice;
    r->audioOn = 1;
    r->busy = 2;
    r->playState = 1;
    r->playNumber = id;
    r->playSpeed = kNormalSpeed;
    r->playLength = request.files[index].fileLength;
    r->playPosition = 0;
    r->playStarted = 0;
    r->alarmQuerySeq = source == 2 ? (parts_.alarmSequence ? parts_.alarmSequence() : 0) : 0;
    BindChannel(window);
    SetSliderShown(true);
    parts_.slider->UpdateForWindow(window, r);
    PLAYBACK_FILE_REQUEST stored = request;
    stored.playbackId = id;
    stored.fileIndex = static_cast<int32_t>(index);
    OV_CopyStringN(stored.id, sizeof(stored.id), cameraId.c_str(), sizeof(stored.id) - 1);
    stored.wholeDevice = isDevice;
    playbackreq::SetWindow(stored, window);
    playbackreq::SetDirect(stored, visitor);
    services_.store->SetFilePlayback(id, stored);
    SendPlay(LOT_Play_Start, id, kByFile, 0, window, false);
    return true;
}

bool CPlaybackDlg::StartMultiPlay()
{
    if (services_.killTimer && seekTimer_)
        services_.killTimer(kSeekTimer);
    seekTimer_ = false;
    int startSecond = 0;
    int endSecond = 86399;
    parts_.timeLine->ChosenTimes(&startSecond, &endSecond);
    parts_.timeLine->ShowStart(startSecond);
    const int count = parts_.recordSearch->QueryCount();
    if (count <= 0 || services_.store == nullptr)
        return true;
    std::vector<std::pair<int, int32_t>> plays;  // (window, sequence)
    if (count == 1) {
        const int window = grid_->SelectedWindow();
        if (window < 0 || window >= kGridWindows) {
            Box(Tr("Please select a window!"), MB_OK);
            return false;
        }
        plays.emplace_back(window, parts_.recordSearch->CurrentSequence());
    } else {
        for (int row = 0; row < std::min(count, kGridWindows); ++row)
            plays.emplace_back(row, parts_.recordSearch->QuerySequence(row));
    }
    const bool synchronous = count > 1;
    for (const auto& [window, sequence] : plays) {
        RECORD_QUERY_RESULT result;
        if (services_.store->GetRecordQueryResult(sequence, &result) != 0 || !result.entries ||
            result.entries->empty()) {
            CloseWindowPlayback(window);
            ShowWindowTextTr(window, "No Record");
            continue;
        }
        RECORD_QUERY query{};
        if (services_.store->GetRecordQuery(sequence, &query) != 0)
            continue;
        const int64_t start = playbackrules::TimeOnDayOf(query.beginTime, startSecond);
        const int64_t end = playbackrules::TimeOnDayOf(query.beginTime, endSecond);
        if (start >= end)
            return false;
        WND_VIDEO_INFO* r = Record(window);
        if (r == nullptr)
            continue;
        TimeLineRecord& line = timeLines_[static_cast<size_t>(window)];
        line.entries = *result.entries;
        line.total = result.total;
        line.startTime = start;
        line.endTime = end;
        r->recordSource = parts_.recordSearch->SourceChoice();
        if (!ClosePlaybackFirst(window))
            continue;
        const std::string cameraId = Text(query.id, sizeof(query.id));
        if (!HasPlaybackRight(cameraId, query.wholeDevice != 0))
            continue;
        r->recordQuerySeq = sequence;
        r->cameraId = cameraId;
        r->isDeviceId = query.wholeDevice;
        if (!StartWindowPlayback(window, query, *result.entries, start, end, synchronous,
                                 parts_.recordSearch->SourceChoice() + 1))
            ShowWindowTextTr(window, "No Record");
    }
    return true;
}

bool CPlaybackDlg::StopPlayback(int32_t playbackId, bool final, int next)
{
    if (services_.store == nullptr)
        return false;
    auto request = services_.store->GetFilePlayback(playbackId);
    if (!request)
        return false;
    const int window = playbackreq::Window(*request);
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr)
        return false;
    if (r->localRecord != 0)
        parts_.controlBar->StopLocalRecord(window);
    if (r->playNumber != playbackId)
        return false;
    const int last = static_cast<int>(request->files.size()) - 1;
    const bool ends = next == -1 && (final || request->fileIndex >= last);
    LOGIC_COMMAND stop{};
    stop.id = LOT_Play_Stop;
    stop.kind = LK_REQUEST;
    stop.param[0] = playbackId;
    stop.param[1] = kByFile;
    SetParam64(stop, 4, ends ? 1 : 0);
    stop.origId = window;
    SendCommand(stop);
    if (!ends) {
        const int index = std::clamp(next == -1 ? request->fileIndex + 1 : next, 0, std::max(last, 0));
        services_.store->UpdateFilePlayback(playbackId, [index](PLAYBACK_FILE_REQUEST& f) { f.fileIndex = index; });
        r->savedSpeed = r->playSpeed;
        r->playSpeed = kNormalSpeed;
        r->playLength = request->files[static_cast<size_t>(index)].fileLength;
        r->playPosition = 0;
        r->playStarted = 0;
        SendPlay(LOT_Play_Start, playbackId, kByFile, r->seekTime != 0 ? 1 : 0, window, false);
        fileSwitchPending_ = 1;
        return true;
    }
    grid_->ShowBackground(window, true);
    grid_->Repaint(window);
    if (r->audioOn != 0 && window == grid_->SelectedWindow() && !(services_.talkRunning && services_.talkRunning()) &&
        services_.stopAllSound)
        services_.stopAllSound();
    r->Reset();
    UpdatePanels();
    return true;
}

bool CPlaybackDlg::StopTimePlayback(int32_t playbackId, bool refresh)
{
    if (services_.store == nullptr)
        return false;
    auto request = services_.store->GetTimePlayback(playbackId);
    if (!request)
        return false;
    const int window = playbackreq::Window(*request);
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr)
        return false;
    if (r->localRecord != 0)
        parts_.controlBar->StopLocalRecord(window);
    if (r->playNumber != playbackId)
        return false;
    SendPlay(LOT_Play_Stop, playbackId, kByTime, 0, window, true);
    if (refresh) {
        grid_->ShowBackground(window, true);
        grid_->Repaint(window);
    }
    RemoveAlarmQueryOf(r);
    r->Reset();
    UpdatePanels();
    return true;
}

bool CPlaybackDlg::StopSynchronousPlaybacks()
{
    for (int w = 0; w < kGridWindows; ++w) {
        WND_VIDEO_INFO* r = Record(w);
        if (r == nullptr)
            continue;
        if (r->byTime == 0 || r->synchronous == 0) {
            grid_->SetText(w, "");
            continue;
        }
        if (services_.store == nullptr)
            continue;
        const bool overFiles = r->overFiles != 0;
        const bool held = overFiles ? services_.store->GetFilePlayback(r->playNumber) != nullptr
                                    : services_.store->GetTimePlayback(r->playNumber) != nullptr;
        if (!held)
            continue;
        SendPlay(LOT_Play_Stop, r->playNumber, overFiles ? kByFile : kByTime, 0, w, true);
        grid_->ShowBackground(w, true);
        RemoveAlarmQueryOf(r);
        r->Reset();
    }
    UpdatePanels();
    return true;
}

void CPlaybackDlg::CloseWindowPlayback(int window)
{
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr)
        return;
    switch (r->busy) {
        case 0:
            grid_->SetText(window, "");
            grid_->Repaint(window);
            break;
        case 2:
            if (r->byTime != 0 && r->overFiles == 0)
                StopTimePlayback(r->playNumber, true);
            else
                StopPlayback(r->playNumber, true, -1);
            break;
        case 3:
            CloseLocalFile(window, true);
            break;
        default:
            break;
    }
}

void CPlaybackDlg::SeekPlayByTime(int hour, int minute, int second, bool useTimer)
{
    const int selected = grid_->SelectedWindow();
    WND_VIDEO_INFO* sel = Record(selected);
    if (sel == nullptr || sel->busy != 2 || sel->byTime == 0 || services_.store == nullptr)
        return;
    if (useTimer) {
        pendingHour_ = hour;
        pendingMinute_ = minute;
        pendingSecond_ = second;
        if (!seekTimer_) {
            seekTimer_ = true;
            if (services_.startTimer)
                services_.startTimer(kSeekTimer, kSeekTimerMs);
            else if (GetSafeHwnd() != 0)
                SetTimer(kSeekTimer, kSeekTimerMs, nullptr);
        }
        return;
    }
    const int64_t target = playbackrules::SeekTargetOf(hour, minute, second, sel->startTime);
    std::vector<int> windows;
    if (sel->synchronous != 0) {
        for (int w = 0; w < kGridWindows; ++w) {
            const WND_VIDEO_INFO* r = Record(w);
            if (r != nullptr && r->busy == 2 && r->byTime != 0 && r->synchronous != 0 && r->playStarted != 0)
                windows.push_back(w);
        }
    } else if (sel->playStarted != 0) {
        windows.push_back(selected);
    }
    for (int w : windows) {
        WND_VIDEO_INFO* r = Record(w);
        if (r->overFiles != 0) {
            auto request = services_.store->GetFilePlayback(r->playNumber);
            if (!request)
                continue;
            const int file =
                playbackrules::FindFileForTime(request->files, target, static_cast<uint8_t>(r->fileRecordType));
            if (file < 0)
                continue;
            r->seekTime = target;
            if (file != request->fileIndex) {
                QEL_LOG(LOG_INFO, "QelClient seektime stopPlayback[%ld]", static_cast<long>(r->playNumber));
                StopPlayback(r->playNumber, false, file);
            } else {
                SendSeek(r->playNumber, target, r->endTime, w);
                r->seekAnswered = 0;
            }
            continue;
        }
        auto held = services_.store->GetTimePlayback(r->playNumber);
        if (!held)
            continue;
        PLAYBACK_TIME_REQUEST copy = *held;
        copy.beginTime = target;
        lastPlayedTime_ = target;
        if (CDecodeChannel* channel = ChannelOf(w))
            channel->SetUserData(
                static_cast<int64_t>(static_cast<uint32_t>(playbackrules::SnapToSegment(segments_, target))));
        const WND_VIDEO_INFO kept = *r;
        QEL_LOG(LOG_INFO, "QelClient seektime stopPlayback[%ld]", static_cast<long>(r->playNumber));
        StopTimePlayback(r->playNumber, false);
        const int32_t id = NextNumber();
        r->recordQuerySeq = kept.recordQuerySeq;
        r->cameraId = kept.cameraId;
        r->isDeviceId = kept.isDeviceId;
        r->synchronous = kept.synchronous;
        r->byTime = kept.byTime;
        r->audioOn = kept.audioOn;
        r->endTime = kept.endTime;
        r->playNumber = id;
        r->startTime = target;
        r->busy = 2;
        r->playState = 1;
        r->playSpeed = kNormalSpeed;
        copy.playbackId = id;
        services_.store->SetTimePlayback(id, copy);
        SendPlay(LOT_Play_Start, id, kByTime, 0, w, false);
    }
    lastSeekTick_ = services_.tick ? services_.tick() : 1;
    if (lastSeekTick_ == 0)
        lastSeekTick_ = 1;
}

void CPlaybackDlg::OnTimer(UINT_PTR id)
{
    if (id != kSeekTimer) {
        CMyDialog::OnTimer(id);
        return;
    }
    if (services_.killTimer)
        services_.killTimer(kSeekTimer);
    else if (GetSafeHwnd() != 0)
        KillTimer(kSeekTimer);
    seekTimer_ = false;
    SeekPlayByTime(pendingHour_, pendingMinute_, pendingSecond_, false);
}

bool CPlaybackDlg::GetPlayedTime(int* hour, int* minute, int* second)
{
    const int window = grid_->SelectedWindow();
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr || r->byTime == 0 || r->seekAnswered == 0)
        return false;
    if (lastSeekTick_ != 0) {
        const uint32_t now = services_.tick ? services_.tick() : lastSeekTick_ + kSeekQuietMs;
        if (now - lastSeekTick_ < kSeekQuietMs)
            return false;
        lastSeekTick_ = 0;
    }
    CDecodeChannel* channel = ChannelOf(window);
    if (channel == nullptr)
        return false;
    // The players report the played time as six numbers: year, month, day, hour, minute, second
    // (local time).
    int32_t fields[6] = {};
    int32_t size = 0;
    if (channel->GetPlayedTime(window, 1, fields, sizeof(fields), &size) == 0)
        return false;
    std::tm when{};
    when.tm_year = fields[0] - 1900;
    when.tm_mon = fields[1] - 1;
    when.tm_mday = fields[2];
    when.tm_hour = fields[3];
    when.tm_min = fields[4];
    when.tm_sec = fields[5];
    when.tm_isdst = -1;
    int64_t played = static_cast<int64_t>(std::mktime(&when));
    if (played <= 0)
        return false;
    if (played == lastPlayedTime_)
        ++played;
    lastPlayedTime_ = played;
    std::time_t t = static_cast<std::time_t>(played);
    std::tm local{};
    localtime_r(&t, &local);
    if (local.tm_year + 1900 <= 1970 || local.tm_mday == 0)
        return false;
    *hour = local.tm_hour;
    *minute = local.tm_min;
    *second = local.tm_sec;
    return true;
}

void CPlaybackDlg::RestoreSpeed(int window)
{
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr || r->savedSpeed == kNormalSpeed)
        return;
    const int steps = playbackrules::SpeedSteps(r->savedSpeed);
    CDecodeChannel* channel = ChannelOf(window);
    for (int i = 0; channel != nullptr && i < std::abs(steps); ++i) {
        if ((steps > 0 ? channel->Fast(window) : channel->Slow(window)) == 0)
            break;
    }
    r->playSpeed = r->savedSpeed;
    r->savedSpeed = kNormalSpeed;
    if (window == grid_->SelectedWindow())
        parts_.controlBar->ShowSpeed(r->playSpeed);
}

int CPlaybackDlg::OpenLocalFile(int window, const std::string& path)
{
    const int player = playbackrules::LocalFilePlayer(path);
    if (player == 0) {
        Box(Tr("This file is not supported!"), MB_OK);
        return 0;
    }
    WND_VIDEO_INFO* r = Record(window);
    CDecodeChannel* channel = ChannelOf(window);
    if (r == nullptr || channel == nullptr)
        return 0;
    channel->SetWindow(static_cast<uint32_t>(grid_->RenderHandle(window)));
    if (channel->OpenFile(window, player, path.c_str()) == 0 || channel->Play(window) == 0)
        return 0;
    channel->SetFileEndCallback(
        window,
        [](long port, void* user) {
            auto* self = static_cast<CPlaybackDlg*>(user);
            self->CloseLocalFile(static_cast<int>(port), false);
        },
        this);
    grid_->ShowBackground(window, false);
    r->audioOn = 1;
    r->busy = 3;
    UpdatePanels();
    SetSliderShown(true);
    return 1;
}

bool CPlaybackDlg::CloseLocalFile(int window, bool stopOnly)
{
    CDecodeChannel* channel = ChannelOf(window);
    if (channel == nullptr)
        return false;
    channel->Stop(window);
    channel->CloseFile(window);
    grid_->ShowBackground(window, true);
    grid_->Repaint(window);
    if (WND_VIDEO_INFO* r = Record(window))
        r->Reset();
    UpdatePanels();
    if (stopOnly)
        return false;
    // The file ended: the record list plays its next row.
    const int rows = parts_.recordList->RowCount();
    for (int i = 0; i < rows; ++i) {
        const int result = parts_.recordList->PlayCurrentRow();
        if (result == 0) {
            UpdatePanels();
            return true;
        }
        if (result != -2 && result != -3)
            break;
    }
    return false;
}

// ---- answers to start, stop and seek, and stream events -----------------------------------

void CPlaybackDlg::OnStartAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    fileSwitchPending_ = 0;
    const int32_t id = request.param[0];
    const int32_t mode = request.param[1];
    const bool failed = answer.result != LR_OK;
    if (services_.store == nullptr)
        return;
    if (mode == kDownloadFile || mode == kDownloadTime) {
        if (!failed) {
            parts_.downloadList->SetState(id, 2, "");
            return;
        }
        const std::string text = Text(answer.text1, sizeof(answer.text1));
        QEL_LOG(LOG_WARNING, "QelClient Download ID[%ld] failed, error=[%s]", static_cast<long>(id), text.c_str());
        if (mode == kDownloadFile)
            services_.store->RemoveFilePlayback(id);
        else
            services_.store->RemoveTimePlayback(id);
        const bool stopped = answer.param[0] == kRefusedCode || answer.result == kStoppedFailure;
        parts_.downloadList->SetState(id, stopped ? 1 : 5, text);
        if (stopped || request.param[6] == 1 || answer.result == kFileExists)
            return;
        // Only the file this download wrote goes: the name the download list keeps for it, and
        // only inside the record folder. The answer's texts are error texts on a failure.
        std::string folder;
        std::string name;
        if (!parts_.downloadList->DownloadFile(id, &folder, &name) || name.empty() || services_.recordFolder.empty())
            return;
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::path root = fs::weakly_canonical(services_.recordFolder, error);
        const fs::path file = fs::weakly_canonical(fs::path(folder) / name, error);
        const auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
        if (error || rootEnd != root.end() || fileAt == file.end())
            return;
        fs::remove(file, error);
        return;
    }
    if (mode == kByTime) {
        auto held = services_.store->GetTimePlayback(id);
        if (!held)
            return;
        const int window = playbackreq::Window(*held);
        WND_VIDEO_INFO* r = Record(window);
        if (r != nullptr && r->playNumber == id)
            r->playStarted = 1;
        if (!failed) {
            UpdatePanels();
            return;
        }
        const std::string text = Text(answer.text1, sizeof(answer.text1));
        QEL_LOG(LOG_WARNING, "QelClient TimePlayback ID[%ld] failed, error=[%s]", static_cast<long>(id), text.c_str());
        if (r != nullptr && r->playNumber == id) {
            RemoveAlarmQueryOf(r);
            r->Reset();
            RefreshWindowAfterFailure(window);
            if (services_.main != nullptr)
                services_.main->ShowNotice(text);
        }
        services_.store->RemoveTimePlayback(id);
        return;
    }
    auto held = services_.store->GetFilePlayback(id);
    if (!held)
        return;
    const int window = playbackreq::Window(*held);
    WND_VIDEO_INFO* r = Record(window);
    const bool current = r != nullptr && r->playNumber == id;
    if (current)
        r->playStarted = 1;
    if (failed) {
        const std::string text = Text(answer.text1, sizeof(answer.text1));
        QEL_LOG(LOG_WARNING, "QelClient Playback ID[%ld] failed, error=[%s]", static_cast<long>(id), text.c_str());
        if (current) {
            RemoveAlarmQueryOf(r);
            r->Reset();
            RefreshWindowAfterFailure(window);
            if (services_.main != nullptr)
                services_.main->ShowNotice(text);
        }
        services_.store->RemoveFilePlayback(id);
        return;
    }
    if (current && r->overFiles != 0 && r->seekTime != 0) {
        SendSeek(id, r->seekTime, r->endTime, window);
        r->seekAnswered = 0;
    }
    UpdatePanels();
}

void CPlaybackDlg::OnStopAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    (void)answer;
    if (services_.store == nullptr)
        return;
    const int32_t id = request.param[0];
    const bool ends = GetParam64(request, 4) != 0;
    switch (request.param[1]) {
        case kByFile:
            grid_->Repaint(request.origId);
            [[fallthrough]];
        case kDownloadFile:
            if (ends)
                services_.store->RemoveFilePlayback(id);
            break;
        case kByTime:
            grid_->Repaint(request.origId);
            [[fallthrough]];
        case kDownloadTime:
            services_.store->RemoveTimePlayback(id);
            break;
        default:
            break;
    }
}

void CPlaybackDlg::OnSeekAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    (void)answer;
    WND_VIDEO_INFO* r = Record(request.origId);
    if (r != nullptr && r->busy == 2 && r->playNumber == request.param[0])
        r->seekAnswered = 1;
}

void CPlaybackDlg::OnStreamEvent(const LOGIC_COMMAND& record)
{
    if (services_.store == nullptr)
        return;
    const int32_t event = record.param[0];
    const int32_t mode = record.param[1];
    const int64_t value = GetParam64(record, 4);
    const int32_t id = static_cast<int32_t>(static_cast<uint64_t>(value) >> 32);
    const int32_t fileIndex = static_cast<int32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFFu);
    const std::string text = Text(record.text1, sizeof(record.text1));
    auto windowOf = [this](int window) { return window < 0 ? grid_->SelectedWindow() : window; };
    if (mode == kByTime) {
        if (event == kEventProgress || event == kEventPositions || event == kEventTime)
            return;
        auto held = services_.store->GetTimePlayback(id);
        if (!held)
            return;
        const int window = windowOf(playbackreq::Window(*held));
        QEL_LOG(LOG_INFO, "QelClient stopTimeplayback[%ld]", static_cast<long>(id));
        const bool stopped = StopTimePlayback(id, true);
        if (event != kEventEnded && stopped) {
            QEL_LOG(LOG_INFO, "QelClient stopTimeplayback[%ld] error[%s]  nWndNo[%d]", static_cast<long>(id),
                    text.c_str(), window);
            grid_->SetText(window, text);
        }
        return;
    }
    if (mode == kByFile) {
        auto held = services_.store->GetFilePlayback(id);
        if (!held || held->fileIndex != fileIndex)
            return;
        const int window = playbackreq::Window(*held);
        WND_VIDEO_INFO* r = Record(window);
        if (r == nullptr || r->playNumber != id)
            return;  // a playback the window no longer shows
        switch (event) {
            case kEventEnded:
                r->seekTime = 0;
                StopPlayback(id, false, -1);
                break;
            case kEventProgress:
                if (r->seekAnswered != 0)
                    r->playPosition = record.param[6] / 1024;
                if (r->savedSpeed != kNormalSpeed)
                    RestoreSpeed(window);
                break;
            case 6:
            case 7:
            case 8:
                r->seekTime = 0;
                StopPlayback(id, true, -1);
                grid_->SetText(windowOf(window), text);
                break;
            default:
                break;
        }
        return;
    }
    if (mode == kDownloadFile || mode == kDownloadTime) {
        if (event == kEventProgress) {
            int64_t sizeKb = 0;
            if (mode == kDownloadTime) {
                if (auto held = services_.store->GetTimePlayback(id))
                    sizeKb = playbackreq::SizeKb(*held);
            } else if (auto held = services_.store->GetFilePlayback(id)) {
                if (held->fileIndex >= 0 && static_cast<size_t>(held->fileIndex) < held->files.size())
                    sizeKb = held->files[static_cast<size_t>(held->fileIndex)].fileLength;
            }
            parts_.downloadList->SetProgress(
                id,
                playbackrules::DownloadPercent(static_cast<int64_t>(static_cast<uint32_t>(record.param[6])), sizeKb));
            return;
        }
        if (event == kEventEnded) {
            parts_.downloadList->SetState(id, 3, "");
        } else {
            QEL_LOG(LOG_INFO, "QelClient stopDownload[%ld] error[%s]", static_cast<long>(id), text.c_str());
            parts_.downloadList->SetState(id, 4, text);
        }
        parts_.downloadList->EndDownload(id);
    }
}

// ---- record query answers ------------------------------------------------------------------

void CPlaybackDlg::OnRecordQueryAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (services_.store == nullptr)
        return;
    if (request.param[6] == kTagSearchMarker && request.param[7] == 0) {
        if (parts_.tagSearchAnswer)
            parts_.tagSearchAnswer(request, answer);
        return;
    }
    const int32_t sequence = request.param[0];
    const int64_t mode = GetParam64(request, 4);
    RECORD_QUERY query{};
    const bool haveQuery = services_.store->GetRecordQuery(sequence, &query) == 0;
    std::string caption;
    if (haveQuery) {
        char title[256] = {};
        services_.store->GetTitle(query.id, query.wholeDevice != 0, title, sizeof(title));
        caption = "   " + Text(query.id, sizeof(query.id)) + "_" + title + "   ";
    }
    auto drop = [this, sequence] {
        services_.store->RemoveRecordQuery(sequence);
        services_.store->RemoveRecordQueryResult(sequence);
    };
    if (sequence != parts_.recordSearch->PendingSequence()) {
        drop();
        return;
    }
    parts_.recordSearch->EndWait();
    RECORD_QUERY_RESULT result;
    const bool readable = answer.result == LR_OK && services_.store->GetRecordQueryResult(sequence, &result) == 0;
    if (!readable) {
        if (answer.result != LR_OK)
            Box(caption +
                    (services_.eventText ? services_.eventText(answer) : Text(answer.text1, sizeof(answer.text1))),
                MB_OK);
        drop();
        parts_.recordSearch->QueryNext();
        return;
    }
    const bool withRecords = result.entries && !result.entries->empty();
    if (sequence == parts_.recordSearch->CurrentSequence()) {
        if (withRecords) {
            parts_.timeLine->SetData(sequence, typeFilter_, result);
            parts_.recordList->Fill(result, typeFilter_);
            if (parts_.recordList->RowCount() == 0)
                Box(caption + Tr(typeFilter_ != playbackrules::kFilterAll ? "Select type no record" : "No record"),
                    MB_OK);
        } else {
            parts_.timeLine->SetData(sequence, typeFilter_, RECORD_QUERY_RESULT{});
            Box(caption + Tr("No record"), MB_OK);
        }
    }
    if (!withRecords) {
        drop();
        parts_.recordSearch->QueryNext();
        return;
    }
    int64_t nextStart = 0;
    if (haveQuery && playbackrules::NeedsNextPage(result, query, &nextStart)) {
        services_.store->SetRecordQueryBeginTime(sequence, static_cast<int32_t>(nextStart));
        parts_.recordSearch->SendRecordQuery(sequence, query.visitor, static_cast<int32_t>(mode));
        return;
    }
    parts_.recordSearch->QueryNext();
    if (mode == 1) {
        AddTimeSpanDownload(sequence);
        drop();
    }
}

void CPlaybackDlg::OnTagSaveAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (services_.store == nullptr)
        return;
    VIDEO_TAG_SAVE_REQUEST tag{};
    if (services_.store->GetSaveVideoTag(request.param[0], &tag) != 0)
        return;
    const bool failed = answer.result != LR_OK;
    switch (tag.operation) {
        case VIDEO_TAG_ADD:
            SetTagSaveState(failed ? 2 : 1);
            Box(Tr(failed ? "Save tag failed,Please try again." : "Tag has been saved successfully."), MB_OK);
            break;
        case VIDEO_TAG_UPDATE:
            SetTagSaveState(failed ? 2 : 1);
            if (!failed && parts_.tagListRefresh)
                parts_.tagListRefresh();
            Box(Tr(failed ? "Update tag failed,Please try again." : "Tag has been updated successfully."), MB_OK);
            break;
        case VIDEO_TAG_DELETE:
            if (parts_.tagSearchIdle)
                parts_.tagSearchIdle();
            if (failed)
                Box(Tr("Video tag has not been deleted,Please try again."), MB_OK);
            else if (parts_.tagRowRemoved)
                parts_.tagRowRemoved(tag.id);
            break;
        default:
            break;
    }
    services_.store->RemoveSaveVideoTag(request.param[0]);
}

// ---- downloads -----------------------------------------------------------------------------

bool CPlaybackDlg::AddFileDownloads(const PLAYBACK_FILE_REQUEST& request, int source)
{
    if (services_.store == nullptr)
        return false;
    PlaybackDownloadTask base;
    if (source == 2) {
        const int32_t sequence = parts_.alarmSequence ? parts_.alarmSequence() : 0;
        ALARM_QUERY alarm{};
        if (sequence == 0 || services_.store->GetAlarmQuery(sequence, &alarm) != 0 || request.files.empty())
            return false;
        const RECORD_FILE_ENTRY& first = request.files.front();
        auto device = std::make_unique<DEVICE_INFO>();
        const std::string deviceId = Text(first.deviceId, sizeof(first.deviceId));
        if (services_.store->GetDeviceInfo(deviceId.c_str(), device.get()) != 0) {
            if (services_.main != nullptr)
                services_.main->ShowNotice(Tr("device is not exist!"));
            return false;
        }
        char title[256] = {};
        services_.store->GetTitle(deviceId.c_str(), true, title, sizeof(title));
        base.cameraTitle = title;
        if (device->deviceType == DEVICE_TYPE_IPC) {
            base.cameraId = deviceId;
            base.isDevice = 1;
        } else if (first.channelNo < static_cast<uint32_t>(kDeviceTableSlots)) {
            base.cameraId = Text(device->channelIds[first.channelNo], sizeof(device->channelIds[first.channelNo]));
        }
    } else {
        RECORD_QUERY query{};
        if (services_.store->GetRecordQuery(parts_.recordSearch->CurrentSequence(), &query) != 0)
            return false;
        char title[256] = {};
        services_.store->GetTitle(query.id, query.wholeDevice != 0, title, sizeof(title));
        base.cameraTitle = title;
        base.cameraId = Text(query.id, sizeof(query.id));
        base.isDevice = query.wholeDevice;
        base.visitor = query.visitor;
        base.source = query.source;
    }
    for (const RECORD_FILE_ENTRY& entry : request.files) {
        PlaybackDownloadTask task = base;
        task.files = {entry};
        task.totalSizeKb = entry.fileLength;
        task.fileIndex = services_.takeFileIndex ? services_.takeFileIndex() : 0;
        if (!parts_.downloadList->AddTask(task) && services_.returnFileIndex)
            services_.returnFileIndex();
    }
    ShowDownloadList();
    return true;
}

bool CPlaybackDlg::AddTimeSpanDownload(int32_t sequence)
{
    if (services_.store == nullptr)
        return false;
    RECORD_QUERY query{};
    RECORD_QUERY_RESULT result;
    if (services_.store->GetRecordQuery(sequence, &query) != 0 ||
        services_.store->GetRecordQueryResult(sequence, &result) != 0 || !result.entries || result.entries->empty())
        return false;
    PlaybackDownloadTask task;
    char title[256] = {};
    services_.store->GetTitle(query.id, query.wholeDevice != 0, title, sizeof(title));
    task.cameraTitle = title;
    task.cameraId = Text(query.id, sizeof(query.id));
    task.byTime = 1;
    task.startTime = query.beginTime;
    task.endTime = query.endTime;
    task.source = query.source;
    task.isDevice = query.wholeDevice;
    task.visitor = query.visitor;
    task.channel = query.channel;
    const std::vector<RECORD_FILE_ENTRY>* counted = result.entries.get();
    if ((query.source & 0xFF) == 3 && query.visitor == 0) {
        for (const RECORD_FILE_ENTRY& e : *result.entries) {
            task.files.push_back(e);
            if (static_cast<int64_t>(e.endTime) >= task.endTime - 1)
                break;
        }
        if (task.files.empty()) {
            Box(Tr("No Record"), MB_OK);
            return false;
        }
        counted = &task.files;
    }
    task.totalSizeKb = playbackrules::SpanSizeKb(*counted, task.startTime, task.endTime);
    task.fileIndex = services_.takeFileIndex ? services_.takeFileIndex() : 0;
    if (!parts_.downloadList->AddTask(task))
        return false;
    ShowDownloadList();
    return true;
}

// ---- search pages and their answers --------------------------------------------------------

void CPlaybackDlg::OnAlarmQueryAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (services_.store == nullptr)
        return;
    const int32_t sequence = request.param[0];
    ALARM_QUERY query{};
    const bool known = services_.store->GetAlarmQuery(sequence, &query) == 0;
    if (known && query.queryKind == kAlarmRecordsInWindow) {
        // The records of an alarm a window plays stay while the window plays them.
        for (int w = 0; w < kGridWindows; ++w) {
            const WND_VIDEO_INFO* r = Record(w);
            if (r != nullptr && r->alarmQuerySeq == sequence)
                return;
        }
        services_.store->RemoveAlarmQueryResult(sequence);
        return;
    }
    const int32_t current = parts_.alarmSequence ? parts_.alarmSequence() : 0;
    if (sequence == 0 || sequence != current) {
        services_.store->RemoveAlarmQueryResult(sequence);
        return;
    }
    parts_.alarmSearch->StopTimeout();
    ALARM_QUERY_RESULT result;
    if (answer.result == LR_OK && services_.store->GetAlarmQueryResult(sequence, &result) == 0 && result.records &&
        !result.records->empty())
        parts_.alarmSearch->AddResult(sequence, query, result);
}

void CPlaybackDlg::OnRecordsByAlarmAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (services_.store == nullptr)
        return;
    const int32_t sequence = request.param[0];
    if (sequence == 0 || sequence != parts_.recordList->PendingAlarmSequence()) {
        services_.store->RemoveRecordQueryResult(sequence);
        return;
    }
    parts_.recordList->EndAlarmWait();
    bool keep = false;
    if (answer.result != LR_OK) {
        const std::string text =
            services_.eventText ? services_.eventText(answer) : Text(answer.text1, sizeof(answer.text1));
        Box(text, MB_OK);
        parts_.recordList->SetAlarmStatus(text);
    } else {
        RECORD_QUERY_RESULT result;
        if (services_.store->GetRecordQueryResult(sequence, &result) == 0 && result.entries &&
            !result.entries->empty()) {
            parts_.recordList->SetAlarmStatus("");
            parts_.recordList->FillAlarmRecords(result);
            keep = true;
        } else {
            const char* text = answer.param[0] == kCenterQueryFailed   ? "No record, but query center failed"
                               : answer.param[0] == kDeviceQueryFailed ? "No record, but query PU failed"
                                                                       : "No record";
            parts_.recordList->SetAlarmStatus(Tr(text));
        }
    }
    if (!keep) {
        services_.store->RemoveRecordByAlarmQuery(sequence);
        services_.store->RemoveRecordQueryResult(sequence);
    }
}

void CPlaybackDlg::OnTagQueryAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (answer.result != LR_OK) {
        parts_.tagSearch->EndWait();
        Box(Tr("Failed to search tag.") +
                (services_.eventText ? services_.eventText(answer) : Text(answer.text1, sizeof(answer.text1))),
            MB_OK);
        return;
    }
    const int32_t sequence = request.param[0];
    if (services_.store == nullptr || sequence == 0)
        return;
    if (sequence != parts_.tagSearch->CurrentSequence()) {
        // An older search's answer: its result goes, the pending search goes on.
        services_.store->RemoveVideoTagResult(sequence);
        services_.store->RemoveQueryVideoTags(sequence);
        return;
    }
    VIDEO_TAG_RESULT result;
    const bool withTags =
        services_.store->GetVideoTagResult(sequence, &result) == 0 && result.entries && !result.entries->empty();
    parts_.tagSearch->Fill(withTags ? result : VIDEO_TAG_RESULT{});
    parts_.tagSearch->EndWait();
    if (!withTags)
        Box(Tr("No tag record found"), MB_OK);
}

void CPlaybackDlg::ShowTypeButtons(bool change, bool types)
{
    if (GetSafeHwnd() == 0)
        return;
    if (CWnd* button = GetDlgItem(IDC_PLAYBACK_CHANGE))
        button->ShowWindow(change ? SW_SHOW : SW_HIDE);
    for (const TypeButton& type : kTypeButtons) {
        if (CWnd* button = GetDlgItem(type.id))
            button->ShowWindow(types ? SW_SHOW : SW_HIDE);
    }
    Invalidate();
}

void CPlaybackDlg::ShowRecordSearch()
{
    parts_.alarmSearch->Show(false);
    parts_.localSearch->Show(false);
    parts_.tagSearch->Show(false);
    parts_.recordSearch->SetFilter(searchCaption_, filterMode_);
    parts_.recordSearch->Show(true);
    searchMode_ = 1;
    parts_.recordList->SetMode(1);
    SetSliderShown(false);
    ShowTypeButtons(true, true);
}

void CPlaybackDlg::ShowAlarmSearch()
{
    parts_.recordSearch->Show(false);
    parts_.localSearch->Show(false);
    parts_.tagSearch->Show(false);
    parts_.alarmSearch->SetFilter(searchCaption_, filterMode_);
    parts_.alarmSearch->SetDateNow();
    parts_.alarmSearch->Show(true);
    searchMode_ = 2;
    parts_.recordList->SetMode(2);
    SetSliderShown(true);
    ShowTypeButtons(false, false);
}

void CPlaybackDlg::ShowLocalRecordSearch()
{
    parts_.recordSearch->Show(false);
    parts_.alarmSearch->Show(false);
    parts_.tagSearch->Show(false);
    parts_.localSearch->SetFilter(searchCaption_, filterMode_);
    parts_.localSearch->SetDateNow();
    parts_.localSearch->Show(true);
    searchMode_ = 3;
    parts_.recordList->SetMode(3);
    SetSliderShown(true);
    ShowTypeButtons(false, false);
}

void CPlaybackDlg::ShowTagSearch()
{
    parts_.recordSearch->Show(false);
    parts_.alarmSearch->Show(false);
    parts_.localSearch->Show(false);
    parts_.tagSearch->Show(true);
    searchMode_ = 1;
    parts_.recordList->SetMode(1);
    ShowTypeButtons(false, true);
}

void CPlaybackDlg::ShowRecordList()
{
    parts_.recordList->Show(true);
}

bool CPlaybackDlg::HasSearchPage(UINT command) const
{
    switch (command) {
        case kPageRecordSearch:
            return parts_.recordSearch != &noRecordSearch_;
        case kPageAlarmSearch:
            return parts_.alarmSearch != &noAlarmSearch_;
        case kPageLocalRecordSearch:
            return parts_.localSearch != &noLocalSearch_;
        case kPageTagSearch:
            return parts_.tagSearch != &noTagSearch_;
        default:
            return false;
    }
}

void CPlaybackDlg::ShowSearchPage(UINT command)
{
    switch (command) {
        case kPageRecordSearch:
            ShowRecordSearch();
            break;
        case kPageAlarmSearch:
            ShowAlarmSearch();
            break;
        case kPageLocalRecordSearch:
            ShowLocalRecordSearch();
            break;
        case kPageTagSearch:
            ShowTagSearch();
            break;
        default:
            break;
    }
}

void CPlaybackDlg::ClearLocalResults()
{
    // The rows point into the map: they go first.
    parts_.recordList->Clear();
    if (parts_.freeLocalResults)
        parts_.freeLocalResults();
}

void CPlaybackDlg::FilterDeviceTree(const std::string& text, CMyTreeCtrl& source, CMyTreeCtrl& target, bool deviceOnly,
                                    const IOrganizationView& view)
{
    if (source.GetSafeHwnd() == 0 || target.GetSafeHwnd() == 0)
        return;
    std::deque<HTREEITEM> queue;
    for (HTREEITEM root = source.GetRootItem(); root != nullptr; root = source.GetNextSiblingItem(root))
        queue.push_back(root);
    while (!queue.empty()) {
        HTREEITEM item = queue.front();
        queue.pop_front();
        for (HTREEITEM child = source.GetChildItem(item); child != nullptr; child = source.GetNextSiblingItem(child))
            queue.push_back(child);
        if (source.GetItemText(item).find(text) == std::string::npos)
            continue;
        const auto node = reinterpret_cast<IOrganizationView::Node>(source.GetItemData(item));
        if (node == nullptr)
            continue;
        switch (view.Type(node)) {
            case IOrganizationView::kChannel:
                if (!deviceOnly)
                    target.InsertChannel(node, TVI_ROOT, true);
                break;
            case IOrganizationView::kAlarmOut:
                if (!deviceOnly)
                    target.InsertAlarmOutItem(node);
                break;
            case IOrganizationView::kDevice:
                if (deviceOnly || view.TypeText(node) == "IPC")
                    target.InsertDevice(node, TVI_ROOT, kFilteredDeviceFlags, false);
                break;
            default:
                break;
        }
    }
}

// ---- the tag search's video ----------------------------------------------------------------

bool CPlaybackDlg::StartTagVideo(int window, int32_t sequence, int64_t start, int source)
{
    if (services_.store == nullptr || window < 0 || window >= kGridWindows)
        return false;
    if (services_.killTimer && seekTimer_)
        services_.killTimer(kSeekTimer);
    seekTimer_ = false;
    RECORD_QUERY_RESULT result;
    if (services_.store->GetRecordQueryResult(sequence, &result) != 0 || !result.entries || result.entries->empty()) {
        QEL_LOG(LOG_INFO, "QelClient startMultiplay No Record[%ld]", static_cast<long>(sequence));
        CloseWindowPlayback(window);
        ShowWindowTextTr(window, "No Record");
        return false;
    }
    RECORD_QUERY query{};
    if (services_.store->GetRecordQuery(sequence, &query) != 0) {
        QEL_LOG(LOG_FINE, "Qel GetQueryRecord < 0");
        return false;
    }
    typeFilter_ = playbackrules::kFilterAll;
    parts_.timeLine->SetData(sequence, typeFilter_, result);
    const int64_t end = playbackrules::TimeOnDayOf(start, 86399);
    const int64_t dayStart = playbackrules::TimeOnDayOf(start, 0);
    parts_.timeLine->ShowStart(static_cast<int>(start - dayStart));
    SetSliderShown(false);
    if (GetSafeHwnd() != 0)
        Invalidate();
    if (start >= end)
        return false;
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr)
        return false;
    TimeLineRecord& line = timeLines_[static_cast<size_t>(window)];
    line.entries = *result.entries;
    line.total = result.total;
    line.startTime = start;
    line.endTime = end;
    r->recordSource = source;
    if (r->busy == 2 && r->playStarted == 0) {
        QEL_LOG(LOG_INFO, "QelClient startMultiplay not return wnd[%d]", window);
        return false;
    }
    if (r->busy == 2)
        QEL_LOG(LOG_INFO, "QelClient startMultiplay stopPlayback[%ld]", static_cast<long>(r->playNumber));
    if (!ClosePlaybackFirst(window))
        return false;
    const std::string cameraId = Text(query.id, sizeof(query.id));
    r->recordQuerySeq = sequence;
    r->cameraId = cameraId;
    r->isDeviceId = query.wholeDevice;
    if (!StartWindowPlayback(window, query, *result.entries, start, end, false, query.visitor != 0 ? 2 : source + 1)) {
        QEL_LOG(LOG_INFO, "QelClient startMultiplay No Record[%ld]", static_cast<long>(sequence));
        ShowWindowTextTr(window, "No Record");
        return false;
    }
    return true;
}

bool CPlaybackDlg::StartWindowPlayback(int window, const RECORD_QUERY& query,
                                       const std::vector<RECORD_FILE_ENTRY>& entries, int64_t start, int64_t end,
                                       bool synchronous, int timeSource)
{
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr)
        return false;
    const std::string cameraId = Text(query.id, sizeof(query.id));
    CDecodeChannel* channel = ChannelOf(window);
    if ((query.source & 0xFF) == 3 && query.visitor == 0) {
        // Platform records play over their files, the types tried in their order.
        PLAYBACK_FILE_REQUEST files;
        files.files = playbackrules::OverFilesList(entries, start, end, typeFilter_);
        if (files.files.empty())
            return false;
        const int32_t id = NextNumber();
        files.playbackId = id;
        files.fileIndex = 0;
        OV_CopyStringN(files.id, sizeof(files.id), cameraId.c_str(), sizeof(files.id) - 1);
        files.wholeDevice = query.wholeDevice;
        playbackreq::SetWindow(files, window);
        playbackreq::SetDirect(files, 0);
        r->seekTime = start;
        r->synchronous = synchronous ? 1 : 0;
        r->fileRecordType = playbackrules::RecordTypeOfFilter(typeFilter_);
        r->byTime = 1;
        r->overFiles = 1;
        r->audioOn = 1;
        r->startTime = start;
        r->endTime = end;
        r->busy = 2;
        r->playState = 1;
        r->playNumber = id;
        r->playSpeed = kNormalSpeed;
        r->playLength = files.files.front().fileLength;
        r->playPosition = 0;
        r->playStarted = 0;
        if (channel != nullptr)
            channel->SetUserData(0);
        BindChannel(window);
        services_.store->SetFilePlayback(id, files);
        SendPlay(LOT_Play_Start, id, kByFile, 1, window, false);
        return true;
    }
    const int32_t id = NextNumber();
    r->synchronous = synchronous ? 1 : 0;
    r->byTime = 1;
    r->overFiles = 0;
    r->audioOn = 1;
    r->startTime = start;
    r->endTime = end;
    r->busy = 2;
    r->playState = 1;
    r->playNumber = id;
    r->playSpeed = kNormalSpeed;
    r->playStarted = 0;
    if (channel != nullptr) {
        const int64_t snapped = playbackrules::SnapToSegment(segments_, start);
        channel->SetUserData(static_cast<int64_t>(static_cast<uint32_t>(snapped)));
    }
    BindChannel(window);
    PLAYBACK_TIME_REQUEST time;
    time.playbackId = id;
    time.source = timeSource;
    time.beginTime = start;
    time.endTime = end;
    playbackreq::SetDirect(time, query.visitor);
    OV_CopyStringN(time.id, sizeof(time.id), cameraId.c_str(), sizeof(time.id) - 1);
    time.channel = query.channel;
    time.wholeDevice = query.wholeDevice;
    playbackreq::SetWindow(time, window);
    services_.store->SetTimePlayback(id, time);
    SendPlay(LOT_Play_Start, id, kByTime, 0, window, false);
    return true;
}
