// The nodes of the map the control shows: one display list per kind (cameras, sub-map links,
// alarm devices, domain links, alarm inputs, alarm outputs, doors, spot inputs, spot outputs) and
// one selection list per kind, the model elements selected in the order they were. Records point
// into the map model; the control empties the lists before a model is rebuilt or cleared.
//
// Threads: the control's thread. Each display list has its own re-entrant lock and is walked only
// through Walk, under that lock: a host called from an event fired inside a walk may take it again
// (and rebuild the list, so a walker finds its records again after each event). The selection
// lists belong to the control's thread alone.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/ov_api/ov_mutex.h"
#include "mapctrl/xmlmapitem.h"

// One shown camera, alarm device, door, alarm input, alarm output, spot input or spot output.
struct MapNodeView {
    int x = 0;
    int y = 0;
    int selected = 0;
    std::string key;
    const void* element = nullptr;  // the model element of its kind
    int type = 0;                   // the element's own type (MapNodeType)
    std::string name;
    int typeOverride = 0;
    int state = 0;  // 2 marked, 3 blinking, 1 blinking stopped
    std::string extra;
};

// A sub-map icon on its parent map.
struct MapLinkView {
    int x = 0;
    int y = 0;
    int selected = 0;
    XMLMapItem* map = nullptr;
    int blink = 0;
};

// A link to another domain's map document.
struct DomainLinkView {
    int x = 0;
    int y = 0;
    int selected = 0;
    XMLDomain* domain = nullptr;
};

// The model element a record stands for (the selection lists hold these).
inline const void* ElementOf(const MapNodeView& view)
{
    return view.element;
}
inline const void* ElementOf(const MapLinkView& link)
{
    return link.map;
}
inline const void* ElementOf(const DomainLinkView& link)
{
    return link.domain;
}
// The record of a list that stands for element, or null.
template <class T>
T* FindRecord(std::vector<T>& items, const void* element)
{
    for (T& item : items)
        if (ElementOf(item) == element)
            return &item;
    return nullptr;
}

class CMapNodes {
public:
    // The kinds, in the control's declaration order.
    enum Kind {
        kCameras,
        kSubMaps,
        kAlarmDevs,
        kDomains,
        kAlarmInputs,
        kAlarmOutputs,
        kDoors,
        kSpotInputs,
        kSpotOutputs,
        kKindCount
    };
    // The kinds of MapNodeView records, in the order the selection and the camera lists name them.
    static constexpr Kind kNodeKinds[] = {kCameras,      kAlarmDevs,  kDoors,      kAlarmInputs,
                                          kAlarmOutputs, kSpotInputs, kSpotOutputs};

    // The list of a node type's records (every camera type shares one); kKindCount for a type
    // without a MapNodeView list.
    static Kind KindOfType(int type);

    // fn(items) under the kind's lock, for a kind of MapNodeView records, the sub-map links or the
    // domain links; fn's result is the walk's.
    template <class F>
    auto WalkNodes(Kind kind, F&& fn)
    {
        List<MapNodeView>& list = nodes_[NodeSlot(kind)];
        OV_Guard<OV_Mutex> guard(list.lock);
        return fn(list.items);
    }
    template <class F>
    auto WalkSubMaps(F&& fn)
    {
        OV_Guard<OV_Mutex> guard(subMaps_.lock);
        return fn(subMaps_.items);
    }
    template <class F>
    auto WalkDomains(F&& fn)
    {
        OV_Guard<OV_Mutex> guard(domains_.lock);
        return fn(domains_.items);
    }
    // The same for any kind: fn takes a std::vector of any of the three records.
    template <class F>
    auto Walk(Kind kind, F&& fn)
    {
        if (kind == kSubMaps)
            return WalkSubMaps(fn);
        if (kind == kDomains)
            return WalkDomains(fn);
        return WalkNodes(kind, fn);
    }

    // Copies, for whoever only looks.
    std::vector<MapNodeView> Nodes(Kind kind);
    std::vector<MapLinkView> SubMaps();

    // Empties one kind's list, or every list (the domain links too when withDomains).
    void Clear(Kind kind);
    void ClearAll(bool withDomains);
    // Puts a new list in place of one kind's.
    void Replace(Kind kind, std::vector<MapNodeView> items);
    void ReplaceSubMaps(std::vector<MapLinkView> items);
    void ReplaceDomains(std::vector<DomainLinkView> items);

    // The selection lists: emptied (the domain links' too when withDomains), records left as they are.
    void ClearSelections(bool withDomains);
    // Appends element to its kind's selection (a record selected twice is listed twice).
    void AddSelected(Kind kind, const void* element) { selected_[kind].push_back(element); }
    // Every selected record's flag cleared, then every selection list emptied.
    void UnselectAll();
    size_t SelectedCount(Kind kind) const { return selected_[kind].size(); }
    // "key#" for every selected camera, alarm device, door, input, output and spot, by kind and in
    // selection order.
    std::string SelectedNodeList();
    // Marks selected (again) every record of the node kinds for which inFrame holds.
    void SelectWhere(const std::function<bool(const MapNodeView&)>& inFrame);
    // Sets a record's selected flag only; -1 out of range.
    int SetSelectedFlag(Kind kind, size_t index, int selected);

private:
    template <class T>
    struct List {
        OV_Mutex lock;
        std::vector<T> items;
    };
    static size_t NodeSlot(Kind kind);

    List<MapNodeView> nodes_[7];  // by NodeSlot
    List<MapLinkView> subMaps_;
    List<DomainLinkView> domains_;
    std::vector<const void*> selected_[kKindCount];
};
