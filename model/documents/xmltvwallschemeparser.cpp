/*
 * Turns TV wall scheme XML into tasks, projects and login records, lets callers edit them, and
 * prints them back whole or cut down to one decoder. Both load calls hand error_ two callbacks,
 * one that empties tasks and projects and one, ReadRoot, that walks the sections and stops at the
 * first failure. Printing runs through Build or BuildForDecoder, which share WriteTask,
 * WriteWindow and WriteExtern. Exports clone tasks into a second parser, and ids survive the copy
 * so that project entries still match. GetFirst and GetNext walks keep their position in the
 * walked object, so a second walk of the same object disturbs the first.
 */
#include "model/documents/xmltvwallschemeparser.h"

#include <tinyxml.h>

#include <cstring>

#include "model/documents/docids.h"
#include "model/documents/xmlattr.h"
#include "model/documents/xmldocio.h"

namespace {

// Required as the root when reading and written by both builders, so the two sides must change
// together.
constexpr const char* kRoot = "TVWallScheme";
constexpr const char* kExportProjectName = "NewTmpName";

// Compares bytes, so case matters, and neither pointer may be null. WriteTask tests decoderId for
// null before it calls this.
bool SameText(const char* stored, const char* text)
{
    return std::strcmp(stored, text) == 0;
}

// Writes the same six attributes that ReadExterns requires; dropping one here would make the
// printed text fail to load.
void WriteExtern(TiXmlElement* parent, const ChannelExtern& r)
{
    TiXmlElement* c = docxml::AppendElement(parent, "Channel");
    docxml::SetText(c, "id", r.channelId);
    docxml::SetText(c, "ip", r.ip.c_str());
    docxml::SetInt(c, "port", r.port);
    docxml::SetText(c, "username", r.userName.c_str());
    docxml::SetText(c, "password", r.password.c_str());
    docxml::SetInt(c, "no", r.number);
}

}  // namespace

XMLTVWallSchemeParser::~XMLTVWallSchemeParser() = default;

// Only an absent attribute counts as missing: an empty value such as ip="" is returned as an empty
// string. On null the error text already names the attribute, so callers just return kMissingAttr.
const char* XMLTVWallSchemeParser::Require(TiXmlElement* e, const char* name)
{
    const char* text = docxml::GetText(e, name);
    if (text == nullptr)
        error_.SetMissingAttribute(name);
    return text;
}

// ---- Projects -------------------------------------------------------------------------------

bool XMLTVWallSchemeParser::HasProject(const char* name)
{
    return FindProject(name) != nullptr;
}

// ---- Tasks ----------------------------------------------------------------------------------

TVWallTask* XMLTVWallSchemeParser::AddTask(const char* name, int32_t windowCount, int32_t tvWallCfgId)
{
    if (name == nullptr)
        return nullptr;
    // The counter read from a file may stand below ids the file holds.
    const int32_t id =
        docxml::NextFreeId(idCreator_, [this](int32_t candidate) { return FindTaskById(candidate) != nullptr; });
    // The id search above starts from the counter and moves it: with the counter at 1 and tasks 2
    // and 3 in the list, the new task gets 4 and the counter ends at 4.
    auto task = std::make_unique<TVWallTask>(name, id, windowCount, tvWallCfgId);
    // The constructor records the count, but the windows themselves come from this call, so
    // SetDecoder has nothing to work on before it.
    task->CreateWindows(windowCount);
    return tasks_.Append(std::move(task));
}

// Unlike DeleteTask, this leaves project entries alone, which is right only because the new task
// takes over the old id.
TVWallTask* XMLTVWallSchemeParser::ReplaceTask(const char* name, int32_t windowCount, int32_t tvWallCfgId)
{
    if (name == nullptr)
        return nullptr;
    auto it = tasks_.FindIt(name);
    if (it == tasks_.end())
        return AddTask(name, windowCount, tvWallCfgId);
    // The id and, on the next line, the name are taken from the old task, so both reads must come
    // before Erase frees it.
    const int32_t id = (*it)->id;
    auto task = std::make_unique<TVWallTask>((*it)->name, id, windowCount, tvWallCfgId);
    // Pointers that callers hold to the old task end here; they must go on with the returned one.
    tasks_.Erase(it);
    task->CreateWindows(windowCount);
    return tasks_.Append(std::move(task));
}

