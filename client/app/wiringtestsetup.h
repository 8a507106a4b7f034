// What the main window's wiring tests set up alike: a program folder with the default interface set
// in English (the main window reads its bars from it), and the gate, an online device whose camera
// an alarm links to its video.
#pragma once

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "client/services/uieventcodes.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"
#include "logic/core/records/alarmrecords.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "platform/win/programfolder.h"
#include "ui/toolkit/toolkitskin.h"

namespace qel::app::testing {

// Seeds folder (ending in '/') from the built defaults and selects its language, skin and settings.
inline bool UseDefaultProgramFolder(const std::string& folder)
{
    if (!qel::SeedProgramFolder(QEL_BUILD_DIR "/dist", folder))
        return false;
    std::ofstream(folder + "Qel_Config.ini")
        << "[Interface]\nLanguage=English\nSolution=Default\n[Function]\nMaxWindows=36\n";
    CInitLanguage::GetInstance()->Init(folder);
    if (!CInitLanguage::GetInstance()->SelectFromConfig())
        return false;
    qel::toolkit::LoadToolkitSkin(folder, CInitLanguage::GetInstance()->GetInterfacePath());
    CClientConfig::GetInstance()->LoadSettings(folder + "Qel_Config.ini");
    return true;
}

// The gate (device "gate", camera "gate$0") in organisation 1 of store, online.
inline void AddGate(CDataCenter& store)
{
    auto* organization = new RUDOrganization();
    auto* device = new RUDDevice(nullptr);
    device->id.Set("gate");
    device->title.Set("Gate");
    auto* channel = new RUDChannel(nullptr);
    channel->id.Set("gate$0");
    device->AddChannel(0, channel);
    device->channel = 1;
    organization->AddDevice("gate", device);
    store.SetOrganization(1, organization);
    store.RebuildOrganizationIndex();
    store.SetDeviceStatus("gate", 1);
}

// The alarm video event of a motion alarm on the gate's camera.
inline LOGIC_COMMAND GateAlarmVideo()
{
    ALARM_VIDEO_INFO info;
    std::strcpy(info.deviceId, "gate");
    info.alarmType = 3;
    info.link = std::make_unique<AlarmLinkTypeEntry>(3);
    AlarmLinkPolicy policy;
    std::strcpy(policy.cameraId, "gate$0");
    policy.stay = 30;
    info.link->AddPolicy(policy);
    LOGIC_COMMAND event{};
    event.id = UEV_AlarmVideo;
    event.kind = LK_NOTIFY;
    records::AlarmVideoEvent{.videoKey = ProgramState().alarmVideos.Store(std::move(info))}.Write(event);
    return event;
}

}  // namespace qel::app::testing
