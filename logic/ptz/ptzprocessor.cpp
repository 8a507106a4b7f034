#include "logic/ptz/ptzprocessor.h"

#include <cstring>
#include <memory>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/responseobject.h"
#include "logic/live/livesettings.h"
#include "logic/ptz/ptzsettings.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlcruiseconfigparser.h"
#include "model/organization/ruddevice.h"
#include "protocol/clientops/grantops.h"
#include "protocol/clientops/ptzops.h"
#include "protocol/rud/rudmessage.h"

const CPTZProcessor::Row CPTZProcessor::kRows[] = {
    {LOT_Ptz_QueryPoint, Dest::Cms, 0, false, 1, NoRoute::NotNeeded},
    {LOT_Ptz_LoadCruise, Dest::Cms, 0, false, 1, NoRoute::NotNeeded},
    {LOT_Ptz_SaveCruise, Dest::Cms, 0, false, 1, NoRoute::NotNeeded},
    {LOT_Ptz_Preset, Dest::Dms, 4, true, 4, NoRoute::Result1},
    {LOT_Ptz_Lock, Dest::Dms, 4, false, 6, NoRoute::NoAnswer},
    {LOT_Ptz_Move, Dest::Dms, 4, false, 6, NoRoute::NoAnswer},
    {LOT_Ptz_Camera, Dest::Dms, 4, false, 6, NoRoute::NoAnswer},
    {LOT_Ptz_Sit, Dest::Dms, 4, false, 4, NoRoute::NoAnswer},
    {LOT_Ptz_PresetGoto, Dest::Dms, 4, false, 6, NoRoute::NoAnswer},
    {LOT_Ptz_Light, Dest::Dms, 4, false, 6, NoRoute::NoAnswer},
    {LOT_Ptz_Wiper, Dest::Dms, 4, false, 6, NoRoute::NoAnswer},
    {LOT_Ptz_Prepared, Dest::Dms, -1, false, -1, NoRoute::Result1},
    {LOT_Ptz_IvsRule, Dest::Dms, -1, false, 0, NoRoute::Result36},
    {0, Dest::Cms, 0, false, 0, NoRoute::NotNeeded},
};

namespace {

// The user a refusal names: the lock answer carries the same two fields as the PTZ answers but is
// not one of them.
void ReadLockHolder(const RUDMessage* object, LOGIC_MESSAGE* reply)
{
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
        OV_CopyStringN(reply->text2, sizeof(reply->text2), name, 63);
        reply->param[1] = level;
    }
}

}  // namespace

PtzSettings& GetPtzSettings()
{
    static PtzSettings settings;
    return settings;
}

CPTZProcessor::CPTZProcessor(CLogicMdlImp* logic) : CProcessorBase(logic, "ptz"), logic_(logic) {}

