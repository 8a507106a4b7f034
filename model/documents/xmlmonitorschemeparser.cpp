/*
 * Reads a monitor scheme from XML into tasks, windows, channels and projects, and prints the same
 * model back. Input goes through error_, which empties the model with ClearAll and hands the root
 * to ReadRoot; from there ReadTasks and ReadChannel fill tasks_, and projects_ reads its own part.
 * Build produces the output for files and buffers alike. Projects refer to tasks by id only, so
 * deleting a task must also remove its project entries. A read that fails midway keeps what it had
 * stored.
 */
#include "model/documents/xmlmonitorschemeparser.h"

#include <tinyxml.h>

#include "model/documents/docids.h"
#include "model/documents/xmlattr.h"
#include "model/documents/xmldocio.h"

namespace {

constexpr const char* kRoot = "MonitorScheme";

}  // namespace

XMLMonitorSchemeParser::~XMLMonitorSchemeParser() = default;

// A null result means the error text already names the attribute, so callers have only to return
// kMissingAttr.
const char* XMLMonitorSchemeParser::Require(TiXmlElement* e, const char* name)
{
    const char* text = docxml::GetText(e, name);
    if (text == nullptr)
        error_.SetMissingAttribute(name);
    return text;
}

void XMLMonitorSchemeParser::ClearAll()
{
    ClearProjects();
    ClearTasks();
}

int XMLMonitorSchemeParser::LoadFile(const char* path)
{
    return error_.LoadFile(
        path, kRoot, [this] { ClearAll(); }, [this](TiXmlElement* root) { return ReadRoot(root); });
}

int XMLMonitorSchemeParser::ParseString(const char* text)
{
    return error_.ParseString(
        text, kRoot, [this] { ClearAll(); }, [this](TiXmlElement* root) { return ReadRoot(root); });
}

int XMLMonitorSchemeParser::SaveFile(const char* path)
{
    return error_.SaveFile(path, [this](TiXmlDocument* doc) { return Build(doc); });
}

int XMLMonitorSchemeParser::ToString(char* buffer, int* length)
{
    return error_.ToString(buffer, kTextLimit, length, [this](TiXmlDocument* doc) { return Build(doc); });
}

// Each of the three sections may be absent, which leaves rc at kOk. The first failing section ends
// the read: with a bad Task the Projects are not looked at, while the OSD settings and tasks read
// so far stay in place.
int XMLMonitorSchemeParser::ReadRoot(TiXmlElement* root)
{
    int rc = docxml::kOk;
    if (TiXmlElement* e = root->FirstChildElement("OsdTxt"))
        rc = ReadOsdTxt(e, &osd, &error_);
    if (rc != docxml::kOk)
        return rc;
    if (TiXmlElement* e = root->FirstChildElement("Tasks"))
        rc = ReadTasks(e);
    if (rc != docxml::kOk)
        return rc;
    if (TiXmlElement* e = root->FirstChildElement("Projects"))
        rc = projects_.Read(e, &error_);
    return rc;
}

int XMLMonitorSchemeParser::ReadTasks(TiXmlElement* tasks)
{
    if (!error_.RequireInt(tasks, "idCreator", &idCreator_))
        return docxml::kMissingAttr;
    for (TiXmlElement* t = tasks->FirstChildElement("Task"); t != nullptr; t = t->NextSiblingElement("Task")) {
        int32_t id = 0;
        int32_t windows = 0;
        if (!error_.RequireInt(t, "id", &id) || !error_.RequireInt(t, "windows", &windows))
            return docxml::kMissingAttr;
        const char* name = Require(t, "name");
        if (name == nullptr)
            return docxml::kMissingAttr;
        // The task joins the list before its windows are read, so a failure further down leaves it
        // there with the channels read so far. The list owns it; the raw pointer is used just to
        // fill it.
        MonitorTask* task = tasks_.Append(std::make_unique<MonitorTask>(id, name, windows));
        // Above 64 windows the task keeps the count as read and has no windows.
        task->CreateWindows(windows);
        for (TiXmlElement* w = t->FirstChildElement("Window"); w != nullptr; w = w->NextSiblingElement("Window")) {
            int32_t wndNO = 0;
            if (!error_.RequireInt(w, "wndNO", &wndNO))
                return docxml::kMissingAttr;
            // wndNO counts from 1 and GetWindow from 0, so wndNO 2 is index 1. Testing the range
            // first keeps the subtraction from overflowing on the smallest int32. A number within
            // 1 to 64 can still name a window the task does not have, and GetWindow then gives
            // null.
            MonitorTaskWindow* window =
                wndNO >= 1 && wndNO <= MonitorTask::kMaxWindows ? task->GetWindow(wndNO - 1) : nullptr;
            if (window == nullptr)
                continue;
            for (TiXmlElement* c = w->FirstChildElement("Channel"); c != nullptr;
                 c = c->NextSiblingElement("Channel")) {
                const int rc = ReadChannel(c, window);
                if (rc != docxml::kOk)
                    return rc;
            }
        }
    }
    return docxml::kOk;
}

