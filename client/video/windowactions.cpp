// The grid's window menu and the commands on the selected window: sound, snapshot, local record,
// IVS overlays, favourites, TV-wall tasks, closing, Simulate mode, play mode, save as task, talk.
#include "client/video/windowactions.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "base/ov_api/ov_path.h"
#include "base/ov_api/ov_string.h"
#include "client/services/mainwndsinks.h"
#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "client/shell/loginidentity.h"
#include "client/video/drelmarctrl.h"
#include "client/video/monitorhandler.h"
#include "client/video/windowmenurules.h"
#include "logic/core/records/liverecords.h"
#include "logic/playback/decodechannel.h"
#include "model/datastore/datacenter.h"
#include "model/datastore/devicecodes.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "platform/ui/sysinfo.h"
#include "player/ovelaplayer.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/windowcodes.h"

// The English text doubles as the key handed to Tr, which gives it back unchanged when there is no
// translator.
const char* const kTextAudioOpen = "Audio open!";
const char* const kTextAudioClose = "Audio close!";
// Serves as a snprintf format after translation, so a translated text must keep exactly one %s,
// which takes the device title.
const char* const kTextDeviceSpeaking = "Device[%s] is currently speaking, Can not open audio!";
const char* const kTextSnapNotSupported = "This device is not supported to snap picture!";
const char* const kTextSnapFailed = "Snap picture failed!";
const char* const kTextFileNameTooLong = "FileNameTooLong";
const char* const kTextRecordNotSupported = "This device is not supported to record!";

namespace {

// These two are values of the window record's busy field; the code below treats 0 as an idle
// window.
constexpr int32_t kStateLive = 1;
constexpr int32_t kStateDecodeChannel = 2;
// Used by RequestSnapshot when the configured time-out is zero or negative, or when there is no
// context to read it from.
constexpr int kDefaultSnapshotWaitMs = 10000;
// The device types whose channels are talked to one by one.

bool FileExists(const std::string& path)
{
    struct stat st {};
    // Names built here join folder and file with a backslash, so the path goes through
    // OV_NativePath before stat sees it. Every stat failure counts as "not there", not just a
    // missing file.
    return ::stat(OV_NativePath(path).c_str(), &st) == 0;
}

std::string DepartmentIdOf(const RUDXmlNode* node)
{
    // The walk starts at the parent, so the node itself does not count and the nearest department
    // above it wins. It follows tree pointers, so the caller must keep the tree from being rebuilt
    // meanwhile, as SnapshotSource does. A null node, or one with no department above it, gives an
    // empty text.
    for (const RUDXmlNode* up = node != nullptr ? node->parent : nullptr; up != nullptr; up = up->parent) {
        if (up->nodeType == RUD_NODE_DEPARTMENT) {
            return std::to_string(static_cast<const RUDDepartment*>(up)->id);
        }
    }
    return {};
}

// A free name for a snapshot taken at t in the folder: the time stamp, with a number after it
// while a file of that name is there.
std::string SnapshotFileName(const std::string& folder, const std::tm& t, const char* extension)
{
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &t);
    char name[260];
    // A path over 259 characters is cut here and loses its extension; RequestSnapshot tests for
    // the extension and refuses such a name.
    std::snprintf(name, sizeof name, "%s\\%s%s", folder.c_str(), stamp, extension);
    // With S.bmp and S1.bmp in the folder, for a time stamp S, the loop moves on to S2.bmp. Two
    // snapshots within one second therefore get different names.
    for (int n = 1; n < 10000 && FileExists(name); ++n) {
        std::snprintf(name, sizeof name, "%s\\%s%d%s", folder.c_str(), stamp, n, extension);
    }
    return name;
}

// The key under which the logic module keeps a camera's analytics overlay: its device and channel
// number (a whole device: number 0). Empty for a camera the data store does not know.
std::string IvsKeyOf(CDataCenter& store, const WND_VIDEO_INFO& r)
{
    char key[64] = {};
    if (r.isDeviceId != 0) {
        auto device = std::make_unique<DEVICE_INFO>();
        // The device and channel look-ups report success as 0, unlike GetIvsDisplayFlag, whose
        // true means that the flag was found.
        if (store.GetDeviceInfo(r.cameraId.c_str(), device.get()) != 0) {
            return {};
        }
        CDataCenter::MakeIvsChannelKey(key, sizeof key, 0, device->deviceId);
        return key;
    }
    CHANNEL_INFO channel{};
    if (store.GetChannelInfo(r.cameraId.c_str(), &channel) != 0) {
        return {};
    }
    CDataCenter::MakeIvsChannelKey(key, sizeof key, channel.number, channel.deviceId);
    return key;
}

