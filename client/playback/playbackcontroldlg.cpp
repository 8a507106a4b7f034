/*
 * Drives the bar of playback buttons: a click reaches OnCommand, which finds the selected window's
 * WND_VIDEO_INFO through the host and passes the window index to a handler, and the handler calls
 * that window's CDecodeChannel or the host. The record is the shared state: handlers write
 * playState, playSpeed, audioOn and localRecord, and UpdateButtons then derives the look of the
 * buttons from it. Local recording has state of its own, a pending row per window in recordings_
 * and a count that keeps the disk-check timer running, from OnLocalRecord until StopLocalRecord
 * saves the row. The host must be set for clicks to be handled, and the buttons exist only after
 * OnInitDialog has loaded the skin.
 */
#include "client/playback/playbackcontroldlg.h"

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/log/clogger.h"
#include "base/ov_api/ov_path.h"
#include "client/shell/clientconfig.h"
#include "logic/playback/decodechannel.h"
#include "logic/text/logictext.h"
#include "platform/ui/cdc.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/ui/hosts.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/skinpalette.h"

using namespace playbackcontrol;

namespace {

constexpr const char* kSkinFile = "play.ini";
// Entry i here and entry i of kButtonIds belong to the same button, and indexes such as kMute
// address the same order, so the lists can only be reordered together.
constexpr const char* kButtonKeys[kButtonCount] = {"Pause",        "Start",  "Stop",     "Fast",     "Slow",
                                                   "Head",         "Tail",   "NextFile", "OpenFile", "Mute",
                                                   "TaggingVideo", "Record", "Capture"};
constexpr UINT kButtonIds[kButtonCount] = {IDC_PLAY_PAUSE,    IDC_PLAY_START, IDC_PLAY_STOP,    IDC_PLAY_FAST,
                                           IDC_PLAY_SLOW,     IDC_PLAY_HEAD,  IDC_PLAY_TAIL,    IDC_PLAY_NEXTFILE,
                                           IDC_PLAY_OPENFILE, IDC_PLAY_MUTE,  IDC_PLAY_TAGGING, IDC_PLAY_RECORD,
                                           IDC_PLAY_CAPTURE};
constexpr UINT kVkF12 = 0x7B;
constexpr int kDefaultDiskCheckMs = 5000;
// One less than MAX_PATH (260), which counts the terminating zero.
constexpr size_t kMaxPath = 259;
// Bounds the search for a free file name: the highest number tried is 9999.
constexpr int kMaxCounter = 10000;
constexpr int kVolumeSteps = 10;
constexpr int kVolumeMax = 65535;

const char* const kOpenFilter = "Record files (*.*) | *.*|telvo Files (*.kvr)|*.kvr||";

// The configured caption colour where it reads on the list buttons' face (a contrast of at least
// 4.5), else black or white, whichever reads better there: the configuration's default light grey
// on the light grey face could not be read.
COLORREF ReadableCaption(COLORREF configured)
{
    QColor face = qel::ui::ToQColor(RGB(0x96, 0x96, 0x96));  // a CXButton without a look image
    const std::shared_ptr<QImage> look = CBitmap::ImageOf(CXButton::GetLookImage());
    // Without a usable look image the plain grey above stays the face to compare with.
    if (look && !look->isNull())
        face = look->pixelColor(look->width() / 8, look->height() / 2);  // the middle of the normal look
    if (qel::toolkit::ContrastRatio(qel::ui::ToQColor(configured), face) >= 4.5)
        return configured;
    return qel::toolkit::ContrastRatio(Qt::black, face) >= qel::toolkit::ContrastRatio(Qt::white, face)
               ? RGB(0, 0, 0)
               : RGB(255, 255, 255);
}

// The error_code overload does not throw: a path that cannot be queried counts as not existing.
bool FileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(OV_NativePath(path), ec);
}

// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than the ending. The comparison is case-sensitive.
bool EndsWith(const std::string& text, const char* end)
{
    const std::string e(end);
    return text.size() >= e.size() && text.compare(text.size() - e.size(), e.size(), e) == 0;
}

// The format must take exactly one int, and a translation of it must keep that single %d. The
// result is cut at 127 characters.
std::string Format(const char* format, int value)
{
    char text[128];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// A separator is added only where none ends the text, so "C:\Rec" and "C:\Rec\" give the same
// result. An empty folder becomes a lone backslash.
std::string WithBackslash(std::string folder)
{
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return folder;
}

}  // namespace

// Gives 0 for an index outside the button list, so callers need not check the range first.
UINT CPlaybackControlBmp::IdOf(int button)
{
    return button >= 0 && button < kButtonCount ? kButtonIds[button] : 0;
}

