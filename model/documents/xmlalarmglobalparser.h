// The global-options document of one alarm scheme: per alarm type the sound, the view flag and
// the sound file, and the scheme-wide display options. Root "AlarmGlobal"; the CMS keeps one per
// scheme as "<scheme id>-global.xml". Callers read and set the fields directly.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "model/documents/xmldocio.h"

class TiXmlDocument;
class TiXmlElement;

// Alarm type codes shared by the alarm documents.
enum AlarmTypeCode : uint8_t {
    kAlarmVideoLost = 1,
    kAlarmExternal = 2,
    kAlarmMotionDetect = 3,
    kAlarmVideoShelter = 4,
    kAlarmHardDisk = 5,
    kAlarmFiber = 6,
    kAlarmInCorrectRoad = 24,
    kAlarmOnLine = 25,
    kAlarmCarConverseRun = 26,
    kAlarmNotDriverRoad = 27,
    kAlarmIntelligent = 101,
};

struct AlarmNoticeEntry {
    uint8_t type = 0;
    uint8_t sound = 0;  // play the sound file for this type
    uint8_t view = 0;   // show the alarm in the alarm information window
    char file[256] = {};

    // Stores the first 255 bytes; null leaves the file unchanged.
    void SetFile(const char* text);
};

// Exactly seven entries, for types 3, 1, 5, 2, 4, 6 and 101.
class AlarmNoticeTable {
public:
    AlarmNoticeTable();
    ~AlarmNoticeTable();
    AlarmNoticeTable(const AlarmNoticeTable&) = delete;
    AlarmNoticeTable& operator=(const AlarmNoticeTable&) = delete;

    AlarmNoticeEntry* Find(uint8_t type);
    const AlarmNoticeEntry* Find(uint8_t type) const;
    // Copies sound, view and file of each type both tables have; -1 for null.
    int CopyFrom(const AlarmNoticeTable* other);

private:
    std::map<uint8_t, std::unique_ptr<AlarmNoticeEntry>> entries_;
};

class XMLAlarmGlobalParser : public docxml::PlainDocument<XMLAlarmGlobalParser> {
public:
    XMLAlarmGlobalParser() = default;
    XMLAlarmGlobalParser(const XMLAlarmGlobalParser&) = delete;
    XMLAlarmGlobalParser& operator=(const XMLAlarmGlobalParser&) = delete;

    // Plain document: 0, -101, -102, -201, or the reader's code: -202 no "Notice", -203 a
    // required type missing, -204 no "Other", -205 no "VideoStay"/"AlarmStay", -301 a missing
    // number, -302 a missing text. Reading never clears: absent optional values keep theirs.
    // (LoadFile, SaveFile, ParseString and ToString come from docxml::PlainDocument.)
    int FillDocument(TiXmlDocument* doc);  // the parsed document read in
    // -1 for null; else copies the seven entries, all options and both texts.
    int CopyFrom(const XMLAlarmGlobalParser* other);

    int ReadXml(TiXmlElement* root);
    int WriteXml(TiXmlDocument* doc);

    AlarmNoticeTable notices;
    int32_t videoStay = 0;  // seconds
    int32_t alarmStay = 0;  // seconds the cursor stays on an alarm
    int32_t playSoundLoop = 0;
    int32_t autoSelWnd = 0;
    int32_t changeWndNum = 0;
    int32_t coverPrevious = 0;
    int32_t alarmAlwaysFlash = 0;
    int32_t alarmAlwaysPopUp = 0;
    int32_t shellEnable = 0;
    char shell[256] = {};
    char cmdline[256] = {};
};
