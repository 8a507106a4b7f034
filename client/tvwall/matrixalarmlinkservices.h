// What the TV-wall alarm-link page, its editor and the device picker use of the program: the
// client's TV-wall alarm-link document, the TV walls, the upload of the document (user file kind
// 10), the publishing of the alarm processor's snapshot, the organisation the picker shows and
// the names and PTZ capability of cameras. Each is a hook so the windows run offscreen in tests;
// `Defaults(context)` reaches the running client through the context. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/shell/clientcontext.h"
#include "ui/toolkit/devicetree.h"

class ClientContext;
class AlarmLinkCfg;
class CDataCenter;
class TVWall;
class XMLAlarmLinkTvWallParser;

// A screen of a TV wall: the decoder output that drives it.
struct AlarmLinkScreen {
    std::string decoder;
    int32_t channel = 0;
};

// One TV wall of the client's TV-wall list, copied out of the organisation.
struct AlarmLinkWall {
    int32_t id = 0;
    std::string name;
    int32_t rightValue = 0;                // the value of right 9025; 0: not offered in the editor
    std::vector<AlarmLinkScreen> screens;  // in ascending screen id (big screens not counted)
    std::shared_ptr<const TVWall> wall;    // a copy the editor's screen grid is built from
    int32_t ScreenCount() const { return static_cast<int32_t>(screens.size()); }
};

struct MatrixAlarmLinkServices {
    // The client context the services were made from (null in a test that gives none).
    const ClientContext* context = nullptr;
    // The document the pages edit; none: they show nothing.
    std::function<XMLAlarmLinkTvWallParser*()> document;
    // The TV walls in ascending id (every department, merged).
    std::function<std::vector<AlarmLinkWall>()> tvWalls;
    // Sends the whole document to the CMS (user file kind 10), which reports its failures.
    std::function<void()> upload;
    // Hands the alarm processor a new snapshot of the document and the mission in force; called
    // after every successful save, apply, mission deletion and import.
    std::function<void()> publish;
    // The data store (names, sub streams, decoders); none: names are empty.
    std::function<CDataCenter*()> dataStore;
    // The organisation the picker's trees show; none: the picker copies the data store's.
    std::function<const IOrganizationView*()> organization;
    // The display name of a device, channel or alarm-input ("%sA%d") id; empty when unknown.
    std::function<std::string(const std::string& id)> sourceName;
    // Whether the alarm source is a PTZ camera (its preset can be given).
    std::function<bool(const std::string& id)> isPtzCamera;
    // Whether the camera's device has a second stream.
    std::function<bool(const std::string& id)> hasSubStream;
    // The "decodermode" of a decoder; 0 when unknown.
    std::function<int32_t(const std::string& decoderId)> decoderMode;

    // The client's document, TV walls, upload and data store; `publish` stays empty (the program's
    // wiring chooses the mission in force and publishes).
    static MatrixAlarmLinkServices Defaults(const ClientContext& context);
};

namespace matrixalarmlink {

// The list-cell and tree-root text key of an alarm type ("Dynamic Detect", "VideoLose", ...).
const char* AlarmTypeKey(int32_t type);
// The type of a cell text translated with translate; 1 for any other text.
int32_t AlarmTypeFromText(const Translator& translate, const std::string& text);
// An id into a record's id field, cut to fit and padded with zeros.
void CopyId(char (&field)[32], const std::string& id);
// "HH:mm" of minutes since midnight; and back (first two and last two characters).
std::string TimeText(int hour, int minute);
int MinutesOfText(const std::string& text);
// Two periods (minutes of the day, both ends included) conflict when they share any minute.
bool PeriodsConflict(int start, int end, int otherStart, int otherEnd);
// The wall of an id or of an exact name; null when absent.
const AlarmLinkWall* FindWall(const std::vector<AlarmLinkWall>& walls, int32_t id);
const AlarmLinkWall* FindWallByName(const std::vector<AlarmLinkWall>& walls, const std::string& name);
// The first mission (ascending id) of exactly that name; null none.
AlarmLinkCfg* FindMissionByName(XMLAlarmLinkTvWallParser& document, const std::string& name);

}  // namespace matrixalarmlink
