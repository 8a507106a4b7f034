/*
 * Folds one organisation tree into another by walking the incoming nodes and looking up each one's
 * counterpart in the resident tree by id. MergeOrganization hands both roots to MergeChildren,
 * which calls MergeDepartment for a department found on both sides; that calls MergeChildren again
 * for the level below, so the two recurse down the departments. Regions are handled only under
 * departments, through MergeRegion and MergeRegionDevice down to single channels. The walks move
 * cursors kept in the incoming nodes, so nothing else may walk that tree meanwhile.
 */
#include "model/organization/organizationmerge.h"

#include "model/organization/rudcontroller.h"
#include "model/organization/rudcopy.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudmatrix.h"
#include "model/organization/rudorganization.h"
#include "model/organization/rudregion.h"
#include "model/organization/rudserver.h"

namespace {

// One device-like collection: walk the incoming children with the incoming node's cursor, OR
// the rights into a resident node of the same id, or add a clone keyed by the stored id.
template <typename Node>
void MergeKind(RUDXmlNode* resident, RUDXmlNode* incoming, Node* (RUDXmlNode::*first)(), Node* (RUDXmlNode::*next)(),
               Node* (RUDXmlNode::*find)(const char*) const, int (RUDXmlNode::*add)(const char*, Node*))
{
    for (Node* node = (incoming->*first)(); node != nullptr; node = (incoming->*next)()) {
        if (Node* existing = (resident->*find)(NodeTextOf(node->id))) {
            // Merge shares the incoming record when the resident node has none yet; otherwise
            // Mutable() first copies a record that other nodes still hold, so granting here
            // changes no other node.
            existing->rights.Merge(node->rights);
            continue;
        }
        Node* clone = node->Clone();
        // The key is the clone's own id as its field holds it, so a later merge finds it under
        // that id. A nonzero result means the resident did not take the clone, which is then still
        // ours to delete.
        if (clone != nullptr && (resident->*add)(NodeTextOf(clone->id), clone) != 0)
            delete clone;
    }
}

void MergeChildren(RUDXmlNode* resident, RUDXmlNode* incoming)
{
    for (RUDDepartment* department = incoming->GetFirstDepartment(); department != nullptr;
         department = incoming->GetNextDepartment()) {
        // The recursion walks the cursors of the department found, not those of incoming, so this
        // loop's position survives it.
        if (RUDDepartment* existing = resident->FindDepartment(department->id))
            MergeDepartment(existing, department);
    }
    MergeKind<RUDDevice>(resident, incoming, &RUDXmlNode::GetFirstDevice, &RUDXmlNode::GetNextDevice,
                         &RUDXmlNode::FindDevice, &RUDXmlNode::AddDevice);
    // Only the device part of a matrix on both sides gains rights; its decoder part stays.
    MergeKind<RUDMatrix>(resident, incoming, &RUDXmlNode::GetFirstMatrix, &RUDXmlNode::GetNextMatrix,
                         &RUDXmlNode::FindMatrix, &RUDXmlNode::AddMatrix);
    // Decoder nodes are of class RUDServer, so the class and the method names differ here.
    MergeKind<RUDServer>(resident, incoming, &RUDXmlNode::GetFirstDecoder, &RUDXmlNode::GetNextDecoder,
                         &RUDXmlNode::FindDecoder, &RUDXmlNode::AddDecoder);
    MergeKind<RUDDoorController>(resident, incoming, &RUDXmlNode::GetFirstDoorController,
                                 &RUDXmlNode::GetNextDoorController, &RUDXmlNode::FindDoorController,
                                 &RUDXmlNode::AddDoorController);
    MergeKind<RUDAlarmController>(resident, incoming, &RUDXmlNode::GetFirstAlarmController,
                                  &RUDXmlNode::GetNextAlarmController, &RUDXmlNode::FindAlarmController,
                                  &RUDXmlNode::AddAlarmController);
    MergeKind<CFLPEDevice>(resident, incoming, &RUDXmlNode::GetFirstPEDevice, &RUDXmlNode::GetNextPEDevice,
                           &RUDXmlNode::FindPEDevice, &RUDXmlNode::AddPEDevice);
}

}  // namespace

int MergeOrganization(RUDOrganization* resident, RUDOrganization* incoming)
{
    if (resident == nullptr || incoming == nullptr)
        return -1;
    // The clones point their texts at incoming's, which the resident tree keeps.
    const rudcopy::TextSharing sharing(*resident, *incoming);
    // The clones are made inside this call, so sharing has to stay in scope until it returns.
    MergeChildren(resident, incoming);
    return 0;
}

int MergeDepartment(RUDDepartment* resident, RUDDepartment* incoming)
{
    if (resident == nullptr || incoming == nullptr)
        return -1;
    MergeChildren(resident, incoming);
    for (RUDRegion* region = incoming->GetFirstRegion(); region != nullptr; region = incoming->GetNextRegion()) {
        if (RUDRegion* existing = resident->FindRegion(region->id)) {
            // A region on both sides keeps its own fields; only what lies below it is merged.
            MergeRegion(existing, region);
            continue;
        }
        RUDRegion* clone = region->Clone();
        if (clone != nullptr && resident->AddRegion(clone->id, clone) != 0)
            clone->release();  // never referenced: this deletes it
    }
    return 0;
}

int MergeRegion(RUDRegion* resident, RUDRegion* incoming)
{
    if (resident == nullptr || incoming == nullptr)
        return -1;
    for (RUDRegionDevice* device = incoming->GetFirstRegionDevice(); device != nullptr;
         device = incoming->GetNextRegionDevice()) {
        if (RUDRegionDevice* existing = resident->FindRegionDevice(device->id)) {
            // No rights are merged at this level: a device already in the region can only gain
            // channels.
            MergeRegionDevice(existing, device);
            continue;
        }
        RUDRegionDevice* clone = device->Clone();
        if (clone != nullptr && resident->AddRegionDevice(clone->id, clone) != 0)
            delete clone;
    }
    return 0;
}

int MergeRegionDevice(RUDRegionDevice* resident, RUDRegionDevice* incoming)
{
    if (resident == nullptr || incoming == nullptr)
        return -1;
    for (RUDRegionChannel* channel = incoming->GetFirstRegionChannel(); channel != nullptr;
         channel = incoming->GetNextRegionChannel()) {
        // Each clone is added before the next lookup, so an id that comes twice in incoming is
        // found the second time and added once.
        if (resident->FindRegionChannel(channel->id) != nullptr)
            continue;
        RUDRegionChannel* clone = channel->Clone();
        if (clone != nullptr)
            resident->AddRegionChannel(clone);
    }
    return 0;
}
