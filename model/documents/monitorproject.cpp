#include "model/documents/monitorproject.h"

#include <cstring>

#include "model/documents/xmlattr.h"
#include "model/documents/xmldocio.h"

MonitorProject::MonitorProject(const char* projectName)
{
    docxml::CopyField(name, projectName);
}

MonitorProjectTask* MonitorProject::AddTask(int32_t taskId, int32_t beginTime, int32_t endTime)
{
    auto entry = std::make_unique<MonitorProjectTask>();
    entry->taskId = taskId;
    entry->beginTime = beginTime;
    entry->endTime = endTime;
    entries_.push_back(std::move(entry));
    return entries_.back().get();
}

int MonitorProject::RemoveTask(int32_t taskId)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if ((*it)->taskId == taskId) {
            cursor_.Drop(it);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    return docxml::kOk;
}

void MonitorProject::ClearTasks()
{
    cursor_.Reset();
    entries_.clear();
}

MonitorProjectTask* MonitorProject::GetFirstTask()
{
    return cursor_.First(entries_) ? cursor_.Position()->get() : nullptr;
}

MonitorProjectTask* MonitorProject::GetNextTask()
{
    return cursor_.Next(entries_) ? cursor_.Position()->get() : nullptr;
}

int MonitorProject::CopyFrom(const MonitorProject* other)
{
    if (other == nullptr)
        return docxml::kNoEntry;
    if (other == this)
        return docxml::kOk;
    ClearTasks();
    std::memcpy(name, other->name, sizeof(name));
    for (const auto& entry : other->entries_)
        entries_.push_back(std::make_unique<MonitorProjectTask>(*entry));
    return docxml::kOk;
}

std::unique_ptr<MonitorProject> MonitorProject::Clone() const
{
    auto copy = std::make_unique<MonitorProject>("");
    copy->CopyFrom(this);
    return copy;
}
