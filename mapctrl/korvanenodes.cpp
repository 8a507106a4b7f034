/*
 * Sorts map nodes into kinds and does the bulk work on their display and selection lists. A node
 * type becomes a kind in KindOfType, and NodeSlot turns the kind into the index of its list. Reads
 * and changes of records go through the header's Walk functions, so they happen under that list's
 * lock. The selection lists hold model elements rather than records, so a record is looked up
 * again by its element whenever the selection is used.
 */
#include "mapctrl/korvanenodes.h"

#include <cassert>

#include "mapctrl/korvaneids.h"

using namespace qel::korvane;

CMapNodes::Kind CMapNodes::KindOfType(int type)
{
    // Tested before the switch because the camera types share one list.
    if (IsCameraType(type))
        return kCameras;
    switch (type) {
        case kNodeAlarmDev:
            return kAlarmDevs;
        case kNodeDoor:
            return kDoors;
        case kNodeAlarmInput:
            return kAlarmInputs;
        case kNodeAlarmOutput:
            return kAlarmOutputs;
        case kNodeSpotInput:
            return kSpotInputs;
        case kNodeSpotOutput:
            return kSpotOutputs;
        default:
            return kKindCount;
    }
}

// Sub-maps and domain links have lists of their own, so slots and enum values differ: kDoors is 6
// in the enum but slot 4 of the seven in nodes_.
size_t CMapNodes::NodeSlot(Kind kind)
{
    switch (kind) {
        case kCameras:
            return 0;
        case kAlarmDevs:
            return 1;
        case kAlarmInputs:
            return 2;
        case kAlarmOutputs:
            return 3;
        case kDoors:
            return 4;
        case kSpotInputs:
            return 5;
        case kSpotOutputs:
            return 6;
        default:
            // With NDEBUG the assert vanishes and slot 0, the cameras, is used, so callers rule
            // out other kinds first.
            assert(false && "not a kind of node records");
            return 0;
    }
}

std::vector<MapNodeView> CMapNodes::Nodes(Kind kind)
{
    if (kind == kSubMaps || kind == kDomains || kind == kKindCount)
        return {};
    // The lambda returns by value, so the copy is made before the lock is released.
    return WalkNodes(kind, [](std::vector<MapNodeView>& items) { return items; });
}

std::vector<MapLinkView> CMapNodes::SubMaps()
{
    return WalkSubMaps([](std::vector<MapLinkView>& items) { return items; });
}

void CMapNodes::Clear(Kind kind)
{
    Walk(kind, [](auto& items) { items.clear(); });
}

void CMapNodes::ClearAll(bool withDomains)
{
    for (int k = 0; k < kKindCount; ++k)
        if (withDomains || k != kDomains)
            Clear(static_cast<Kind>(k));
}

void CMapNodes::Replace(Kind kind, std::vector<MapNodeView> items)
{
    // Selections stay as they are; elements without a record in the new list are skipped when
    // looked up.
    WalkNodes(kind, [&](std::vector<MapNodeView>& list) { list = std::move(items); });
}

void CMapNodes::ReplaceSubMaps(std::vector<MapLinkView> items)
{
    WalkSubMaps([&](std::vector<MapLinkView>& list) { list = std::move(items); });
}

void CMapNodes::ReplaceDomains(std::vector<DomainLinkView> items)
{
    WalkDomains([&](std::vector<DomainLinkView>& list) { list = std::move(items); });
}

void CMapNodes::ClearSelections(bool withDomains)
{
    for (int k = 0; k < kKindCount; ++k)
        if (withDomains || k != kDomains)
            selected_[k].clear();
}

void CMapNodes::UnselectAll()
{
    // In the order the selection is drawn plain again.
    static constexpr Kind kOrder[] = {kCameras,     kAlarmDevs,    kSubMaps,     kDomains,   kDoors,
                                      kAlarmInputs, kAlarmOutputs, kSpotOutputs, kSpotInputs};
    for (Kind kind : kOrder)
        Walk(kind, [&](auto& items) {
            for (const void* element : selected_[kind])
                if (auto* record = FindRecord(items, element))
                    record->selected = 0;
        });
    // Emptied last, because the loop above finds the flagged records through these lists.
    for (auto& selection : selected_)
        selection.clear();
}

std::string CMapNodes::SelectedNodeList()
{
    std::string text;
    for (Kind kind : kNodeKinds)
        WalkNodes(kind, [&](std::vector<MapNodeView>& items) {
            for (const void* element : selected_[kind])
                if (const MapNodeView* view = FindRecord(items, element))
                    text += view->key + "#";
        });
    return text;
}

void CMapNodes::SelectWhere(const std::function<bool(const MapNodeView&)>& inFrame)
{
    for (Kind kind : kNodeKinds)
        WalkNodes(kind, [&](std::vector<MapNodeView>& items) {
            for (MapNodeView& view : items)
                if (inFrame(view)) {
                    // inFrame runs under the list's lock, and a record already selected is
                    // appended again.
                    view.selected = 1;
                    selected_[kind].push_back(view.element);
                }
        });
}

int CMapNodes::SetSelectedFlag(Kind kind, size_t index, int selected)
{
    if (kind == kKindCount)
        return -1;
    return Walk(kind, [&](auto& items) {
        // Both returns are int for all three record types, which Walk's deduced return type
        // requires.
        if (index >= items.size())
            return -1;
        items[index].selected = selected;
        return 0;
    });
}
