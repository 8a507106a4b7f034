/*
 * Translates PTZ commands into requests for the CMS, a DMS or the stream proxy, and their
 * responses into answers to the original commands. OnRequest looks the command up in kRows,
 * resolves its target to a device and channel, and sends a rewritten copy while the original is
 * kept under an origin number. OnResponse uses that number to get the original back and builds the
 * reply from it. On the way it stores preset points, cruise documents and taken locks in the data
 * center, before the reply is posted, so that whoever receives the reply finds them there.
 */
#include "logic/ptz/ptzprocessor.h"

#include <memory>
#include <string>

#include "base/log/clogger.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/liverecords.h"
#include "logic/core/records/ptzrecords.h"
#include "logic/core/responseobject.h"
#include "logic/live/livesettings.h"
#include "logic/ptz/ptzsettings.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlcruiseconfigparser.h"
#include "model/organization/ruddevice.h"
#include "protocol/clientops/grantops.h"
#include "protocol/clientops/ptzops.h"
#include "protocol/rud/rudmessage.h"

// Each row gives the message id, the server, the record layout from which the target is read, and
// what happens without a DMS route. OnRequest searches until it meets id 0, so that row must stay
// last. The CMS rows need no route, because the lookup is done for the DMS alone.
const CPTZProcessor::Row CPTZProcessor::kRows[] = {
    {LOT_Ptz_QueryPoint, Dest::Cms, Form::Query, NoRoute::NotNeeded},
    {LOT_Ptz_LoadCruise, Dest::Cms, Form::Query, NoRoute::NotNeeded},
    {LOT_Ptz_SaveCruise, Dest::Cms, Form::Query, NoRoute::NotNeeded},
    {LOT_Ptz_Preset, Dest::Dms, Form::Preset, NoRoute::Result1},
    {LOT_Ptz_Lock, Dest::Dms, Form::Live, NoRoute::NoDmsRoute},
    {LOT_Ptz_Move, Dest::Dms, Form::Live, NoRoute::NoDmsRoute},
    {LOT_Ptz_Camera, Dest::Dms, Form::Live, NoRoute::NoDmsRoute},
    {LOT_Ptz_Sit, Dest::Dms, Form::Position, NoRoute::NoDmsRoute},
    {LOT_Ptz_PresetGoto, Dest::Dms, Form::Live, NoRoute::NoDmsRoute},
    {LOT_Ptz_Light, Dest::Dms, Form::Live, NoRoute::NoDmsRoute},
    {LOT_Ptz_Wiper, Dest::Dms, Form::Live, NoRoute::NoDmsRoute},
    {LOT_Ptz_Prepared, Dest::Dms, Form::Prepared, NoRoute::Result1},
    {LOT_Ptz_IvsRule, Dest::Dms, Form::IvsRule, NoRoute::Result36},
    {0, Dest::Cms, Form::Query, NoRoute::NotNeeded},
};

namespace {

// The user a refusal names: the lock answer carries the same two fields as the PTZ answers but is
// not one of them.
void ReadLockHolder(const RUDMessage* object, LOGIC_MESSAGE* reply)
{
    // A null object fails both casts, so the name stays null and the reply is left as it was.
    const char* name = nullptr;
    int32_t level = 0;
    if (const auto* ptz = dynamic_cast<const RUDPtzAnswer*>(object)) {
        name = ptz->clientname;
        level = ptz->level;
    } else if (const auto* lock = dynamic_cast<const CFLCUPtzArrangeResponse*>(object)) {
        name = lock->clientname;
        level = lock->level;
    }
    if (name != nullptr) {
        // The record is read back before it is written, so the fields other than holder and level
        // keep their values.
        records::PtzAnswer answer = records::PtzAnswer::Read(*reply);
        answer.holder = records::Bounded(name, 63);
        answer.level = level;
        answer.Write(*reply);
    }
}

}  // namespace

PtzSettings& GetPtzSettings()
{
    // Created on the first call, which the language makes safe between threads; later calls return
    // the same object.
    static PtzSettings settings;
    return settings;
}

CPTZProcessor::CPTZProcessor(CLogicMdlImp* logic) : CProcessorBase(logic, "ptz"), logic_(logic) {}

CPTZProcessor::~CPTZProcessor()
{
    // Stopped here because in the base destructor virtual calls would no longer reach this class's
    // handlers.
    stop();
}

void CPTZProcessor::Answer(const LOGIC_MESSAGE& command, int32_t result)
{
    logic_->PutMessage(BuildResponse(command, result));
}

