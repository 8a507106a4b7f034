/*
 * Keeps the camera lists of a TV wall's windows while a task is edited, and turns them into task
 * documents and decoder requests. LoadWall sets the screens; drops, a stored task or the live view
 * then fill the lists, and insertions and removals report the new count. StoreTask writes the
 * lists into the shared scheme, which is uploaded, or into a private working scheme, which serves
 * the change check and direct sending. List keys count screens and windows from 1, while records,
 * the selection and document windows count from 0.
 */
#include "client/tvwall/matrixtaskmodel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "base/log/clogger.h"
#include "client/config/confighandler.h"
#include "client/monitor/monitorpageservices.h"
#include "client/shell/clientcontext.h"
#include "client/shell/logicmodules.h"
#include "client/shell/tvwalldocuments.h"
#include "client/shell/uidepfun.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "model/datastore/devicecodes.h"
#include "model/documents/tvwalltask.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudserver.h"
#include "model/organization/tvwallorganization.h"

namespace {

constexpr int32_t kPushWallId = 1;  // the push scheme names TV wall 1, not the wall's own id
constexpr int kMaxCountPicture = 6;

CDataCenter* CurrentStore(const ClientContext& context)
{
    CLogicMdl* logic = context.LogicModules().GetCurrentLogicMdl();
    return logic != nullptr ? logic->GetDataCenter() : nullptr;
}

// Searches depth first, a department's own walls before its children, and the first wall of that
// name wins. 0 means not found, which is what lets the loop go on to the next child.
int32_t FindWallId(const TVWallDepartment& department, const std::string& name)
{
    for (const auto& wall : department.tvWalls.Items()) {
        if (name == wall.second->name)
            return static_cast<int32_t>(wall.second->id);
    }
    for (const auto& child : department.departments.Items()) {
        if (const int32_t id = FindWallId(*child.second, name); id != 0)
            return id;
    }
    return 0;
}

// A buffer of the given size, or none when memory cannot be had.
std::unique_ptr<char[]> Buffer(int size)
{
    // The trailing () fills the buffer with zeros; callers must test the pointer, as nothrow gives
    // null instead of an exception.
    return std::unique_ptr<char[]>(new (std::nothrow) char[static_cast<size_t>(size)]());
}

}  // namespace

