// A TV-wall alarm-link mission: which cameras go onto which TV-wall window cells when an alarm of
// a given type arrives from a given alarm device. Tree: mission -> alarm type -> alarm device ->
// linked camera (policy) -> window cells. Beside it one decoder record per wall window and the
// window index, which lists for every cell the window entries placed on it.
//
// Index invariant: every window held by a policy of the mission is listed at most once, in the
// list of the cell it was placed on, and the index never refers to a freed window: whatever frees
// windows (delete, clear, or an add that replaces an entry of the same key) takes them out of the
// index first. No locks: the UI thread edits, the alarm handler reads; their users serialise.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "model/documents/doccursor.h"

class TiXmlElement;
class AlarmLinkCfg;
class AlarmLinkCfgType;
class AlarmLinkCfgDevice;
class AlarmLinkCfgPolicy;

// Names one alarm source (alarm device and type) and one linked camera.
struct AlarmLinkSource {
    char deviceId[32] = {};
    char cameraId[32] = {};
    int32_t type = 0;
};

// Alarm types a mission can link, with the element names of the document.
constexpr int32_t kTvWallAlarmVideoLost = 1;
constexpr int32_t kTvWallAlarmExternal = 2;
constexpr int32_t kTvWallAlarmMotionDetect = 3;
constexpr int32_t kTvWallAlarmVideoShelter = 4;
constexpr int32_t kTvWallAlarmIntelligent = 101;

class AlarmLinkCfgWindow {
public:
    explicit AlarmLinkCfgWindow(AlarmLinkCfgPolicy* owner) : owner_(owner) {}

    AlarmLinkCfgPolicy* GetOwner() const { return owner_; }

    int32_t wndNO = 0;      // wall window, from 0
    int32_t subTvIdx = 0;   // sub-screen of the window, from 0, below 256
    int32_t subStream = 1;  // 1: main stream, else the auxiliary stream
    int32_t stay = 20;      // seconds

private:
    AlarmLinkCfgPolicy* owner_;
};

class AlarmLinkCfgPolicy {
public:
    explicit AlarmLinkCfgPolicy(AlarmLinkCfgDevice* owner) : owner_(owner) {}
    ~AlarmLinkCfgPolicy();
    AlarmLinkCfgPolicy(const AlarmLinkCfgPolicy&) = delete;
    AlarmLinkCfgPolicy& operator=(const AlarmLinkCfgPolicy&) = delete;

    AlarmLinkCfgDevice* GetOwner() const { return owner_; }
    bool HasWindow(int32_t wndNO, int32_t subTvIdx) const;
    AlarmLinkCfgWindow* GetWindow(int32_t wndNO, int32_t subTvIdx);
    // A new window (fields 0, 0, 1, 20) under the cell key, replacing any window of that key.
    AlarmLinkCfgWindow* AddWindow(int32_t wndNO, int32_t subTvIdx);
    int DeleteWindow(int32_t wndNO, int32_t subTvIdx);
    void ClearWindows();
    AlarmLinkCfgWindow* GetFirstWindow();
    AlarmLinkCfgWindow* GetNextWindow();

    char cameraId[32] = {};
    uint8_t prePoint = 255;  // 255: no preset

private:
    using Windows = std::map<int32_t, std::unique_ptr<AlarmLinkCfgWindow>>;
    void Unindex();

    AlarmLinkCfgDevice* owner_;
    Windows windows_;
    docxml::Cursor<Windows> cursor_;
};

class AlarmLinkCfgDevice {
public:
    AlarmLinkCfgDevice(const char* deviceId, AlarmLinkCfgType* owner);  // id cut to 31 characters
    ~AlarmLinkCfgDevice();
    AlarmLinkCfgDevice(const AlarmLinkCfgDevice&) = delete;
    AlarmLinkCfgDevice& operator=(const AlarmLinkCfgDevice&) = delete;

