/*
 * Keeps the schedule projects that the monitor and TV-wall schemes share, fills them from XML, and
 * reads and writes the OSD text block. A project owns its entries in list order and has one walk
 * cursor, which must be told before an entry is erased. The project list passes task removals down
 * to its projects and appends new ones while reading. Reading stores as it goes: when an attribute
 * is missing, what was read before it stays.
 */
#include "model/documents/monitorproject.h"

#include <tinyxml.h>

#include <cstring>

#include "model/documents/xmlattr.h"
#include "model/documents/xmldocio.h"
#include "model/documents/xmlerrortext.h"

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
    // No check for a repeated task id: a task may take over several times a day. The returned
    // pointer stays valid as the list grows, until its entry is removed.
    entries_.push_back(std::move(entry));
    return entries_.back().get();
}

int MonitorProject::RemoveTask(int32_t taskId)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if ((*it)->taskId == taskId) {
            // Drop compares positions, so it has to run while `it` is still valid. A walk standing
            // on this entry ends: the next GetNextTask gives null, not the entry that follows.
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
    // Without this return, ClearTasks would empty the source before it is copied.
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
    // The name given here is only a placeholder; CopyFrom overwrites the whole field.
    copy->CopyFrom(this);
    return copy;
}

MonitorProject* MonitorProjectList::Add(const char* name)
{
    if (name == nullptr)
        return nullptr;
    return projects_.Append(std::make_unique<MonitorProject>(name));
}

int MonitorProjectList::Delete(const char* name)
{
    if (name == nullptr)
        return docxml::kNoEntry;
    auto it = projects_.FindIt(name);
    if (it != projects_.end())
        projects_.Erase(it);
    return docxml::kOk;
}

void MonitorProjectList::RemoveTask(int32_t taskId)
{
    for (const auto& project : projects_)
        project->RemoveTask(taskId);
}

int MonitorProjectList::Read(TiXmlElement* projects, XMLErrorText* error)
{
    for (TiXmlElement* p = projects->FirstChildElement("Project"); p != nullptr; p = p->NextSiblingElement("Project")) {
        const char* name = docxml::GetText(p, "name");
        if (name == nullptr) {
            error->SetMissingAttribute("name");
            return docxml::kMissingAttr;
        }
        // The project joins the list before its entries are read. If the third entry lacks an
        // attribute, the project remains with the first two.
        MonitorProject* project = Add(name);
        for (TiXmlElement* t = p->FirstChildElement("ITask"); t != nullptr; t = t->NextSiblingElement("ITask")) {
            int32_t id = 0;
            int32_t begin = 0;
            int32_t end = 0;
            // The checks stop at the first failure, so the error text names the first missing
            // attribute in the order id, beginTime, endTime.
            if (!error->RequireInt(t, "id", &id) || !error->RequireInt(t, "beginTime", &begin) ||
                !error->RequireInt(t, "endTime", &end))
                return docxml::kMissingAttr;
            project->AddTask(id, begin, end);
        }
    }
    return docxml::kOk;
}

int ReadOsdTxt(TiXmlElement* e, OsdTxtSettings* osd, XMLErrorText* error)
{
    int32_t v = 0;
    if (!error->RequireInt(e, "enable", &osd->enable))
        return docxml::kMissingAttr;
    if (!error->RequireInt(e, "posX", &v))
        return docxml::kMissingAttr;
    // The cast keeps the low 16 bits: 65537 becomes 1 and -1 becomes 65535.
    osd->posX = static_cast<uint16_t>(v);
    if (!error->RequireInt(e, "posY", &v))
        return docxml::kMissingAttr;
    osd->posY = static_cast<uint16_t>(v);
    if (!error->RequireInt(e, "color", &v))
        return docxml::kMissingAttr;
    osd->color = static_cast<uint32_t>(v);
    if (!error->RequireInt(e, "fontSize", &osd->fontSize) || !error->RequireInt(e, "font", &osd->font) ||
        !error->RequireInt(e, "bold", &osd->bold) || !error->RequireInt(e, "transparent", &osd->transparent))
        return docxml::kMissingAttr;
    if (!error->RequireInt(e, "bkcolor", &v))
        return docxml::kMissingAttr;
    osd->bkcolor = static_cast<uint32_t>(v);
    return docxml::kOk;
}

void WriteOsdTxt(TiXmlElement* root, const OsdTxtSettings& osd)
{
    // A disabled text leaves no element at all, so its position, colours and font are not kept in
    // the document.
    if (osd.enable == 0)
        return;
    TiXmlElement* e = docxml::AppendElement(root, "OsdTxt");
    // ReadOsdTxt requires all nine attributes, so each one is written, even when it is 0.
    docxml::SetInt(e, "enable", osd.enable);
    docxml::SetInt(e, "posX", osd.posX);
    docxml::SetInt(e, "posY", osd.posY);
    docxml::SetUInt(e, "color", osd.color);
    docxml::SetInt(e, "fontSize", osd.fontSize);
    docxml::SetInt(e, "font", osd.font);
    docxml::SetInt(e, "bold", osd.bold);
    docxml::SetInt(e, "transparent", osd.transparent);
    docxml::SetUInt(e, "bkcolor", osd.bkcolor);
}