void CPlaybackControlBmp::LoadControls()
{
    const std::string& path = SkinFilePath();
    for (int i = 0; i < kButtonCount; ++i)
        CreateSkinButton(kButtonKeys[i], "MainButtons", path, &m_buttons[i], kButtonIds[i]);
    m_buttons[kMute].SetFixedState(3);
    CreateSkinSlider("StepLength", "Slider", path, &m_volume, IDC_PLAY_VOLUME);
    // Positions run from 1 to 10, not from 0; OnVolume scales them to the channel's range.
    m_volume.SetRange(1, kVolumeSteps, FALSE);
    m_volume.SetPos(1);
}

CPlaybackControlDlg::CPlaybackControlDlg(IPlaybackControlHost* host, const ClientContext* context)
    : CDialog(IDD_PLAYBACK_CONTROL), host_(host), context_(context), translate_(context)
{
    // The template has to be registered before Create asks for it by its ID, so the constructor
    // does it.
    RegisterTemplate();
}

// True selects the record folder, false the picture folder. Without a context the result is empty,
// which callers see as no configured folder.
std::string CPlaybackControlDlg::Folder(bool recordFolder) const
{
    if (context_ == nullptr)
        return {};
    CClientConfig& config = context_->Config();
    return recordFolder ? config.RecordFolder() : config.PictureFolder();
}

// The template is built in code and has no controls of its own: the skin and OnInitDialog create
// them. WS_CHILD means that Create needs a parent window.
void CPlaybackControlDlg::RegisterTemplate()
{
    RegisterDialogTemplateOnce(IDD_PLAYBACK_CONTROL, 380, 20, WS_CHILD | DS_SETFONT, {});
}

BOOL CPlaybackControlDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_PLAYBACK_CONTROL, parent);
}

void CPlaybackControlDlg::Prompt(const std::string& text)
{
    ShowMessageBoxEx(this, translate_(text), translate_("System Prompt"), MB_OK | MB_ICONEXCLAMATION);
}

// The skin comes first: the window region is cut from its background bitmap, the list buttons take
// their place from its file, and UpdateButtons does nothing until its buttons have window handles.
BOOL CPlaybackControlDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    translate_.Dialog(this);
    const std::string folder = context_ != nullptr ? context_->InterfacePath() : std::string();
    skin_.Init(this, folder + "\\" + kSkinFile, folder, context_ != nullptr ? context_->RootPath() : std::string(), 0);
    // Gives the window the outline of the background picture, with kKeyColor marking what is left
    // out. If no region can be made, the window stays rectangular.
    if (CreateBitmapRegion(skin_.backNormal_.m_hObject, qel::toolkit::kKeyColor, &region_))
        SetWindowRgn(&region_, TRUE);
    // Only the download button has a position in the skin file; the record list button is placed
    // from it. A rectangle of 10,5,90,25 is 80 wide, so the second button runs from 92 to 175: a
    // gap of 2 and 3 more in width.
    const RECT r =
        ParseRectText(qel::toolkit::ReadSkinValue(skin_.SkinFilePath(), "MainButtons", "DownloadBtn_Position"));
    const int width = r.right - r.left, height = r.bottom - r.top;
    const COLORREF text = context_ != nullptr ? context_->Config().Skin().m_FontColor : COLORREF{0};
    downloadList_.Create(translate_("Download list").c_str(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                         RECT{r.left, r.top, r.left + width, r.top + height}, this, IDC_PLAY_DOWNLOAD_LIST);
    recordList_.Create(translate_("record list").c_str(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                       RECT{r.right + 2, r.top, r.right + 2 + width + 3, r.top + height}, this, IDC_PLAY_RECORD_LIST);
    downloadList_.SetCaptionColor(ReadableCaption(text));
    recordList_.SetCaptionColor(ReadableCaption(text));
    recordingCount_ = 0;
    // No window has been looked at yet, so the bar starts with the look for a missing record.
    UpdateButtons(nullptr);
    return TRUE;
}

// Enter and Escape would otherwise reach the dialog's default handling as OK and Cancel, and
// Cancel would close the bar. They are swallowed here, as is F12.
BOOL CPlaybackControlDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == kVkF12))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

// Null means no host or an index outside 0 to kLastWindow. Handlers started from OnCommand rely on
// its check and use the selected window's record without testing again.
WND_VIDEO_INFO* CPlaybackControlDlg::Record(int window)
{
    if (host_ == nullptr || window < 0 || window > kLastWindow)
        return nullptr;
    return host_->GetPlaybackWindowInfo(window);
}

// Unlike Record, this tests only the lower bound and leaves the upper one to the host. The result
// can be null, so callers test it before each use.
CDecodeChannel* CPlaybackControlDlg::Channel(int window)
{
    return host_ != nullptr && window >= 0 ? host_->GetDecodeChannel(window) : nullptr;
}