    const char* GetId() const { return id_; }
    AlarmLinkCfgType* GetOwner() const { return owner_; }
    bool HasPolicy(const char* cameraId) const;
    AlarmLinkCfgPolicy* GetPolicy(const char* cameraId);
    // A new policy (empty cameraId field, no preset) stored under the camera id; a policy already
    // stored under it is replaced. Callers look with HasPolicy/GetPolicy first and fill the fields.
    AlarmLinkCfgPolicy* AddPolicy(const char* cameraId);
    void ClearPolicies();
    AlarmLinkCfgPolicy* GetFirstPolicy();
    AlarmLinkCfgPolicy* GetNextPolicy();

private:
    using Policies = std::map<std::string, std::unique_ptr<AlarmLinkCfgPolicy>>;

    char id_[32] = {};
    AlarmLinkCfgType* owner_;
    Policies policies_;
    docxml::Cursor<Policies> cursor_;
};

class AlarmLinkCfgType {
public:
    AlarmLinkCfgType(uint8_t alarmType, AlarmLinkCfg* owner) : type(alarmType), owner_(owner) {}
    ~AlarmLinkCfgType();
    AlarmLinkCfgType(const AlarmLinkCfgType&) = delete;
    AlarmLinkCfgType& operator=(const AlarmLinkCfgType&) = delete;

    AlarmLinkCfg* GetOwner() const { return owner_; }
    bool HasDevice(const char* deviceId) const;
    AlarmLinkCfgDevice* GetDevice(const char* deviceId);
    // A new empty device, replacing any device of that id with its policies and windows.
    AlarmLinkCfgDevice* AddDevice(const char* deviceId);
    int DeleteDevice(const char* deviceId);
    void ClearDevices();
    AlarmLinkCfgDevice* GetFirstDevice();
    AlarmLinkCfgDevice* GetNextDevice();

    uint8_t type;

private:
    using Devices = std::map<std::string, std::unique_ptr<AlarmLinkCfgDevice>>;

    AlarmLinkCfg* owner_;
    Devices devices_;
    docxml::Cursor<Devices> cursor_;
};

// Decoder data of one wall window of the mission.
struct AlarmLinkWindowExtern {
    explicit AlarmLinkWindowExtern(int32_t window) : wndNO(window) {}
    // Copies the four values (decodeId cut to 63 characters, null leaves it); wndNO stays.
    void Set(const char* decoder, int32_t tv, int32_t split, int32_t mode);

    int32_t wndNO;
    char decodeId[64] = {};
    int32_t tvIdx = 0;
    int32_t splitNum = 0;
    int32_t visitorMode = 0;  // 1: the decoder logs in to the camera's device itself
};

class AlarmLinkCfg {
public:
    AlarmLinkCfg() = default;
    ~AlarmLinkCfg();
    AlarmLinkCfg(const AlarmLinkCfg&) = delete;
    AlarmLinkCfg& operator=(const AlarmLinkCfg&) = delete;

    // The name of a linkable alarm type, or null for a type outside the table.
    static const char* TypeName(int32_t type);

    bool HasType(uint8_t type) const;
    AlarmLinkCfgType* GetTypeEntry(uint8_t type);
    // A new empty entry, replacing any entry of that type with everything under it.
    AlarmLinkCfgType* AddType(uint8_t type);
    int DeleteType(uint8_t type);
    void ClearTypes();
    AlarmLinkCfgType* GetFirstType();
    AlarmLinkCfgType* GetNextType();
    // Null for a type outside the table; the entry if present; else a new one when `create`.
    AlarmLinkCfgType* GetType(int32_t type, bool create);