bool EndsWith(const std::string& text, const char* end)
{
    const std::string tail(end);
    // The size test has to come first: the subtraction is unsigned and would wrap for a text
    // shorter than the ending. The comparison is case-sensitive.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// ---- CSnapshotWait ----

void CSnapshotWait::Arm()
{
    // Must run before the command is sent. Answer drops whatever comes while the wait is not
    // armed, so a quick reply would be lost if this came later.
    std::lock_guard<std::mutex> guard(lock_);
    armed_ = true;
    key_ = -1;
    done_ = false;
    success_ = false;
    early_.clear();
}

void CSnapshotWait::SetKey(int32_t key)
{
    std::lock_guard<std::mutex> guard(lock_);
    key_ = key;
    // The answer may have arrived between sending and this call. It then sits in early_ under its
    // key and settles the wait at once; answers kept for other keys are discarded below.
    auto early = early_.find(key);
    if (early != early_.end()) {
        done_ = true;
        success_ = early->second;
    }
    early_.clear();
}

void CSnapshotWait::Answer(int32_t key, bool success)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The first matching answer settles the wait; later ones, and those that come when nobody
        // waits, are ignored.
        if (!armed_ || done_) {
            return;
        }
        // A negative key stands for "not yet known", so real sequence numbers must be zero or
        // above.
        if (key_ < 0) {
            // Submitted but its sequence not yet known here: kept until it is.
            if (early_.size() < 16) {
                // The map stops growing at 16 entries, which bounds it if many unrelated answers
                // come in before SetKey.
                early_[key] = success;
            }
            return;
        }
        if (key != key_) {
            return;
        }
        success_ = success;
        done_ = true;
    }
    // Signalled after the inner block has released the lock, so the woken thread can take it
    // straight away.
    answered_.notify_all();
}

bool CSnapshotWait::Wait(int ms)
{
    std::unique_lock<std::mutex> guard(lock_);
    // The condition is tested before sleeping, so an answer already matched by SetKey returns
    // without delay, and a spurious wake-up does not end the wait. A zero or negative time just
    // tests once.
    answered_.wait_for(guard, std::chrono::milliseconds(ms > 0 ? ms : 0), [this] { return done_; });
    const bool ok = done_ && success_;
    // Disarming makes an answer that comes after the time-out fall away in Answer instead of being
    // taken for the next snapshot's.
    armed_ = false;
    key_ = -1;
    early_.clear();
    return ok;
}

// ---- texts ----

std::string CVideoWindowActions::Tr(const std::string& text) const
{
    return services_.translate != nullptr ? (*services_.translate)(text) : text;
}

WND_VIDEO_INFO* CVideoWindowActions::Record(int window) const
{
    // Callers must expect null. The record is not a copy for reading only: the commands write
    // audioOn, simulateMode and sitMode through this pointer.
    return services_.handler->Record(window);
}

void CVideoWindowActions::Notice(const std::string& text)
{
    services_.handler->ShowNotice(text);
}

void CVideoWindowActions::Prompt(const std::string& text)
{
    // A message-box hook takes the place of the real dialog, so the operator is not told twice.
    if (hooks_.messageBox) {
        hooks_.messageBox(text);
        return;
    }
    ShowMessageBoxEx(services_.window, text, Tr("System Prompt"), MB_ICONEXCLAMATION);
}

// ---- the menu ----

