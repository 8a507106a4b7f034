/*
 * Turns a map document into the model of maps, devices and pictures. LoadFile reads the file into
 * memory and passes it to LoadText, which bounds its nesting and has TinyXML parse it;
 * ParseMapInfo then reads the pictures and the root map, and ParseMap fills that map and calls
 * itself for each sub-map. Every load first drops what an earlier one left, so pointers taken from
 * the parser before a load must not be used after it. Failures come back as a code, with errorText
 * holding the wording where one is set.
 */
#include "mapctrl/xmlmapparser.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/log/clogger.h"
#include "base/ov_api/ov_file.h"
#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"
#include "base/xml/xmlsafeparse.h"

namespace {

// MapInfo, Maps, the nested maps and the devices of the deepest one.
constexpr int kMaxXmlDepth = kMapMaxNesting + 3;
// The longest list read below, that of SpotInput, has eleven names. Read does not check the count,
// so a longer list needs a larger value here.
constexpr int kMaxAttributes = 11;
// A map document far larger than any site's is refused rather than held in memory whole.
constexpr size_t kMaxDocumentBytes = 64u << 20;

const char kInvalidParam[] = "Invalid Param";
const char kLoadFileFailed[] = "Load File Failed";
// Used when MapInfo has no Images element.
const char kNoRootPath[] = "Not Found Root Path";

// The required attributes of one element, read in the order given; the first missing one is named.
struct Attributes {
    // These point into the TinyXML document and are valid only while it lives; the Add operations
    // copy the texts into their records.
    const char* values[kMaxAttributes] = {};
    const char* missing = nullptr;

    // Position i in the list is the index later given to values, Int and Real, so reordering names
    // means renumbering the uses. An attribute that is present but empty counts as found. After a
    // failure the values from that position on are null or left from the previous element, so
    // callers return at once.
    bool Read(const TiXmlElement* e, std::initializer_list<const char*> names)
    {
        int i = 0;
        for (const char* name : names) {
            values[i] = e->Attribute(name);
            if (values[i] == nullptr) {
                missing = name;
                return false;
            }
            ++i;
        }
        return true;
    }
    int Int(int i) const { return OV_Atoi(values[i]); }
    // Text that is not a number gives 0 and no error.
    double Real(int i) const { return std::atof(values[i]); }
};

// Levels of "Map" elements from this one down (1 for a map without sub-maps). The text's nesting
// was bounded before TinyXML read it, so the recursion is too.
int MapDepth(const TiXmlElement* map)
{
    int deepest = 0;
    for (const TiXmlElement* e = map->FirstChildElement("Map"); e != nullptr; e = e->NextSiblingElement("Map"))
        deepest = std::max(deepest, MapDepth(e));
    // A map without sub-maps leaves deepest at 0 and gives 1; a map holding one such map gives 2.
    return deepest + 1;
}

// The root map of the document's first MapInfo/Maps, or null.
const TiXmlElement* RootMapElement(const TiXmlDocument& doc)
{
    const TiXmlElement* mapInfo = doc.FirstChildElement("MapInfo");
    const TiXmlElement* maps = mapInfo != nullptr ? mapInfo->FirstChildElement("Maps") : nullptr;
    return maps != nullptr ? maps->FirstChildElement("Map") : nullptr;
}

}  // namespace

// A domain link owns the parser of its own document: made and destroyed with it, here beside the
// parser's own definition.
XMLDomain::XMLDomain() : parser(std::make_unique<XMLMapParser>()) {}

// Defined here because destroying the unique_ptr needs the complete XMLMapParser, which the header
// of the map model only declares.
XMLDomain::~XMLDomain() = default;

XMLMapParser::XMLMapParser() : mapCursor_(maps_.end()) {}

XMLMapParser::~XMLMapParser()
{
    ClearMaps();
    ClearImages();
}

// Returns the code as well as writing the text, so a reader can report the missing attribute and
// leave in one statement.
int XMLMapParser::MissingAttribute(const char* name)
{
    OV_FormatString(errorText, sizeof(errorText), "Not Found Attribute=[%s]", name);
    return kMapNoAttribute;
}

int XMLMapParser::LoadFile(const char* path)
{
    if (path == nullptr) {
        OV_CopyString(errorText, kInvalidParam);
        return kMapInvalidParam;
    }
    // Cleared before the file is read, so a path that cannot be loaded leaves an empty model and
    // not the previous document's maps.
    ClearMaps();
    ClearImages();
    // A folder, a device or an unreadable file is a document that does not load, never an
    // exception out of the host's call.
    std::string text;
    if (const int error = OV_ReadFile(path, kMaxDocumentBytes, &text); error != 0) {
        QEL_LOG(LOG_WARNING, "map document %s: %s", path, std::strerror(error));
        OV_CopyString(errorText, kLoadFileFailed);
        return kMapLoadFailed;
    }
    return LoadText(text.data(), text.size());
}