// GroupOf reads the records through the callback. The handlers use Record(w) for the returned
// indexes without a null test, so the group may hold only windows that have a record.
std::vector<int> CPlaybackControlDlg::Group(int selected)
{
    return GroupOf(selected, [this](int w) { return Record(w); });
}

int CPlaybackControlDlg::UpdateForWindow(int window)
{
    return UpdateButtons(Record(window));
}

// LookOf decides and this method applies, so rules for enabling buttons belong there. The call is
// more than a repaint: it can also start or stop sound. A null record is allowed, and the return
// value is 0 on every path.
int CPlaybackControlDlg::UpdateButtons(WND_VIDEO_INFO* record)
{
    if (skin_.m_buttons[0].GetSafeHwnd() == 0 || host_ == nullptr)
        return 0;
    const ButtonLook look = LookOf(record, host_->IsTalkRunning());
    // 0 silences everything and 1 plays this record's channel; another value leaves the sound as
    // it is. LookOf may answer 1 only for a record that exists, since its windowIndex is read
    // here.
    if (look.sound == 0) {
        host_->StopAllSound();
    } else if (look.sound == 1) {
        if (CDecodeChannel* channel = Channel(record->windowIndex)) {
            // Multiplying before dividing keeps the integer result from collapsing to 0: a volume
            // of 65535 gives position 10.
            skin_.m_volume.SetPos(channel->GetVolume(0) * kVolumeSteps / kVolumeMax);
            channel->PlaySound(0);
        }
    }
    for (int i = 0; i < kButtonCount; ++i) {
        CxSkinButton& button = skin_.m_buttons[i];
        if (i == kMute || i == kRecord)
            button.SetFixedState(look.fixedState[i]);
        // The open-file button is never disabled here, because it must also work on an idle
        // window; OnCommand handles it before its busy test.
        if (i != kOpenFile)
            button.EnableWindow(look.enabled[i] ? TRUE : FALSE);
        button.Invalidate();
    }
    skin_.m_buttons[kFast].SetToolTipText(translate_(look.fastTip));
    skin_.m_buttons[kSlow].SetToolTipText(translate_(look.slowTip));
    return 0;
}

// The second argument of Pause is 1 to hold and 0 to resume. The state is written even for a
// window without a channel, so the group stays in step.
void CPlaybackControlDlg::OnPause(int selected)
{
    for (int w : Group(selected)) {
        if (CDecodeChannel* channel = Channel(w))
            channel->Pause(0, 1);
        Record(w)->playState = kPaused;
    }
}

// A paused window resumes at the speed it had. A stepping one already has normal speed, because
// OnFrame restores it before the first step. In the remaining case Play ends fast or slow motion,
// so the recorded speed goes back to normal.
void CPlaybackControlDlg::OnPlay(int selected)
{
    for (int w : Group(selected)) {
        WND_VIDEO_INFO* r = Record(w);
        CDecodeChannel* channel = Channel(w);
        if (r->playState == kPaused) {
            if (channel != nullptr)
                channel->Pause(0, 0);
            r->playState = kPlaying;
        } else if (r->playState == kStepping) {
            if (channel != nullptr)
                channel->Play(0);
            r->playState = kPlaying;
        } else {
            if (channel != nullptr)
                channel->Play(0);
            r->playSpeed = kNormalSpeed;
        }
    }
}

// The selected window decides for the group: if it is at the end of the range, nothing happens
// anywhere. Otherwise each window moves by a factor of two from its own speed, so one Fast
// followed by one Slow restores a window that did not reach the limit.
void CPlaybackControlDlg::OnFaster(int selected, bool faster)
{
    const int32_t limit = faster ? kFastestSpeed : kSlowestSpeed;
    const WND_VIDEO_INFO* sel = Record(selected);
    if (faster ? sel->playSpeed >= kFastestSpeed : sel->playSpeed <= kSlowestSpeed)
        return;
    for (int w : Group(selected)) {
        WND_VIDEO_INFO* r = Record(w);
        if (r->playSpeed == limit)
            continue;  // already at the end of its range
        CDecodeChannel* channel = Channel(w);
        // A stepping stream has to run again before its speed is changed, and the state must
        // follow or the next Play would take the stepping branch.
        if (r->playState == kStepping) {
            if (channel != nullptr)
                channel->Play(0);
            r->playState = kPlaying;
        }
        if (channel != nullptr) {
            if (faster)
                channel->Fast(0);
            else
                channel->Slow(0);
        }
        r->playSpeed = faster ? r->playSpeed * 2 : r->playSpeed / 2;
    }
}

