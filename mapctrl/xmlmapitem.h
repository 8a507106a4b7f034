// The map model: one map (`XMLMapItem`) with its nine keyed collections of child maps and
// devices, and the plain records filled once from the map document's attributes. Every text field
// is a bounded copy that always ends with a terminating zero.
//
// Threads: built by `XMLMapParser::LoadFile` and read afterwards on the control's thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

class XMLMapItem;
class XMLMapParser;

struct XMLCamera {
    virtual ~XMLCamera() = default;
    char id[32] = {};
    int type = 0;
    int direction = 0;
    char pos[16] = {};
    XMLMapItem* owner = nullptr;
};

struct XMLDoor {
    virtual ~XMLDoor() = default;
    char id[32] = {};
    int num = 0;
    int type = 0;
    char title[256] = {};
    char physicalid[32] = {};
    char pos[16] = {};
    XMLMapItem* owner = nullptr;
};

struct XMLAlarmInput {
    virtual ~XMLAlarmInput() = default;
    char id[32] = {};
    char physicalid[32] = {};
    char title[256] = {};
    int type = 0;
    int level = 0;
    int num = 0;
    char pos[16] = {};
    XMLMapItem* owner = nullptr;
};

struct XMLAlarmOutput {
    virtual ~XMLAlarmOutput() = default;
    char id[32] = {};
    char physicalid[32] = {};
    char title[256] = {};
    int type = 0;
    int num = 0;
    char pos[16] = {};
    XMLMapItem* owner = nullptr;
};

struct XMLSpotOutput {
    virtual ~XMLSpotOutput() = default;
    char id[32] = {};
    char physicalid[32] = {};
    char title[256] = {};
    int type = 0;
    int num = 0;
    char pos[16] = {};
    XMLMapItem* owner = nullptr;
};

struct XMLSpotInput {
    virtual ~XMLSpotInput() = default;
    char id[32] = {};
    char physicalid[32] = {};
    char title[256] = {};
    int type = 0;
    int storespantime = 0;
    double changerate = 0;
    double level1 = 0;
    double level2 = 0;
    double level3 = 0;
    int num = 0;
    char pos[16] = {};
    XMLMapItem* owner = nullptr;
};

struct XMLAlarmDev {
    virtual ~XMLAlarmDev() = default;
    char id[32] = {};
    int type = 0;
    char pos[16] = {};
    XMLMapItem* owner = nullptr;
};

// A link to another domain, with the parser of that domain's own map document (loaded on demand).
struct XMLDomain {
    XMLDomain();
    virtual ~XMLDomain();
    XMLDomain(const XMLDomain&) = delete;
    XMLDomain& operator=(const XMLDomain&) = delete;

    int id = 0;
    char pos[16] = {};
    char title[32] = {};
    std::unique_ptr<XMLMapParser> parser;
    int loaded = 0;
    XMLDomain* enclosing = nullptr;
    XMLMapItem* owner = nullptr;
};

// One picture entry; the picture of a map is the image whose id equals the map's id.
struct XMLImage {
    virtual ~XMLImage() = default;
    int id = 0;
    char name[64] = {};
    char title[64] = {};
    char image[64] = {};
};

// An ordered table of owned elements with one enumeration cursor. Integer keys ascend
// numerically, text keys byte-wise ("10" before "9"); storing under a present key replaces.
template <class Key, class T>
class XMLKeyedTable {
public:
    XMLKeyedTable() : cursor_(items_.end()) {}
    XMLKeyedTable(const XMLKeyedTable&) = delete;
    XMLKeyedTable& operator=(const XMLKeyedTable&) = delete;

    T* Find(const Key& key) const
    {
        auto it = items_.find(key);
        return it == items_.end() ? nullptr : it->second.get();
    }
    // The element comes by reference, so a key read from it (Store(e->id, std::move(e))) is taken
    // before anything moves it, whatever order the compiler evaluates the arguments in.
    T* Store(const Key& key, std::unique_ptr<T>&& item)
    {
        T* stored = item.get();
        auto it = items_.find(key);
        if (it != items_.end()) {
            if (cursor_ == it)
                cursor_ = items_.end();
            it->second = std::move(item);
        } else {
            items_.emplace(key, std::move(item));
        }
        return stored;
    }
    void Clear()
    {
        items_.clear();
        cursor_ = items_.end();
    }
    T* GetFirst()
    {
        cursor_ = items_.begin();
        return cursor_ == items_.end() ? nullptr : cursor_->second.get();
    }
    T* GetNext()
    {
        if (cursor_ == items_.end())
            return nullptr;
        ++cursor_;
        return cursor_ == items_.end() ? nullptr : cursor_->second.get();
    }
    size_t Size() const { return items_.size(); }

private:
    std::map<Key, std::unique_ptr<T>> items_;
    typename std::map<Key, std::unique_ptr<T>>::iterator cursor_;
};

// One map: its link position on the parent map and nine collections, each enumerated with its
// own cursor (two enumerations of one collection must not interleave). The Add operations create
// an element owned by this map and return it, or return null and store nothing when a required
// text is null.
class XMLMapItem {
public:
    XMLMapItem(int id, const char* linkPos, XMLMapItem* parent);
    virtual ~XMLMapItem();
    XMLMapItem(const XMLMapItem&) = delete;
    XMLMapItem& operator=(const XMLMapItem&) = delete;