// Used for tasks that bring their own id, from a file or a clone. The list owns the task from here
// on and the returned pointer only borrows it.
TVWallTask* XMLTVWallSchemeParser::AppendTask(std::unique_ptr<TVWallTask> task)
{
    if (task == nullptr)
        return nullptr;
    return tasks_.Append(std::move(task));
}

bool XMLTVWallSchemeParser::HasTask(const char* name)
{
    return FindTask(name) != nullptr;
}

TVWallTask* XMLTVWallSchemeParser::FindTask(const char* name)
{
    return tasks_.Find(name);
}

TVWallTask* XMLTVWallSchemeParser::FindTaskById(int32_t id)
{
    return tasks_.FindById(id);
}

int XMLTVWallSchemeParser::DeleteTask(const char* name)
{
    if (name == nullptr)
        return docxml::kOk;
    auto it = tasks_.FindIt(name);
    if (it == tasks_.end())
        return docxml::kNoEntry;
    // Project entries go first because the id is read from the task, which the next line frees.
    projects_.RemoveTask((*it)->id);
    tasks_.Erase(it);
    return docxml::kOk;
}

// Project entries are left as they are, so a caller that wants a consistent scheme clears the
// projects too, as ClearAll does. With the counter at 0 the next new task gets id 1.
void XMLTVWallSchemeParser::ClearTasks()
{
    tasks_.Clear();
    idCreator_ = 0;
}

// Restarts the position that GetNextTask continues from; the list holds one such position, shared
// by all callers.
TVWallTask* XMLTVWallSchemeParser::GetFirstTask()
{
    return tasks_.GetFirst();
}

TVWallTask* XMLTVWallSchemeParser::GetNextTask()
{
    return tasks_.GetNext();
}

// The first record for a channel id wins: adding the id again does not replace its address or
// password.
ChannelExtern* XMLTVWallSchemeParser::AddChannelExtern(const char* channelId, const char* ip, int32_t port,
                                                       const char* userName, const char* password, int32_t number)
{
    return externs_.Add(channelId, ip, port, userName, password, number);
}

// ---- Decoders and exports -------------------------------------------------------------------

const char* XMLTVWallSchemeParser::GetFirstDecoder()
{
    for (const auto& task : tasks_) {
        const int32_t count = task->windowCount;
        // Both bounds are needed. A count too large to create stays in windowCount while the task
        // has no windows, and the second test then ends the loop at once.
        for (int32_t i = 0; i < count && static_cast<size_t>(i) < task->GetSequenceLength(); ++i) {
            TVWallWindow* w = task->GetWindow(i);
            // An empty decoder id marks a window with no decoder assigned, which is not a decoder
            // to list.
            if (w != nullptr && w->decoderId[0] != '\0')
                decoders_.insert(w->decoderId);
        }
    }
    // The pointer leads into a string held by decoders_. Nothing here removes from that set, and
    // inserting into a std::set does not move its elements.
    return decoderCursor_.First(decoders_) ? decoderCursor_.Position()->c_str() : nullptr;
}

// Does not collect again: a decoder assigned to a window after the walk began shows up at the next
// GetFirstDecoder.
const char* XMLTVWallSchemeParser::GetNextDecoder()
{
    return decoderCursor_.Next(decoders_) ? decoderCursor_.Position()->c_str() : nullptr;
}

