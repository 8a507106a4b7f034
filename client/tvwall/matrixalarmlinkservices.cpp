/*
 * Supplies the alarm-link windows with their hooks into the running client, plus the text, time
 * and lookup helpers that the page shares. Each hook made by Defaults keeps a reference to the
 * context and looks up the document or data store when it is called, so nothing is cached between
 * calls. Walls are copied out under their lock and sorted by id, while device and decoder nodes
 * are read only inside the resident tree's callback. A lookup that finds no store, id or node
 * gives false or 0 rather than an error. The wall finders return pointers into the caller's
 * vector, which must outlive them.
 */
#include "client/tvwall/matrixalarmlinkservices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "client/config/confighandler.h"
#include "client/monitor/monitorpageservices.h"
#include "client/ptz/ptzhelper.h"
#include "client/shell/clientcontext.h"
#include "client/shell/logicmodules.h"
#include "client/shell/tvwalldocuments.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudserver.h"
#include "model/organization/tvwallorganization.h"

namespace {

// Appends a department's own walls first and then recurses into its sub-departments, so the result
// comes out in tree order until the caller sorts it.
void CollectWalls(TVWallDepartment& department, std::vector<AlarmLinkWall>* walls)
{
    for (TVWall* wall = department.tvWalls.First(); wall != nullptr; wall = department.tvWalls.Next()) {
        AlarmLinkWall copy;
        copy.id = static_cast<int32_t>(wall->id);
        copy.name = wall->name;
        copy.rightValue = wall->rightValue;
        for (TVWallScreen* screen = wall->screens.First(); screen != nullptr; screen = wall->screens.Next())
            copy.screens.push_back({screen->decoder, screen->channelnum});
        // The clone is owned by the copy, so the editor can go on using it after the TV-wall lock
        // is released.
        copy.wall.reset(wall->Clone());
        walls->push_back(std::move(copy));
    }
    for (TVWallDepartment* sub = department.departments.First(); sub != nullptr; sub = department.departments.Next())
        CollectWalls(*sub, walls);
}

// Resolved anew on each call, so a hook follows whichever logic module is current; null when there
// is none.
CDataCenter* CurrentStore(const ClientContext& context)
{
    CLogicMdl* logic = context.LogicModules().GetCurrentLogicMdl();
    return logic != nullptr ? logic->GetDataCenter() : nullptr;
}

}  // namespace

MatrixAlarmLinkServices MatrixAlarmLinkServices::Defaults(const ClientContext& context)
{
    MatrixAlarmLinkServices s;
    // Only the address is kept, here and in the lambdas, so the context must outlive the services
    // and every copy of them.
    s.context = &context;
    s.document = [&context] { return &context.TvWalls().GetTvWallAlarmLinks(); };
    s.tvWalls = [&context] {
        std::vector<AlarmLinkWall> walls;
        // The walk moves the maps' cursors only; it runs under the TV-wall lock.
        context.TvWalls().WithTvWalls([&](const TVWallOrganization& merged) {
            auto& organization = const_cast<TVWallOrganization&>(merged);
            for (TVWallDepartment* d = organization.departments.First(); d != nullptr;
                 d = organization.departments.Next())
                CollectWalls(*d, &walls);
        });
        // A stable sort keeps walls of equal id in walk order, so FindWall then returns the one
        // met first.
        std::stable_sort(walls.begin(), walls.end(),
                         [](const AlarmLinkWall& a, const AlarmLinkWall& b) { return a.id < b.id; });
        return walls;
    };
    s.upload = [&context] { context.ConfigHandler()->UploadUserFile(10, nullptr, 0); };
    s.dataStore = [&context] { return CurrentStore(context); };
    s.isPtzCamera = [&context](const std::string& id) {
        CDataCenter* store = CurrentStore(context);
        if (store == nullptr || id.empty())
            return false;
        return context.PtzHelper()->IsPtzCamera(id, store->IsDeviceIPC(id.c_str()) == 1 ? 1 : 0) == 1;
    };
    s.hasSubStream = [&context](const std::string& id) {
        CDataCenter* store = CurrentStore(context);
        if (store == nullptr || id.empty())
            return false;
        bool sub = false;
        // The camera as a device, else as a channel's device; the node is read under the tree's lock.
        store->WithResidentTree([&](RUDOrganization&) {
            // The record is filled and its node read inside the callback, because the node belongs
            // to the tree and may be used only under its lock.
            auto info = std::make_unique<DEVICE_INFO>();
            // The second lookup runs only when the first one fails; if both fail, or there is no
            // node, the answer stays false.
            if ((store->GetDeviceInfoOf(id.c_str(), true, info.get()) == 0 ||
                 store->GetDeviceInfoOf(id.c_str(), false, info.get()) == 0) &&
                info->node != nullptr)
                sub = info->node->assiststream != 0;
        });
        return sub;
    };
    s.decoderMode = [&context](const std::string& decoderId) -> int32_t {
        CDataCenter* store = CurrentStore(context);
        if (store == nullptr || decoderId.empty())
            return 0;
        // Stays 0 when the lookup fails or yields no node, the same answer as for a missing store.
        int32_t mode = 0;
        store->WithResidentTree([&](RUDOrganization&) {
            auto info = std::make_unique<DECODER_INFO>();
            if (store->GetDecoderInfo(decoderId.c_str(), info.get()) == 0 && info->node != nullptr)
                mode = info->node->decodermode;
        });
        return mode;
    };
    return s;
}