void CVideoWindowActions::OnControlContextMenu()
{
    const int window = services_.control->GetSelectedWindow();
    if (window < 0) {
        return;
    }
    // The menu is created on first use and kept. Just the fixed items are added here;
    // OnInitMenuPopup renews the others whenever the menu is about to open.
    if (menu_.GetSafeHmenu() == 0) {
        menu_.CreatePopupMenu();
        menu_.AppendMenu(MF_STRING, ID_WINDOW_TITLE, "Window:");
        menu_.AppendMenu(MF_SEPARATOR);
        // The shown windows saved as a monitor task.
        menu_.AppendMenu(MF_STRING, ID_WINDOW_SAVE_AS_TASK, Tr("SaveAsTask").c_str());
    }
    char title[64];
    // Windows count from 0 inside and from 1 for the operator: window 0 is shown as "Window:1".
    // The translated text is the format, so it must keep its one %d.
    std::snprintf(title, sizeof title, Tr("Window:%d").c_str(), window + 1);
    menu_.ModifyMenu(ID_WINDOW_TITLE, MF_BYCOMMAND | MF_STRING, ID_WINDOW_TITLE, title);
    POINT cursor{};
    GetCursorPos(&cursor);
    menu_.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, services_.window);
}

void CVideoWindowActions::FillTvWallTaskMenu(CMenu& popup)
{
    // Removing position 0 until nothing is left works because the remaining items move up each
    // time.
    while (popup.GetMenuItemCount() > 0) {
        popup.RemoveMenu(0, MF_BYPOSITION);
    }
    // Entry n of tvWallIds_ belongs to command ID_WINDOW_TVWALL_FIRST + n, so the list must be
    // cleared and filled together with the menu. The third wall, for example, gets FIRST + 2 and
    // its id sits at index 2, where OnOpenTvWallTask looks it up.
    tvWallIds_.clear();
    if (!hooks_.tvWalls) {
        return;
    }
    int position = 0;
    for (const auto& [id, name] : hooks_.tvWalls()) {
        // Walls beyond the reserved command range are left out; their numbers would run into
        // commands that OnWindowCommand does not treat as TV walls.
        if (position > static_cast<int>(ID_WINDOW_TVWALL_LAST - ID_WINDOW_TVWALL_FIRST)) {
            break;
        }
        popup.AppendMenu(MF_STRING, ID_WINDOW_TVWALL_FIRST + static_cast<UINT>(position), name.c_str());
        tvWallIds_.push_back(std::to_string(id));
        ++position;
    }
}

