/*
 * Builds and deep-copies window tours. A task owns 64 window slots, and a window owns its camera
 * items plus two independent cursors, one for walking the list and one for playing it in a loop.
 * CreateWindows and SetWindowCount fill the slots, while CopyFrom clones another task's windows,
 * so two tasks never share an item. Returned pointers stay owned here and end with their item or
 * window.
 */
#include "model/documents/monitortask.h"

#include <algorithm>
#include <cstring>

#include "model/documents/xmlattr.h"
#include "model/documents/xmldocio.h"

MonitorTaskItem* MonitorTaskWindow::AddItem(const char* channelId, int32_t streamType, int32_t stayTime, int32_t preset)
{
    auto item = std::make_unique<MonitorTaskItem>();
    docxml::CopyField(item->channelId, channelId);
    item->streamType = streamType;
    item->stayTime = stayTime;
    item->preset = preset;
    items_.push_back(std::move(item));
    return items_.back().get();
}

void MonitorTaskWindow::ClearItems()
{
    // Reset first, so that neither cursor keeps a position in an element that clear destroys.
    itemCursor_.Reset();
    playCursor_.Reset();
    items_.clear();
}

MonitorTaskItem* MonitorTaskWindow::GetFirstItem()
{
    return itemCursor_.First(items_) ? itemCursor_.Position()->get() : nullptr;
}

MonitorTaskItem* MonitorTaskWindow::GetNextItem()
{
    return itemCursor_.Next(items_) ? itemCursor_.Position()->get() : nullptr;
}

// With items A and B, calls with false, true, true give A, B, A: when Next fails after B, First
// starts over. The empty check has to come first, because the last line dereferences the position
// without a test.
MonitorTaskItem* MonitorTaskWindow::GetNextItemCyclic(bool started)
{
    if (items_.empty())
        return nullptr;
    if (!started || playCursor_.AtEnd() || !playCursor_.Next(items_))
        playCursor_.First(items_);
    return playCursor_.Position()->get();
}

std::unique_ptr<MonitorTaskWindow> MonitorTaskWindow::Clone() const
{
    auto copy = std::make_unique<MonitorTaskWindow>(index);
    for (const auto& item : items_)
        copy->items_.push_back(item->Clone());
    return copy;
}

MonitorTask::MonitorTask(int32_t taskId, const char* taskName, int32_t windows) : windowCount(windows), id(taskId)
{
    docxml::CopyField(name, taskName);
}

MonitorTask::~MonitorTask() = default;

MonitorTaskWindow* MonitorTask::GetWindow(int index)
{
    return index >= 0 && index < kMaxWindows ? windows_[index].get() : nullptr;
}

int MonitorTask::CreateWindows(int count)
{
    if (count > kMaxWindows)
        return docxml::kNoEntry;
    windowCount = count;
    for (int i = 0; i < count; ++i)
        if (!windows_[i])
            windows_[i] = std::make_unique<MonitorTaskWindow>(i);
    return docxml::kOk;
}

int MonitorTask::SetWindowCount(int count)
{
    if (count > kMaxWindows)
        return docxml::kNoEntry;
    // The constructor stores any count, so it is clamped before it bounds the slots. Going from 9
    // to 4 frees slots 4 to 8; going from 4 to 9 fills them.
    const int current = std::clamp(windowCount, 0, kMaxWindows);
    const int wanted = std::max(count, 0);
    for (int i = wanted; i < current; ++i)
        windows_[i].reset();
    for (int i = current; i < wanted; ++i)
        if (!windows_[i])
            windows_[i] = std::make_unique<MonitorTaskWindow>(i);
    windowCount = count;
    return docxml::kOk;
}

void MonitorTask::ClearWindows()
{
    for (auto& window : windows_)
        window.reset();
    windowCount = 0;
}

int MonitorTask::CopyFrom(const MonitorTask* other)
{
    if (other == nullptr)
        return docxml::kNoEntry;
    if (other == this)
        return docxml::kOk;
    if (windowCount != 0)
        ClearWindows();
    const int count = std::min(other->windowCount, static_cast<int32_t>(kMaxWindows));
    for (int i = 0; i < count; ++i) {
        if (!other->windows_[i])
            continue;
        std::unique_ptr<MonitorTaskWindow> copy = other->windows_[i]->Clone();
        // The copy goes to the slot given by its own index, not to i, and is dropped when that
        // index is outside 0 to 63.
        const int slot = copy->index;
        if (slot >= 0 && slot < kMaxWindows)
            windows_[slot] = std::move(copy);
    }
    id = other->id;
    std::memcpy(name, other->name, sizeof(name));
    windowCount = other->windowCount;
    return docxml::kOk;
}

std::unique_ptr<MonitorTask> MonitorTask::Clone() const
{
    // Placeholder values: CopyFrom overwrites the name, id and window count.
    auto copy = std::make_unique<MonitorTask>(0, "", 0);
    if (copy->CopyFrom(this) != docxml::kOk)
        return nullptr;
    return copy;
}