// The functions hold the context by reference, so it must outlive the services. showCount,
// emptyName and focusName are not set here, and the model tests each of them before a call.
MatrixTaskServices MatrixTaskServices::Defaults(const ClientContext& context, CDataCenter* given)
{
    MatrixTaskServices s;
    s.context = &context;
    // The store is looked up at each call, not once, so a later change of the current logic module
    // is followed unless a store was given. The leading :: reaches the function that this lambda's
    // name hides.
    auto CurrentStore = [given, &context] { return given != nullptr ? given : ::CurrentStore(context); };
    s.scheme = [&context] { return &context.TvWalls().GetTvWallScheme(); };
    s.uploadScheme = [&context] { context.ConfigHandler()->UploadUserFile(UF_TvWallScheme, nullptr, 0); };
    s.sendMatrixTask = [&context](const std::string& decoderId, int32_t type, const char* text, int32_t length,
                                  int64_t tvIndex, int64_t value) {
        context.ConfigHandler()->SendMatrixTask(decoderId, type, text, length, static_cast<int32_t>(tvIndex),
                                                static_cast<int32_t>(value));
    };
    s.wallIdByName = [&context](const std::string& name) {
        int32_t id = 0;
        context.TvWalls().WithTvWalls([&](const TVWallOrganization& walls) {
            for (const auto& department : walls.departments.Items()) {
                // The loop cannot be left from inside the walk, so the test on id skips the
                // remaining departments once a wall is found.
                if (id == 0)
                    id = FindWallId(*department.second, name);
            }
        });
        return id;
    };
    s.camera = [CurrentStore](const std::string& cameraId, MatrixTaskCamera* out) {
        CDataCenter* store = CurrentStore();
        if (store == nullptr)
            return false;
        // The look-ups and the node's fields under the index lock: a rebuild frees the tree.
        bool found = true;
        store->WithResidentTree([&](RUDOrganization&) {
            CHANNEL_INFO channel{};
            DEVICE_INFO device{};
            // An id is tried as a channel first, then as a device that is itself the camera, with
            // number 0. A camera whose device node is missing still counts as found, but
            // deviceKnown is false and no address or login is filled in.
            if (store->GetChannelInfo(cameraId.c_str(), &channel) == 0) {
                out->deviceId = channel.deviceId;
                out->number = channel.number;
                out->deviceKnown = store->GetDeviceInfo(channel.deviceId, &device) == 0 && device.node != nullptr;
            } else if (store->GetDeviceInfo(cameraId.c_str(), &device) == 0) {
                out->deviceId = cameraId;
                out->number = 0;
                out->deviceKnown = device.node != nullptr;
            } else {
                found = false;
                return;
            }
            if (out->deviceKnown) {
                out->ip = device.node->ip.c_str();
                out->port = device.node->port;
                out->user = device.node->user.c_str();
                out->password = device.node->password.c_str();
            }
        });
        return found;
    };
    s.decoderMode = [CurrentStore](const std::string& decoderId) {
        CDataCenter* store = CurrentStore();
        // 0 is also the answer when there is no store or the decoder is unknown; AddItemTo then
        // adds no login data, which it does for mode 1 only.
        int32_t mode = 0;
        if (store == nullptr)
            return mode;
        store->WithResidentTree([&](RUDOrganization&) {
            DECODER_INFO decoder{};
            if (store->GetDecoderInfo(decoderId.c_str(), &decoder) == 0 && decoder.node != nullptr)
                mode = decoder.node->decodermode;
        });
        return mode;
    };
    s.deviceStatus = [CurrentStore](const std::string& deviceId) {
        CDataCenter* store = CurrentStore();
        // Without a store the status is 2, and IsOfflineSource takes everything but 1 as offline.
        return store != nullptr ? store->GetDeviceStatus(deviceId.c_str()) : 2;
    };
    s.message = [&context](const std::string& text) { monitorpages::Box(nullptr, &context, text); };
    s.infoLine = [&context](const std::string& text) {
        if (CUIDepFun* ui = context.Ui())
            ui->AddInfoText(context.Tr(text));
    };
    return s;
}

CMatrixTaskModel::CMatrixTaskModel(MatrixTaskServices services) : services_(std::move(services)) {}

std::string CMatrixTaskModel::Key(int screen, int window)
{
    // Both numbers count from 1: screen index 0 and window index 2 give "1-3".
    return std::to_string(screen) + "-" + std::to_string(window);
}

int CMatrixTaskModel::ScreenOfKey(const std::string& key)
{
    // atoi stops at the dash, so "12-3" gives 12.
    return std::atoi(key.c_str());
}

int CMatrixTaskModel::WindowOfKey(const std::string& key)
{
    // For "12-3" the dash is at 2 and the number is read from 3 on, giving 3. A key without a dash
    // gives 0, which is no window, as windows count from 1.
    const size_t dash = key.find('-');
    return dash == std::string::npos ? 0 : std::atoi(key.c_str() + dash + 1);
}

void CMatrixTaskModel::Message(const std::string& text) const
{
    if (services_.message)
        services_.message(text);
}

void CMatrixTaskModel::RefuseName(const std::string& text, bool empty) const
{
    // The box is emptied before the message and focused after it, so the user is back in the name
    // box once the message call returns. StoreTask asks for the emptying only when the name is
    // already taken.
    if (empty && services_.emptyName)
        services_.emptyName();
    Message(text);
    if (services_.focusName)
        services_.focusName();
}

// ---- The wall ----

void CMatrixTaskModel::LoadWall(const std::string& wallName, int screenCount, Screens screens)
{
    wallName_ = wallName;
    // A negative count becomes 0, so the loops over the screens do nothing.
    screenCount_ = std::max(0, screenCount);
    screens_ = std::move(screens);
    // Each screen gets its first-drop preparation again after a wall is loaded, whatever the
    // caller passed in the flag.
    for (auto& screen : screens_)
        screen.second.firstDropPending = true;
    // No screen or window is selected until the next Select. The lists in items_ are not touched
    // here.
    selectedScreen_ = -1;
    selectedWindow_ = -1;
}