// Both callers pass the clone that already sits in the destination, while the records are looked
// up in this scheme.
void XMLTVWallSchemeParser::CopyLoginRecords(TVWallTask* task, XMLTVWallSchemeParser* destination)
{
    for (int32_t i = 0; i < task->windowCount && static_cast<size_t>(i) < task->GetSequenceLength(); ++i) {
        TVWallWindow* w = task->GetWindow(i);
        // Only windows with visitorMode 1 bring login records along; channels of other windows are
        // copied without one.
        if (w == nullptr || w->visitorMode != 1)
            continue;
        // The nested walks do not clash, since the window keeps the sub-TV position and each
        // sub-TV keeps its own item position.
        for (TVWallSubTv* sub = w->GetFirstSubTv(); sub != nullptr; sub = w->GetNextSubTv()) {
            for (TVWallTaskItem* item = sub->GetFirstItem(); item != nullptr; item = sub->GetNextItem()) {
                const ChannelExtern* r = externs_.Find(item->channelId);
                // A channel without a record is skipped and does not fail the export. One already
                // known to the destination keeps the record it has there.
                if (r != nullptr)
                    destination->externs_.Add(r->channelId, r->ip.c_str(), r->port, r->userName.c_str(),
                                              r->password.c_str(), r->number);
            }
        }
    }
}

bool XMLTVWallSchemeParser::ExportTask(const char* name, XMLTVWallSchemeParser* destination)
{
    TVWallTask* task = FindTask(name);
    if (task == nullptr || destination == nullptr)
        return false;
    // The clone keeps its id, which the project entry below refers to. The destination's counter
    // is not raised, so a fresh destination still reports 0.
    TVWallTask* copy = destination->AppendTask(task->Clone());
    if (copy == nullptr)
        return false;
    CopyLoginRecords(copy, destination);
    // Both times are -1. Build prints beginTime signed and endTime unsigned, so the entry reads
    // beginTime="-1" endTime="4294967295".
    destination->AddProject(kExportProjectName)->AddTask(copy->id, -1, -1);
    return true;
}

// Returns 1 for success and 0 for failure, the reverse of the kOk convention used by the load and
// save calls. A project with no entries also gives 1.
int XMLTVWallSchemeParser::ExportProject(const char* name, XMLTVWallSchemeParser* destination)
{
    MonitorProject* project = FindProject(name);
    if (project == nullptr || destination == nullptr)
        return 0;
    // Copied ahead of its tasks, so the destination holds the project even when an entry below
    // names a missing task and the result is 0.
    destination->projects_.Append(project->Clone());
    for (MonitorProjectTask* entry = project->GetFirstTask(); entry != nullptr; entry = project->GetNextTask()) {
        TVWallTask* task = FindTaskById(entry->taskId);
        if (task == nullptr)
            return 0;
        TVWallTask* copy = destination->AppendTask(task->Clone());
        if (copy == nullptr)
            return 0;
        CopyLoginRecords(copy, destination);
    }
    return 1;
}

// ---- Reading --------------------------------------------------------------------------------

void XMLTVWallSchemeParser::ClearAll()
{
    // Login records, OSD settings and the decoder set are not touched, so they carry over from one
    // load to the next.
    ClearProjects();
    ClearTasks();
}

// A failed load does not bring the old content back: after empty text, for instance, the tasks
// held before are gone.
int XMLTVWallSchemeParser::LoadFile(const char* path)
{
    return error_.LoadFile(
        path, kRoot, [this] { ClearAll(); }, [this](TiXmlElement* root) { return ReadRoot(root); });
}

int XMLTVWallSchemeParser::ParseString(const char* text)
{
    return error_.ParseString(
        text, kRoot, [this] { ClearAll(); }, [this](TiXmlElement* root) { return ReadRoot(root); });
}

// Every section is optional; an absent one leaves rc at kOk. The order decides what a failed read
// leaves behind: an error in Projects keeps the tasks already read but stops before the login
// records.
int XMLTVWallSchemeParser::ReadRoot(TiXmlElement* root)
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
    if (rc != docxml::kOk)
        return rc;
    if (TiXmlElement* e = root->FirstChildElement("ChnlExtern"))
        rc = ReadExterns(e);
    return rc;
}