int XMLMonitorSchemeParser::ReadChannel(TiXmlElement* e, MonitorTaskWindow* window)
{
    const char* id = Require(e, "id");
    if (id == nullptr)
        return docxml::kMissingAttr;
    int32_t subStream = 0;
    int32_t timeSpan = 0;
    int32_t presetPos = 0;
    // The required values are all read before AddItem, so a channel that lacks one adds nothing to
    // the window.
    if (!error_.RequireInt(e, "subStream", &subStream) || !error_.RequireInt(e, "timeSpan", &timeSpan) ||
        !error_.RequireInt(e, "presetPos", &presetPos))
        return docxml::kMissingAttr;
    MonitorTaskItem* item = window->AddItem(id, subStream, timeSpan, presetPos);
    // The rest is optional: a channel without these attributes ends up with number -1, device type
    // 0 and an empty device id, the values Build leaves out again.
    docxml::CopyField(item->deviceId, docxml::GetText(e, "deviceId"));
    docxml::GetInt(e, "no", &item->number);
    docxml::GetInt(e, "devType", &item->deviceType);
    docxml::CopyField(item->text, docxml::GetText(e, "text"));
    docxml::CopyField(item->deviceInfo, docxml::GetText(e, "devInfo"));
    return docxml::kOk;
}

int XMLMonitorSchemeParser::Build(TiXmlDocument* doc)
{
    TiXmlElement* root = docxml::AppendDeclarationAndRoot(doc, kRoot);
    WriteOsdTxt(root, osd);
    // With no tasks the counter is not written either, and reading such text gives a counter of 0.
    if (!tasks_.Empty()) {
        TiXmlElement* tasks = docxml::AppendElement(root, "Tasks");
        docxml::SetUInt(tasks, "idCreator", static_cast<uint32_t>(idCreator_));
        for (const auto& task : tasks_) {
            TiXmlElement* t = docxml::AppendElement(tasks, "Task");
            docxml::SetUInt(t, "id", static_cast<uint32_t>(task->id));
            docxml::SetText(t, "name", task->name);
            docxml::SetInt(t, "windows", task->windowCount);
            // A task may carry a count above 64, such as 70, without having windows. The count is
            // written as it stands, while the loop stops at 64 and skips null windows, so that
            // task comes out with no Window elements.
            const int count =
                task->windowCount < MonitorTask::kMaxWindows ? task->windowCount : MonitorTask::kMaxWindows;
            for (int i = 0; i < count; ++i) {
                MonitorTaskWindow* window = task->GetWindow(i);
                if (window == nullptr)
                    continue;
                TiXmlElement* w = docxml::AppendElement(t, "Window");
                docxml::SetInt(w, "wndNO", window->index + 1);
                // The position of this walk is kept in the window itself, so building the text
                // disturbs a GetFirstItem/GetNextItem walk that a caller has in progress on it.
                for (MonitorTaskItem* item = window->GetFirstItem(); item != nullptr; item = window->GetNextItem()) {
                    TiXmlElement* c = docxml::AppendElement(w, "Channel");
                    docxml::SetText(c, "id", item->channelId);
                    docxml::SetInt(c, "subStream", item->streamType);
                    // The cast writes a stayTime of -1 as 4294967295, which ReadChannel reads back
                    // as 2147483647.
                    docxml::SetUInt(c, "timeSpan", static_cast<uint32_t>(item->stayTime));
                    docxml::SetInt(c, "presetPos", item->preset);
                    if (item->deviceId[0] != '\0')
                        docxml::SetText(c, "deviceId", item->deviceId);
                    if (item->number != -1)
                        docxml::SetInt(c, "no", item->number);
                    if (item->deviceType != 0)
                        docxml::SetInt(c, "devType", item->deviceType);
                    if (item->text[0] != '\0')
                        docxml::SetText(c, "text", item->text);
                    if (item->deviceInfo[0] != '\0')
                        docxml::SetText(c, "devInfo", item->deviceInfo);
                }
            }
        }
    }
    if (!projects_.Empty()) {
        TiXmlElement* projects = docxml::AppendElement(root, "Projects");
        for (const auto& project : projects_) {
            TiXmlElement* p = docxml::AppendElement(projects, "Project");
            docxml::SetText(p, "name", project->name);
            for (MonitorProjectTask* entry = project->GetFirstTask(); entry != nullptr;
                 entry = project->GetNextTask()) {
                TiXmlElement* t = docxml::AppendElement(p, "ITask");
                docxml::SetUInt(t, "id", static_cast<uint32_t>(entry->taskId));
                docxml::SetUInt(t, "beginTime", static_cast<uint32_t>(entry->beginTime));
                docxml::SetUInt(t, "endTime", static_cast<uint32_t>(entry->endTime));
            }
        }
    }
    return docxml::kOk;
}

