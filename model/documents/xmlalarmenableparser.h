// The arming document of one alarm scheme: which alarm types are armed, and per alarm device its
// inputs, its channels per alarm type and its disk alarms. Root "AlarmEnable"; the CMS keeps one
// per scheme as "<scheme id>-enable.xml". Alarm type codes are those of xmlalarmglobalparser.h.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "model/documents/xmldocio.h"

class TiXmlDocument;
class TiXmlElement;

struct AlarmEnableChannel {
    uint8_t index = 0;  // set with the device record, never changed by reading
    uint8_t motion = 0;
    uint8_t lost = 0;
    uint8_t cover = 0;
    uint8_t intelalarm = 0;
};

struct AlarmEnableDevice {
    char id[32] = {};
    uint8_t harddisk = 0;
    uint8_t outside[256] = {};  // one arming flag per alarm input
    AlarmEnableChannel channels[256];

    // The id is cut to 31 characters; channels are numbered 0 to 255.
    explicit AlarmEnableDevice(const char* deviceId);

    uint8_t GetOutsideEnable(uint8_t input) const { return outside[input]; }
    void SetOutsideEnable(uint8_t input, uint8_t flag) { outside[input] = flag; }
    AlarmEnableChannel* GetChannel(uint8_t index) { return &channels[index]; }
};

class XMLAlarmEnableParser : public docxml::PlainDocument<XMLAlarmEnableParser> {
public:
    XMLAlarmEnableParser() = default;
    ~XMLAlarmEnableParser();
    XMLAlarmEnableParser(const XMLAlarmEnableParser&) = delete;
    XMLAlarmEnableParser& operator=(const XMLAlarmEnableParser&) = delete;

    // Plain document: 0, -101, -102, -201, or -202 no "ByType", -203 no "ByDevice", -301 a
    // required type element missing, -401 a missing number, -402 a missing "id" or "outside".
    // Devices are rebuilt on each read; type flags are overwritten type by type.
    // (LoadFile, SaveFile, ParseString and ToString come from docxml::PlainDocument.)
    int FillDocument(TiXmlDocument* doc);  // the parsed document read in
    int ReadXml(TiXmlElement* root);
    int WriteXml(TiXmlDocument* doc);

    // The flag of a type, 0 when never set. Callers set flags through `typeEnables`.
    uint8_t GetTypeEnable(uint8_t type) const;
    AlarmEnableDevice* FindDevice(const char* id);
    // Stored under the whole id (replacing a record of that id); the record keeps 31 characters.
    // Null for a null id.
    AlarmEnableDevice* AddDevice(const char* id);
    // 0, or -1 when there is none.
    int DeleteDevice(const char* id);
    void ClearDevices();
    // -1 for null; else copies the type table and clones every device under its key.
    int CopyFrom(const XMLAlarmEnableParser* other);
    // Devices in ascending key order (read-only view for walking).
    const std::map<std::string, std::unique_ptr<AlarmEnableDevice>>& Devices() const { return devices_; }

    std::map<uint8_t, uint8_t> typeEnables;

private:
    std::map<std::string, std::unique_ptr<AlarmEnableDevice>> devices_;
};