int XMLTVWallSchemeParser::ReadTasks(TiXmlElement* tasks)
{
    // Replaces the counter with the value in the file. AddTask copes with one that lies below the
    // ids listed under it.
    if (!error_.RequireInt(tasks, "idCreator", &idCreator_))
        return docxml::kMissingAttr;
    for (TiXmlElement* t = tasks->FirstChildElement("Task"); t != nullptr; t = t->NextSiblingElement("Task")) {
        int32_t id = 0;
        int32_t windows = 0;
        int32_t cfgId = 0;
        // Attributes are checked one by one in the order id, windows, name, tvWallCfgId, and the
        // error text names the first one missing.
        if (!error_.RequireInt(t, "id", &id) || !error_.RequireInt(t, "windows", &windows))
            return docxml::kMissingAttr;
        const char* name = Require(t, "name");
        if (name == nullptr || !error_.RequireInt(t, "tvWallCfgId", &cfgId))
            return docxml::kMissingAttr;
        // Appended before its windows are read, so an error inside a window leaves this task in
        // the list with what was read so far.
        TVWallTask* task = AppendTask(std::make_unique<TVWallTask>(name, id, windows, cfgId));
        // Beyond the windows a task can hold, the count stays as read and the task has no windows.
        task->CreateWindows(windows);
        for (TiXmlElement* w = t->FirstChildElement("Window"); w != nullptr; w = w->NextSiblingElement("Window")) {
            const int rc = ReadWindow(w, task);
            if (rc != docxml::kOk)
                return rc;
        }
    }
    return docxml::kOk;
}

int XMLTVWallSchemeParser::ReadWindow(TiXmlElement* e, TVWallTask* task)
{
    int32_t wndNO = 0;
    int32_t tvIdx = 0;
    int32_t splitNum = 0;
    int32_t visitorMode = 0;
    // All attributes are checked before the window number is looked at, so a window that would be
    // skipped still fails the read when one is missing.
    if (!error_.RequireInt(e, "wndNO", &wndNO))
        return docxml::kMissingAttr;
    const char* decodeId = Require(e, "decodeId");
    if (decodeId == nullptr || !error_.RequireInt(e, "tvIdx", &tvIdx) || !error_.RequireInt(e, "splitNum", &splitNum) ||
        !error_.RequireInt(e, "visitorMode", &visitorMode))
        return docxml::kMissingAttr;
    // wndNO counts from 1 and GetWindow from 0: in a task with two windows, 2 becomes index 1 and
    // 3 finds nothing. Testing for 1 or more first also keeps the subtraction from overflowing at
    // -2147483648.
    TVWallWindow* window = wndNO >= 1 ? task->GetWindow(wndNO - 1) : nullptr;
    // A number outside the task is skipped along with its children, so a missing attribute inside
    // them goes unreported.
    if (window == nullptr)
        return docxml::kOk;
    window->SetDecoder(decodeId, tvIdx, splitNum, visitorMode);
    // Must run before the loop, which only looks sub-TVs up. With splitNum 2 the valid ids are 0
    // and 1, and a SubTv with id 2 is passed over with its channels.
    window->CreateSubTvs(splitNum);
    for (TiXmlElement* s = e->FirstChildElement("SubTv"); s != nullptr; s = s->NextSiblingElement("SubTv")) {
        int32_t subId = 0;
        if (!error_.RequireInt(s, "id", &subId))
            return docxml::kMissingAttr;
        TVWallSubTv* subTv = window->GetSubTv(subId);
        if (subTv == nullptr)
            continue;
        for (TiXmlElement* c = s->FirstChildElement("Channel"); c != nullptr; c = c->NextSiblingElement("Channel")) {
            const int rc = ReadChannel(c, subTv);
            if (rc != docxml::kOk)
                return rc;
        }
    }
    return docxml::kOk;
}