void CVideoWindowActions::OnInitMenuPopup(CMenu* popup)
{
    const int window = services_.control->GetSelectedWindow();
    // Other popups are left untouched, and so is this one while no window is selected.
    if (popup == nullptr || popup->GetSafeHmenu() != menu_.GetSafeHmenu() || window < 0) {
        return;
    }
    // Removes the item with that text (the dynamic items are found by their text).
    auto removeByText = [popup](const std::string& text) {
        // Runs from the end so that a removal does not shift the positions still to be visited.
        for (int i = popup->GetMenuItemCount() - 1; i >= 0; --i) {
            std::string item;
            popup->GetMenuString(static_cast<UINT>(i), item, MF_BYPOSITION);
            if (item == text) {
                popup->RemoveMenu(static_cast<UINT>(i), MF_BYPOSITION);
            }
        }
    };
    // What the window offers: its state, the TV walls, the overlays the data store knows.
    if (tvWallMenu_.GetSafeHmenu() == 0) {
        tvWallMenu_.CreatePopupMenu();
    }
    // Has to come before the facts are gathered, since the number of TV walls is read from the
    // filled menu.
    FillTvWallTaskMenu(tvWallMenu_);
    windowmenu::Facts facts;
    facts.tvWalls = static_cast<size_t>(tvWallMenu_.GetMenuItemCount());
    WND_VIDEO_INFO* r = Record(window);
    CDataCenter* store = services_.handler->DataStore();
    // A missing record or data store counts as idle too, which is what makes it valid to
    // dereference both in the block below.
    facts.windowIdle = r == nullptr || r->busy == 0 || store == nullptr;
    if (!facts.windowIdle) {
        const std::string key = IvsKeyOf(*store, *r);
        // Kind 1 is the rule overlay and kind 2 the locus overlay, the same numbers
        // OnWindowCommand passes to OnToggleIvs. If the store has no flag for the key, the fact
        // keeps its initial value.
        for (auto [kind, flag] : {std::pair{1, &facts.rule}, std::pair{2, &facts.locus}}) {
            bool shown = false;
            if (store->GetIvsDisplayFlag(key.c_str(), &shown, kind))
                *flag = shown ? windowmenu::IvsFlag::On : windowmenu::IvsFlag::Off;
        }
    }
    // Gathering the facts is kept apart from the decision: Decide turns them into the items to
    // show, and the steps below just apply its result.
    const windowmenu::Items items = windowmenu::Decide(facts);
    // 1. "MapToVMS" with the TV walls.
    const std::string mapText = Tr("MapToVMS");
    // Each dynamic item is removed before it is added again, otherwise every opening of the menu
    // would leave one more copy.
    removeByText(mapText);
    if (items.mapToVmsPopup) {
        popup->AppendMenu(MF_POPUP, static_cast<UINT_PTR>(tvWallMenu_.GetSafeHmenu()), mapText.c_str());
    } else {
        // With no submenu to offer, the entry stays visible but grayed, and its command 0 leads
        // nowhere.
        popup->AppendMenu(MF_STRING | MF_GRAYED, 0, mapText.c_str());
    }
    // 2. "SaveToFavorite".
    const std::string favouriteText = Tr("SaveToFavorite");
    removeByText(favouriteText);
    // The look-up by command catches an item that has the same command under a different text,
    // which removeByText would have missed.
    if (items.saveToFavorite && popup->GetMenuState(ID_WINDOW_SAVE_TO_FAVORITE, MF_BYCOMMAND) == kMenuItemNotFound) {
        popup->AppendMenu(MF_STRING, ID_WINDOW_SAVE_TO_FAVORITE, favouriteText.c_str());
    }
    // 3. "IVS Show" with the rule and track overlays.
    const std::string ivsText = Tr("IVS Show");
    removeByText(ivsText);
    popup->RemoveMenu(ID_WINDOW_IVS_SHOW, MF_BYCOMMAND);
    if (!items.ivsShow) {
        return;
    }
    // The submenu was taken out of the popup above, so it can be destroyed without leaving the
    // popup a dead handle. It is built anew to show the current check marks.
    ivsMenu_.DestroyMenu();
    ivsMenu_.CreatePopupMenu();
    ivsMenu_.AppendMenu(MF_STRING | (items.ruleChecked ? MF_CHECKED : MF_UNCHECKED), ID_WINDOW_IVS_RULE,
                        Tr("Show Rule").c_str());
    ivsMenu_.AppendMenu(MF_STRING | (items.locusChecked ? MF_CHECKED : MF_UNCHECKED), ID_WINDOW_IVS_LOCUS,
                        Tr("Show Locus").c_str());
    popup->AppendMenu(MF_POPUP, static_cast<UINT_PTR>(ivsMenu_.GetSafeHmenu()), ivsText.c_str());
}

BOOL CVideoWindowActions::OnWindowCommand(UINT command)
{
    // TRUE says that the command belongs to the grid's windows, even when its handler found
    // nothing to do; FALSE leaves it to the caller.
    switch (command) {
        case ID_WINDOW_AUDIO:
            OnToggleAudio();
            return TRUE;
        case ID_WINDOW_SNAPSHOT:
            OnSnapshot();
            return TRUE;
        case ID_WINDOW_LOCAL_RECORD:
            OnToggleLocalRecord();
            return TRUE;
        case ID_WINDOW_SAVE_TO_FAVORITE:
            OnSaveToFavorite();
            return TRUE;
        case ID_WINDOW_IVS_RULE:
            OnToggleIvs(1);
            return TRUE;
        case ID_WINDOW_IVS_LOCUS:
            OnToggleIvs(2);
            return TRUE;
        case ID_WINDOW_CLOSE:
            OnCloseWindow();
            return TRUE;
        case ID_WINDOW_CLOSE_ALL:
            OnCloseAllWindows();
            return TRUE;
        case ID_WINDOW_SIMULATE:
            OnToggleSimulateMode();
            return TRUE;
        case ID_WINDOW_SAVE_AS_TASK:
            OnSaveAsTask();
            return TRUE;
        case ID_WINDOW_PLAY_MODE:
            OnTogglePlayMode();
            return TRUE;
        case ID_WINDOW_TALK:
            OnTalk();
            return TRUE;
        default:
            // The TV-wall commands form a range rather than single values, so they are tested here
            // after the fixed ones.
            if (command >= ID_WINDOW_TVWALL_FIRST && command <= ID_WINDOW_TVWALL_LAST) {
                OnOpenTvWallTask(command);
                return TRUE;
            }
            return FALSE;
    }
}

// ---- the commands ----

