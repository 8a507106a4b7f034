/*
 * Builds and tears down one map of the map tree. Each Add operation checks its required texts,
 * makes a record without throwing when the allocation of the record fails, copies the texts into
 * the record's fixed arrays, points it back at this map and hands it to the keyed table that owns
 * it. The caller gets a borrowed pointer, good until that element is replaced by another with the
 * same key or its collection is cleared. Sub-maps are stored the same way, so destroying a map
 * destroys the whole tree below it.
 */
#include "mapctrl/xmlmapitem.h"

#include <new>

#include "base/ov_api/ov_string.h"

// The link text is not tested for null here; AddChildMap and XMLMapParser::AddRootMap do that
// before they construct a map. A null parent marks a root map.
XMLMapItem::XMLMapItem(int mapId, const char* link, XMLMapItem* parentMap) : id(mapId), parent(parentMap)
{
    // The array has 17 bytes, one more than the pos fields of the devices, so up to 16 bytes of
    // text fit before the terminating zero.
    OV_CopyString(linkPos, link);
}

// The elements go while this map is still whole, so the owner and parent pointers they hold stay
// valid throughout their destructors.
XMLMapItem::~XMLMapItem()
{
    ClearAlarmDevs();
    ClearCameras();
    ClearDomains();
    ClearChildMaps();
    ClearDoors();
    ClearAlarmOutputs();
    ClearAlarmInputs();
    ClearSpotInputs();
    ClearSpotOutputs();
}

std::string XMLMapItem::KeyOf(const char* id)
{
    // This size must equal that of the id arrays in the records. A 40-character id is cut to at
    // most 31 bytes when stored, and the same cut here makes the lookup match; with another size
    // long ids would not be found.
    char key[32] = {};
    // A null id is looked up as an empty text, since a std::string must not be made from null.
    OV_CopyString(key, id != nullptr ? id : "");
    return key;
}

XMLMapItem* XMLMapItem::AddChildMap(int mapId, const char* link)
{
    if (link == nullptr)
        return nullptr;
    // The child keeps a plain pointer to this map, which outlives it as its owner. Adding an id
    // that is already present destroys the earlier sub-map with everything below it.
    std::unique_ptr<XMLMapItem> map(new (std::nothrow) XMLMapItem(mapId, link, this));
    return map ? childMaps_.Store(mapId, std::move(map)) : nullptr;
}

XMLCamera* XMLMapItem::AddCamera(const char* cameraId, int type, int direction, const char* pos)
{
    if (cameraId == nullptr || pos == nullptr)
        return nullptr;
    std::unique_ptr<XMLCamera> e(new (std::nothrow) XMLCamera);
    if (!e)
        return nullptr;
    OV_CopyString(e->id, cameraId);
    e->type = type;
    e->direction = direction;
    OV_CopyString(e->pos, pos);
    e->owner = this;
    // The key comes from the bounded copy, not from the argument, so two ids that differ only
    // beyond the cut are one key and the later camera replaces the earlier.
    return cameras_.Store(e->id, std::move(e));
}

XMLAlarmDev* XMLMapItem::AddAlarmDev(const char* devId, int type, const char* pos)
{
    if (devId == nullptr || pos == nullptr)
        return nullptr;
    std::unique_ptr<XMLAlarmDev> e(new (std::nothrow) XMLAlarmDev);
    if (!e)
        return nullptr;
    OV_CopyString(e->id, devId);
    e->type = type;
    OV_CopyString(e->pos, pos);
    e->owner = this;
    return alarmDevs_.Store(e->id, std::move(e));
}

// Domains are keyed by number, so no text is cut for the key. The new record already has a parser
// of its own, but nothing is loaded into it here.
XMLDomain* XMLMapItem::AddDomain(int domainId, const char* title, const char* pos)
{
    if (pos == nullptr)
        return nullptr;
    std::unique_ptr<XMLDomain> e(new (std::nothrow) XMLDomain);
    if (!e)
        return nullptr;
    e->id = domainId;
    OV_CopyString(e->pos, pos);
    // Without a title the field keeps the zeros it was initialised with, which read as an empty
    // text.
    if (title != nullptr)
        OV_CopyString(e->title, title);
    e->owner = this;
    return domains_.Store(domainId, std::move(e));
}