void CMatrixTaskModel::SetSplit(int screenIndex, int split)
{
    // Lists of windows beyond a smaller split stay in items_. From 9 to 4, windows 5 to 9 are no
    // longer stored or counted, but their lists are there again if the split grows back.
    auto found = screens_.find(screenIndex);
    if (found != screens_.end())
        found->second.split = split;
}

// ---- The camera lists ----

const CMatrixTaskModel::Items* CMatrixTaskModel::ItemsOf(const std::string& key) const
{
    // The pointer leads into items_, so it must not be kept over a removal. Null means no list was
    // made; callers treat it like an empty one.
    auto found = items_.find(key);
    return found != items_.end() ? &found->second : nullptr;
}

void CMatrixTaskModel::InsertItems(const std::string& key, int position, const Items& items)
{
    Items& list = items_[key];
    // A negative position, or one past the end, appends. In a list of 3, position 0 inserts at the
    // front, while 3, 7 and -1 all go to the end.
    const auto at = position < 0 || static_cast<size_t>(position) > list.size() ? list.end() : list.begin() + position;
    // The items must not be this very list, as a container's own range cannot be inserted into
    // itself.
    list.insert(at, items.begin(), items.end());
    ShowItemCount(ScreenOfKey(key), WindowOfKey(key));
}

void CMatrixTaskModel::InsertItem(const std::string& key, int position, const TvWallTaskItem& item)
{
    InsertItems(key, position, Items{item});
}

void CMatrixTaskModel::RemoveItems(const std::string& key, int index)
{
    auto found = items_.find(key);
    if (found != items_.end()) {
        // -1 drops the whole list with its key, and any other index outside the list changes
        // nothing. Removing the last item by index leaves an empty list, which reads the same as
        // none.
        if (index == -1) {
            items_.erase(found);
        } else if (index >= 0 && static_cast<size_t>(index) < found->second.size()) {
            found->second.erase(found->second.begin() + index);
        }
    }
    ShowItemCount(ScreenOfKey(key), WindowOfKey(key));
}

void CMatrixTaskModel::ClearScreenItems(int screenIndex)
{
    // The index counts from 0 and the keys from 1, hence the + 1 below. An unknown screen has
    // split 0, so nothing is removed.
    auto screen = screens_.find(screenIndex);
    const int split = screen != screens_.end() ? screen->second.split : 0;
    for (int w = 1; w <= split; ++w)
        RemoveItems(Key(screenIndex + 1, w), -1);
}

void CMatrixTaskModel::ClearAllItems()
{
    // The lists go first, as the counts shown next are read from them and must come out as 0.
    items_.clear();
    ShowAllCounts();
}

void CMatrixTaskModel::SwapItems(const std::string& key, int a, int b)
{
    auto found = items_.find(key);
    if (found == items_.end())
        return;
    Items& list = found->second;
    // Both positions are checked before the cast to size_t, which would turn a negative one into a
    // huge index. No count is reported, since a swap leaves the length as it was.
    if (a < 0 || b < 0 || static_cast<size_t>(a) >= list.size() || static_cast<size_t>(b) >= list.size())
        return;
    std::swap(list[static_cast<size_t>(a)], list[static_cast<size_t>(b)]);
}

void CMatrixTaskModel::ShowItemCount(int screen, int window)
{
    if (!services_.showCount)
        return;
    const Items* list = ItemsOf(Key(screen, window));
    // The count is capped for display only: 8 items are reported as 6, and the list keeps all 8.
    const int count = list != nullptr ? static_cast<int>(std::min<size_t>(list->size(), kMaxCountPicture)) : 0;
    services_.showCount(screen, window, count);
}

void CMatrixTaskModel::ShowScreenItemCounts(int screen)
{
    // The screen number counts from 1 here, while the records count from 0.
    auto record = screens_.find(screen - 1);
    if (record == screens_.end())
        return;
    for (int w = 1; w <= record->second.split; ++w)
        ShowItemCount(screen, w);
}

void CMatrixTaskModel::ShowAllCounts()
{
    for (int s = 1; s <= screenCount_; ++s)
        ShowScreenItemCounts(s);
}

