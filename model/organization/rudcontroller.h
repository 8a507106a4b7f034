// Door controllers, alarm hosts and PE devices with their children. The document reader makes
// none of them; they enter a tree only as clones, and the tree carries them through clears,
// copies and merges. Apart from the ids and rights, their fields are carried, never read.
#pragma once

#include <cstdint>
#include <string>

#include "model/organization/noderights.h"
#include "model/organization/rudnodemap.h"
#include "model/organization/rudxmlnode.h"

// The fields the three controller kinds carry beside their id and rights.
struct RUDControllerFields {
    char text128[128];
    char text256a[256];
    char text32a[32];
    char text32b[32];
    char text64a[64];
    char text36[36];
    char text64b[64];
    char text256b[256];
};

class RUDDoor : public RUDXmlNode {
public:
    explicit RUDDoor(RUDXmlNode* parent);
    RUDDoor* Clone() const;

    char id[32] = {};
    char text256[256] = {};
    char text32[32] = {};
    int32_t value[2] = {};
};

// An alarm host's alarm input.
class RUDAlarmInput : public RUDXmlNode {
public:
    explicit RUDAlarmInput(RUDXmlNode* parent);
    RUDAlarmInput* Clone() const;

    char id[32] = {};
    char text32[32] = {};
    char text256[256] = {};
    int32_t value[3] = {};
};

// An alarm host's alarm output.
class RUDAlarmOutput : public RUDXmlNode {
public:
    explicit RUDAlarmOutput(RUDXmlNode* parent);
    RUDAlarmOutput* Clone() const;

    char id[32] = {};
    char text32[32] = {};
    char text256[256] = {};
    int32_t value[2] = {};
};

// A PE device's spot input.
class RUDSpotInput : public RUDXmlNode {
public:
    explicit RUDSpotInput(RUDXmlNode* parent);
    RUDSpotInput* Clone() const;

    char id[32] = {};
    char text32[32] = {};
    char text256[256] = {};
    int32_t value[2] = {};
    double position[4] = {};
    int32_t extra = 0;
};

// A PE device's spot output.
class RUDSpotOutput : public RUDXmlNode {
public:
    explicit RUDSpotOutput(RUDXmlNode* parent);
    RUDSpotOutput* Clone() const;

    char id[32] = {};
    char text32[32] = {};
    char text256[256] = {};
    int32_t value[2] = {};
};

class RUDDoorController : public RUDXmlNode {
public:
    explicit RUDDoorController(RUDXmlNode* parent);
    ~RUDDoorController() override;
    RUDDoorController* Clone() const;

    // -1 for none or an id already present; else the door's parent becomes this controller.
    int AddDoor(const char* id, RUDDoor* door);

    char id[32] = {};
    NodeRights rights;
    RUDControllerFields fields = {};
    int32_t value[4] = {};
    RUDNodeMap<std::string, RUDDoor> doors;
};

// An alarm host.
class RUDAlarmController : public RUDXmlNode {
public:
    explicit RUDAlarmController(RUDXmlNode* parent);
    ~RUDAlarmController() override;
    RUDAlarmController* Clone() const;

    int AddInput(const char* id, RUDAlarmInput* input);
    int AddOutput(const char* id, RUDAlarmOutput* output);

    char id[32] = {};
    NodeRights rights;
    RUDControllerFields fields = {};
    int32_t value[5] = {};
    RUDNodeMap<std::string, RUDAlarmInput> inputs;
    RUDNodeMap<std::string, RUDAlarmOutput> outputs;
};

class CFLPEDevice : public RUDXmlNode {
public:
    explicit CFLPEDevice(RUDXmlNode* parent);
    ~CFLPEDevice() override;
    CFLPEDevice* Clone() const;

    int AddInput(const char* id, RUDSpotInput* input);
    int AddOutput(const char* id, RUDSpotOutput* output);

    char id[32] = {};
    NodeRights rights;
    RUDControllerFields fields = {};
    int32_t value[5] = {};
    RUDNodeMap<std::string, RUDSpotInput> inputs;
    RUDNodeMap<std::string, RUDSpotOutput> outputs;
};
