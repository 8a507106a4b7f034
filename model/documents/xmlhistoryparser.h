// The operator's favourites: a tree of folders holding further folders and favourites, each
// favourite naming a channel or device of the organisation by id. Root "history", every node an
// element "favorite"; the CMS keeps it as the user file "favorite.xml". A document with an error
// text (GetLastError). Nodes are reference counted: whoever holds a node in a list holds one
// reference, and a node frees itself with its last release. One thread at a time per tree.
#pragma once

#include <cstdint>
#include <list>

#include "base/ov_api/ov_refcount.h"
#include "model/documents/doccursor.h"
#include "model/documents/xmlerrortext.h"

class TiXmlDocument;
class TiXmlElement;
class XMLDirectory;
class XMLFavorite;

constexpr int32_t kHistoryFolder = 1;
constexpr int32_t kHistoryFavorite = 2;

class XMLHistoryBase : public OV_IAddRefAble {
public:
    XMLHistoryBase(const char* nodeName, int32_t type);  // name cut to 83 characters

    XMLDirectory* GetParent() const { return parent; }

    char name[84] = {};
    int32_t xmltype;  // 1 folder, 2 favourite; the reader makes a folder of anything but 2
    int32_t spare = 0;
    XMLDirectory* parent = nullptr;  // the folder holding the node; none at the top level
};

class XMLFavorite : public XMLHistoryBase {
public:
    XMLFavorite(const char* nodeName, int32_t type) : XMLHistoryBase(nodeName, type) {}

    int32_t favtype = 0;  // kind of the named object, as the favourites view assigns it
    char id[32] = {};
    int32_t chlnum = 0;
};

// The nodes one holder (a folder or the top level) keeps, one reference each, with its cursor.
class XMLHistoryList {
public:
    explicit XMLHistoryList(XMLDirectory* holder) : holder_(holder) {}
    ~XMLHistoryList();
    XMLHistoryList(const XMLHistoryList&) = delete;
    XMLHistoryList& operator=(const XMLHistoryList&) = delete;

    bool HasDirectory(const char* name) const;
    bool HasFavorite(const char* id) const;
    XMLDirectory* FindDirectory(const char* name);  // the last match
    XMLFavorite* FindFavorite(const char* id);      // the first match
    XMLDirectory* AddDirectory(const char* name, int32_t xmltype);
    XMLFavorite* AddFavorite(const char* name, int32_t xmltype, const char* id, int32_t favtype, int32_t chlnum);
    int DeleteItem(XMLHistoryBase* node);
    void Clear();
    XMLHistoryBase* GetFirstItem();
    XMLHistoryBase* GetNextItem();
    int DetachItem(XMLHistoryBase* node);
    void AppendItem(XMLHistoryBase* node);
    int InsertItemAfter(XMLHistoryBase* node, XMLHistoryBase* existing);
    bool Empty() const { return items_.empty(); }

private:
    using Items = std::list<XMLHistoryBase*>;
    void Append(XMLHistoryBase* node);

    XMLDirectory* holder_;
    Items items_;
    docxml::Cursor<Items> cursor_;
};

class XMLDirectory : public XMLHistoryBase {
public:
    XMLDirectory(const char* nodeName, int32_t type) : XMLHistoryBase(nodeName, type), children_(this) {}
    ~XMLDirectory() override;

    bool HasDirectory(const char* n) const { return children_.HasDirectory(n); }
    bool HasFavorite(const char* i) const { return children_.HasFavorite(i); }
    XMLDirectory* FindDirectory(const char* n) { return children_.FindDirectory(n); }
    XMLFavorite* FindFavorite(const char* i) { return children_.FindFavorite(i); }
    XMLDirectory* AddDirectory(const char* n, int32_t type) { return children_.AddDirectory(n, type); }
    XMLFavorite* AddFavorite(const char* n, int32_t type, const char* i, int32_t fav, int32_t chl)
    {
        return children_.AddFavorite(n, type, i, fav, chl);
    }
    int DeleteItem(XMLHistoryBase* node) { return children_.DeleteItem(node); }
    void Clear() { children_.Clear(); }
    XMLHistoryBase* GetFirstItem() { return children_.GetFirstItem(); }
    XMLHistoryBase* GetNextItem() { return children_.GetNextItem(); }
    int DetachItem(XMLHistoryBase* node) { return children_.DetachItem(node); }
    void AppendItem(XMLHistoryBase* node) { children_.AppendItem(node); }
    int InsertItemAfter(XMLHistoryBase* node, XMLHistoryBase* existing)
    {
        return children_.InsertItemAfter(node, existing);
    }

private:
    XMLHistoryList children_;
};

class XMLHistoryParser {
public:
    // Folders deeper than this are kept, but their children are not read: the tree is freed and
    // printed recursively, and a real favourites tree is nowhere near as deep.
    static constexpr int kMaxReadDepth = 256;

    XMLHistoryParser() = default;
    ~XMLHistoryParser();
    XMLHistoryParser(const XMLHistoryParser&) = delete;
    XMLHistoryParser& operator=(const XMLHistoryParser&) = delete;

    // 0, -101, -102, -201, -202 (an attribute missing at the top level). The tree is emptied first.
    // An attribute missing inside a folder ends that folder only and sets the error text.
    int ParseString(const char* text);
    int SaveFile(const char* path);
    int ToString(char* buffer, int size, int* length);
    const char* GetLastError() const { return error_.Get(); }

    bool HasDirectory(const char* n) const { return top_.HasDirectory(n); }
    bool HasFavorite(const char* i) const { return top_.HasFavorite(i); }
    XMLDirectory* FindDirectory(const char* n) { return top_.FindDirectory(n); }
    XMLFavorite* FindFavorite(const char* i) { return top_.FindFavorite(i); }
    XMLDirectory* AddDirectory(const char* n, int32_t type) { return top_.AddDirectory(n, type); }
    XMLFavorite* AddFavorite(const char* n, int32_t type, const char* i, int32_t fav, int32_t chl)
    {
        return top_.AddFavorite(n, type, i, fav, chl);
    }
    int DeleteItem(XMLHistoryBase* node) { return top_.DeleteItem(node); }
    void Clear() { top_.Clear(); }
    XMLHistoryBase* GetFirstItem() { return top_.GetFirstItem(); }
    XMLHistoryBase* GetNextItem() { return top_.GetNextItem(); }
    int DetachItem(XMLHistoryBase* node) { return top_.DetachItem(node); }
    void AppendItem(XMLHistoryBase* node) { top_.AppendItem(node); }
    int InsertItemAfter(XMLHistoryBase* node, XMLHistoryBase* existing) { return top_.InsertItemAfter(node, existing); }

private:
    // Reads one "favorite" element into the folder (the top level for null); -202 when an
    // attribute is missing.
    int ReadNode(TiXmlElement* e, XMLDirectory* folder, int depth);
    void ReadFolder(TiXmlElement* e, XMLDirectory* folder, int depth);
    int Build(TiXmlDocument* doc);

    XMLHistoryList top_{nullptr};
    XMLErrorText error_;
};