void CMatrixTaskModel::MapLiveWindows(const std::function<bool(int k, TvWallTaskItem* item)>& source)
{
    ClearAllItems();
    // k numbers the windows straight through all screens: with splits 4 and 9, the second screen
    // starts at k = 4. It moves on even when the source has nothing for a window, so the later
    // windows keep their places.
    int k = 0;
    for (const auto& record : screens_) {
        if (record.first < 0 || record.first >= screenCount_)
            continue;
        for (int d = 0; d < record.second.split; ++d, ++k) {
            // A fresh item for each window, so nothing the source wrote for the one before carries
            // over.
            TvWallTaskItem item;
            if (source && source(k, &item) && !item.cameraId.empty())
                InsertItems(Key(record.first + 1, d + 1), -1, Items{item});
        }
    }
}

// ---- Storage ----

int CMatrixTaskModel::StoreTask(int intoWorkingScheme, const std::string& nameText)
{
    // Returns 1 when the task was written and 0 when it was refused. With intoWorkingScheme 0 the
    // name is checked and the shared scheme is written and uploaded; otherwise the working scheme
    // is rebuilt under an empty name and nameText is ignored.
    XMLTVWallSchemeParser* target = nullptr;
    std::string name;
    if (intoWorkingScheme == 0) {
        if (nameText.empty()) {
            RefuseName("Task name can't be empty!", false);
            return 0;
        }
        // Checked again after trimming: "" is refused above, a name of blanks only is refused
        // below with its own message.
        name = monitorpages::Trimmed(nameText);
        if (name.empty()) {
            RefuseName("The empty name is not allowed!", false);
            return 0;
        }
        // The limit counts the bytes of the trimmed name, so a name in a multi-byte encoding
        // reaches it with fewer characters.
        if (name.size() >= static_cast<size_t>(kMaxNameBytes)) {
            RefuseName("The name should be less than 64!", false);
            return 0;
        }
        target = services_.scheme ? services_.scheme() : nullptr;
        if (target == nullptr)
            return 0;
    } else {
        target = &workingScheme_;
        // Emptied on each call, so nothing of an earlier snapshot or change check mixes with the
        // lists as they are now.
        target->ClearProjects();
        target->ClearTasks();
    }
    // Only a new task can clash; a modified one is meant to replace the task of the same name.
    if (isNew_ && target->HasTask(name.c_str())) {
        RefuseName("This task has exited!", true);
        return 0;
    }
    // With no wall loaded the store fails without a message, but only after the name checks have
    // had their say.
    if (wallName_.empty())
        return 0;
    // The id is looked up from the name at each store; 0 is written when no wall matches.
    const int32_t wallId = services_.wallIdByName ? services_.wallIdByName(wallName_) : 0;
    TVWallTask* task = isNew_ ? target->AddTask(name.c_str(), screenCount_, wallId)
                              : target->ReplaceTask(name.c_str(), screenCount_, wallId);
    if (task == nullptr) {
        Message("Create task failed!");
        return 0;
    }
    // Only a task in the shared scheme is remembered, as the one in the working scheme is cleared
    // by the next call.
    if (intoWorkingScheme == 0)
        task_ = task;
    for (int i = 0; i < screenCount_; ++i) {
        TVWallWindow* window = task->GetWindow(i);
        auto screen = screens_.find(i);
        // A screen without a record or a document window is skipped, and the others are still
        // written.
        if (window == nullptr || screen == screens_.end())
            continue;
        const MatrixTaskScreen& record = screen->second;
        // The mode belongs to the screen's decoder and is handed on to its items, where it decides
        // whether login data is added.
        const int32_t visitorMode = services_.decoderMode ? services_.decoderMode(record.decoderId) : 0;
        window->SetDecoder(record.decoderId.c_str(), record.channel, record.split, visitorMode);
        window->CreateSubTvs(record.split);
        // Numeric order of screen and window, not the text order of the keys.
        for (int w = 1; w <= record.split; ++w) {
            const Items* list = ItemsOf(Key(i + 1, w));
            // The document counts from 0 and the keys from 1: screen index 0 with w = 2 reads the
            // list "1-2" and fills sub TV 1.
            TVWallSubTv* subTv = window->GetSubTv(w - 1);
            if (list == nullptr || subTv == nullptr)
                continue;
            for (const TvWallTaskItem& item : *list)
                AddItemTo(*target, subTv, item, visitorMode);
        }
    }
    // Uploaded last, so that the file sent holds all the windows and items.
    if (intoWorkingScheme == 0 && services_.uploadScheme)
        services_.uploadScheme();
    return 1;
}