    // Links the source's camera (type, device and policy made when missing) and sets its preset;
    // an existing policy keeps its windows. False for a type outside the table.
    bool AddPolicy(const AlarmLinkSource& source, uint8_t prePoint);
    // Puts the linked camera on a cell. False when the cell already shows a camera for the same
    // alarm device and type, or when the camera is not linked (nothing is created here).
    bool AddWindowLink(const AlarmLinkSource& source, int32_t wndNO, int32_t subTvIdx, int32_t subStream, int32_t stay);
    bool SetWindowLinkParams(int32_t wndNO, int32_t subTvIdx, const AlarmLinkSource& source, int32_t subStream,
                             int32_t stay);
    // True also when the camera had no window on the cell; false when it is not linked.
    bool RemoveWindowLink(int32_t wndNO, int32_t subTvIdx, const AlarmLinkSource& source);
    void RemoveWindowLinksAt(int32_t wndNO, int32_t subTvIdx);
    void RemoveWindowLinksOfWindow(int32_t wndNO);
    void ClearWindowLinks();
    // The entries placed on one cell, in placement order.
    AlarmLinkCfgWindow* GetFirstWindowLink(int32_t wndNO, int32_t subTvIdx);
    AlarmLinkCfgWindow* GetNextWindowLink();
    // Lists the window on its cell (taking out an entry of the same camera, device and type there
    // first); false when the window belongs to no policy of this mission.
    bool IndexWindowLink(AlarmLinkCfgWindow* window);
    // Takes out the first entry on the window's cell with the same camera, device and type.
    bool UnindexWindowLink(AlarmLinkCfgWindow* window);
    // Takes the window out of the index wherever it was listed; its policy calls it before the
    // window is freed.
    void ForgetWindow(AlarmLinkCfgWindow* window);

    int32_t GetSplitNum(int32_t wndNO) const;  // 1 without a decoder record
    AlarmLinkWindowExtern* FindWindowExtern(int32_t wndNO);
    AlarmLinkWindowExtern* AddWindowExtern(int32_t wndNO);  // replaces a record of that window
    int DeleteWindowExtern(int32_t wndNO);
    void ClearWindowExterns();

    // The XML form of the TV-wall alarm-link document ("AlarmLinkCfg" and below). Readers return
    // 0, -1 (no element or record), -401 (number missing) or -402 (text missing).
    int ReadXml(TiXmlElement* element);
    int WriteXml(TiXmlElement* parent);
    int ReadDevice(TiXmlElement* element, AlarmLinkCfgType* type);
    int ReadPolicy(TiXmlElement* element, AlarmLinkCfgDevice* device);
    int ReadWindow(TiXmlElement* element, AlarmLinkCfgPolicy* policy);
    int ReadWindowExtern(TiXmlElement* element);
    int WriteType(TiXmlElement* parent, AlarmLinkCfgType* type);
    int WriteDevice(TiXmlElement* parent, AlarmLinkCfgDevice* device);
    int WritePolicy(TiXmlElement* parent, AlarmLinkCfgPolicy* policy);
    int WriteWindow(TiXmlElement* parent, AlarmLinkCfgWindow* window);
    int WriteWindowExterns(TiXmlElement* parent);

    int32_t id = 0;
    char name[64] = {};
    int32_t tvWallCfgId = 0;

private:
    using Types = std::map<uint8_t, std::unique_ptr<AlarmLinkCfgType>>;
    using Cell = std::list<AlarmLinkCfgWindow*>;
    using Cells = std::map<int32_t, Cell>;
    using Index = std::map<int32_t, Cells>;

    Cell& CellAt(int32_t wndNO, int32_t subTvIdx);
    void EraseEntry(Cell& cell, Cell::iterator it);
    AlarmLinkCfgPolicy* ResolvePolicy(const AlarmLinkSource& source);

    Types types_;
    docxml::Cursor<Types> typeCursor_;
    std::map<int32_t, std::unique_ptr<AlarmLinkWindowExtern>> windowExterns_;
    Index index_;
    // The cell each listed window is on (as it was when listed), so it can be taken out when freed.
    std::map<const AlarmLinkCfgWindow*, std::pair<int32_t, int32_t>> listedAt_;
    Cell* linkCell_ = nullptr;  // the cell of the window-link walk
    docxml::Cursor<Cell> linkCursor_;
};