// Unlike a camera or an alarm device, a door may lack a position: only the two ids are required,
// and a null title or pos is stored as empty.
XMLDoor* XMLMapItem::AddDoor(const char* doorId, const char* physicalid, const char* title, const char* pos, int type,
                             int num)
{
    if (doorId == nullptr || physicalid == nullptr)
        return nullptr;
    std::unique_ptr<XMLDoor> e(new (std::nothrow) XMLDoor);
    if (!e)
        return nullptr;
    OV_CopyString(e->id, doorId);
    e->num = num;
    e->type = type;
    OV_CopyString(e->title, title != nullptr ? title : "");
    OV_CopyString(e->physicalid, physicalid);
    OV_CopyString(e->pos, pos != nullptr ? pos : "");
    e->owner = this;
    return doors_.Store(e->id, std::move(e));
}

XMLAlarmOutput* XMLMapItem::AddAlarmOutput(const char* outId, const char* physicalid, const char* title,
                                           const char* pos, int type, int num)
{
    if (outId == nullptr || physicalid == nullptr)
        return nullptr;
    std::unique_ptr<XMLAlarmOutput> e(new (std::nothrow) XMLAlarmOutput);
    if (!e)
        return nullptr;
    OV_CopyString(e->id, outId);
    OV_CopyString(e->physicalid, physicalid);
    OV_CopyString(e->title, title != nullptr ? title : "");
    e->type = type;
    e->num = num;
    OV_CopyString(e->pos, pos != nullptr ? pos : "");
    e->owner = this;
    return alarmOutputs_.Store(e->id, std::move(e));
}

// Here num comes before type, the reverse of AddDoor, AddAlarmOutput and AddAlarmInput. Both are
// int, so the compiler accepts a swapped call.
XMLSpotInput* XMLMapItem::AddSpotInput(const char* inId, const char* physicalid, const char* title, const char* pos,
                                       int num, int type, int storespantime, double changerate, double level1,
                                       double level2, double level3)
{
    if (inId == nullptr || physicalid == nullptr)
        return nullptr;
    std::unique_ptr<XMLSpotInput> e(new (std::nothrow) XMLSpotInput);
    if (!e)
        return nullptr;
    OV_CopyString(e->id, inId);
    OV_CopyString(e->physicalid, physicalid);
    OV_CopyString(e->title, title != nullptr ? title : "");
    e->type = type;
    e->storespantime = storespantime;
    e->changerate = changerate;
    e->level1 = level1;
    e->level2 = level2;
    e->level3 = level3;
    e->num = num;
    OV_CopyString(e->pos, pos != nullptr ? pos : "");
    e->owner = this;
    return spotInputs_.Store(e->id, std::move(e));
}

XMLAlarmInput* XMLMapItem::AddAlarmInput(const char* inId, const char* physicalid, const char* title, const char* pos,
                                         int type, int num, int level)
{
    if (inId == nullptr || physicalid == nullptr)
        return nullptr;
    std::unique_ptr<XMLAlarmInput> e(new (std::nothrow) XMLAlarmInput);
    if (!e)
        return nullptr;
    OV_CopyString(e->id, inId);
    OV_CopyString(e->physicalid, physicalid);
    OV_CopyString(e->title, title != nullptr ? title : "");
    e->type = type;
    e->level = level;
    e->num = num;
    OV_CopyString(e->pos, pos != nullptr ? pos : "");
    e->owner = this;
    return alarmInputs_.Store(e->id, std::move(e));
}

// Takes num before type as AddSpotInput does, not in the order of AddAlarmOutput.
XMLSpotOutput* XMLMapItem::AddSpotOutput(const char* outId, const char* physicalid, const char* title, const char* pos,
                                         int num, int type)
{
    if (outId == nullptr || physicalid == nullptr)
        return nullptr;
    std::unique_ptr<XMLSpotOutput> e(new (std::nothrow) XMLSpotOutput);
    if (!e)
        return nullptr;
    OV_CopyString(e->id, outId);
    OV_CopyString(e->physicalid, physicalid);
    OV_CopyString(e->title, title != nullptr ? title : "");
    e->type = type;
    e->num = num;
    OV_CopyString(e->pos, pos != nullptr ? pos : "");
    e->owner = this;
    return spotOutputs_.Store(e->id, std::move(e));
}
