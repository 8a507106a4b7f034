/*
 * Builds, walks and deep-copies the tree of a TV-wall task: the task owns windows, a window owns
 * sub-TVs, and a sub-TV owns the camera items. Copying runs down the same path, from the task's
 * CopyFrom through each window's Clone to CopyItemsTo, which clones the items. Sub-TVs must exist
 * before items can be copied into them, so a window creates them first. A separate list keeps
 * login records, one per non-null channel id, and has its own cursor.
 */
#include "model/documents/tvwalltask.h"

#include <algorithm>
#include <cstring>

#include "model/documents/xmlattr.h"

namespace {

// Exact, case-sensitive match. A null id matches nothing, which lets Find and Contains take null.
bool SameChannel(const char* field, const char* id)
{
    return id != nullptr && std::strcmp(field, id) == 0;
}

}  // namespace

TVWallTaskItem* TVWallSubTv::AddItem(const char* channelId, const char* deviceId, int32_t itemNumber,
                                     int32_t streamType, int32_t stayTime, int32_t preset, int32_t alarmType)
{
    auto item = std::make_unique<TVWallTaskItem>();
    docxml::CopyField(item->channelId, channelId);
    docxml::CopyField(item->deviceId, deviceId);
    item->number = itemNumber;
    item->streamType = streamType;
    item->stayTime = stayTime;
    item->preset = preset;
    item->alarmType = alarmType;
    items_.push_back(std::move(item));
    return items_.back().get();
}

void TVWallSubTv::ClearItems()
{
    // The cursor has to let go of its list position before the elements are destroyed.
    cursor_.Reset();
    items_.clear();
}

TVWallTaskItem* TVWallSubTv::GetFirstItem()
{
    return cursor_.First(items_) ? cursor_.Position()->get() : nullptr;
}

TVWallTaskItem* TVWallSubTv::GetNextItem()
{
    return cursor_.Next(items_) ? cursor_.Position()->get() : nullptr;
}

int TVWallSubTv::CopyItemsTo(TVWallSubTv* destination) const
{
    // Copying a sub-TV to itself must stop here: the loop below would append to the list it is
    // walking and never reach the end.
    if (destination == nullptr || destination == this)
        return 0;
    for (const auto& item : items_)
        destination->items_.push_back(item->Clone());
    return 0;
}

bool TVWallWindow::SetDecoder(const char* id, int32_t tv, int32_t split, int32_t mode)
{
    // A null id leaves the current decoderId in place, while the three numbers are overwritten in
    // any case.
    docxml::CopyField(decoderId, id);
    tvIdx = tv;
    splitNum = split;
    visitorMode = mode;
    return true;
}

int TVWallWindow::CreateSubTvs(int32_t n)
{
    if (n <= 0)
        return 0;
    // Only this method grows the vector, and never past the limit, so the subtraction cannot wrap.
    // With 5 sub-TVs present, 251 more fit and 252 are refused.
    if (static_cast<size_t>(n) > kMaxSubTvs - subTvs_.size())
        return -1;
    // Numbers restart at 0 with each call: 2 and then 3 sub-TVs give the numbers 0, 1, 0, 1, 2, so
    // position and number can differ.
    for (int32_t i = 0; i < n; ++i)
        subTvs_.push_back(std::make_unique<TVWallSubTv>(i));
    return 0;
}

TVWallSubTv* TVWallWindow::GetSubTv(int32_t i)
{
    if (i < 0 || static_cast<size_t>(i) >= subTvs_.size())
        return nullptr;
    return subTvs_[static_cast<size_t>(i)].get();
}

TVWallSubTv* TVWallWindow::GetFirstSubTv()
{
    cursor_ = subTvs_.empty() ? kEnd : 0;
    return subTvs_.empty() ? nullptr : subTvs_[0].get();
}

TVWallSubTv* TVWallWindow::GetNextSubTv()
{
    // kEnd is the largest size_t, so this test also catches a cursor at the end and keeps the
    // increment below from wrapping it round to 0.
    if (cursor_ >= subTvs_.size())
        return nullptr;
    ++cursor_;
    if (cursor_ >= subTvs_.size()) {
        cursor_ = kEnd;
        return nullptr;
    }
    return subTvs_[cursor_].get();
}

void TVWallWindow::ClearSubTvs()
{
    subTvs_.clear();
    // Without this, sub-TVs created later would be walked from the old position; now GetFirstSubTv
    // has to be called first.
    cursor_ = kEnd;
}

