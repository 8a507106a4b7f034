// CKorvaneLocator: locating nodes and sub-maps, the domain documents and their names, the node
// keys' domain parts and the camera lists of a map. The control keeps the state; this class
// holds the code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mapctrl/korvanectrl.h"

class CKorvaneLocator {
public:
    explicit CKorvaneLocator(CKorvaneCtrl& owner) : owner_(owner) {}

    static int SplitLastDomain(const std::string& key, std::string* number, std::string* rest);
    static int SplitFirstDomain(const std::string& key, std::string* number, std::string* rest);
    static const void* FindNodeInTree(XMLMapItem* map, int type, const std::string& id, XMLMapItem** owner);
    static XMLMapItem* FindSubMap(XMLMapItem* map, int id);
    XMLDomain* FindDomainNode(XMLMapItem* map, int number);
    int ResolveNodeKey(const std::string& key, bool cameraRule, std::string* plainId, XMLDomain** domain);
    int32_t LocateToMap(int32_t type, const std::string& id);
    // Repaints a node's icon and label at once.
    void InvalidateNode(int x, int y);
    int16_t LocateSubMap(int16_t mapId, int16_t);
    int32_t LoadDomainXML(const std::string& path, const std::string& domainId);
    // Points a blink entry at its node again after its document was replaced (by its key); drops
    // it when the node is gone.
    void ReattachBlink(const std::string& key);
    int32_t InputDomainNameInfo(const std::string& coding, const std::string& name, int32_t);
    int16_t RefreshCurrentMap();
    int16_t ClearMapCtrl();
    XMLMapItem* MapOfCameraList(int32_t mapId);
    int32_t GetCameraCountInEmap(int32_t mapId, int32_t);
    int32_t GetCameraListInEmap(int32_t mapId, char* list, int32_t size);

private:
    CKorvaneCtrl& owner_;
};