void CVideoWindowActions::OnToggleIvs(int kind)
{
    WND_VIDEO_INFO* r = Record(services_.control->GetSelectedWindow());
    CDataCenter* store = services_.handler->DataStore();
    if (r == nullptr || store == nullptr) {
        return;
    }
    bool shown = false;
    const std::string key = IvsKeyOf(*store, *r);
    // The current flag is read and its opposite written. When the store has no flag for this key
    // nothing is set, so the toggle cannot create one.
    if (store->GetIvsDisplayFlag(key.c_str(), &shown, kind)) {
        store->SetIvsDisplayFlags(key.c_str(), !shown, kind);
    }
}

void CVideoWindowActions::OnOpenTvWallTask(UINT command)
{
    // The caller has checked the range, so the unsigned subtraction cannot wrap.
    const size_t i = command - ID_WINDOW_TVWALL_FIRST;
    // An index past the list filled for the last opened menu gives id 0, and the hook is still
    // called with it.
    const int id = i < tvWallIds_.size() ? std::atoi(tvWallIds_[i].c_str()) : 0;
    if (hooks_.openTvWallTask) {
        hooks_.openTvWallTask(id);
    }
}

void CVideoWindowActions::OnSaveToFavorite()
{
    if (mainHooks_ != nullptr && mainHooks_->addWindowsToFavorites) {
        mainHooks_->addWindowsToFavorites();
    }
}

void CVideoWindowActions::OnCloseWindow()
{
    const int window = services_.control->GetSelectedWindow();
    // A selected window without a record has nothing to close.
    if (Record(window) != nullptr) {
        services_.handler->CloseVideo(window);
    }
}

void CVideoWindowActions::OnCloseAllWindows()
{
    services_.handler->CloseAllVideo();
}

void CVideoWindowActions::OnTogglePlayMode()
{
    const int window = services_.control->GetSelectedWindow();
    if (Record(window) != nullptr) {
        services_.handler->TogglePlayMode(window);
    }
}

void CVideoWindowActions::OnToggleSimulateMode()
{
    const int window = services_.control->GetSelectedWindow();
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr) {
        return;
    }
    // The control holds the mode that is tested, while the record keeps a copy; both branches must
    // change the two together, and the button after them.
    if (services_.control->GetSimulateMode(window) == 0) {
        services_.control->SetSimulateMode(window, 1);
        r->simulateMode = 1;
        // With the PTZ panel shown, switching Simulate mode on ends sit mode in the record, the
        // control and the button. Without the panel, or when sit mode is already off, it is left
        // as it is.
        if (hooks_.ptzPanelShown && hooks_.ptzPanelShown() && services_.control->GetSitMode(window) != 0) {
            r->sitMode = 0;
            services_.control->SetSitMode(window, 0);
            if (hooks_.releaseSitButton) {
                hooks_.releaseSitButton();
            }
        }
        if (hooks_.pressSimulateButton) {
            hooks_.pressSimulateButton(true);
        }
    } else {
        services_.control->SetSimulateMode(window, 0);
        r->simulateMode = 0;
        if (hooks_.pressSimulateButton) {
            hooks_.pressSimulateButton(false);
        }
    }
}

void CVideoWindowActions::OnSaveAsTask()
{
    if (hooks_.saveAsTask) {
        hooks_.saveAsTask();
    }
}

bool CVideoWindowActions::TalkTarget(const WND_VIDEO_INFO& r, std::string* deviceId, bool* byChannel, int* channel)
{
    CDataCenter* store = services_.handler->DataStore();
    if (store == nullptr || r.cameraId.empty()) {
        return false;
    }
    *byChannel = false;
    *channel = -1;
    // A camera that is itself a device is talked to as a whole: its own id is the device id,
    // byChannel stays false and channel stays -1.
    if (store->IsDeviceIPC(r.cameraId.c_str()) != 0) {
        *deviceId = r.cameraId;
        return true;
    }
    auto info = std::make_unique<CHANNEL_INFO>();
    if (store->GetChannelInfo(r.cameraId.c_str(), info.get()) != 0) {
        return false;
    }
    *deviceId = info->deviceId;
    auto device = std::make_unique<DEVICE_INFO>();
    // Only a device of this type is addressed channel by channel. Channel number 3 of such a
    // device gives byChannel true and channel 3; on another type the result is the device id with
    // false and -1.
    if (store->GetDeviceInfo(info->deviceId, device.get()) == 0 && device->deviceType == DEVICE_TYPE_SVR) {
        *byChannel = true;
        *channel = info->number;
    }
    return true;
}

