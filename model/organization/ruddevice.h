// An encoding device with its numbered channels, alarm inputs and alarm outputs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/organization/noderights.h"
#include "model/organization/nodetext.h"
#include "model/organization/rudnodemap.h"
#include "model/organization/rudxmlnode.h"

class RUDChannel;
class RUDAlarm;
class RUDAlarmout;

class RUDDevice : public RUDXmlNode {
public:
    explicit RUDDevice(RUDXmlNode* parent) : RUDXmlNode(RUD_NODE_DEVICE, parent) {}
    ~RUDDevice() override;
    // A parentless deep copy; none when memory runs out.
    RUDDevice* Clone() const;

    // Numbered children, keyed by their zero-based number: -1 for none or a number already
    // present, else the child's parent becomes this device. Walks run in ascending number.
    int AddChannel(int32_t number, RUDChannel* channel);
    RUDChannel* GetChannel(int32_t number) const;
    RUDChannel* GetFirstChannel();
    RUDChannel* GetNextChannel();
    // The channel at a zero-based position in number order (a position of 0 or below gives the
    // first); none at or past the end.
    RUDChannel* GetChannelAt(int32_t position) const;

    // Room for this many numbered children in all, made once (a reader that counted them first).
    void ReserveChildren(size_t channels, size_t alarms, size_t alarmouts);

    int AddAlarm(int32_t number, RUDAlarm* alarm);
    RUDAlarm* GetAlarm(int32_t number) const;
    RUDAlarm* GetFirstAlarm();
    RUDAlarm* GetNextAlarm();

    int AddAlarmout(int32_t number, RUDAlarmout* alarmout);
    RUDAlarmout* GetAlarmout(int32_t number) const;
    RUDAlarmout* GetFirstAlarmout();
    RUDAlarmout* GetNextAlarmout();

    // Copies the device fields of source and clones its channels, alarm inputs and outputs into
    // this device (used by the device and the matrix clones).
    void CopyDeviceValues(const RUDDevice* source);

    NodeText<32> id;
    NodeText<256> title;
    NodeText<256> desc;
    NodeText<64> ip;
    NodeText<32> type;  // "7" marks a device sent without its details
    NodeText<64> manufacturer;
    NodeText<32> model;
    int32_t channel = 0;
    int32_t alertout = 0;
    NodeRights rights;
    int32_t port = 0;
    NodeText<64> user;
    NodeText<64> password;
    int32_t alert = 0;
    NodeText<128> coding;
    int32_t typeId = 0;  // "typeid" (a keyword in C++)
    int32_t assiststream = 0;
    int32_t multipreview = 0;

protected:
    RUDDevice(int32_t nodeType, RUDXmlNode* parent) : RUDXmlNode(nodeType, parent) {}

private:
    RUDNumberedNodes<RUDChannel> channels_;
    RUDNumberedNodes<RUDAlarm> alarms_;
    RUDNumberedNodes<RUDAlarmout> alarmouts_;
};