int32_t CPTZProcessor::OnRequest(const LOGIC_MESSAGE& msg)
{
    const Row* row = kRows;
    while (row->code != 0 && row->code != msg.id) {
        ++row;
    }
    if (row->code == 0) {
        return LR_NOT_HANDLED;
    }
    // Past this check logic_ is known to be set, and the code below uses it without asking again.
    CDataCenter* store = logic_ != nullptr ? logic_->GetDataCenter() : nullptr;
    if (store == nullptr) {
        return LR_BAD_PARAM;
    }
    // Decided before any server route is looked up, so these two commands work through the proxy
    // without a DMS route. The other commands go to a server whatever this setting says.
    if ((msg.id == LOT_Ptz_Move || msg.id == LOT_Ptz_Camera) && GetPtzSettings().proxyPtz.load() != 0) {
        return SendToProxy(msg, store);
    }
    // The target: a device (channel number 0) or a channel of one.
    std::string target;
    bool isDevice = false;
    switch (row->form) {
        case Form::Query: {
            const auto query = records::PtzQuery::Read(msg);
            target = query.cameraId;
            isDevice = query.isDevice != 0;
            break;
        }
        case Form::Preset: {
            const auto preset = records::PtzPreset::Read(msg);
            target = preset.cameraId;
            isDevice = preset.isDevice != 0;
            break;
        }
        case Form::Live:
        // Position commands name their target in the same record as live ones; they part ways when
        // the route is written below.
        case Form::Position: {
            const auto live = records::PtzTarget::Read(msg);
            target = live.cameraId;
            isDevice = live.isDevice != 0;
            break;
        }
        case Form::Prepared:
            target = records::PtzPrepared::Read(msg).deviceId;
            isDevice = true;
            break;
        case Form::IvsRule:
            target = records::PtzIvsRule::Read(msg).cameraId;
            // The device flag comes from the data center here, not from the message: an id that it
            // knows as an IPC is treated as a device.
            isDevice = store->IsDeviceIPC(target.c_str()) != 0;
            break;
    }
    std::string deviceId;
    // Stays 0 when the target is a device.
    int32_t channel = 0;
    if (isDevice) {
        DEVICE_INFO device;
        if (store->GetDeviceInfo(target.c_str(), &device) != 0) {
            return LR_BAD_PARAM;
        }
        deviceId = device.deviceId;
    } else {
        CHANNEL_INFO info;
        if (store->GetChannelInfo(target.c_str(), &info) != 0) {
            return LR_BAD_PARAM;
        }
        deviceId = info.deviceId;
        channel = info.number;
        // These four commands may use the channel on which the proxy publishes the camera; the
        // rest keep the device's own channel number.
        if (msg.id == LOT_Ptz_Move || msg.id == LOT_Ptz_Camera || msg.id == LOT_Ptz_PresetGoto ||
            msg.id == LOT_Ptz_IvsRule) {
            channel = ProxyChannelOr(store, target.c_str(), channel);
        }
    }
    // Starting from a full copy carries the command's own values along; the code below changes the
    // addressing and the routing fields.
    LOGIC_MESSAGE out = msg;
    out.src.module = LM_PTZ;
    out.src.key = 0;
    if (row->dest == Dest::Cms) {
        out.dst.module = LM_CMS;
        out.dst.key = 0;
    } else {
        // The route tells which DMS connection serves this device, and its key addresses the
        // request to that connection.
        DMS_ROUTE route;
        if (store->GetDmsRoute(deviceId.c_str(), &route) != 0) {
            switch (row->noRoute) {
                case NoRoute::Result1:
                    return LR_BAD_PARAM;
                case NoRoute::Result36:
                    return LR_NO_DMS_ROUTE;
                default: {
                    // Answered at once, as every request is, with status 0 (no server answered): a
                    // field of the command in that slot (a position of 524) never reads as "held".
                    QEL_LOG(LOG_WARNING, "ptz: no DMS route for %s; command %d answered with result %d",
                            deviceId.c_str(), msg.id, LR_NO_DMS_ROUTE);
                    LOGIC_MESSAGE reply = BuildResponse(msg, LR_NO_DMS_ROUTE);
                    records::AnswerStatus{.status = 0}.Write(reply);
                    logic_->PutMessage(reply);
                    return 0;
                }
            }
        }
        out.dst.module = LM_DMS;
        out.dst.key = route.connectionKey;
    }
    // A separate copy, because for moves and lens commands the kept command is changed in a way
    // that must not show in the request.
    LOGIC_MESSAGE kept = msg;
    switch (row->form) {
        case Form::Query: {
            // Still the command's own record, since out was copied from it; the channel and the
            // resolved device id are added.
            records::PtzQuery query = records::PtzQuery::Read(out);
            query.channel = channel;
            query.deviceId = deviceId;
            query.Write(out);
            break;
        }
        case Form::Preset:
        case Form::Position:
            records::PtzPointRoute{.channel = channel, .deviceId = deviceId}.Write(out);
            break;
        case Form::Live:
            records::PtzDeviceRoute{.channel = channel, .deviceId = deviceId}.Write(out);
            if (msg.id == LOT_Ptz_Move || msg.id == LOT_Ptz_Camera) {
                // The kept command's device flag becomes the channel number the server was sent.
                records::PtzTarget keptTarget = records::PtzTarget::Read(kept);
                keptTarget.isDevice = channel;
                keptTarget.Write(kept);
            }
            break;
        // The command names its device already, so nothing but the addressing changes.
        case Form::Prepared:
            break;
        case Form::IvsRule: {
            records::DmsIvsRule rule = records::DmsIvsRule::Read(out);
            rule.channel = channel;
            // Taken from the original message, because the request is now read in the layout of
            // another record.
            rule.live = records::PtzIvsRule::Read(msg).live;
            rule.deviceId = deviceId;
            rule.Write(out);
            // The server is asked under a different id. OnResponse is not confused by this, as it
            // decides by the id of the kept command.
            out.id = LOT_Dms_GetIvsRule;
            break;
        }
    }
    // The command is put away after the last check that can return early, so a refused command
    // leaves no kept entry without a response to collect it.
    records::PtzKept{.origin = PushOriginalMsg(kept)}.Write(out);
    SendRequest(nullptr, out);
    return 0;
}