bool CVideoWindowActions::IsTalkingWithWindow(int window)
{
    WND_VIDEO_INFO* r = Record(window);
    std::string deviceId;
    bool byChannel = false;
    int channel = -1;
    // The test order matters: the record is dereferenced for TalkTarget only after the null check.
    // A target that cannot be resolved counts as not talking.
    if (r == nullptr || mainHooks_ == nullptr || !mainHooks_->isTalkingWith ||
        !TalkTarget(*r, &deviceId, &byChannel, &channel)) {
        return false;
    }
    return mainHooks_->isTalkingWith(deviceId, byChannel, channel);
}

void CVideoWindowActions::OnTalk()
{
    const int window = services_.control->GetSelectedWindow();
    WND_VIDEO_INFO* r = Record(window);
    std::string deviceId;
    bool byChannel = false;
    int channel = -1;
    if (r == nullptr || r->cameraId.empty() || mainHooks_ == nullptr ||
        !TalkTarget(*r, &deviceId, &byChannel, &channel)) {
        return;
    }
    // The command is a toggle. If the talk is already with this window's target, it is stopped and
    // nothing new is started.
    if (mainHooks_->isTalkingWith && mainHooks_->isTalkingWith(deviceId, byChannel, channel)) {
        if (mainHooks_->stopTalks) {
            mainHooks_->stopTalks();
        }
        return;
    }
    // Playing sound is shut off before the talk starts, and it stays off even if the talk then
    // fails to start.
    COvelaPlayer::closeSound();
    StopAllSound();
    if (mainHooks_->startWindowTalk && mainHooks_->startWindowTalk(deviceId, byChannel, channel, window)) {
        // The window index doubles as the timer id. The timer is ended only once the talk has
        // really started.
        services_.sink->KillWindowTimer(static_cast<UINT_PTR>(window));
    }
}

bool CVideoWindowActions::TalkHoldsSound() const
{
    if (mainHooks_ == nullptr || !mainHooks_->talkRunning) {
        return false;
    }
    std::string device;
    // The result goes by the device id written here, not by the hook's return value: an empty id
    // means that no talk holds the sound.
    mainHooks_->talkRunning(&device);
    return !device.empty();
}

void CVideoWindowActions::OnToggleAudio()
{
    const int window = services_.control->GetSelectedWindow();
    WND_VIDEO_INFO* r = Record(window);
    if (r == nullptr) {
        return;
    }
    std::string talkDevice;
    // A running talk blocks switching sound on, in both states below, but not switching it off.
    const bool talking = mainHooks_ != nullptr && mainHooks_->talkRunning && mainHooks_->talkRunning(&talkDevice);
    auto speakingNotice = [&] {
        CDataCenter* store = services_.handler->DataStore();
        bool known = false;
        std::string name;
        if (store != nullptr) {
            // The title is read under the index lock: a rebuild frees the node.
            known = store->WithDevice(talkDevice.c_str(), [&](const DEVICE_INFO& device) {
                name = device.node != nullptr ? device.node->title.c_str() : "";
            }) == 0;
        }
        if (!known) {
            return;
        }
        char text[600];
        // A text over 599 characters is cut to fit the buffer.
        std::snprintf(text, sizeof text, Tr(kTextDeviceSpeaking).c_str(), name.c_str());
        Notice(text);
    };
    if (r->busy == kStateLive) {
        if (r->audioOn != 0) {
            COvelaPlayer::closeSound();
            r->audioOn = 0;
            Notice(Tr(kTextAudioClose));
        } else if (!talking) {
            // The record is marked before it is handed to OpenSound, which therefore sees audioOn
            // already set.
            r->audioOn = 1;
            services_.handler->OpenSound(*r);
            Notice(Tr(kTextAudioOpen));
        } else {
            speakingNotice();
        }
    } else if (r->busy == kStateDecodeChannel) {
        if (r->audioOn != 0) {
            // While a talk runs, StopAllSound is skipped and just the window's flag is cleared.
            if (!talking) {
                StopAllSound();
            }
            r->audioOn = 0;
            Notice(Tr(kTextAudioClose));
            return;
        }
        CDecodeChannelTable* table = hooks_.decodeChannels;
        // Decode channels are numbered like the windows. A window beyond the table, or a missing
        // table, has no channel to play and the command ends silently.
        CDecodeChannel* decode =
            table != nullptr && window < table->ChannelCount() ? table->GetChannel(window) : nullptr;
        if (decode == nullptr) {
            return;
        }
        if (!talking) {
            r->audioOn = 1;
            decode->PlaySound(0);
            Notice(Tr(kTextAudioOpen));
        } else {
            speakingNotice();
        }
    }
}