// The TinyXML document lives only for this call. That is enough, because the model keeps copies of
// its texts and no pointers into it.
int XMLMapParser::LoadText(const char* text, size_t length)
{
    ClearMaps();
    ClearImages();
    TiXmlDocument doc;
    const TiXmlElement* root = nullptr;
    // The order matters: the root is looked up only once the text has parsed. The depth limit on
    // the text alone is not enough, since it leaves one level for devices: a map nested one level
    // too deep but holding no devices would still fit, and MapDepth refuses it. A document without
    // a root map passes here and is judged by ParseMapInfo.
    if (text == nullptr || !XmlParseText(doc, text, length, kMaxXmlDepth) ||
        ((root = RootMapElement(doc)) != nullptr && MapDepth(root) > kMapMaxNesting)) {
        OV_CopyString(errorText, kLoadFileFailed);
        return kMapLoadFailed;
    }
    return ParseMapInfo(doc.FirstChildElement("MapInfo"));
}

// Pictures are read before maps, so a faulty Image element ends the load with no map stored, while
// the pictures before it remain.
int XMLMapParser::ParseMapInfo(const TiXmlElement* mapInfo)
{
    if (mapInfo == nullptr)
        return kMapLoadFailed;
    const TiXmlElement* images = mapInfo->FirstChildElement("Images");
    if (images == nullptr) {
        OV_CopyString(errorText, kNoRootPath);
        return kMapNoRootPath;
    }
    Attributes a;
    if (!a.Read(images, {"id", "imgRoot"}))
        return MissingAttribute(a.missing);
    OV_CopyString(imgRoot, a.values[1]);
    imageSetId = a.Int(0);
    for (const TiXmlElement* e = images->FirstChildElement("Image"); e != nullptr; e = e->NextSiblingElement("Image")) {
        if (!a.Read(e, {"id", "name", "title", "image"}))
            return MissingAttribute(a.missing);
        if (AddImage(a.Int(0), a.values[1], a.values[2], a.values[3]) == nullptr)
            return kMapLoadFailed;
    }
    const TiXmlElement* maps = mapInfo->FirstChildElement("Maps");
    if (maps == nullptr)
        return kMapLoadFailed;
    // A Maps element without a Map is a valid, empty document. Only the first Map is read; sites
    // with several maps nest them below it.
    const TiXmlElement* root = maps->FirstChildElement("Map");
    if (root == nullptr)
        return 0;
    if (!a.Read(root, {"id", "linkPos"}))
        return MissingAttribute(a.missing);
    // The result of ParseMap is not passed on: a root map whose reading stops partway keeps the
    // elements read so far, and the load still returns 0.
    if (XMLMapItem* map = AddRootMap(a.values[1], a.Int(0)))
        ParseMap(root, map);
    return 0;
}

