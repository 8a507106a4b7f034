// CKorvaneMaps: loading and switching the map control's maps: the document read, a map's nodes
// placed, its picture fetched (or the placeholder), the node keys and picture paths built, the
// back, forward and first map of the history. The control keeps the state; this class holds the
// code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mapctrl/korvanectrl.h"

class CKorvaneMaps {
public:
    explicit CKorvaneMaps(CKorvaneCtrl& owner) : owner_(owner) {}

    static int BuildDomainPrefix(const XMLDomain* domain, std::string* prefix);
    int BuildNodeKey(const char* elementId, XMLDomain* domain, int type, std::string* key) const;
    static int ParseNodePos(const char* pos, int* x, int* y);
    std::string MapName(XMLMapItem* map, XMLDomain* domain) const;
    int BuildMapPath(std::string* path);
    int FillMapNodes(XMLMapItem* map);
    int32_t LoadXMLFile(const std::string& path);
    int ShowMap(XMLMapItem* map, bool force);
    int FetchMapPicture(const std::string& fileName);
    bool LoadPictureFile(const std::string& path, CBitmap* bitmap, int* width, int* height);
    int ShowPlaceholder(XMLMapItem* map, int state);
    void OnFormerMap();
    void OnAfterMap();
    void OnFirstMap();
    static int MakeDirs(const std::string& path);
    bool DeleteFolder(const std::string& path);

private:
    CKorvaneCtrl& owner_;
};
