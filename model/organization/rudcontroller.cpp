/*
 * Builds the controller nodes and deep-copies them with everything below them. Clone of a
 * controller first copies the head that the three kinds share, then clones the children into the
 * new controller's own collections, and last lets CopyTree copy the inherited part. The templates
 * work because the classes use the same member names, so a field added to just one class must be
 * copied in that class's own Clone, as RUDSpotInput does.
 */
#include "model/organization/rudcontroller.h"

#include <new>

#include "model/organization/rudcopy.h"

namespace {

// Clones every child of one collection into another under the child's id.
template <typename Collection>
void CloneChildren(const Collection& source, Collection& target, RUDXmlNode* owner)
{
    // The new key is the id inside the child, not the key it had in source: a child stored under
    // "o1" with an empty id is cloned under "".
    for (const auto& item : source.Items()) {
        auto* clone = item.second->Clone();
        // A refused clone still belongs to this function, so it is deleted here; an accepted one
        // belongs to owner from now on.
        if (clone != nullptr && target.Add(clone->id, clone, owner) != 0)
            delete clone;
    }
}

// Alarm inputs, alarm outputs and spot outputs carry the same fields.
template <typename Point>
Point* ClonePoint(const Point& source)
{
    auto* clone = new (std::nothrow) Point(nullptr);
    if (clone == nullptr)
        return nullptr;
    RUDCopyText(clone->id, source.id);
    RUDCopyText(clone->text32, source.text32);
    RUDCopyText(clone->text256, source.text256);
    // The bound comes from the array itself because its length differs by type: three values for
    // an alarm input, two for an alarm output or a spot point.
    for (size_t i = 0; i < sizeof(source.value) / sizeof(source.value[0]); ++i)
        clone->value[i] = source.value[i];
    return clone;
}

// The three controller kinds share their head: id, carried fields, values and rights.
template <typename Controller>
Controller* CloneControllerHead(const Controller& source)
{
    auto* clone = new (std::nothrow) Controller(nullptr);
    if (clone == nullptr)
        return nullptr;
    RUDCopyText(clone->id, source.id);
    // The struct holds only fixed char arrays, so this one assignment copies them all, and an
    // array added to it is carried along without a change here.
    clone->fields = source.fields;
    // Four values for a door controller, five for an alarm host or a PE device.
    for (size_t i = 0; i < sizeof(source.value) / sizeof(source.value[0]); ++i)
        clone->value[i] = source.value[i];
    clone->rights = source.rights;
    return clone;
}

// Alarm hosts and PE devices: the head, the inputs, the outputs and the tree.
template <typename Controller>
Controller* CloneWithInputsOutputs(const Controller& source)
{
    Controller* clone = CloneControllerHead(source);
    if (clone == nullptr)
        return nullptr;
    CloneChildren(source.inputs, clone->inputs, clone);
    CloneChildren(source.outputs, clone->outputs, clone);
    clone->CopyTree(&source);
    return clone;
}

}  // namespace

RUDDoor::RUDDoor(RUDXmlNode* parent) : RUDXmlNode(RUD_NODE_DOOR, parent) {}

RUDDoor* RUDDoor::Clone() const
{
    auto* clone = new (std::nothrow) RUDDoor(nullptr);
    if (clone == nullptr)
        return nullptr;
    RUDCopyText(clone->id, id);
    RUDCopyText(clone->text256, text256);
    RUDCopyText(clone->text32, text32);
    clone->value[0] = value[0];
    clone->value[1] = value[1];
    clone->CopyTree(this);
    return clone;
}

RUDAlarmInput::RUDAlarmInput(RUDXmlNode* parent) : RUDXmlNode(RUD_NODE_ALARM_INPUT, parent) {}

RUDAlarmInput* RUDAlarmInput::Clone() const
{
    RUDAlarmInput* clone = ClonePoint(*this);
    // ClonePoint copies only the fields of the point classes, so the inherited part has to follow
    // here.
    if (clone != nullptr)
        clone->CopyTree(this);
    return clone;
}

RUDAlarmOutput::RUDAlarmOutput(RUDXmlNode* parent) : RUDXmlNode(RUD_NODE_ALARM_OUTPUT, parent) {}

RUDAlarmOutput* RUDAlarmOutput::Clone() const
{
    RUDAlarmOutput* clone = ClonePoint(*this);
    if (clone != nullptr)
        clone->CopyTree(this);
    return clone;
}

RUDSpotInput::RUDSpotInput(RUDXmlNode* parent) : RUDXmlNode(RUD_NODE_SPOT_INPUT, parent) {}

RUDSpotInput* RUDSpotInput::Clone() const
{
    RUDSpotInput* clone = ClonePoint(*this);
    if (clone == nullptr)
        return nullptr;
    // These fields exist only in spot inputs, so ClonePoint can't copy them.
    for (int i = 0; i < 4; ++i)
        clone->position[i] = position[i];
    clone->extra = extra;
    clone->CopyTree(this);
    return clone;
}

RUDSpotOutput::RUDSpotOutput(RUDXmlNode* parent) : RUDXmlNode(RUD_NODE_SPOT_OUTPUT, parent) {}

RUDSpotOutput* RUDSpotOutput::Clone() const
{
    RUDSpotOutput* clone = ClonePoint(*this);
    if (clone != nullptr)
        clone->CopyTree(this);
    return clone;
}

RUDDoorController::RUDDoorController(RUDXmlNode* parent) : RUDXmlNode(RUD_NODE_DOOR_CONTROLLER, parent) {}

RUDDoorController::~RUDDoorController()
{
    // The controller owns its doors, so a door handed to AddDoor must come from new and must not
    // be deleted by the caller once it was accepted.
    doors.DeleteAll();
}

RUDDoorController* RUDDoorController::Clone() const
{
    RUDDoorController* clone = CloneControllerHead(*this);
    if (clone == nullptr)
        return nullptr;
    CloneChildren(doors, clone->doors, clone);
    clone->CopyTree(this);
    return clone;
}

int RUDDoorController::AddDoor(const char* id, RUDDoor* door)
{
    // When this gives -1 the door was not taken and the caller still has to dispose of it.
    return doors.Add(id, door, this);
}

RUDAlarmController::RUDAlarmController(RUDXmlNode* parent) : RUDXmlNode(RUD_NODE_ALARM_CONTROLLER, parent) {}

RUDAlarmController::~RUDAlarmController()
{
    inputs.DeleteAll();
    outputs.DeleteAll();
}

RUDAlarmController* RUDAlarmController::Clone() const
{
    return CloneWithInputsOutputs(*this);
}

int RUDAlarmController::AddInput(const char* id, RUDAlarmInput* input)
{
    return inputs.Add(id, input, this);
}

int RUDAlarmController::AddOutput(const char* id, RUDAlarmOutput* output)
{
    return outputs.Add(id, output, this);
}

CFLPEDevice::CFLPEDevice(RUDXmlNode* parent) : RUDXmlNode(RUD_NODE_PE_DEVICE, parent) {}

CFLPEDevice::~CFLPEDevice()
{
    inputs.DeleteAll();
    outputs.DeleteAll();
}

CFLPEDevice* CFLPEDevice::Clone() const
{
    return CloneWithInputsOutputs(*this);
}

int CFLPEDevice::AddInput(const char* id, RUDSpotInput* input)
{
    return inputs.Add(id, input, this);
}

int CFLPEDevice::AddOutput(const char* id, RUDSpotOutput* output)
{
    return outputs.Add(id, output, this);
}