int XMLTVWallSchemeParser::ReadChannel(TiXmlElement* e, TVWallSubTv* subTv)
{
    int32_t subStream = 0;
    int32_t timeSpan = 0;
    int32_t presetPos = 0;
    int32_t number = 0;
    // Six attributes are required. The four fetched after AddItem are optional, so texts without
    // them still load.
    const char* id = Require(e, "id");
    if (id == nullptr || !error_.RequireInt(e, "subStream", &subStream) ||
        !error_.RequireInt(e, "timeSpan", &timeSpan) || !error_.RequireInt(e, "presetPos", &presetPos))
        return docxml::kMissingAttr;
    const char* deviceId = Require(e, "deviceId");
    if (deviceId == nullptr || !error_.RequireInt(e, "no", &number))
        return docxml::kMissingAttr;
    // The argument order differs from the XML order: the channel number comes before the stream,
    // and the final 0 has no attribute behind it.
    TVWallTaskItem* item = subTv->AddItem(id, deviceId, number, subStream, timeSpan, presetPos, 0);
    // A refused item ends the whole read, unlike an unknown window or sub-TV, which is only
    // skipped.
    if (item == nullptr)
        return docxml::kNoEntry;
    // When devType or alarmType is absent the item keeps its initial 0.
    docxml::GetInt(e, "devType", &item->deviceType);
    docxml::GetInt(e, "alarmType", &item->alarmType);
    docxml::CopyField(item->text, docxml::GetText(e, "text"));
    docxml::CopyField(item->deviceInfo, docxml::GetText(e, "devInfo"));
    return docxml::kOk;
}

int XMLTVWallSchemeParser::ReadExterns(TiXmlElement* externs)
{
    // Records read before a failing one stay in the list, and the next load does not clear them.
    for (TiXmlElement* c = externs->FirstChildElement("Channel"); c != nullptr; c = c->NextSiblingElement("Channel")) {
        int32_t port = 0;
        int32_t number = 0;
        const char* id = Require(c, "id");
        if (id == nullptr)
            return docxml::kMissingAttr;
        const char* ip = Require(c, "ip");
        if (ip == nullptr || !error_.RequireInt(c, "port", &port))
            return docxml::kMissingAttr;
        const char* user = Require(c, "username");
        if (user == nullptr)
            return docxml::kMissingAttr;
        const char* password = Require(c, "password");
        if (password == nullptr || !error_.RequireInt(c, "no", &number))
            return docxml::kMissingAttr;
        externs_.Add(id, ip, port, user, password, number);  // a record already there stays
    }
    return docxml::kOk;
}

// ---- Writing --------------------------------------------------------------------------------

int XMLTVWallSchemeParser::SaveFile(const char* path)
{
    return error_.SaveFile(path, [this](TiXmlDocument* doc) { return Build(doc); });
}

int XMLTVWallSchemeParser::ToString(char* buffer, int size, int* length)
{
    return error_.ToString(buffer, size, length, [this](TiXmlDocument* doc) { return Build(doc); });
}

int XMLTVWallSchemeParser::ToStringForDecoder(char* buffer, int size, int* length, const char* decoderId)
{
    // Null has to be refused here because WriteTask takes a null decoder as "all decoders", which
    // would print every window.
    if (decoderId == nullptr) {
        error_.Set(XMLErrorText::kInvalidParam);
        return docxml::kBadArgument;
    }
    return error_.ToString(buffer, size, length,
                           [this, decoderId](TiXmlDocument* doc) { return BuildForDecoder(doc, decoderId); });
}