void CMatrixTaskModel::AddItemTo(XMLTVWallSchemeParser& scheme, TVWallSubTv* subTv, const TvWallTaskItem& item,
                                 int32_t visitorMode)
{
    MatrixTaskCamera camera;
    // A camera that is not found is still written, with its own id as device id and number 0, so
    // an item is not lost from the task.
    const bool known = services_.camera && services_.camera(item.cameraId, &camera);
    const std::string deviceId = known ? camera.deviceId : item.cameraId;
    const int32_t number = known ? camera.number : 0;
    subTv->AddItem(item.cameraId.c_str(), deviceId.c_str(), number, item.streamType, item.stayTime, item.preset, 0);
    // Address, user and password go into the scheme for mode 1 only, and only when the device node
    // was there to read them from.
    if (visitorMode == 1 && known && camera.deviceKnown) {
        scheme.AddChannelExtern(item.cameraId.c_str(), camera.ip.c_str(), camera.port, camera.user.c_str(),
                                camera.password.c_str(), number);
    }
}

void CMatrixTaskModel::LoadTaskItems(TVWallTask* task, const std::function<std::string(const std::string&)>& title)
{
    // LoadWall must have run before, since SetSplit changes only screens that have a record. Items
    // are appended, so lists already there would be kept in front of the stored ones.
    if (task == nullptr)
        return;
    for (int32_t i = 0; i < static_cast<int32_t>(task->GetSequenceLength()); ++i) {
        TVWallWindow* window = task->GetWindow(i);
        if (window == nullptr)
            continue;
        // A stored split outside the grid's choices leaves one window (the screen stays usable).
        SetSplit(i, window->splitNum >= 1 && window->splitNum <= kMaxSplit ? window->splitNum : 1);
        for (size_t s = 0; s < window->GetSubTvCount(); ++s) {
            TVWallSubTv* subTv = window->GetSubTv(static_cast<int32_t>(s));
            Items list;
            // The sub TV itself remembers the place of this walk, so another walk over the same
            // one must not start inside the loop.
            for (TVWallTaskItem* stored = subTv->GetFirstItem(); stored != nullptr; stored = subTv->GetNextItem()) {
                TvWallTaskItem item;
                item.cameraId = stored->channelId;
                item.deviceId = stored->deviceId;
                // A negative stored channel number is read as 0.
                item.channelNumber = std::max(0, stored->number);
                item.name = title ? title(item.cameraId) : std::string();
                item.streamType = stored->streamType;
                item.stayTime = stored->stayTime;
                item.preset = stored->preset;
                list.push_back(std::move(item));
            }
            if (!list.empty())
                InsertItems(Key(i + 1, subTv->number + 1), -1, list);
        }
    }
}

std::string CMatrixTaskModel::Print(XMLTVWallSchemeParser& scheme)
{
    std::unique_ptr<char[]> buffer = Buffer(kSnapshotBufferSize);
    int length = 0;
    // No memory, a failed print and a negative length all give an empty text, which both callers
    // take as no answer.
    if (!buffer || scheme.ToString(buffer.get(), kSnapshotBufferSize, &length) < 0 || length < 0)
        return {};
    return std::string(buffer.get(), static_cast<size_t>(length));
}

void CMatrixTaskModel::TakeSnapshot()
{
    // The result is not needed: when the store fails, whatever the working scheme then holds is
    // printed.
    StoreTask(1, "");
    const std::string text = Print(workingScheme_);
    // The snapshot is kept as a parsed scheme, not as text, so IsModified compares two texts made
    // by the same printer. If the print fails, the earlier snapshot stays.
    if (!text.empty())
        snapshot_.ParseString(text.c_str());
}