int CVideoWindowActions::CheckStoragePath(int record)
{
    // Returns 1 when there is room and 0 when the caller must stop. A full disk is reported here,
    // so callers do not report it again; a missing context gives 0 without a notice.
    const ClientContext* context = services_.handler->Context();
    if (context == nullptr)
        return 0;  // no folder to write to
    CClientConfig& config = context->Config();
    const std::string folder = record != 0 ? config.RecordFolder() : config.PictureFolder();
    // The probe hook, if set, replaces the sink's own check. Just 0 means full; any other value
    // lets the caller go on.
    const int room = hooks_.diskProbe ? hooks_.diskProbe(folder) : services_.sink->CheckDiskSpace(folder);
    if (room == 0) {
        Notice(Tr(kTextDiskFull));
        return 0;
    }
    return 1;
}

void CVideoWindowActions::OnToggleLocalRecord()
{
    const int window = services_.control->GetSelectedWindow();
    // The record is tested first, so an empty window does not bring up a disk notice.
    if (Record(window) == nullptr || CheckStoragePath(1) == 0) {
        return;
    }
    // Results 1 and 2 are the failures the operator is told about; other values pass without a
    // message.
    switch (services_.handler->ToggleLocalRecord(window)) {
        case 1:
            Prompt(Tr(kTextRecordNotSupported));
            break;
        case 2:
            Prompt(Tr(kTextFileNameTooLong));
            break;
        default:
            break;
    }
}

bool CVideoWindowActions::SnapshotSource(const WND_VIDEO_INFO& r, CDataCenter& store, Snapshot* shot)
{
    // The names and the department are read under the index lock (a rebuild frees the tree the
    // nodes belong to); the operator is told after it.
    bool found = false;
    // Two flags make three outcomes: not found returns false silently, found but unsupported
    // prompts and returns false, and both set returns true with the snapshot's names filled in.
    // The caller must have allocated shot->device.
    bool supported = false;
    store.WithResidentTree([&](RUDOrganization&) {
        if (store.GetDeviceInfoOf(r.cameraId.c_str(), r.isDeviceId != 0, shot->device.get()) != 0) {
            return;
        }
        const DEVICE_INFO& device = *shot->device;
        // Snapshots are offered for manufacturer values 1 and 2 alone; the others are reported as
        // unsupported after the tree is released.
        if (device.manufacturer != 1 && device.manufacturer != 2) {
            found = true;
            return;
        }
        shot->deviceName = device.node != nullptr ? device.node->title.c_str() : "";
        shot->departmentId = DepartmentIdOf(device.node);
        if (r.isDeviceId != 0) {
            // A whole device takes the title of its first channel as camera name and falls back to
            // the device name if it has none. Its channelId stays empty.
            shot->cameraName = shot->deviceName;
            if (device.node != nullptr) {
                if (const RUDChannel* first = device.node->GetChannelAt(0)) {
                    shot->cameraName = first->title.c_str();
                }
            }
            found = supported = true;
            return;
        }
        auto channel = std::make_unique<CHANNEL_INFO>();
        if (store.GetChannelInfo(r.cameraId.c_str(), channel.get()) != 0) {
            return;
        }
        shot->cameraName = channel->node != nullptr ? channel->node->title.c_str() : "";
        shot->channelId = r.cameraId;
        found = supported = true;
    });
    if (found && !supported) {
        Prompt(Tr(kTextSnapNotSupported));
        return false;
    }
    return found;
}