void XMLTVWallSchemeParser::WriteWindow(TiXmlElement* parent, int32_t i, TVWallWindow* window, Ids* channels)
{
    TiXmlElement* w = docxml::AppendElement(parent, "Window");
    // Reverses the shift in ReadWindow: index 0 is written as window 1.
    docxml::SetInt(w, "wndNO", i + 1);
    docxml::SetText(w, "decodeId", window->decoderId);
    docxml::SetInt(w, "tvIdx", window->tvIdx);
    docxml::SetInt(w, "splitNum", window->splitNum);
    docxml::SetInt(w, "visitorMode", window->visitorMode);
    for (TVWallSubTv* sub = window->GetFirstSubTv(); sub != nullptr; sub = window->GetNextSubTv()) {
        // Empty sub-TVs need no element, since splitNum alone recreates them on reading.
        if (sub->GetItemCount() == 0)
            continue;
        TiXmlElement* s = docxml::AppendElement(w, "SubTv");
        docxml::SetInt(s, "id", sub->GetId());
        for (TVWallTaskItem* item = sub->GetFirstItem(); item != nullptr; item = sub->GetNextItem()) {
            TiXmlElement* c = docxml::AppendElement(s, "Channel");
            docxml::SetText(c, "id", item->channelId);
            docxml::SetInt(c, "subStream", item->streamType);
            // Printed as unsigned, so -1 comes out as 4294967295. Reading clamps to the int32
            // range, which turns that text into 2147483647.
            docxml::SetUInt(c, "timeSpan", static_cast<uint32_t>(item->stayTime));
            docxml::SetInt(c, "presetPos", item->preset);
            docxml::SetText(c, "deviceId", item->deviceId);
            docxml::SetInt(c, "no", item->number);
            docxml::SetInt(c, "devType", item->deviceType);
            docxml::SetInt(c, "alarmType", item->alarmType);
            // Written only when filled; an absent text or devInfo reads back as empty.
            if (item->text[0] != '\0')
                docxml::SetText(c, "text", item->text);
            if (item->deviceInfo[0] != '\0')
                docxml::SetText(c, "devInfo", item->deviceInfo);
            // Build passes null because it prints all login records; BuildForDecoder uses the set
            // to choose among them.
            if (channels != nullptr)
                channels->insert(item->channelId);
        }
    }
}

int XMLTVWallSchemeParser::WriteTask(TiXmlElement* element, TVWallTask* task, const char* decoderId, Ids* channels)
{
    docxml::SetUInt(element, "id", static_cast<uint32_t>(task->id));
    docxml::SetText(element, "name", task->name);
    // The full count, even when a decoder filter drops windows, because the wndNO values keep
    // their original numbering. A task of three windows can thus print windows="3" with only
    // window 2 inside.
    docxml::SetInt(element, "windows", task->windowCount);
    docxml::SetUInt(element, "tvWallCfgId", static_cast<uint32_t>(task->tvWallCfgId));
    int written = 0;
    for (int32_t i = 0; i < task->windowCount && static_cast<size_t>(i) < task->GetSequenceLength(); ++i) {
        TVWallWindow* w = task->GetWindow(i);
        // Windows without a decoder are left out; reading creates them afresh from the count.
        if (w == nullptr || w->decoderId[0] == '\0')
            continue;
        if (decoderId != nullptr && !SameText(w->decoderId, decoderId))
            continue;
        WriteWindow(element, i, w, channels);
        ++written;
    }
    // BuildForDecoder drops the task on 0, while Build keeps it even when no window was written.
    return written;
}