// Stepping back works only for a local file and only in the selected window; stepping forward
// takes the whole group.
void CPlaybackControlDlg::OnFrame(int selected, bool back)
{
    std::vector<int> windows;
    if (back) {
        if (Record(selected)->busy != kBusyLocalFile)
            return;
        windows.push_back(selected);
    } else {
        windows = Group(selected);
    }
    for (int w : windows) {
        WND_VIDEO_INFO* r = Record(w);
        CDecodeChannel* channel = Channel(w);
        if (channel == nullptr)
            continue;
        // Steps start from normal speed. OnPlay depends on this: it leaves playSpeed alone when it
        // ends stepping.
        if (r->playSpeed != kNormalSpeed) {
            channel->Play(0);
            r->playSpeed = kNormalSpeed;
        }
        // A result of 0 means that no step was made, so the window keeps its former state.
        if ((back ? channel->StepBack(0) : channel->StepForward(0)) != 0)
            r->playState = kStepping;
    }
}

// Must run before the playback is ended, since StopLocalRecord still needs a busy record and reads
// the end time from the channel. False means that the recording did not stop, and the callers then
// leave the playback alone.
bool CPlaybackControlDlg::ResumeAndEndRecording(int selected, WND_VIDEO_INFO* r)
{
    if (r->playState == kPaused) {
        if (CDecodeChannel* channel = Channel(selected))
            channel->Pause(0, 0);
        r->playState = kPlaying;
    }
    if (r->localRecord != 0) {
        if (StopLocalRecord(selected) == 0)
            return false;
        r->localRecord = 0;
    }
    return true;
}

void CPlaybackControlDlg::OnBtnStop(int selected)
{
    WND_VIDEO_INFO* r = Record(selected);
    if (!ResumeAndEndRecording(selected, r))
        return;
    QEL_LOG(LOG_INFO, "QelClient OnBtnStop stopPlayback[%ld]", static_cast<long>(r->playNumber));
    // The order of the tests matters: a synchronous playback by time is caught before the plain
    // one by time. Playback by file, and playback by time that runs over files, both fall through
    // to StopPlayback.
    if (r->busy == kBusyLocalFile)
        host_->CloseLocalFile(selected, true);
    else if (r->byTime != 0 && r->synchronous != 0)
        host_->StopSynchronousPlaybacks();
    else if (r->byTime != 0 && r->overFiles == 0)
        host_->StopTimePlayback(r->playNumber, true);
    else
        host_->StopPlayback(r->playNumber, true, -1);
}

void CPlaybackControlDlg::OnNextFile(int selected)
{
    // While a switch is pending, a further click is dropped, so quick clicks do not ask for
    // several switches.
    if (host_->IsFileSwitchPending())
        return;
    WND_VIDEO_INFO* r = Record(selected);
    // Only network playback by file and local files have a next file; for network playback by time
    // the button does nothing.
    if (r->busy == kBusyNetwork && r->byTime == 0) {
        int index = 0, count = 0;
        if (!host_->GetFilePlayback(r->playNumber, &index, &count))
            return;
        // The index counts from 0: with 3 files, index 2 is the last one, and playback goes on
        // after the notice.
        if (index >= count - 1) {
            host_->ShowNotice(translate_("the record file which is playing is the last one"));
            return;
        }
        if (!ResumeAndEndRecording(selected, r))
            return;
        host_->StopPlayback(r->playNumber, false, -1);
    } else if (r->busy == kBusyLocalFile) {
        // No recording has to be ended here, because OnLocalRecord refuses local files. The false
        // passed on tells this close apart from the one made by the Stop button, which passes
        // true.
        if (host_->HasNextSelectedLocalRow())
            host_->CloseLocalFile(selected, false);
        else
            host_->ShowNotice(translate_("the record file which is playing is the last one"));
    }
}

// Sound stays untouched while talk is running. If the channel cannot play sound, audioOn keeps its
// value, so the mute button does not show a change that did not happen.
void CPlaybackControlDlg::OnSound(int selected)
{
    if (host_->IsTalkRunning())
        return;
    WND_VIDEO_INFO* r = Record(selected);
    if (r->audioOn != 0) {
        host_->StopAllSound();
    } else {
        CDecodeChannel* channel = Channel(selected);
        if (channel == nullptr || channel->PlaySound(0) == 0)
            return;
    }
    r->audioOn = r->audioOn != 0 ? 0 : 1;
}

void CPlaybackControlDlg::OnVolume(LPARAM position)
{
    if (HIWORD(position) != 0 || host_ == nullptr)
        return;  // the thumb is still moving
    const int selected = host_->GetSelectedWindow();
    if (Record(selected) == nullptr)
        return;
    // Position 1 gives 6553 and position 10 the full 65535. The product needs more than 16 bits,
    // and it is computed as int.
    if (CDecodeChannel* channel = Channel(selected))
        channel->SetVolume(0, LOWORD(position) * kVolumeMax / kVolumeSteps);
}