MonitorTask* XMLMonitorSchemeParser::AddTask(const char* name, int32_t windowCount)
{
    if (name == nullptr)
        return nullptr;
    // NextFreeId also moves idCreator_ on: with the counter at 7 and id 8 free, the task gets 8
    // and the counter becomes 8. Deleting a task does not move the counter back.
    const int32_t id = docxml::NextFreeId(idCreator_, [this](int32_t v) { return FindTaskById(v) != nullptr; });
    return tasks_.Append(std::make_unique<MonitorTask>(id, name, windowCount));
}

int XMLMonitorSchemeParser::AppendTask(std::unique_ptr<MonitorTask> task)
{
    if (!task)
        return docxml::kNoEntry;
    // The id the task came with is overwritten, so a clone can be appended next to its original.
    // This has to happen before the move, after which the pointer is null.
    task->id = docxml::NextFreeId(idCreator_, [this](int32_t v) { return FindTaskById(v) != nullptr; });
    tasks_.Append(std::move(task));
    return docxml::kOk;
}

bool XMLMonitorSchemeParser::HasTask(const char* name)
{
    return FindTask(name) != nullptr;
}

MonitorTask* XMLMonitorSchemeParser::FindTask(const char* name)
{
    return tasks_.Find(name);
}

MonitorTask* XMLMonitorSchemeParser::FindTaskById(int32_t id)
{
    return tasks_.FindById(id);
}

void XMLMonitorSchemeParser::EraseTask(docxml::NamedList<MonitorTask>::Iterator it)
{
    // Must come before Erase: the id is read through the iterator, which no longer refers to a
    // task once it is erased.
    projects_.RemoveTask((*it)->id);
    tasks_.Erase(it);
}

int XMLMonitorSchemeParser::DeleteTask(const char* name)
{
    if (name == nullptr)
        return docxml::kOk;
    auto it = tasks_.FindIt(name);
    if (it == tasks_.end())
        return docxml::kNoEntry;
    EraseTask(it);
    return docxml::kOk;
}

int XMLMonitorSchemeParser::DeleteTaskById(int32_t id)
{
    auto it = tasks_.FindItById(id);
    if (it == tasks_.end())
        return docxml::kNoEntry;
    EraseTask(it);
    return docxml::kOk;
}

// The next task gets id 1 again. Unlike EraseTask, this leaves project entries as they are;
// ClearAll empties the projects as well.
void XMLMonitorSchemeParser::ClearTasks()
{
    tasks_.Clear();
    idCreator_ = 0;
}

MonitorTask* XMLMonitorSchemeParser::GetFirstTask()
{
    return tasks_.GetFirst();
}

MonitorTask* XMLMonitorSchemeParser::GetNextTask()
{
    return tasks_.GetNext();
}