int XMLTVWallSchemeParser::Build(TiXmlDocument* doc)
{
    TiXmlElement* root = docxml::AppendDeclarationAndRoot(doc, kRoot);
    WriteOsdTxt(root, osd);
    // With no tasks the element is missing and the counter is not saved, so loading that text
    // leaves it at 0.
    if (!tasks_.Empty()) {
        TiXmlElement* tasks = docxml::AppendElement(root, "Tasks");
        docxml::SetUInt(tasks, "idCreator", static_cast<uint32_t>(idCreator_));
        for (const auto& task : tasks_)
            WriteTask(docxml::AppendElement(tasks, "Task"), task.get(), nullptr, nullptr);
    }
    if (!projects_.Empty()) {
        TiXmlElement* projects = docxml::AppendElement(root, "Projects");
        for (const auto& project : projects_) {
            TiXmlElement* p = docxml::AppendElement(projects, "Project");
            docxml::SetText(p, "name", project->name);
            // Moves the project's own entry position, so printing must not happen in the middle of
            // a caller's walk over the same project.
            for (MonitorProjectTask* t = project->GetFirstTask(); t != nullptr; t = project->GetNextTask()) {
                TiXmlElement* e = docxml::AppendElement(p, "ITask");
                docxml::SetUInt(e, "id", static_cast<uint32_t>(t->taskId));
                docxml::SetInt(e, "beginTime", t->beginTime);
                docxml::SetUInt(e, "endTime", static_cast<uint32_t>(t->endTime));
            }
        }
    }
    if (!externs_.Empty()) {
        TiXmlElement* externs = docxml::AppendElement(root, "ChnlExtern");
        // This walk uses the list's shared position, which a caller may also be using through
        // GetChannelExterns.
        for (ChannelExtern* r = externs_.GetFirst(); r != nullptr; r = externs_.GetNext())
            WriteExtern(externs, *r);
    }
    return docxml::kOk;
}

int XMLTVWallSchemeParser::BuildForDecoder(TiXmlDocument* doc, const char* decoderId)
{
    TiXmlElement* root = docxml::AppendDeclarationAndRoot(doc, kRoot);
    WriteOsdTxt(root, osd);
    // The tasks must be written first: they fill matched and channels, which choose the projects
    // and login records below.
    std::set<int32_t> matched;
    Ids channels;
    if (!tasks_.Empty()) {
        TiXmlElement* tasks = docxml::AppendElement(root, "Tasks");
        int32_t written = 0;
        for (const auto& task : tasks_) {
            // Built detached, because only WriteTask can tell whether a window matches. On 0 the
            // unique_ptr frees the element.
            auto element = std::make_unique<TiXmlElement>("Task");
            if (WriteTask(element.get(), task.get(), decoderId, &channels) == 0)
                continue;
            matched.insert(task->id);
            // LinkEndChild takes ownership, hence the release.
            tasks->LinkEndChild(element.release());
            ++written;
        }
        // In this form idCreator is the number of tasks written, not the counter, and is known
        // only after the loop. Two matching tasks give "2" whatever ids they have.
        docxml::SetInt(tasks, "idCreator", written);
    }
    if (!projects_.Empty() && !matched.empty()) {
        TiXmlElement* projects = docxml::AppendElement(root, "Projects");
        for (const auto& project : projects_) {
            auto p = std::make_unique<TiXmlElement>("Project");
            docxml::SetText(p.get(), "name", project->name);
            bool any = false;
            for (MonitorProjectTask* t = project->GetFirstTask(); t != nullptr; t = project->GetNextTask()) {
                // Entries for tasks without a window on this decoder are left out, so each ITask
                // printed refers to a task in the same text.
                if (matched.count(t->taskId) == 0)
                    continue;
                TiXmlElement* e = docxml::AppendElement(p.get(), "ITask");
                docxml::SetUInt(e, "id", static_cast<uint32_t>(t->taskId));
                docxml::SetInt(e, "beginTime", t->beginTime);
                docxml::SetUInt(e, "endTime", static_cast<uint32_t>(t->endTime));
                any = true;
            }
            // A project left with no entries is freed with p and does not appear.
            if (any)
                projects->LinkEndChild(p.release());
        }
    }
    // Records are chosen by channel id alone. visitorMode plays no part here, unlike in
    // CopyLoginRecords, so a channel in a window with mode 0 gets its record too.
    if (!externs_.Empty() && !channels.empty()) {
        TiXmlElement* externs = docxml::AppendElement(root, "ChnlExtern");
        for (ChannelExtern* r = externs_.GetFirst(); r != nullptr; r = externs_.GetNext()) {
            if (channels.count(r->channelId) != 0)
                WriteExtern(externs, *r);
        }
    }
    return docxml::kOk;
}