void CPlaybackControlDlg::OnOpenFile()
{
    const int selected = host_->GetSelectedWindow();
    if (!FreeSelectedWindow(selected))
        return;
    const std::string path = ChooseRecordFile();
    if (!path.empty() && host_->OpenLocalFile(selected, path))
        UpdateButtons(Record(selected));
}

// True means that the window was idle or that its playback has been told to stop, so a file may be
// opened in it. The user is asked only when it is busy.
bool CPlaybackControlDlg::FreeSelectedWindow(int selected)
{
    WND_VIDEO_INFO* r = Record(selected);
    if (r == nullptr) {
        Prompt("Please select a window!");
        return false;
    }
    if (r->busy == 0)
        return true;
    if (ShowMessageBoxEx(this, translate_("This window is busy now,continue?"), translate_("System Prompt"),
                         MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    // A network playback that has not started yet is not stopped; the request is given up even
    // though the user agreed.
    if (r->busy == kBusyNetwork && r->playStarted == 0) {
        QEL_LOG(LOG_INFO, "QelClient openfile not return wnd[%d]", selected);
        return false;
    }
    if (r->busy == kBusyNetwork) {
        QEL_LOG(LOG_INFO, "QelClient Openfile stopPlayback[%ld]", static_cast<long>(r->playNumber));
        if (r->byTime != 0 && r->overFiles == 0)
            host_->StopTimePlayback(r->playNumber, true);
        else
            host_->StopPlayback(r->playNumber, true, -1);
    } else if (r->busy == kBusyLocalFile) {
        host_->CloseLocalFile(selected, true);
    }
    return true;
}

// The path goes into the dialog as the starting folder and comes back as the chosen file. An empty
// result covers both a cancelled dialog and a path of more than 1024 characters.
std::string CPlaybackControlDlg::ChooseRecordFile()
{
    // The dialog starts in the record folder, where recordings and downloads are written (not in
    // whatever folder the client was started from).
    const std::string folder = Folder(true);
    std::string path;
    if (!folder.empty()) {
        CreateDirectoryPath(WithBackslash(folder).c_str());
        path = OV_NativePath(folder);
    }
    if (!qel::ui::Hosts::FileDialogs().OpenFile(GetSafeHwnd(), "", kOpenFilter, &path) || path.empty() ||
        path.size() > 1024)
        return {};
    return path;
}

// The channel fills six 32-bit values, year to second, in the order of StreamTime's members. On
// failure the target is left unchanged, so callers must test the result before using it. The
// values are not checked here.
bool CPlaybackControlDlg::PlayedTime(int window, StreamTime* t)
{
    CDecodeChannel* channel = Channel(window);
    int32_t fields[6] = {};
    int32_t length = 0;
    if (channel == nullptr || channel->GetPlayedTime(window, 1, fields, sizeof(fields), &length) == 0)
        return false;
    *t = {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
    return true;
}

// Returns 1 when there is room and 0 otherwise, after telling the user. A nonzero argument checks
// the record folder, zero the picture folder.
int CPlaybackControlDlg::CheckLocalDiskSpace(int recordFolder)
{
    const std::string folder = Folder(recordFolder != 0);
    if (host_ == nullptr || host_->CheckDiskSpace(folder) == 0) {
        if (host_ != nullptr)
            host_->ShowNotice(translate_("Disk Full"));
        return 0;
    }
    return 1;
}

void CPlaybackControlDlg::OnSnapshot(int selected)
{
    WND_VIDEO_INFO* r = Record(selected);
    CDecodeChannel* channel = Channel(selected);
    if (channel == nullptr || CheckLocalDiskSpace(0) == 0)
        return;
    // One reading of the clock serves the file name and the stored date and time, so they cannot
    // disagree. 5 March 2024, 14:07:09 gives 20240305140709, 2024-03-05 and 14:07:09.
    const StreamTime now = LocalTimeOf(host_->Now());
    char stamp[32], date[16], clock[16];
    std::snprintf(stamp, sizeof(stamp), "%04d%02d%02d%02d%02d%02d", now.year, now.month, now.day, now.hour, now.minute,
                  now.second);
    std::snprintf(date, sizeof(date), "%04d-%02d-%02d", now.year, now.month, now.day);
    std::snprintf(clock, sizeof(clock), "%02d:%02d:%02d", now.hour, now.minute, now.second);
    const int pictureType = context_ == nullptr || context_->Config().PictureType() == 0 ? 0 : 1;
    const char* extension = pictureType == 0 ? ".bmp" : ".jpg";

    PlaybackCamera camera;
    const int known = host_->ResolveCamera(*r, &camera);
    if (known < 0)
        return;  // the channel is gone: nothing to name the picture after
    // The manufacturer is tested only for a resolved camera (0). A positive result still gets its
    // picture, but without device and channel names.
    if (known == 0 && camera.manufacturer != 1 && camera.manufacturer != 2) {
        Prompt("This device is not supported to snap picture!");
        return;
    }
    const std::string folder = Folder(false);
    std::string path = folder + "\\" + stamp + extension;
    // A second picture within the same second gets a number before the extension:
    // 20240305140709.bmp is followed by 202403051407091.bmp.
    for (int n = 1; n < kMaxCounter && FileExists(path); ++n)
        path = folder + "\\" + stamp + std::to_string(n) + extension;
    // The name is built in a buffer of the system's path length: a cut one lost its extension.
    if (path.size() > kMaxPath)
        path.resize(kMaxPath);
    if (!EndsWith(path, ".jpg") && !EndsWith(path, ".bmp")) {
        Prompt("FileNameTooLong");
        return;
    }
    if (channel->SnapPicture(0, path.c_str(), pictureType) == 0) {
        Prompt("Snap picture failed!");
        return;
    }
    PICTURE_ITEM picture;
    picture.strFilePath = path;
    picture.strReserved2 = path.substr(path.find_last_of('\\') + 1);
    if (known == 0) {
        picture.strDeviceName = camera.deviceTitle;
        picture.strChannelName = camera.channelTitle;
        picture.strDepartmentId = camera.departmentId;
        picture.strDeviceId = camera.deviceId;
        picture.strChannelId = camera.channelId;
    }
    picture.strOperator = host_->OperatorName();
    picture.strCaptureDate = date;
    picture.strCaptureTime = clock;
    // The file is already on disk when the picture is shown; any answer but OK discards it. A
    // failed removal is ignored.
    if (host_->ShowPicture(picture) != IDOK) {
        std::error_code ec;
        std::filesystem::remove(OV_NativePath(path), ec);
    }
}

// The button is a toggle: with localRecord set it ends the recording, otherwise it starts one. The
// row for the file list is prepared here, but it is saved only by StopLocalRecord, once the end
// time and length are known.
void CPlaybackControlDlg::OnLocalRecord(int selected)
{
    WND_VIDEO_INFO* r = Record(selected);
    if (r->busy == kBusyLocalFile) {
        Prompt("Record file is not supported to record!");
        return;
    }
    if (CheckLocalDiskSpace(1) == 0)
        return;
    PlaybackCamera camera;
    const int known = host_->ResolveCamera(*r, &camera);
    // Stricter than for a picture: the camera must be resolved, because the row needs its
    // department, device and channel IDs.
    if (known != 0 || (camera.manufacturer != 1 && camera.manufacturer != 2)) {
        Prompt("This device is not supported to record!");
        return;
    }
    CDecodeChannel* channel = Channel(selected);
    if (channel == nullptr)
        return;
    if (r->localRecord != 0) {
        if (StopLocalRecord(selected) != 1)
            return;
        host_->ShowNotice(Format(translate_("The %d Wnd,stop record.").c_str(), selected + 1));
        // StopLocalRecord leaves this flag to its callers, so each of them clears it after a
        // successful stop.
        r->localRecord = 0;
        UpdateButtons(r);
        return;
    }
    LOCAL_FILE_INFO row;
    row.nType = 0;
    row.strDepartMentID = camera.departmentId;
    row.strDevID = camera.deviceId;
    row.strChnID = camera.channelId;
    row.strEquipmentName = camera.deviceTitle;
    row.strChannelName = camera.rowChannelTitle;

    StreamTime start;
    // The recording is named after the time shown in the footage, not the time of the click. The
    // clock is used only when the channel gives no time at all.
    if (PlayedTime(selected, &start)) {
        if (!IsUsableStreamTime(start))
            return;  // the stream carries no date
    } else {
        start = LocalTimeOf(host_->Now());
    }
    const char* extension = camera.manufacturer == 1 ? ".kvr" : ".hav";
    const std::string folder = Folder(true);
    std::string name = RecordingName(start, 0, extension);
    // A name is taken if a file has it or if the host already lists it, so a row whose file was
    // deleted still blocks its name.
    for (int n = 1;
         n < kMaxCounter && (FileExists(folder + "\\" + name) || host_->CountLocalFiles(folder + "\\", name) > 0); ++n)
        name = RecordingName(start, n, extension);
    std::string path = folder + "\\" + name;
    if (path.size() > kMaxPath)
        path.resize(kMaxPath);
    row.strStartTime = RowTimeText(start);
    // A path that was cut has lost its extension. Passing this test also matters later:
    // StopLocalRecord finds the file again by joining strFilePath and strFileName, which are
    // stored uncut.
    if (!EndsWith(path, ".kvr") && !EndsWith(path, ".hav")) {
        Prompt("FileNameTooLong");
        return;
    }
    row.strFilePath = folder + "\\";
    row.strFileName = name;
    // A recording that does not start is neither counted nor kept.
    if (channel->StartRecord(0, path.c_str(), 0) == 0)
        return;
    recordings_[selected] = row;
    host_->ShowNotice(Format(translate_("The %d Wnd,start record.").c_str(), selected + 1));
    const int check = context_ != nullptr ? context_->Config().TimeOuts()[TO_Disk_Size_Check] : 0;
    // A missing or non-positive setting falls back to 5000 milliseconds.
    const int period = check > 0 ? check : kDefaultDiskCheckMs;
    // Setting a timer with an ID already in use replaces it, so several recordings share one
    // timer, and each new one restarts its period.
    SetTimer(kDiskCheckTimer, static_cast<UINT>(period));
    ++recordingCount_;
    r->localRecord = 1;
    UpdateButtons(r);
}

// Returns 1 when a recording was ended and 0 when the window had none. The caller must then clear
// localRecord: a second call with the flag still set would lower the count again.
int CPlaybackControlDlg::StopLocalRecord(int window)
{
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr || r->busy == 0 || r->localRecord == 0)
        return 0;
    // Only a recording that stops lowers the count.
    if (--recordingCount_ <= 0) {
        KillTimer(kDiskCheckTimer);
        recordingCount_ = 0;
    }
    // Recording is stopped before the file is opened below, so that the length read is that of the
    // finished file.
    CDecodeChannel* channel = Channel(window);
    if (channel != nullptr)
        channel->StopRecord(0);
    // The end time follows the footage, like the start time. strFinishTime is separate and holds
    // the clock time at which recording ended.
    StreamTime end;
    if (!PlayedTime(window, &end) || !IsUsableStreamTime(end))
        end = LocalTimeOf(host_->Now());
    auto entry = recordings_.find(window);
    if (entry != recordings_.end()) {
        // A copy, because erasing the entry would destroy the row while it is still needed.
        LOCAL_FILE_INFO row = entry->second;
        // The entry goes whatever the file: a stale one would take the next recording's row.
        recordings_.erase(entry);
        row.strEndTime = RowTimeText(end);
        row.strFinishTime = RowTimeText(LocalTimeOf(host_->Now()));
        // Opening with ios::ate places the position at the end, so tellg gives the size in bytes.
        std::ifstream file(OV_NativePath(row.strFilePath + row.strFileName), std::ios::binary | std::ios::ate);
        if (file) {
            row.strLength = LengthText(static_cast<int64_t>(file.tellg()));
            host_->SaveLocalFileRecord(row);
        } else {
            QEL_LOG(LOG_WARNING, "local recording %s%s: no file, no row", row.strFilePath.c_str(),
                    row.strFileName.c_str());
        }
    }
    return 1;
}

// Each recording is checked against the folder it was started in, which may differ from the one
// configured now. The loop counts windows instead of walking the map, because StopLocalRecord
// erases entries from it. However many recordings stop, one notice is shown.
void CPlaybackControlDlg::OnDiskCheck()
{
    bool stopped = false;
    for (int w = 0; w <= kLastWindow; ++w) {
        auto entry = recordings_.find(w);
        if (entry == recordings_.end())
            continue;
        if (host_->CheckDiskSpace(entry->second.strFilePath) != 0)
            continue;
        StopLocalRecord(w);
        if (WND_VIDEO_INFO* r = Record(w)) {
            r->localRecord = 0;
            UpdateButtons(r);
        }
        stopped = true;
    }
    if (stopped)
        host_->ShowNotice(translate_("Disk Full"));
}

void CPlaybackControlDlg::OnTagging(int selected)
{
    WND_VIDEO_INFO* r = Record(selected);
    const bool wasPlaying = r->playState == kPlaying;
    // SendMessage returns only after OnCommand has run, so the pause is in effect and the buttons
    // are updated before the time is read.
    if (wasPlaying)
        SendMessage(WM_COMMAND, IDC_PLAY_PAUSE);
    StreamTime t;
    if (!PlayedTime(selected, &t) || t.year < 1971 || t.year > 2999 || t.month == 0 || t.day == 0) {
        Prompt("Wrong date time returned from the video stream, as a result the function is disabled.");
        return;
    }
    if (r->playState != 0) {
        PlaybackTagRequest request;
        request.window = selected;
        request.cameraId = r->cameraId;
        request.isDeviceId = r->isDeviceId;
        request.recordSource = r->recordSource;
        host_->ResolveCamera(*r, &request.camera);
        char text[64];
        std::snprintf(text, sizeof(text), "%02d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                      t.second);
        request.timeText = text;
        struct tm parts {};
        // The tm structure counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
        // The -1 in tm_isdst lets mktime work out whether daylight saving time applies.
        parts.tm_year = t.year - 1900;
        parts.tm_mon = t.month - 1;
        parts.tm_mday = t.day;
        parts.tm_hour = t.hour;
        parts.tm_min = t.minute;
        parts.tm_sec = t.second;
        parts.tm_isdst = -1;
        request.time = static_cast<int64_t>(mktime(&parts));
        host_->TagVideo(request);
    }
    // Only a playback that was paused for the tag is started again; one that the user had paused
    // stays paused.
    if (wasPlaying)
        SendMessage(WM_COMMAND, IDC_PLAY_START);
}

void CPlaybackControlDlg::OnRecordList()
{
    const std::string folder = WithBackslash(Folder(true));
    CreateDirectoryPath(folder.c_str());  // the folder itself too: it ends in a separator
    if (host_->OpenFolder(folder))
        return;
    // No file manager to show the folder in: the record folder is shown in the open-file dialog,
    // and a recording chosen there plays in the selected window as through "OpenFile".
    const std::string path = ChooseRecordFile();
    if (path.empty())
        return;
    // The file is chosen before the window is freed, so cancelling the dialog does not disturb a
    // running playback.
    const int selected = host_->GetSelectedWindow();
    if (FreeSelectedWindow(selected) && host_->OpenLocalFile(selected, path))
        UpdateButtons(Record(selected));
}

// The two lists and the open-file button come first because they need no running playback. The
// other buttons need a busy selected window, and a click without one is consumed silently.
// Commands that are not from this bar go to the base class.
BOOL CPlaybackControlDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (host_ == nullptr)
        return CDialog::OnCommand(wParam, lParam);
    switch (id) {
        case IDC_PLAY_DOWNLOAD_LIST:
            host_->ToggleDownloadList();
            return TRUE;
        case IDC_PLAY_RECORD_LIST:
            OnRecordList();
            return TRUE;
        case IDC_PLAY_OPENFILE:
            OnOpenFile();
            return TRUE;
        default:
            break;
    }
    bool known = false;
    for (UINT buttonId : kButtonIds)
        known = known || buttonId == id;
    if (!known)
        return CDialog::OnCommand(wParam, lParam);
    const int selected = host_->GetSelectedWindow();
    WND_VIDEO_INFO* r = Record(selected);
    // The handlers below rely on this test and use the selected window's record without checking
    // it for null.
    if (r == nullptr || r->busy == 0)
        return TRUE;
    switch (id) {
        case IDC_PLAY_PAUSE:
            OnPause(selected);
            break;
        case IDC_PLAY_START:
            OnPlay(selected);
            break;
        case IDC_PLAY_FAST:
            OnFaster(selected, true);
            break;
        case IDC_PLAY_SLOW:
            OnFaster(selected, false);
            break;
        case IDC_PLAY_HEAD:
            OnFrame(selected, true);
            break;
        case IDC_PLAY_TAIL:
            OnFrame(selected, false);
            break;
        case IDC_PLAY_STOP:
            OnBtnStop(selected);
            return TRUE;  // the playback window updates the bar itself
        case IDC_PLAY_NEXTFILE:
            OnNextFile(selected);
            break;
        case IDC_PLAY_MUTE:
            OnSound(selected);
            break;
        case IDC_PLAY_CAPTURE:
            OnSnapshot(selected);
            break;
        case IDC_PLAY_RECORD:
            OnLocalRecord(selected);
            break;
        case IDC_PLAY_TAGGING:
            OnTagging(selected);
            break;
        default:
            break;
    }
    // The record is fetched again because a handler can change what the window holds; a null
    // result is fine for UpdateButtons.
    UpdateButtons(Record(selected));
    return TRUE;
}

// The slider reports by its own message: the low word of lParam is the position, and a nonzero
// high word means that the thumb is being dragged.
LRESULT CPlaybackControlDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SKIN_SLIDER_POS) {
        OnVolume(lParam);
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CPlaybackControlDlg::OnTimer(UINT_PTR id)
{
    if (id == kDiskCheckTimer && host_ != nullptr)
        OnDiskCheck();
    CDialog::OnTimer(id);
}

void CPlaybackControlDlg::OnPaint()
{
    // Creating the CPaintDC also validates the update region; without it Windows would keep
    // sending WM_PAINT.
    CPaintDC dc(this);
    skin_.DrawBackground(&dc);
}