// Reads the children kind by kind, not in document order. The first bad element ends the reading
// of this map, so later kinds and the sub-maps are skipped while everything already added stays.
// Each level of the recursion has its own Attributes, so a sub-map does not disturb its parent's
// values.
int XMLMapParser::ParseMap(const TiXmlElement* element, XMLMapItem* map)
{
    Attributes a;
    for (const TiXmlElement* e = element->FirstChildElement("Camera"); e; e = e->NextSiblingElement("Camera")) {
        if (!a.Read(e, {"id", "type", "direction", "pos"}))
            return MissingAttribute(a.missing);
        if (!map->AddCamera(a.values[0], a.Int(1), a.Int(2), a.values[3]))
            return kMapInvalidParam;
    }
    for (const TiXmlElement* e = element->FirstChildElement("Door"); e; e = e->NextSiblingElement("Door")) {
        if (!a.Read(e, {"id", "physicalid", "title", "pos", "type", "num"}))
            return MissingAttribute(a.missing);
        if (!map->AddDoor(a.values[0], a.values[1], a.values[2], a.values[3], a.Int(4), a.Int(5)))
            return kMapInvalidParam;
    }
    for (const TiXmlElement* e = element->FirstChildElement("AlarmInput"); e; e = e->NextSiblingElement("AlarmInput")) {
        if (!a.Read(e, {"id", "physicalid", "title", "pos", "num", "type", "level"}))
            return MissingAttribute(a.missing);
        // The list names num before type, but AddAlarmInput takes type first, hence 5 before 4.
        if (!map->AddAlarmInput(a.values[0], a.values[1], a.values[2], a.values[3], a.Int(5), a.Int(4), a.Int(6)))
            return kMapInvalidParam;
    }
    for (const TiXmlElement* e = element->FirstChildElement("AlarmOutput"); e;
         e = e->NextSiblingElement("AlarmOutput")) {
        if (!a.Read(e, {"id", "physicalid", "title", "pos", "type", "num"}))
            return MissingAttribute(a.missing);
        if (!map->AddAlarmOutput(a.values[0], a.values[1], a.values[2], a.values[3], a.Int(4), a.Int(5)))
            return kMapInvalidParam;
    }
    for (const TiXmlElement* e = element->FirstChildElement("SpotInput"); e; e = e->NextSiblingElement("SpotInput")) {
        if (!a.Read(e, {"id", "physicalid", "title", "pos", "type", "storespantime", "changerate", "level1", "level2",
                        "level3", "num"}))
            return MissingAttribute(a.missing);
        // Index 10 is num, the last name in the list, which AddSpotInput takes ahead of type at
        // index 4.
        if (!map->AddSpotInput(a.values[0], a.values[1], a.values[2], a.values[3], a.Int(10), a.Int(4), a.Int(5),
                               a.Real(6), a.Real(7), a.Real(8), a.Real(9)))
            return kMapInvalidParam;
    }
    for (const TiXmlElement* e = element->FirstChildElement("SpotOutput"); e; e = e->NextSiblingElement("SpotOutput")) {
        if (!a.Read(e, {"id", "physicalid", "title", "pos", "type", "num"}))
            return MissingAttribute(a.missing);
        // AddSpotOutput takes num before type, so the indexes are the reverse of those for
        // AlarmOutput, although both lists are the same.
        if (!map->AddSpotOutput(a.values[0], a.values[1], a.values[2], a.values[3], a.Int(5), a.Int(4)))
            return kMapInvalidParam;
    }
    for (const TiXmlElement* e = element->FirstChildElement("AlarmDev"); e; e = e->NextSiblingElement("AlarmDev")) {
        if (!a.Read(e, {"id", "type", "pos"}))
            return MissingAttribute(a.missing);
        if (!map->AddAlarmDev(a.values[0], a.Int(1), a.values[2]))
            return kMapInvalidParam;
    }
    for (const TiXmlElement* e = element->FirstChildElement("Domain"); e; e = e->NextSiblingElement("Domain")) {
        if (!a.Read(e, {"id", "pos", "title"}))
            return MissingAttribute(a.missing);
        // AddDomain takes the title before the position, the reverse of the list.
        if (!map->AddDomain(a.Int(0), a.values[2], a.values[1]))
            return kMapInvalidParam;
    }
    // Sub-maps: a failure inside one ends only that one's reading; its siblings are read.
    for (const TiXmlElement* e = element->FirstChildElement("Map"); e; e = e->NextSiblingElement("Map")) {
        // A sub-map lacking its own id or linkPos is a failure of this map, not of the sub-map, so
        // the siblings after it are not read.
        if (!a.Read(e, {"id", "linkPos"}))
            return MissingAttribute(a.missing);
        if (XMLMapItem* child = map->AddChildMap(a.Int(0), a.values[1]))
            ParseMap(e, child);
    }
    return 0;
}

XMLMapItem* XMLMapParser::AddRootMap(const char* linkPos, int id)
{
    if (linkPos == nullptr)
        return nullptr;
    std::unique_ptr<XMLMapItem> map(new (std::nothrow) XMLMapItem(id, linkPos, nullptr));
    if (!map)
        return nullptr;
    XMLMapItem* stored = map.get();
    maps_[id] = std::move(map);
    // Any enumeration under way ends here; GetFirstMap starts a new one.
    mapCursor_ = maps_.end();
    return stored;
}

XMLImage* XMLMapParser::AddImage(int id, const char* name, const char* title, const char* image)
{
    if (name == nullptr || title == nullptr || image == nullptr)
        return nullptr;
    std::unique_ptr<XMLImage> e(new (std::nothrow) XMLImage);
    if (!e)
        return nullptr;
    e->id = id;
    OV_CopyString(e->name, name);
    OV_CopyString(e->title, title);
    OV_CopyString(e->image, image);
    XMLImage* stored = e.get();
    // A repeated id replaces the earlier picture and destroys it, so the last Image with an id is
    // the one FindImage returns.
    images_[id] = std::move(e);
    return stored;
}

// Restarts the parser's single cursor at the lowest map id, so calling it within an enumeration
// starts that one over.
XMLMapItem* XMLMapParser::GetFirstMap()
{
    mapCursor_ = maps_.begin();
    return mapCursor_ == maps_.end() ? nullptr : mapCursor_->second.get();
}

XMLImage* XMLMapParser::FindImage(int id) const
{
    auto it = images_.find(id);
    return it == images_.end() ? nullptr : it->second.get();
}

void XMLMapParser::ClearMaps()
{
    maps_.clear();
    // Clearing invalidates an iterator to any element, so the cursor must be put back to the end
    // before it is used again.
    mapCursor_ = maps_.end();
}

void XMLMapParser::ClearImages()
{
    images_.clear();
    // Back to the value that holds until an Images element supplies its own id.
    imageSetId = 1;
}
