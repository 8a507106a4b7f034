#include "client/config/configrequests.h"

#include <cstdio>
#include <vector>

#include "client/config/configchannel.h"
#include "client/config/confighelpers.h"
#include "model/datastore/datacenter.h"

using namespace qel::config;

namespace {

void CopyText(char (&target)[256], const std::string& text)
{
    std::snprintf(target, sizeof(target), "%s", text.c_str());
}

}  // namespace

void CConfigRequests::RequestUpdateUrl()
{
    LOGIC_COMMAND command = NewCommand(LOT_Cms_QueryFile);
    channel_.Send(command);
}

void CConfigRequests::StartStatusPolling()
{
    LOGIC_COMMAND command = NewCommand(LOT_Cms_StartGrants, LK_NOTIFY);
    channel_.Send(command);
}

void CConfigRequests::NotifyOrganizationChanged()
{
    LOGIC_COMMAND command = NewCommand(LOT_Ui_RightsChanged, LK_NOTIFY);
    channel_.Send(command);
}

void CConfigRequests::RequestUserGroups()
{
    LOGIC_COMMAND command = NewCommand(LOT_Cms_GetUserGroups);
    channel_.Send(command);
}

void CConfigRequests::RequestGroupOrganization(int groupIndex)
{
    CDataCenter* store = channel_.Store();
    LOGIC_COMMAND command = NewCommand(LOT_Cms_GetOrganization);
    command.param[0] = store != nullptr ? store->UserGroupAt(groupIndex) : 0;
    command.param[1] = groupIndex;
    SetParam64(command, 6, 1);
    channel_.Send(command);
}

void CConfigRequests::SendGroupRequest(int32_t id, int32_t groupId)
{
    CDataCenter* store = channel_.Store();
    LOGIC_COMMAND command = NewCommand(id);
    command.param[0] = groupId;
    command.param[1] = (store != nullptr ? store->UserGroupCount() : 0) - 1;
    channel_.Send(command);
}

void CConfigRequests::RefetchGroupOrganization(int32_t groupId)
{
    SendGroupRequest(LOT_Cms_GetOrganization, groupId);
}

void CConfigRequests::RequestTvWallOrganization(int32_t groupId)
{
    SendGroupRequest(LOT_Cms_GetTvWallOrganization, groupId);
}

void CConfigRequests::RequestDeviceStatus()
{
    CDataCenter* store = channel_.Store();
    if (store == nullptr)
        return;
    // The ids are collected under the index lock and asked for after it.
    std::vector<std::string> devices;
    std::vector<std::string> decoders;
    store->ForEachDevice([&](const DEVICE_INFO& device) { devices.emplace_back(device.deviceId); });
    store->ForEachDecoder([&](const DECODER_INFO& decoder) { decoders.emplace_back(decoder.decoderId); });
    for (const std::string& id : devices) {
        LOGIC_COMMAND command = NewCommand(LOT_Cms_DeviceStatus);
        command.param[0] = 1;
        CopyText(command.text1, id);
        channel_.Send(command);
    }
    for (const std::string& id : decoders) {
        LOGIC_COMMAND command = NewCommand(LOT_Cms_DeviceStatus);
        command.param[0] = 2;
        CopyText(command.text1, id);
        channel_.Send(command);
    }
}

void CConfigRequests::SendAlarmOutControl(int32_t command, const std::string& deviceId, int32_t channel)
{
    LOGIC_COMMAND out = NewCommand(LOT_Alarm_ControlOut);
    out.param[0] = channel;
    out.param[1] = command;
    CopyText(out.text1, deviceId);
    channel_.Send(out);
}

void CConfigRequests::SendMatrixOutput(const std::string& decoderId, int32_t outputBits, int32_t taskId,
                                       const std::string& projectName)
{
    LOGIC_COMMAND command = NewCommand(LOT_Cms_StartMatrix);
    command.param[0] = outputBits;
    command.param[1] = taskId;
    CopyText(command.text1, decoderId);
    if (!projectName.empty()) {
        CopyText(command.text2, projectName);
        SetParam64(command, 4, 1);
    }
    channel_.Send(command);
    if (CDataCenter* store = channel_.Store())
        store->SetStatusBits(decoderId.c_str(), outputBits, 1);
}

void CConfigRequests::SendMatrixTask(const std::string& id, int32_t value, const char* body, int32_t bodyLength,
                                     int32_t firstNumber, int32_t secondNumber)
{
    LOGIC_COMMAND command = NewCommand(LOT_Cms_ControlMatrix);
    command.param[0] = value;
    CDataCenter* store = channel_.Store();
    if (body != nullptr && bodyLength > 0 && store != nullptr)
        command.param[1] = store->AddServerFileData(body, bodyLength);
    SetParam64(command, 4, firstNumber);
    SetParam64(command, 6, secondNumber);
    CopyText(command.text1, id);
    channel_.Send(command);
}

void CConfigRequests::SendMatrixClose(const std::string& decoderId, int32_t outputBits)
{
    LOGIC_COMMAND command = NewCommand(LOT_Cms_CloseMatrix);
    command.param[0] = outputBits;
    CopyText(command.text1, decoderId);
    channel_.Send(command);
    if (CDataCenter* store = channel_.Store())
        store->SetStatusBits(decoderId.c_str(), outputBits, 0);
}
