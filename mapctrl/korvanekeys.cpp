/*
 * Builds the text keys that name map nodes across nested domains, and turns such keys back into a
 * plain id and a domain. A key is the element id plus the numbers of its domains from the inside
 * out, so camera 1001 in domain 12 inside domain 7 is 1001@012@007. ResolveNodeKey undoes this: it
 * peels the numbers off and walks from the own root map through each domain's document. The tree
 * searches go depth first and return pointers into the loaded maps, which the callers do not own.
 */
#include "mapctrl/korvanekeys.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mapctrl/korvaneids.h"
#include "mapctrl/xmlmapparser.h"

namespace qel::korvane {

namespace {

// The first element of a kind on one map with that id.
const void* FindOnMap(XMLMapItem* map, int type, const std::string& id)
{
    // The four camera kinds share one lookup by id alone, so asking for a fixed camera also finds
    // a speed dome with that id.
    const char* text = id.c_str();
    switch (type) {
        case kNodeCamera:
        case kNodeSpeedDome:
        case kNodeHemisphere:
        case kNodeIpCamera:
            return map->FindCamera(text);
        case kNodeAlarmDev:
            return map->FindAlarmDev(text);
        case kNodeDoor:
            return map->FindDoor(text);
        case kNodeAlarmInput:
            return map->FindAlarmInput(text);
        case kNodeAlarmOutput:
            return map->FindAlarmOutput(text);
        case kNodeSpotInput:
            return map->FindSpotInput(text);
        case kNodeSpotOutput:
            return map->FindSpotOutput(text);
        default:
            return nullptr;
    }
}

}  // namespace

// Numbers are padded to at least three digits and longer ones are kept whole: 7 gives 007 and 1234
// stays 1234. With a null domain the result is -1 and prefix is left untouched.
int BuildDomainPrefix(const XMLDomain* domain, std::string* prefix)
{
    if (domain == nullptr)
        return -1;
    prefix->clear();
    char number[32];
    for (const XMLDomain* d = domain; d != nullptr; d = d->enclosing) {
        std::snprintf(number, sizeof number, "%.3lu", static_cast<unsigned long>(static_cast<unsigned>(d->id)));
        if (!prefix->empty())
            *prefix += '@';
        *prefix += number;
    }
    return 0;
}

int BuildNodeKey(const char* elementId, const XMLDomain* domain, int type, std::string* key)
{
    if (elementId == nullptr)
        return -1;
    std::string prefix;
    if (domain != nullptr)
        BuildDomainPrefix(domain, &prefix);
    const std::string id(elementId);
    switch (type) {
        case kNodeCamera:
        case kNodeSpeedDome:
        case kNodeHemisphere:
        case kNodeIpCamera:
        case kNodeAlarmInput:
        case kNodeAlarmOutput:
        case kNodeDoor:
        case kNodeSpotInput:
        case kNodeSpotOutput:
            *key = prefix.empty() ? id : id + "@" + prefix;
            return 0;
        case kNodeAlarmDev: {
            if (prefix.empty()) {
                *key = id;
                return 0;
            }
            // The numbers go in front of the first 'A': 12A3 in domain 7 becomes 12@007A3. Without
            // an 'A' they go to the front of the id.
            const size_t a = id.find('A');
            const size_t at = a == std::string::npos ? 0 : a;
            *key = id.substr(0, at) + "@" + prefix + id.substr(at);
            return 0;
        }
        default:
            return -1;
    }
}

// Both coordinates are zeroed first, so they are defined even after -1 or -102. A part that is no
// number reads as 0: "a:7" gives 0 and 7.
int ParseNodePos(const char* pos, int* x, int* y)
{
    *x = 0;
    *y = 0;
    if (pos == nullptr)
        return -1;
    const char* colon = std::strchr(pos, ':');
    if (colon == nullptr)
        return -102;
    *x = std::atoi(std::string(pos, colon).c_str());
    *y = std::atoi(colon + 1);
    return 0;
}

namespace {

// fn(the element as its own record) for a node type; null for another type.
template <class F>
const char* WithRecord(const void* element, int type, F fn)
{
    // The cast from void* is right only if type is the kind the element was found under; a wrong
    // type would read another record's layout.
    switch (type) {
        case kNodeCamera:
        case kNodeSpeedDome:
        case kNodeHemisphere:
        case kNodeIpCamera:
            return fn(static_cast<const XMLCamera*>(element));
        case kNodeAlarmDev:
            return fn(static_cast<const XMLAlarmDev*>(element));
        case kNodeDoor:
            return fn(static_cast<const XMLDoor*>(element));
        case kNodeAlarmInput:
            return fn(static_cast<const XMLAlarmInput*>(element));
        case kNodeAlarmOutput:
            return fn(static_cast<const XMLAlarmOutput*>(element));
        case kNodeSpotInput:
            return fn(static_cast<const XMLSpotInput*>(element));
        case kNodeSpotOutput:
            return fn(static_cast<const XMLSpotOutput*>(element));
        default:
            return nullptr;
    }
}

}  // namespace

const char* NodeIdOf(const void* element, int type)
{
    return WithRecord(element, type, [](const auto* record) -> const char* { return record->id; });
}

const char* NodePosOf(const void* element, int type)
{
    return WithRecord(element, type, [](const auto* record) -> const char* { return record->pos; });
}

// Takes the outermost number: 1001@012@007 gives 007 and leaves 1001@012. The rest is written last
// because ResolveNodeKey passes the same string as key and rest.
int SplitLastDomain(const std::string& key, std::string* number, std::string* rest)
{
    const size_t at = key.rfind('@');
    if (at == std::string::npos)
        return -1;
    *number = key.substr(at + 1);
    *rest = key.substr(0, at);
    return 0;
}

int SplitFirstDomain(const std::string& key, std::string* number, std::string* rest)
{
    const size_t at = key.find('@');
    if (key.empty() || at == std::string::npos || at + 1 >= key.size())
        return -1;
    // The number ends at the next '@' or, for the last one, at the 'A' of the device id:
    // 12@012@007A3 gives 012 and leaves 12@007A3, which then gives 007 and leaves 12A3.
    size_t end = key.find('@', at + 1);
    if (end == std::string::npos)
        end = key.find('A', at + 1);
    if (end == std::string::npos)
        return -1;
    *number = key.substr(at + 1, end - at - 1);
    *rest = key.substr(0, at) + key.substr(end);
    return 0;
}

bool ReadDomainNumber(const std::string& text, int* number)
{
    // Nine digits at most keep the value below the int limit, so atoi cannot overflow; signs and
    // blanks are refused too.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *number = std::atoi(text.c_str());
    return true;
}

// GetNextChildMap takes no position, so the walk depends on state kept behind the call. Collecting
// the children first lets callers recurse or return early without disturbing it.
std::vector<XMLMapItem*> ChildMapsOf(XMLMapItem* map)
{
    std::vector<XMLMapItem*> children;
    for (XMLMapItem* child = map->GetFirstChildMap(); child != nullptr; child = map->GetNextChildMap())
        children.push_back(child);
    return children;
}

// The map itself is tried before its children, so with duplicate ids the first in that order wins.
// The owner is written only on success.
const void* FindNodeInTree(XMLMapItem* map, int type, const std::string& id, XMLMapItem** owner)
{
    if (map == nullptr)
        return nullptr;
    if (const void* found = FindOnMap(map, type, id)) {
        *owner = map;
        return found;
    }
    for (XMLMapItem* child : ChildMapsOf(map))
        if (const void* found = FindNodeInTree(child, type, id, owner))
            return found;
    return nullptr;
}

// The starting map is never compared with the id; a caller that may mean the root has to check it
// first.
XMLMapItem* FindSubMap(XMLMapItem* map, int id)
{
    if (map == nullptr)
        return nullptr;
    if (XMLMapItem* child = map->FindChildMap(id))
        return child;
    for (XMLMapItem* child : ChildMapsOf(map))
        if (XMLMapItem* found = FindSubMap(child, id))
            return found;
    return nullptr;
}

// Number 0 stands for no domain. The search stays within one document; ResolveNodeKey makes the
// step into a domain's own maps.
XMLDomain* FindDomainNode(XMLMapItem* map, int number)
{
    if (number == 0 || map == nullptr)
        return nullptr;
    if (XMLDomain* domain = map->FindDomain(number))
        return domain;
    for (XMLMapItem* child : ChildMapsOf(map))
        if (XMLDomain* found = FindDomainNode(child, number))
            return found;
    return nullptr;
}

// Returns -1 for an empty key, -2 when a number is unreadable or its domain is not found, and -3
// when the domain has no loaded map. After -2 or -3 domain may still hold an outer level that did
// resolve, so use it only on 0.
int ResolveNodeKey(XMLMapItem* ownRoot, const std::string& key, bool cameraRule, std::string* plainId,
                   XMLDomain** domain)
{
    *domain = nullptr;
    plainId->clear();
    if (key.empty())
        return -1;
    if (key.find('@') == std::string::npos) {
        *plainId = key;
        return 0;
    }
    auto split = cameraRule ? SplitLastDomain : SplitFirstDomain;
    std::string numberText;
    std::string rest;
    if (split(key, &numberText, &rest) != 0)
        return 0;
    XMLMapItem* from = ownRoot;
    // An alarm device's numbers read inner to outer ("12@012@007A3"): the outermost is looked up
    // first, as for cameras.
    std::vector<std::string> numbers{numberText};
    while (split(rest, &numberText, &rest) == 0)
        numbers.push_back(numberText);
    // SplitFirstDomain collected 012 and then 007, but 12 can only be found inside 7's document,
    // so the order is turned round.
    if (!cameraRule)
        std::reverse(numbers.begin(), numbers.end());
    for (const std::string& text : numbers) {
        int number = 0;
        XMLDomain* found = ReadDomainNumber(text, &number) ? FindDomainNode(from, number) : nullptr;
        if (found == nullptr)
            return -2;
        XMLMapItem* root = found->parser != nullptr ? found->parser->GetFirstMap() : nullptr;
        if (root == nullptr)
            return -3;
        *domain = found;
        // The next number is looked up in this domain's own document: for 1001@012@007, 7 is
        // searched from the own root and 12 from 7's first map.
        from = root;
    }
    *plainId = rest;
    return 0;
}

}  // namespace qel::korvane