bool CMatrixTaskModel::IsModified()
{
    // Rebuilds the working scheme from the current lists, so the check also replaces what
    // SendTaskToDecoders would send from there.
    StoreTask(1, "");
    const std::string now = Print(workingScheme_);
    const std::string before = Print(snapshot_);
    // When either side cannot be printed there is nothing to compare, and the task counts as
    // unchanged.
    if (now.empty() || before.empty())
        return false;
    return now != before;
}

// ---- Requests ----

void CMatrixTaskModel::Send(const std::string& decoderId, int32_t type, const char* text, int32_t length,
                            int64_t tvIndex, int64_t value)
{
    if (services_.sendMatrixTask)
        services_.sendMatrixTask(decoderId, type, length > 0 ? text : nullptr, length, tvIndex, value);
}

void CMatrixTaskModel::SendPrinted(XMLTVWallSchemeParser& scheme, const char* decoderId, const std::string& sendTo,
                                   int32_t type, int64_t tvIndex, int64_t value)
{
    std::unique_ptr<char[]> buffer = Buffer(kPrintBufferSize);
    if (!buffer)
        return;
    int length = 0;
    // With a decoder id only that decoder's part is printed, with null the whole scheme. sendTo is
    // the receiver in both cases.
    const int printed = decoderId != nullptr
                            ? scheme.ToStringForDecoder(buffer.get(), kPrintBufferSize, &length, decoderId)
                            : scheme.ToString(buffer.get(), kPrintBufferSize, &length);
    if (printed < 0 || length <= 0) {
        // A text that does not fit would reach the decoder cut short: nothing is sent.
        QEL_LOG(LOG_WARNING, "the matrix task for %s could not be printed: %d", sendTo.c_str(), printed);
        if (services_.infoLine)
            services_.infoLine("Failed to map matrix, because task is too large to serialize!");
        return;
    }
    Send(sendTo, type, buffer.get(), length, tvIndex, value);
}

void CMatrixTaskModel::SendTaskToDecoders(int fromWorkingScheme, const std::string& name)
{
    // The working scheme must have been filled by StoreTask before; it is sent as it was left.
    XMLTVWallSchemeParser* source =
        fromWorkingScheme != 0 ? &workingScheme_ : (services_.scheme ? services_.scheme() : nullptr);
    if (source == nullptr)
        return;
    // StoreTask writes the working task under an empty name, so the name passed in counts only for
    // the shared scheme.
    const std::string taskName = fromWorkingScheme != 0 ? std::string() : monitorpages::Trimmed(name);
    XMLTVWallSchemeParser sending;
    // The task is exported to a scheme of its own, so what is listed and printed below belongs to
    // this task alone.
    if (!source->ExportTask(taskName.c_str(), &sending))
        return;
    // The ids are copied first, so the walk over the decoders is over before the same scheme is
    // used for printing.
    std::vector<std::string> decoders;
    for (const char* id = sending.GetFirstDecoder(); id != nullptr; id = sending.GetNextDecoder()) {
        if (id[0] != '\0')
            decoders.emplace_back(id);
    }
    // Both indexes are -1, as the request carries a whole task and not one window.
    for (const std::string& decoder : decoders)
        SendPrinted(sending, decoder.c_str(), decoder, 0, -1, -1);
}