CPTZProcessor::~CPTZProcessor()
{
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
    CDataCenter* store = logic_ != nullptr ? logic_->GetDataCenter() : nullptr;
    if (store == nullptr) {
        return LR_BAD_PARAM;
    }
    if ((msg.id == LOT_Ptz_Move || msg.id == LOT_Ptz_Camera) && GetPtzSettings().proxyPtz.load() != 0) {
        return SendToProxy(msg, store);
    }
    // The target: a device (channel number 0) or a channel of one.
    const char* target = row->targetInText2 ? msg.text2 : msg.text1;
    bool isDevice = false;
    if (msg.id == LOT_Ptz_IvsRule) {
        isDevice = store->IsDeviceIPC(msg.text1) != 0;
    } else if (row->flagSlot < 0) {
        isDevice = true;
    } else if (row->flagSlot == 4) {
        isDevice = GetParam64(msg, 4) != 0;
    } else {
        isDevice = msg.param[row->flagSlot] != 0;
    }
    std::string deviceId;
    int32_t channel = 0;
    if (isDevice) {
        DEVICE_INFO device;
        if (store->GetDeviceInfo(target, &device) != 0) {
            return LR_BAD_PARAM;
        }
        deviceId = device.deviceId;
    } else {
        CHANNEL_INFO info;
        if (store->GetChannelInfo(target, &info) != 0) {
            return LR_BAD_PARAM;
        }
        deviceId = info.deviceId;
        channel = info.number;
        if (msg.id == LOT_Ptz_Move || msg.id == LOT_Ptz_Camera || msg.id == LOT_Ptz_PresetGoto ||
            msg.id == LOT_Ptz_IvsRule) {
            channel = ProxyChannelOr(store, target, channel);
        }
    }
    LOGIC_MESSAGE out = msg;
    out.src.module = LM_PTZ;
    out.src.key = 0;
    if (row->dest == Dest::Cms) {
        out.dst.module = LM_CMS;
        out.dst.key = 0;
    } else {
        DMS_ROUTE route;
        if (store->GetDmsRoute(deviceId.c_str(), &route) != 0) {
            switch (row->noRoute) {
                case NoRoute::Result1:
                    return LR_BAD_PARAM;
                case NoRoute::Result36:
                    return LR_NO_DMS_ROUTE;
                default:
                    QEL_LOG(LOG_WARNING, "ptz: no DMS route for %s; command %d dropped", deviceId.c_str(), msg.id);
                    return 0;  // dropped, never answered
            }
        }
        out.dst.module = LM_DMS;
        out.dst.key = route.connectionKey;
    }
    LOGIC_MESSAGE kept = msg;
    if (msg.id == LOT_Ptz_IvsRule) {
        out.id = LOT_Dms_GetIvsRule;
        OV_CopyString(out.text1, deviceId.c_str());
        OV_CopyString(out.text2, msg.text2);
        out.param[0] = channel;
        out.param[1] = msg.param[0];
    } else if (msg.id != LOT_Ptz_Prepared) {
        OV_CopyString(out.text2, deviceId.c_str());
        if (row->channelSlot == 4 || row->channelSlot == 6) {
            SetParam64(out, row->channelSlot, channel);
        } else {
            out.param[row->channelSlot] = channel;
        }
        if (msg.id == LOT_Ptz_Move || msg.id == LOT_Ptz_Camera) {
            kept.param[4] = out.param[6];
            kept.param[5] = out.param[7];
        }
    }
    out.origId = PushOriginalMsg(kept);
    SendRequest(nullptr, out);
    return 0;
}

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
    DEVICE_INFO device;
    int32_t channel = 0;
    if (store->ResolveDeviceOrChannel(msg.text1, &device, &channel) != 0 || device.node == nullptr) {
        return LR_PTZ_UNRESOLVED;
    }
    const bool isDevice = std::strcmp(device.deviceId, msg.text1) == 0;
    if (!isDevice) {
        channel = ProxyChannelOr(store, msg.text1, channel);
    }
    LOGIC_MESSAGE out = msg;
    out.id = msg.id == LOT_Ptz_Move ? LOT_Proxy_Operate : LOT_Proxy_OperateLens;
    out.src.module = LM_PTZ;
    out.src.key = 0;
    out.dst.module = LM_PROXY;
    out.dst.key = 0;
    OV_CopyString(out.text1, device.node->ip.c_str());
    out.param[0] = device.node->port;
    out.param[1] = channel;
    SetParam64(out, 4, msg.param[0]);
    SetParam64(out, 6, msg.param[1]);
    out.origId = PushOriginalMsg(msg);
    SendRequest(nullptr, out);
    return 0;
}

int32_t CPTZProcessor::OnResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    LOGIC_MESSAGE command;
    if (PopOriginalMsg(request.origId, &command) != 0) {
        DiscardResponseObject(answer);
        return -1;
    }
    LOGIC_MESSAGE reply = BuildResponse(command, answer.result);
    if (answer.result != LR_OK) {
        reply.param[0] = answer.param[0];
    }
    switch (command.id) {
        case LOT_Ptz_Prepared:
            reply.param[0] = answer.param[0];
            reply.param[2] = answer.param[2];  // the response object passes to the UI
            logic_->PutMessage(reply);
            return 0;
        case LOT_Ptz_IvsRule:
            logic_->PutMessage(reply);
            return 0;
        case LOT_Ptz_QueryPoint: {
            RUDMessage* object = TakeResponseObject(answer);
            if (answer.result == LR_OK) {
                if (auto* points = dynamic_cast<CFLCUQueryPointResponse*>(object)) {
                    CDataCenter::PresetMap table;
                    for (int i = 0; i < points->pointCount && i < CFLCUQueryPointResponse::kMaxPoints; ++i) {
                        table[points->points[i].point] = points->points[i];
                    }
                    logic_->GetDataCenter()->SetPresetPoints(table);
                }
            }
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
            if (answer.result == LR_OK && cruise != nullptr) {
                auto document = std::make_unique<XMLCruiseConfigParser>();
                if (document->ParseString(cruise->xml) == 0) {
                    logic_->GetDataCenter()->SetCruiseConfig(command.text1, std::move(document));
                } else {
                    QEL_LOG(LOG_WARNING, "ptz: the cruise document of %s does not parse", command.text1);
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
    if (answer.result != LR_OK && answer.param[0] == lockedStatus) {
        ReadLockHolder(object, &reply);
        if (command.id == LOT_Ptz_PresetGoto) {
            char channelId[32] = {};
            char title[256] = {};
            if (logic_->GetDataCenter()->GetChannelIdAndTitle(request.text2, request.param[6], channelId, title) == 0) {
                OV_CopyString(reply.text1, channelId);
            }
        }
    }
    if (object != nullptr) {
        object->release();
    }
    if (answer.result == LR_OK && command.id == LOT_Ptz_Lock && command.param[1] == 1) {
        logic_->GetDataCenter()->AddPtzLock(command.text1);
    }
    logic_->PutMessage(reply);
    return 0;
}
