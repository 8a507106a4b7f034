// How the map control names its nodes towards the host, and its searches over a map model: node
// keys with their domain numbers ("1001@007", "12@007A3"), a domain's prefix, the two rules that
// read a key's domain part back, a node's position on its picture, and the node, sub-map and
// domain searches down a map tree. Plain functions over the model; no state.
#pragma once

#include <string>
#include <vector>

#include "mapctrl/xmlmapitem.h"

namespace qel::korvane {

// The domain part of keys: the domain's number ("%.3lu"), then "@" and each enclosing domain's
// number, outward. 0, or -1 without a domain.
int BuildDomainPrefix(const XMLDomain* domain, std::string* prefix);
// The key of a node of that type with that id in domain's document (none: the control's own):
// 0, or -1 for a type without keys or no id.
int BuildNodeKey(const char* elementId, const XMLDomain* domain, int type, std::string* key);
// A position text "X:Y": 0; -1 without a text, -102 without ":" (both read as 0, 0).
int ParseNodePos(const char* pos, int* x, int* y);
// The id and the position text of a model element of a node type (null for another type).
const char* NodeIdOf(const void* element, int type);
const char* NodePosOf(const void* element, int type);

// The domain part of a key: the camera rule takes the text after the last "@", the rule of the
// other kinds the text between the first "@" and the next "@" (else the next "A"), taken out of
// the key. 0 with the number's text and the rest, or -1.
int SplitLastDomain(const std::string& key, std::string* number, std::string* rest);
int SplitFirstDomain(const std::string& key, std::string* number, std::string* rest);
// The number of a domain in a key: decimal digits only.
bool ReadDomainNumber(const std::string& text, int* number);

// A map's child maps, collected first (a walk below them uses their own cursors).
std::vector<XMLMapItem*> ChildMapsOf(XMLMapItem* map);
// The node of a kind with that id on map or, depth first, below it; *owner its map.
const void* FindNodeInTree(XMLMapItem* map, int type, const std::string& id, XMLMapItem** owner);
// The map with that id below map, at any depth (map itself is not compared).
XMLMapItem* FindSubMap(XMLMapItem* map, int id);
// The domain link with that number on map or below it; none for number 0 or no map.
XMLDomain* FindDomainNode(XMLMapItem* map, int number);
// The plain id and the domain (none: the own document, whose root is ownRoot) a key names, its
// domain numbers read by the camera rule or the other kinds' rule, the outermost looked up first.
// 0; -1 an empty key, -2 a number that names no domain link, -3 a domain whose document has no
// map. A key whose domain part does not follow the rule gives 0 with an empty plain id.
int ResolveNodeKey(XMLMapItem* ownRoot, const std::string& key, bool cameraRule, std::string* plainId,
                   XMLDomain** domain);

}  // namespace qel::korvane
