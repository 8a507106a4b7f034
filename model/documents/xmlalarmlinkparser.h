// The linkage document of one alarm scheme: per alarm device and alarm type what the client does
// when such an alarm arrives (video to show, outputs to drive, sound, flags). Root "AlarmLink";
// the CMS keeps one per scheme as "<scheme id>-link.xml". Type codes: xmlalarmglobalparser.h.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "model/documents/doccursor.h"
#include "model/documents/xmldocio.h"

class TiXmlDocument;
class TiXmlElement;

// A camera whose video the alarm brings up.
struct AlarmLinkPolicy {
    char cameraId[32] = {};
    uint8_t preset = 255;  // 255: no preset
    uint8_t window = 0;
    uint16_t stay = 10;  // seconds
};

// An alarm output the alarm drives.
struct AlarmLinkAction {
    char outputId[32] = {};
    uint8_t action = 0;
    uint8_t autoCtrl = 0;  // the stay time applies only with automatic control
    uint16_t stay = 10;
};

class AlarmLinkTypeEntry {
public:
    explicit AlarmLinkTypeEntry(uint8_t alarmType = 0) : type(alarmType) {}

    void SetSoundFile(const char* text);  // first 255 bytes; null leaves it
    const char* GetSoundFile() const { return soundFile_; }

    // Ids compare byte by byte; the first record in list order with the id is the one meant.
    bool HasPolicy(const char* cameraId) const;
    bool HasAction(const char* outputId) const;
    int AddPolicy(const AlarmLinkPolicy& policy);
    int AddAction(const AlarmLinkAction& action);
    // Overwrites the first policy with the id by the record (camera id included); -1 when none.
    int UpdatePolicy(const char* cameraId, const AlarmLinkPolicy& policy);
    int DeletePolicy(const char* cameraId);
    int DeleteAction(const char* outputId);
    // Copy the record under the cursor out: 0, or -1 when there is none.
    int GetFirstPolicy(AlarmLinkPolicy* out);
    int GetNextPolicy(AlarmLinkPolicy* out);
    int GetFirstAction(AlarmLinkAction* out);
    int GetNextAction(AlarmLinkAction* out);
    // -1 for null; else copies type, flags, both lists and the sound file.
    int CopyFrom(const AlarmLinkTypeEntry* other);
    std::unique_ptr<AlarmLinkTypeEntry> Clone() const;
    // No policy, no action, all five flags 0 and no sound file.
    bool IsEmpty() const;

    uint8_t type;
    uint8_t resumeTask = 0;  // resume the window's earlier video after the stay time
    uint8_t notice = 0;      // 1 switches the alarm sound off
    uint8_t view = 0;        // 1 keeps these alarms out of the alarm information window
    uint8_t popVideo = 0;
    uint8_t capturePic = 0;

private:
    using Policies = std::list<AlarmLinkPolicy>;
    using Actions = std::list<AlarmLinkAction>;

    char soundFile_[256] = {};
    Policies policies_;
    docxml::Cursor<Policies> policyCursor_;
    Actions actions_;
    docxml::Cursor<Actions> actionCursor_;
};

class AlarmLinkDevice {
public:
    explicit AlarmLinkDevice(const char* deviceId);  // cut to 31 characters

    const char* GetId() const { return id_; }
    AlarmLinkTypeEntry* FindType(uint8_t type);
    // A new empty entry, replacing any entry of that type.
    AlarmLinkTypeEntry* AddType(uint8_t type);
    int DeleteType(uint8_t type);
    void ClearTypes();
    // -1 for null; else copies the id and clones every entry.
    int CopyFrom(const AlarmLinkDevice* other);
    std::unique_ptr<AlarmLinkDevice> Clone() const;
    const std::map<uint8_t, std::unique_ptr<AlarmLinkTypeEntry>>& Types() const { return types_; }

private:
    char id_[32] = {};
    std::map<uint8_t, std::unique_ptr<AlarmLinkTypeEntry>> types_;
};

class XMLAlarmLinkParser : public docxml::PlainDocument<XMLAlarmLinkParser> {
public:
    XMLAlarmLinkParser() = default;
    ~XMLAlarmLinkParser();
    XMLAlarmLinkParser(const XMLAlarmLinkParser&) = delete;
    XMLAlarmLinkParser& operator=(const XMLAlarmLinkParser&) = delete;

    // Plain document: 0, -101, -102, -201, or -401 a missing number, -402 a missing "id" or
    // "cameraId". Devices are rebuilt on every read. Writing moves every entry's cursors to the end.
    // (LoadFile, SaveFile, ParseString and ToString come from docxml::PlainDocument.)
    int FillDocument(TiXmlDocument* doc);  // the parsed document read in
    int ReadXml(TiXmlElement* root);
    int WriteXml(TiXmlDocument* doc);

    bool HasDevice(const char* id) const;
    AlarmLinkDevice* FindDevice(const char* id);
    // Null for a null id; else a new empty device under the whole id, replacing any old one.
    AlarmLinkDevice* AddDevice(const char* id);
    int DeleteDevice(const char* id);
    void ClearDevices();
    // -1 for null; else clones every device of the other under its key.
    int CopyFrom(const XMLAlarmLinkParser* other);
    const std::map<std::string, std::unique_ptr<AlarmLinkDevice>>& Devices() const { return devices_; }

private:
    std::map<std::string, std::unique_ptr<AlarmLinkDevice>> devices_;
};
