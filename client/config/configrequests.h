// The configuration handler's requests that return at once: each builds its command and sends it
// through the channel. UI thread.
#pragma once

#include <cstdint>
#include <string>

class CConfigChannel;

class CConfigRequests {
public:
    explicit CConfigRequests(const CConfigChannel& channel) : channel_(channel) {}

    void RequestUpdateUrl();           // 1632
    void StartStatusPolling();         // notification 1628
    void NotifyOrganizationChanged();  // notification 951
    void RequestUserGroups();          // 1603
    // 1604 for the group at the index, marked as a link of the organisation chain.
    void RequestGroupOrganization(int groupIndex);
    // 1604 for one group alone.
    void RefetchGroupOrganization(int32_t groupId);
    void RequestTvWallOrganization(int32_t groupId);  // 1642
    // 1609 for every device and decoder of the data store.
    void RequestDeviceStatus();
    void SendAlarmOutControl(int32_t command, const std::string& deviceId, int32_t channel);  // 2304
    // 1615; the decoder's output bits are marked busy.
    void SendMatrixOutput(const std::string& decoderId, int32_t outputBits, int32_t taskId,
                          const std::string& projectName);
    // 1616 with the body handed over through the data store.
    void SendMatrixTask(const std::string& id, int32_t value, const char* body, int32_t bodyLength, int32_t firstNumber,
                        int32_t secondNumber);
    // 1617; the decoder's output bits are marked free.
    void SendMatrixClose(const std::string& decoderId, int32_t outputBits);

private:
    // A request about one user group: the group id and the group count - 1.
    void SendGroupRequest(int32_t id, int32_t groupId);

    const CConfigChannel& channel_;
};