int CMatrixTaskModel::PushWindowList(int mode, const std::string& taskName)
{
    // Returns 1 when it stops before any request: outside the in-time mode, or without a task or
    // sub TV. 0 does not prove a delivery, as SendPrinted may still hold back a text that is too
    // large.
    if (!inTimeMode_)
        return 1;
    // A scheme for this one push; just the selected window gets items, and the edited lists stay
    // as they are.
    XMLTVWallSchemeParser push;
    TVWallTask* task = push.AddTask(taskName.c_str(), screenCount_, kPushWallId);
    if (task == nullptr)
        return 1;
    TVWallWindow* window = task->GetWindow(selectedScreen_);
    auto record = screens_.find(selectedScreen_);
    std::string decoderId;
    // The list comes from currentKey_ but the target from the selection, so both must name the
    // same window: screen 0 and window 1 go with "1-2".
    const Items* list = ItemsOf(currentKey_);
    if (record != screens_.end() && window != nullptr) {
        const MatrixTaskScreen& screen = record->second;
        const int32_t visitorMode = services_.decoderMode ? services_.decoderMode(screen.decoderId) : 0;
        window->SetDecoder(screen.decoderId.c_str(), screen.channel, screen.split, visitorMode);
        window->CreateSubTvs(screen.split);
        TVWallSubTv* subTv = window->GetSubTv(selectedWindow_);
        if (subTv == nullptr)
            return 1;
        decoderId = window->decoderId;
        if (list != nullptr && !list->empty()) {
            // Mode 1 sends the last item first and the rest in order: A, B, C goes out as C, A, B.
            // As drops append, an item just dropped leads, while the list itself keeps its order.
            if (mode == 1) {
                AddItemTo(push, subTv, list->back(), visitorMode);
                for (size_t k = 0; k + 1 < list->size(); ++k)
                    AddItemTo(push, subTv, (*list)[k], visitorMode);
            } else {
                for (const TvWallTaskItem& item : *list)
                    AddItemTo(push, subTv, item, visitorMode);
            }
            SendPrinted(push, nullptr, decoderId, 1, selectedScreen_, selectedWindow_);
            return 0;
        }
    }
    // Reached with an empty list: the window gets a request of type 2 without text, the type
    // ScreenCommand uses for closing. Without a record for the selected screen the id is empty and
    // nothing is sent.
    if (!decoderId.empty())
        Send(decoderId, 2, nullptr, 0, selectedScreen_, selectedWindow_);
    return 0;
}

void CMatrixTaskModel::SendSplitChange(int screenIndex)
{
    if (!inTimeMode_)
        return;
    // The split is read from the record, so SetSplit must have stored the new one before this
    // call.
    auto record = screens_.find(screenIndex);
    if (record != screens_.end())
        Send(record->second.decoderId, 3, nullptr, 0, record->second.channel, record->second.split);
}

void CMatrixTaskModel::ScreenCommand(int command)
{
    // Requests go out in the in-time mode only, while the lists below are cleared in each mode. A
    // last value of -1 addresses all windows of the decoder channel, otherwise it is the window
    // index.
    if (inTimeMode_) {
        auto selected = screens_.find(selectedScreen_);
        if (command == kCloseAllDecoder) {
            for (const auto& record : screens_)
                Send(record.second.decoderId, 2, nullptr, 0, record.second.channel, -1);
        } else if (command == kCloseWindow && selected != screens_.end()) {
            Send(selected->second.decoderId, 2, nullptr, 0, selected->second.channel, selectedWindow_);
        } else if (command == kCloseDecoder && selected != screens_.end()) {
            Send(selected->second.decoderId, 2, nullptr, 0, selected->second.channel, -1);
        }
    }
    // Closing a window clears the list under currentKey_, while the request above went by the
    // selection, so the two must agree here too.
    if (command == kCloseWindow)
        RemoveItems(currentKey_, -1);
    else if (command == kCloseDecoder)
        ClearScreenItems(selectedScreen_);
    else if (command == kCloseAllDecoder)
        ClearAllItems();
}

void CMatrixTaskModel::SendInit()
{
    if (!inTimeMode_)
        return;
    for (const auto& record : screens_) {
        Send(record.second.decoderId, 2, nullptr, 0, record.second.channel, -1);
        // Each screen is closed and then set to split 1, whatever split its record holds; the
        // record is not changed.
        Send(record.second.decoderId, 3, nullptr, 0, record.second.channel, 1);
    }
}

void CMatrixTaskModel::PrepareScreenForDrop(const std::string& key)
{
    // Runs once for each screen after LoadWall: close all windows, then set the split from the
    // record. Without the flag, each further drop would close what the earlier ones had mapped.
    // Key "3-1" finds the record with index 2.
    auto record = screens_.find(ScreenOfKey(key) - 1);
    if (record == screens_.end() || !record->second.firstDropPending)
        return;
    Send(record->second.decoderId, 2, nullptr, 0, record->second.channel, -1);
    Send(record->second.decoderId, 3, nullptr, 0, record->second.channel, record->second.split);
    record->second.firstDropPending = false;
}