// The switch consulted is the live view's proxy setting, not the PTZ one. With it on, channel 3
// published as 7 gives 7; -1 from the data center means that no proxy channel is known, and 3 is
// returned.
int32_t CPTZProcessor::ProxyChannelOr(CDataCenter* store, const char* channelId, int32_t number)
{
    if (GetLiveViewSettings().useProxy.load() == 0) {
        return number;
    }
    const int32_t proxyChannel = store->GetProxyChannel(channelId);
    return proxyChannel != -1 ? proxyChannel : number;
}

int32_t CPTZProcessor::SendToProxy(const LOGIC_MESSAGE& msg, CDataCenter* store)
{
    // Move and lens commands are both read through this one record, as both carry a code and a
    // value.
    const auto move = records::PtzMove::Read(msg);
    DEVICE_INFO device;
    int32_t channel = 0;
    CDataCenter::DeviceLogin login;
    // The address is copied under the index lock: a rebuild frees the node it is read from.
    if (store->ResolveDeviceOrChannel(move.cameraId.c_str(), &device, &channel) != 0 ||
        store->GetDeviceLogin(device.deviceId, &login) != 0) {
        return LR_PTZ_UNRESOLVED;
    }
    // The lookup accepts either kind of id. If the resolved device has the very id that was asked
    // for, the target was the device itself and its channel is left alone.
    const bool isDevice = move.cameraId == device.deviceId;
    if (!isDevice) {
        channel = ProxyChannelOr(store, move.cameraId.c_str(), channel);
    }
    LOGIC_MESSAGE out = msg;
    out.id = msg.id == LOT_Ptz_Move ? LOT_Proxy_Operate : LOT_Proxy_OperateLens;
    out.src.module = LM_PTZ;
    out.src.key = 0;
    out.dst.module = LM_PROXY;
    out.dst.key = 0;
    // The port is the device's login port; the proxy processor adds the one that leads to the
    // proxy.
    records::ProxyOperate{
        .port = login.port, .channel = channel, .code = move.code, .value = move.value, .address = login.ip}
        .Write(out);
    records::PtzKept{.origin = PushOriginalMsg(msg)}.Write(out);
    SendRequest(nullptr, out);
    return 0;
}