namespace matrixalarmlink {

// The keys are looked up in the translation tables and compared again by AlarmTypeFromText, so a
// changed spelling must match the tables. An unknown type gives an empty text.
const char* AlarmTypeKey(int32_t type)
{
    switch (type) {
        case kTvWallAlarmVideoLost:
            return "VideoLose";
        case kTvWallAlarmExternal:
            return "Outalarm";
        case kTvWallAlarmMotionDetect:
            return "Dynamic Detect";
        case kTvWallAlarmVideoShelter:
            return "VideoCover";
        case kTvWallAlarmIntelligent:
            return "Intel Alarm";
        default:
            return "";
    }
}

int32_t AlarmTypeFromText(const Translator& translate, const std::string& text)
{
    // Translates each key and compares the results, so it works only with the translator that
    // produced the cell text. If two types translate alike, the earlier one in this list wins.
    for (int32_t type : {kTvWallAlarmVideoLost, kTvWallAlarmExternal, kTvWallAlarmMotionDetect,
                         kTvWallAlarmVideoShelter, kTvWallAlarmIntelligent})
        if (text == translate(AlarmTypeKey(type)))
            return type;
    return kTvWallAlarmVideoLost;
}

void CopyId(char (&field)[32], const std::string& id)
{
    // Zeroing all 32 bytes and copying at most 31 keeps the field terminated, even for a longer
    // id.
    std::memset(field, 0, sizeof field);
    std::strncpy(field, id.c_str(), sizeof field - 1);
}

std::string TimeText(int hour, int minute)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    return text;
}

int MinutesOfText(const std::string& text)
{
    // A text too short to hold both parts gives -1, which callers test as "no time". "08:30" gives
    // 8 * 60 + 30 = 510.
    if (text.size() < 4)
        return -1;
    const std::string hour = text.substr(0, 2);
    const std::string minute = text.substr(text.size() - 2);
    return monitorpages::ReadNumber(hour) * 60 + monitorpages::ReadNumber(minute);
}

bool PeriodsConflict(int start, int end, int otherStart, int otherEnd)
{
    // 08:00-09:00 and 09:00-10:00 are 480-540 and 540-600: 480 <= 600 and 540 <= 540, so they
    // conflict. A second period starting at 09:01 would not.
    return start <= otherEnd && otherStart <= end;
}

const AlarmLinkWall* FindWall(const std::vector<AlarmLinkWall>& walls, int32_t id)
{
    for (const AlarmLinkWall& wall : walls)
        if (wall.id == id)
            return &wall;
    return nullptr;
}

const AlarmLinkWall* FindWallByName(const std::vector<AlarmLinkWall>& walls, const std::string& name)
{
    for (const AlarmLinkWall& wall : walls)
        if (wall.name == name)
            return &wall;
    return nullptr;
}

// Moves the document's own mission cursor, so it must not be called from inside another
// GetFirstCfg/GetNextCfg loop.
AlarmLinkCfg* FindMissionByName(XMLAlarmLinkTvWallParser& document, const std::string& name)
{
    for (AlarmLinkCfg* cfg = document.GetFirstCfg(); cfg != nullptr; cfg = document.GetNextCfg())
        if (name == cfg->name)
            return cfg;
    return nullptr;
}

}  // namespace matrixalarmlink
