/*
 * Turns each call into a zeroed command with a code and kind, lets a record write its fields into
 * it where the request has any, and hands it to the channel. The methods return nothing, so a
 * caller learns no outcome here. The data store is fetched from the channel on each call that
 * needs it and may be null, which each such method handles itself. Starting and closing matrix
 * outputs also update the decoder's status bits in that store.
 */
#include "client/config/configrequests.h"

#include <vector>

#include "client/config/configchannel.h"
#include "client/config/confighelpers.h"
#include "logic/core/records/records.h"
#include "model/datastore/datacenter.h"

using namespace qel::config;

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
    // Without a store the request still goes out, with group id 0.
    records::CmsGroupFile{
        .groupId = store != nullptr ? store->UserGroupAt(groupIndex) : 0, .groupIndex = groupIndex, .chain = 1}
        .Write(command);
    channel_.Send(command);
}

void CConfigRequests::SendGroupRequest(int32_t id, int32_t groupId)
{
    CDataCenter* store = channel_.Store();
    LOGIC_COMMAND command = NewCommand(id);
    // The index sent is the last one in the store, whichever group is asked for: with three groups
    // it is 2 even for the first group's id. An empty or null store gives -1.
    records::CmsGroupFile{.groupId = groupId, .groupIndex = (store != nullptr ? store->UserGroupCount() : 0) - 1}.Write(
        command);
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
    // Each id is copied into a string of its own, so the lists stay usable once the walk over the
    // store has ended.
    store->ForEachDevice([&](const DEVICE_INFO& device) { devices.emplace_back(device.deviceId); });
    store->ForEachDecoder([&](const DECODER_INFO& decoder) { decoders.emplace_back(decoder.decoderId); });
    for (const std::string& id : devices) {
        LOGIC_COMMAND command = NewCommand(LOT_Cms_DeviceStatus);
        // Device and decoder ids travel in the same deviceId field, so the table number tells them
        // apart: 1 here, 2 for decoders below.
        records::CmsDeviceStatus{.table = 1, .deviceId = id}.Write(command);
        channel_.Send(command);
    }
    for (const std::string& id : decoders) {
        LOGIC_COMMAND command = NewCommand(LOT_Cms_DeviceStatus);
        records::CmsDeviceStatus{.table = 2, .deviceId = id}.Write(command);
        channel_.Send(command);
    }
}

void CConfigRequests::SendAlarmOutControl(int32_t command, const std::string& deviceId, int32_t channel)
{
    // Named out because the parameter command already holds the control value that goes into the
    // record.
    LOGIC_COMMAND out = NewCommand(LOT_Alarm_ControlOut);
    records::AlarmControlOut{.channel = channel, .command = command, .deviceId = deviceId}.Write(out);
    channel_.Send(out);
}

void CConfigRequests::SendMatrixOutput(const std::string& decoderId, int32_t outputBits, int32_t taskId,
                                       const std::string& projectName)
{
    LOGIC_COMMAND command = NewCommand(LOT_Cms_StartMatrix);
    // An empty project name gives byProject 0, any other gives 1; the task id and the name are
    // written in both cases.
    records::CmsStartMatrix{.outputs = outputBits,
                            .taskId = taskId,
                            .byProject = projectName.empty() ? 0 : 1,
                            .decoderId = decoderId,
                            .project = projectName}
        .Write(command);
    channel_.Send(command);
    // The bits are set right after the send, without waiting for a result. With no store the
    // command has still gone out and only the marking is skipped.
    if (CDataCenter* store = channel_.Store())
        store->SetStatusBits(decoderId.c_str(), outputBits, 1);
}

void CConfigRequests::SendMatrixTask(const std::string& id, int32_t value, const char* body, int32_t bodyLength,
                                     int32_t firstNumber, int32_t secondNumber)
{
    LOGIC_COMMAND command = NewCommand(LOT_Cms_ControlMatrix);
    CDataCenter* store = channel_.Store();
    records::CmsControlMatrix control{.type = value, .screen = firstNumber, .sub = secondNumber, .matrixId = id};
    // The command carries only the key under which the store holds the body, so the key must be
    // set before Write. With no body, a length of zero or less, or no store, bodyKey keeps its
    // initial value and the command is sent all the same.
    if (body != nullptr && bodyLength > 0 && store != nullptr)
        control.bodyKey = store->AddServerFileData(body, bodyLength);
    control.Write(command);
    channel_.Send(command);
}

void CConfigRequests::SendMatrixClose(const std::string& decoderId, int32_t outputBits)
{
    LOGIC_COMMAND command = NewCommand(LOT_Cms_CloseMatrix);
    records::CmsCloseMatrix{.outputs = outputBits, .decoderId = decoderId}.Write(command);
    channel_.Send(command);
    // Undoes the marking made by SendMatrixOutput, so pass the same decoder id and output bits to
    // clear what was set there.
    if (CDataCenter* store = channel_.Store())
        store->SetStatusBits(decoderId.c_str(), outputBits, 0);
}