int32_t CPTZProcessor::OnResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    LOGIC_MESSAGE command;
    // Without the kept command there is nobody to answer, but the object that came with the
    // response still has to be discarded.
    if (PopOriginalMsg(records::PtzKept::Read(request).origin, &command) != 0) {
        DiscardResponseObject(answer);
        return -1;
    }
    const int32_t status = records::AnswerStatus::Read(answer).status;
    LOGIC_MESSAGE reply = BuildResponse(command, answer.result);
    // The status is copied for failures only; on success the slot stays as BuildResponse left it.
    if (answer.result != LR_OK) {
        records::AnswerStatus{.status = status}.Write(reply);
    }
    switch (command.id) {
        case LOT_Ptz_Prepared: {
            // The response object passes to the UI.
            records::PtzPrepared prepared = records::PtzPrepared::Read(reply);
            // Here the status is passed on after a success as well, unlike in the general rule
            // above.
            prepared.status = status;
            prepared.object = records::PtzPrepared::Read(answer).object;
            prepared.Write(reply);
            logic_->PutMessage(reply);
            return 0;
        }
        case LOT_Ptz_IvsRule:
            logic_->PutMessage(reply);
            return 0;
        case LOT_Ptz_QueryPoint: {
            // Taken before the result is looked at, so the object is released after a failure too.
            RUDMessage* object = TakeResponseObject(answer);
            if (answer.result == LR_OK) {
                if (auto* points = dynamic_cast<CFLCUQueryPointResponse*>(object)) {
                    CDataCenter::PresetMap table;
                    // The count comes from the server, so the second condition keeps the loop
                    // inside the array. The table is keyed by point number: if a number comes
                    // twice, the later entry wins.
                    for (int i = 0; i < points->pointCount && i < CFLCUQueryPointResponse::kMaxPoints; ++i) {
                        table[points->points[i].point] = points->points[i];
                    }
                    logic_->GetDataCenter()->SetPresetPoints(table);
                }
            }
            // Released after the copying, because points refers to this same object.
            if (object != nullptr) {
                object->release();
            }
            logic_->PutMessage(reply);
            return 0;
        }
        case LOT_Ptz_LoadCruise: {
            // The cruise document of the channel is kept for it.
            RUDMessage* object = TakeResponseObject(answer);
            auto* cruise = dynamic_cast<CFLCULoadCruiseResponse*>(object);
            // The camera is taken from the original command, the one that the user's request
            // named.
            const std::string camera = records::PtzQuery::Read(command).cameraId;
            if (answer.result == LR_OK && cruise != nullptr) {
                auto document = std::make_unique<XMLCruiseConfigParser>();
                // A document that does not parse is logged and not stored. The reply still carries
                // the server's result, so the requester does not learn of it from that.
                if (document->ParseString(cruise->xml) == 0) {
                    logic_->GetDataCenter()->SetCruiseConfig(camera.c_str(), std::move(document));
                } else {
                    QEL_LOG(LOG_WARNING, "ptz: the cruise document of %s does not parse", camera.c_str());
                }
            }
            if (object != nullptr) {
                object->release();
            }
            logic_->PutMessage(reply);
            return 0;
        }
        case LOT_Ptz_SaveCruise:
            DiscardResponseObject(answer);
            logic_->PutMessage(reply);
            return 0;
        default:
            break;
    }
    // The DMS's PTZ answers: a refusal because another user holds the camera names that user.
    const int32_t lockedStatus = command.id == LOT_Ptz_Lock ? kLockTakenStatus : kPtzLockedStatus;
    RUDMessage* object = TakeResponseObject(answer);
    if (answer.result != LR_OK && status == lockedStatus) {
        ReadLockHolder(object, &reply);
        if (command.id == LOT_Ptz_PresetGoto) {
            // Read from the request and not from the command, since the request holds the device
            // and channel number that were really sent. They are turned back into a channel id for
            // the reply.
            const auto sent = records::PtzDeviceRoute::Read(request);
            char channelId[32] = {};
            // The lookup fills both texts, but the title is not used.
            char title[256] = {};
            if (logic_->GetDataCenter()->GetChannelIdAndTitle(sent.deviceId.c_str(), static_cast<int32_t>(sent.channel),
                                                              channelId, title) == 0) {
                records::PtzAnswer held = records::PtzAnswer::Read(reply);
                held.channelId = channelId;
                held.Write(reply);
            }
        }
    }
    // The holder's name was read out of this object, so it may be released only after
    // ReadLockHolder has run.
    if (object != nullptr) {
        object->release();
    }
    if (answer.result == LR_OK && command.id == LOT_Ptz_Lock) {
        const auto lock = records::PtzLock::Read(command);
        // Only command 1 is recorded as a lock, and only after the server agreed; other lock
        // commands leave the data center as it is.
        if (lock.command == 1) {
            logic_->GetDataCenter()->AddPtzLock(lock.cameraId.c_str());
        }
    }
    logic_->PutMessage(reply);
    return 0;
}
