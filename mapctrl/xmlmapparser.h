// The reader of the map document: the image table (the pictures of the maps and their base URL)
// and the root map with its nested sub-maps and devices.
//
// Threads: the control's thread only.
#pragma once

#include <cstddef>
#include <map>
#include <memory>

#include "mapctrl/xmlmapitem.h"

class TiXmlElement;

// Result codes of LoadFile.
constexpr int kMapInvalidParam = -101;
constexpr int kMapLoadFailed = -102;
constexpr int kMapNoRootPath = -201;
constexpr int kMapNoAttribute = -202;

// Sub-maps nested deeper than this refuse the whole document as unreadable: the document comes
// from a server, and the model is read recursively.
constexpr int kMapMaxNesting = 64;

class XMLMapParser {
public:
    XMLMapParser();
    virtual ~XMLMapParser();
    XMLMapParser(const XMLMapParser&) = delete;
    XMLMapParser& operator=(const XMLMapParser&) = delete;

    // Clears both tables and reads the document at path: 0 (also when a map's reading stopped
    // early, then with an error text) or a negative code above.
    int LoadFile(const char* path);
    // The reading of LoadFile after the file has been read into memory.
    int LoadText(const char* text, size_t length);

    XMLMapItem* GetFirstMap();
    XMLImage* FindImage(int id) const;
    void ClearMaps();
    void ClearImages();

    char imgRoot[1024] = {};    // base URL of the pictures; kept until a document supplies one
    char errorText[1024] = {};  // the last failure; a successful load leaves it
    int imageSetId = 1;

    const std::map<int, std::unique_ptr<XMLImage>>& Images() const { return images_; }

private:
    int ParseMapInfo(const TiXmlElement* mapInfo);
    int ParseMap(const TiXmlElement* element, XMLMapItem* map);
    XMLMapItem* AddRootMap(const char* linkPos, int id);
    XMLImage* AddImage(int id, const char* name, const char* title, const char* image);
    // Sets the error text for a missing attribute and returns kMapNoAttribute.
    int MissingAttribute(const char* name);

    std::map<int, std::unique_ptr<XMLMapItem>> maps_;
    std::map<int, std::unique_ptr<XMLMapItem>>::iterator mapCursor_;
    std::map<int, std::unique_ptr<XMLImage>> images_;
};