// ---- Drops ----

bool CMatrixTaskModel::ItemOfNode(const IOrganizationView& view, IOrganizationView::Node node,
                                  TvWallTaskItem* item) const
{
    // Fills the item for a channel, or for an IPC device that is its own camera. For other nodes
    // it returns false and leaves the item as it was.
    const int type = view.Type(node);
    if (type == IOrganizationView::kChannel) {
        item->name = view.Title(node);
        item->cameraId = view.Id(node);
        MatrixTaskCamera camera;
        // If the camera is not found, the device id is left unset, but the channel is still taken.
        if (services_.camera && services_.camera(item->cameraId, &camera))
            item->deviceId = camera.deviceId;
        item->channelNumber = view.ChannelNumber(node);
        return true;
    }
    if (type == IOrganizationView::kDevice && GetDeviceTypeCode(view.TypeText(node).c_str()) == DEVICE_TYPE_IPC) {
        item->name = view.Title(node);
        item->cameraId = view.Id(node);
        // Camera and device share one id, which the camera look-up in Defaults resolves by its
        // second try, with number 0.
        item->deviceId = item->cameraId;
        item->channelNumber = 0;
        return true;
    }
    return false;
}

void CMatrixTaskModel::CollectItems(const IOrganizationView& view, IOrganizationView::Node node, Items* out) const
{
    const int type = view.Type(node);
    if (type == IOrganizationView::kDepartment || type == IOrganizationView::kRoot) {
        // The order here becomes the order of the items: a department's devices come before its
        // sub-departments, each followed down to its channels.
        for (IOrganizationView::Node device : view.ChildDevices(node))
            CollectItems(view, device, out);
        for (IOrganizationView::Node department : view.ChildDepartments(node))
            CollectItems(view, department, out);
        return;
    }
    if (type == IOrganizationView::kDevice) {
        // A device with channels gives one item for each usable channel and none for itself.
        // Without channels it falls through to ItemOfNode, which accepts it only as an IPC.
        const std::vector<IOrganizationView::Node> channels = view.Channels(node);
        if (!channels.empty()) {
            for (IOrganizationView::Node channel : channels)
                CollectItems(view, channel, out);
            return;
        }
    }
    TvWallTaskItem item;
    if (ItemOfNode(view, node, &item))
        out->push_back(std::move(item));
}

bool CMatrixTaskModel::IsOfflineSource(const IOrganizationView& view, IOrganizationView::Node node) const
{
    if (!inTimeMode_ || node == nullptr)
        return false;
    auto offline = [&](IOrganizationView::Node device) {
        const int type = view.Type(device);
        if (type != IOrganizationView::kDevice && type != IOrganizationView::kMatrix)
            return false;
        // Only status 1 counts as online; a missing status service is taken as offline, so the
        // drop is refused.
        return !services_.deviceStatus || services_.deviceStatus(view.Id(device)) != 1;
    };
    const int type = view.Type(node);
    // A channel is judged by its device, and one without a device is not refused.
    if (type == IOrganizationView::kChannel) {
        IOrganizationView::Node device = view.DeviceOf(node);
        return device != nullptr && offline(device);
    }
    // Departments and other nodes come out as not offline, so a whole department can be dropped
    // even when some of its devices are offline.
    return offline(node);
}

bool CMatrixTaskModel::DropOnScreenWindow(const std::string& key, const IOrganizationView& view,
                                          IOrganizationView::Node node)
{
    // The grid's hit test selected the window under the drop.
    Select(ScreenOfKey(key) - 1, WindowOfKey(key) - 1);
    if (inTimeMode_) {
        PrepareScreenForDrop(key);
        if (IsOfflineSource(view, node)) {
            Message("The Device is offline, couldn't to be mapto vms!");
            return false;
        }
    }
    Items collected;
    CollectItems(view, node, &collected);
    // A node without usable cameras leaves the lists and currentKey_ unchanged.
    if (collected.empty())
        return false;
    InsertItems(key, -1, collected);
    // Set only after the items are in, so a following PushWindowList reads the list of the window
    // dropped on. This method itself does not send the list.
    currentKey_ = key;
    return true;
}