    int id = 0;
    char linkPos[17] = {};
    XMLMapItem* parent = nullptr;

    XMLMapItem* FindChildMap(int id) const { return childMaps_.Find(id); }
    XMLMapItem* AddChildMap(int id, const char* linkPos);
    void ClearChildMaps() { childMaps_.Clear(); }
    XMLMapItem* GetFirstChildMap() { return childMaps_.GetFirst(); }
    XMLMapItem* GetNextChildMap() { return childMaps_.GetNext(); }

    XMLCamera* FindCamera(const char* id) const { return cameras_.Find(KeyOf(id)); }
    XMLCamera* AddCamera(const char* id, int type, int direction, const char* pos);
    void ClearCameras() { cameras_.Clear(); }
    XMLCamera* GetFirstCamera() { return cameras_.GetFirst(); }
    XMLCamera* GetNextCamera() { return cameras_.GetNext(); }

    XMLAlarmDev* FindAlarmDev(const char* id) const { return alarmDevs_.Find(KeyOf(id)); }
    XMLAlarmDev* AddAlarmDev(const char* id, int type, const char* pos);
    void ClearAlarmDevs() { alarmDevs_.Clear(); }
    XMLAlarmDev* GetFirstAlarmDev() { return alarmDevs_.GetFirst(); }
    XMLAlarmDev* GetNextAlarmDev() { return alarmDevs_.GetNext(); }

    XMLDomain* FindDomain(int id) const { return domains_.Find(id); }
    XMLDomain* AddDomain(int id, const char* title, const char* pos);
    void ClearDomains() { domains_.Clear(); }
    XMLDomain* GetFirstDomain() { return domains_.GetFirst(); }
    XMLDomain* GetNextDomain() { return domains_.GetNext(); }

    XMLDoor* FindDoor(const char* id) const { return doors_.Find(KeyOf(id)); }
    XMLDoor* AddDoor(const char* id, const char* physicalid, const char* title, const char* pos, int type, int num);
    void ClearDoors() { doors_.Clear(); }
    XMLDoor* GetFirstDoor() { return doors_.GetFirst(); }
    XMLDoor* GetNextDoor() { return doors_.GetNext(); }

    XMLAlarmOutput* FindAlarmOutput(const char* id) const { return alarmOutputs_.Find(KeyOf(id)); }
    XMLAlarmOutput* AddAlarmOutput(const char* id, const char* physicalid, const char* title, const char* pos, int type,
                                   int num);
    void ClearAlarmOutputs() { alarmOutputs_.Clear(); }
    XMLAlarmOutput* GetFirstAlarmOutput() { return alarmOutputs_.GetFirst(); }
    XMLAlarmOutput* GetNextAlarmOutput() { return alarmOutputs_.GetNext(); }

    XMLSpotInput* FindSpotInput(const char* id) const { return spotInputs_.Find(KeyOf(id)); }
    XMLSpotInput* AddSpotInput(const char* id, const char* physicalid, const char* title, const char* pos, int num,
                               int type, int storespantime, double changerate, double level1, double level2,
                               double level3);
    void ClearSpotInputs() { spotInputs_.Clear(); }
    XMLSpotInput* GetFirstSpotInput() { return spotInputs_.GetFirst(); }
    XMLSpotInput* GetNextSpotInput() { return spotInputs_.GetNext(); }

    XMLAlarmInput* FindAlarmInput(const char* id) const { return alarmInputs_.Find(KeyOf(id)); }
    XMLAlarmInput* AddAlarmInput(const char* id, const char* physicalid, const char* title, const char* pos, int type,
                                 int num, int level);
    void ClearAlarmInputs() { alarmInputs_.Clear(); }
    XMLAlarmInput* GetFirstAlarmInput() { return alarmInputs_.GetFirst(); }
    XMLAlarmInput* GetNextAlarmInput() { return alarmInputs_.GetNext(); }

    XMLSpotOutput* FindSpotOutput(const char* id) const { return spotOutputs_.Find(KeyOf(id)); }
    XMLSpotOutput* AddSpotOutput(const char* id, const char* physicalid, const char* title, const char* pos, int num,
                                 int type);
    void ClearSpotOutputs() { spotOutputs_.Clear(); }
    XMLSpotOutput* GetFirstSpotOutput() { return spotOutputs_.GetFirst(); }
    XMLSpotOutput* GetNextSpotOutput() { return spotOutputs_.GetNext(); }

private:
    // Text ids are keyed by the stored (bounded) id, so a lookup finds what was stored.
    static std::string KeyOf(const char* id);

    XMLKeyedTable<int, XMLMapItem> childMaps_;
    XMLKeyedTable<std::string, XMLCamera> cameras_;
    XMLKeyedTable<std::string, XMLAlarmDev> alarmDevs_;
    XMLKeyedTable<int, XMLDomain> domains_;
    XMLKeyedTable<std::string, XMLDoor> doors_;
    XMLKeyedTable<std::string, XMLAlarmOutput> alarmOutputs_;
    XMLKeyedTable<std::string, XMLSpotInput> spotInputs_;
    XMLKeyedTable<std::string, XMLAlarmInput> alarmInputs_;
    XMLKeyedTable<std::string, XMLSpotOutput> spotOutputs_;
};