bool CVideoWindowActions::RequestSnapshot(const WND_VIDEO_INFO& r, int pictureType, const std::string& name)
{
    LOGIC_COMMAND c{};
    c.id = LOT_Live_Snapshot;
    c.kind = LK_REQUEST;
    // Picture type 0 is sent as 0 and every other type as 1, matching OnSnapshot's choice of .bmp
    // for 0 and .jpg for the rest.
    records::LivePlayer{
        .value = pictureType == 0 ? 0 : 1, .streamType = r.streamType, .cameraId = r.cameraId, .path = name}
        .Write(c);
    // A name longer than the command holds loses its end, and with it its extension.
    const std::string sent = records::LivePlayer::Read(c).path;
    if (!EndsWith(sent, ".jpg") && !EndsWith(sent, ".bmp")) {
        Prompt(Tr(kTextFileNameTooLong));
        return false;
    }
    // The order is fixed: arm, send, set the key, wait. The sequence is read from the command
    // after sending, and an answer that overtakes SetKey is held by the armed wait.
    snapshotWait_->Arm();
    services_.handler->SendCommand(c);
    snapshotWait_->SetKey(c.seq);
    const ClientContext* context = services_.handler->Context();
    const int timeout = context != nullptr ? context->Config().TimeOuts()[TO_Get_Capture_Picture] : 0;
    // Blocks the calling thread until the answer or the time-out. A refusal and a time-out look
    // the same here and give the same prompt.
    if (!snapshotWait_->Wait(timeout > 0 ? timeout : kDefaultSnapshotWaitMs)) {
        Prompt(Tr(kTextSnapFailed));
        return false;
    }
    return true;
}

void CVideoWindowActions::OfferSnapshot(const Snapshot& shot, const std::string& name, const std::tm& t)
{
    PICTURE_ITEM picture;
    picture.strFilePath = name;
    // Takes what follows the last backslash: "C:\pics\a.bmp" gives "a.bmp". With no backslash,
    // npos + 1 wraps to 0 and the whole name is kept.
    picture.strReserved2 = name.substr(name.find_last_of('\\') + 1);
    picture.strDeviceName = shot.deviceName;
    picture.strChannelName = shot.cameraName;
    if (const ClientContext* context = services_.handler->Context())
        picture.strOperator = context->Login().UserName();
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d", &t);
    picture.strCaptureDate = date;
    std::strftime(date, sizeof date, "%H:%M:%S", &t);
    picture.strCaptureTime = date;
    picture.strDepartmentId = shot.departmentId;
    picture.strDeviceId = shot.device->deviceId;
    picture.strChannelId = shot.channelId;
    // Set just for the duration of the picture dialog, so that other code can tell it is open.
    pictureDialogOpen_ = true;
    // Without a dialog hook the result counts as a cancel, so the picture file is deleted below.
    const int result = hooks_.showPicture ? hooks_.showPicture(picture) : IDCANCEL;
    pictureDialogOpen_ = false;
    if (result != IDOK) {
        // The file already exists when the dialog opens; anything but OK discards it.
        std::remove(OV_NativePath(name).c_str());
    }
    if (hooks_.keyboardTarget) {
        hooks_.keyboardTarget(result == IDOK);
    }
}

void CVideoWindowActions::OnSnapshot()
{
    const int window = services_.control->GetSelectedWindow();
    WND_VIDEO_INFO* r = Record(window);
    CDataCenter* store = services_.handler->DataStore();
    // The storage check stands last because it can show a notice, which would be pointless for an
    // idle window.
    if (r == nullptr || r->busy == 0 || store == nullptr || CheckStoragePath(0) == 0) {
        return;
    }
    Snapshot shot;
    // SnapshotSource writes the device data into this object, so it must exist before the call.
    shot.device = std::make_unique<DEVICE_INFO>();
    if (!SnapshotSource(*r, *store, &shot)) {
        return;
    }
    CClientConfig& config = services_.handler->Context()->Config();  // CheckStoragePath found a context
    const int pictureType = config.PictureType();
    const std::time_t now = std::time(nullptr);
    // One broken-down time serves both the file name and the date and time shown with the picture,
    // so they agree however long the request takes.
    std::tm t{};
    localtime_r(&now, &t);
    const std::string name = SnapshotFileName(config.PictureFolder(), t, pictureType == 0 ? ".bmp" : ".jpg");
    // The request goes out for a live window only. The picture is offered after a successful
    // answer, since OfferSnapshot works on the finished file.
    if (r->busy != kStateLive || !RequestSnapshot(*r, pictureType, name)) {
        return;
    }
    OfferSnapshot(shot, name, t);
}