int TVWallWindow::CopyFrom(const TVWallWindow* source)
{
    if (source == nullptr || source == this)
        return 0;
    std::memcpy(decoderId, source->decoderId, sizeof(decoderId));
    visitorMode = source->visitorMode;
    tvIdx = source->tvIdx;
    splitNum = source->splitNum;
    CreateSubTvs(splitNum);
    // The two lengths can differ: the source may have been split without creating its sub-TVs, or
    // CreateSubTvs may have refused the split. Only positions present on both sides are copied.
    const size_t common = std::min(source->subTvs_.size(), subTvs_.size());
    for (size_t i = 0; i < common; ++i)
        source->subTvs_[i]->CopyItemsTo(subTvs_[i].get());
    return 0;
}

std::unique_ptr<TVWallWindow> TVWallWindow::Clone() const
{
    auto copy = std::make_unique<TVWallWindow>(index);
    copy->CopyFrom(this);
    return copy;
}

TVWallTask::TVWallTask(const char* taskName, int32_t taskId, int32_t windows, int32_t cfgId)
    : windowCount(windows), tvWallCfgId(cfgId), id(taskId)
{
    docxml::CopyField(name, taskName);
}

TVWallTask::~TVWallTask() = default;

TVWallWindow* TVWallTask::GetWindow(int32_t i)
{
    if (i < 0 || static_cast<size_t>(i) >= windows_.size())
        return nullptr;
    return windows_[static_cast<size_t>(i)].get();
}

int TVWallTask::CreateWindows(int32_t count)
{
    // This also sets windowCount to 0, so the new count must be stored after it. A negative count
    // is stored too, but makes no windows and returns 0.
    ClearWindows();
    windowCount = count;
    if (count > kMaxWindows)
        return -1;
    for (int32_t i = 0; i < count; ++i)
        windows_.push_back(std::make_unique<TVWallWindow>(i));
    return 0;
}

void TVWallTask::ClearWindows()
{
    windows_.clear();
    windowCount = 0;
}

int TVWallTask::CopyFrom(const TVWallTask* other)
{
    if (other == nullptr)
        return -1;
    if (other == this)
        return 0;
    if (windowCount != 0)
        ClearWindows();
    windowCount = other->windowCount;
    // Elements past the other's sequence would all be none, as would indexes past this one's.
    const size_t length = std::min(static_cast<size_t>(std::max(windowCount, 0)), other->windows_.size());
    windows_.clear();
    // The new elements start as null, so an empty position in the other's sequence stays empty at
    // the same index here.
    windows_.resize(length);
    for (size_t i = 0; i < length; ++i)
        if (other->windows_[i] != nullptr)
            windows_[i] = other->windows_[i]->Clone();
    return 0;
}

std::unique_ptr<TVWallTask> TVWallTask::Clone() const
{
    // CopyFrom leaves name, id and tvWallCfgId alone, so they have to be passed to the
    // constructor.
    auto copy = std::make_unique<TVWallTask>(name, id, windowCount, tvWallCfgId);
    if (copy->CopyFrom(this) != 0)
        return nullptr;
    return copy;
}

ChannelExtern* ChannelExternList::Add(const char* channelId, const char* ip, int32_t port, const char* userName,
                                      const char* password, int32_t number)
{
    // The first record for an id wins and the other arguments are ignored; a caller who wants new
    // values changes the returned record.
    if (ChannelExtern* found = Find(channelId))
        return found;
    auto record = std::make_unique<ChannelExtern>();
    docxml::CopyField(record->channelId, channelId);
    // A std::string must not be built from a null pointer, so null texts become empty ones.
    record->ip = ip != nullptr ? ip : "";
    record->port = port;
    record->userName = userName != nullptr ? userName : "";
    record->password = password != nullptr ? password : "";
    record->number = number;
    records_.push_back(std::move(record));
    return records_.back().get();
}

bool ChannelExternList::Contains(const char* channelId) const
{
    return std::any_of(records_.begin(), records_.end(),
                       [&](const auto& r) { return SameChannel(r->channelId, channelId); });
}

ChannelExtern* ChannelExternList::Find(const char* channelId)
{
    for (const auto& r : records_)
        if (SameChannel(r->channelId, channelId))
            return r.get();
    return nullptr;
}

ChannelExtern* ChannelExternList::GetFirst()
{
    return cursor_.First(records_) ? cursor_.Position()->get() : nullptr;
}

ChannelExtern* ChannelExternList::GetNext()
{
    return cursor_.Next(records_) ? cursor_.Position()->get() : nullptr;
}

void ChannelExternList::Clear()
{
    cursor_.Reset();
    records_.clear();
}
