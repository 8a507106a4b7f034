/*
 * Copies a monitor project into the data store's pending decoder tasks and fills in, for the items
 * of its tasks, the device data looked up in that store. CopyProject first reads the source
 * entries and clones their tasks under the monitor scheme, has FillTaskDeviceInfo resolve the
 * clones, and then enters the pending scheme to add the project, the tasks and the entries. Both
 * methods return 1 when the channel has no store; otherwise 0 means that at least one item was
 * resolved. The project names come from one counter shared by the whole process.
 */
#include "client/config/tvwallcopy.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "client/config/configchannel.h"
#include "client/shell/clientconfig.h"
#include "model/datastore/datacenter.h"
#include "model/documents/monitorproject.h"
#include "model/documents/monitortask.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "platform/win/profile.h"
#include "platform/win/programfolder.h"

namespace {

// Names of the copied projects: a counter of the process.
std::atomic<unsigned long> g_copyCounter{0};

const RUDDepartment* DepartmentOf(const RUDDevice* device)
{
    // The node type is checked before the cast: a device whose parent is another kind of node
    // counts as having no department.
    if (device == nullptr || device->parent == nullptr || device->parent->nodeType != RUD_NODE_DEPARTMENT)
        return nullptr;
    return static_cast<const RUDDepartment*>(device->parent);
}

}  // namespace

int CTvWallCopy::CopyProject(MonitorProject& source, std::string* name)
{
    CDataCenter* store = channel_.Store();
    char text[32];
    // The counter is raised before the store is checked, so a failed call uses up a name too: the
    // first call gives "1", the next "2".
    std::snprintf(text, sizeof(text), "%lu", ++g_copyCounter);
    if (name != nullptr)
        *name = text;
    if (store == nullptr)
        return 1;
    // The copies are made and filled first: the pending tasks' lock is held only to add them.
    struct Entry {
        int32_t taskId;
        int32_t beginTime;
        int32_t endTime;
    };
    std::vector<Entry> entries;
    // A null copy is stored too: it marks an id that was already looked up in vain, so later
    // entries of that task do not search again.
    std::map<int32_t, std::unique_ptr<MonitorTask>> clones;  // source task id -> its copy (null: none)
    int result = 1;
    for (MonitorProjectTask* entry = source.GetFirstTask(); entry != nullptr; entry = source.GetNextTask()) {
        entries.push_back(Entry{entry->taskId, entry->beginTime, entry->endTime});
        if (clones.count(entry->taskId) != 0)
            continue;
        std::unique_ptr<MonitorTask> clone;
        store->WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) {
            if (MonitorTask* task = scheme.FindTaskById(entry->taskId))
                clone = task->Clone();
        });
        // ANDing keeps 0 once a task gave 0: results 1, 0, 1 for three tasks end as 0.
        if (clone != nullptr)
            result &= FillTaskDeviceInfo(*clone);
        clones[entry->taskId] = std::move(clone);
    }
    bool added = false;
    store->WithPendingDecoderTasks([&](XMLMonitorSchemeParser& target) {
        MonitorProject* project = target.AddProject(text);
        if (project == nullptr)
            return;
        added = true;
        std::map<int32_t, int32_t> copies;  // source task id -> id of its copy
        for (const Entry& entry : entries) {
            auto copied = copies.find(entry.taskId);
            if (copied != copies.end()) {
                project->AddTask(copied->second, entry.beginTime, entry.endTime);
                continue;
            }
            std::unique_ptr<MonitorTask>& clone = clones[entry.taskId];
            if (clone == nullptr)
                continue;
            // The pointer is taken before the move because the id is read from the appended task.
            // If source task 5 is used twice and its copy has id 12, the first entry appends the
            // task, and the second finds 5 -> 12 in copies and adds just another entry.
            MonitorTask* copy = clone.get();
            if (target.AppendTask(std::move(clone)) != 0)
                continue;
            project->AddTask(copy->id, entry.beginTime, entry.endTime);
            copies[entry.taskId] = copy->id;
        }
    });
    return added ? result : 1;
}

int CTvWallCopy::FillTaskDeviceInfo(MonitorTask& task)
{
    CDataCenter* store = channel_.Store();
    if (store == nullptr)
        return 1;
    const bool useProxy = channel_.Config().UseProxy() != 0;
    const bool osd = GetPrivateProfileInt("OSD", "Enable", 0, (qel::ProgramFolder() + "Qel_Config.ini").c_str()) != 0;
    int result = 1;
    for (int w = 0; w < task.windowCount; ++w) {
        MonitorTaskWindow* window = task.GetWindow(w);
        if (window == nullptr)
            continue;
        for (MonitorTaskItem* item = window->GetFirstItem(); item != nullptr; item = window->GetNextItem()) {
            DEVICE_INFO device{};
            int32_t number = 0;
            // An IPC is looked up by the item's channel id itself and keeps number 0; otherwise
            // the channel record supplies both the device id and the number.
            const bool ipc = store->IsDeviceIPC(item->channelId) == 1;
            if (ipc) {
                if (store->GetDeviceInfo(item->channelId, &device) != 0)
                    continue;
            } else {
                CHANNEL_INFO channel{};
                if (store->GetChannelInfo(item->channelId, &channel) != 0 ||
                    store->GetDeviceInfo(channel.deviceId, &device) != 0)
                    continue;
                number = channel.number;
            }
            std::snprintf(item->deviceId, sizeof(item->deviceId), "%s", device.deviceId);
            item->number = number;
            item->deviceType = device.manufacturer;
            // The node and its department are read under the index lock: a rebuild frees the tree.
            store->WithDevice(device.deviceId, [&](const DEVICE_INFO& current) {
                const RUDDevice* node = current.node;
                if (useProxy && node != nullptr)
                    std::snprintf(item->deviceInfo, sizeof(item->deviceInfo), "%s:%" PRId32, node->ip.c_str(),
                                  node->port);
                if (osd && node != nullptr) {
                    const RUDDepartment* department = DepartmentOf(node);
                    // With department "Gate" and title "Cam1" an IPC shows "Gate" and another
                    // device "Gate--Cam1". Without a department the IPC's text stays as it was,
                    // and the other device shows "Cam1".
                    if (ipc) {
                        if (department != nullptr)
                            std::snprintf(item->text, sizeof(item->text), "%s", department->name.c_str());
                    } else if (department != nullptr) {
                        const std::string text = std::string(department->name.c_str()) + "--" + node->title.c_str();
                        std::snprintf(item->text, sizeof(item->text), "%s", text.c_str());
                    } else {
                        std::snprintf(item->text, sizeof(item->text), "%s", node->title.c_str());
                    }
                }
            });
            result = 0;
        }
    }
    return result;
}
