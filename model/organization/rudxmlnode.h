// Base of every node of the organisation tree: a type code, a back pointer to the parent and
// eight keyed child collections, each with a cursor that lives in the node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "model/organization/nodearena.h"
#include "model/organization/rudnodemap.h"

class RUDDevice;
class RUDMatrix;
class RUDDepartment;
class RUDServer;
class RUDDomain;
class RUDDoorController;
class RUDAlarmController;
class CFLPEDevice;

// Node type codes.
enum : int32_t {
    RUD_NODE_ORGANIZATION = 0,
    RUD_NODE_DEPARTMENT = 1,
    RUD_NODE_DEVICE = 2,
    RUD_NODE_CHANNEL = 3,
    RUD_NODE_ALARM = 4,
    RUD_NODE_SERVER = 5,
    RUD_NODE_DOMAIN = 6,
    RUD_NODE_ALARMOUT = 7,
    RUD_NODE_REGION = 8,
    RUD_NODE_REGION_DEVICE = 9,
    RUD_NODE_REGION_CHANNEL = 10,
    RUD_NODE_DOOR_CONTROLLER = 11,
    RUD_NODE_ALARM_CONTROLLER = 12,
    RUD_NODE_PE_DEVICE = 13,
    RUD_NODE_DOOR = 14,
    RUD_NODE_ALARM_INPUT = 15,
    RUD_NODE_ALARM_OUTPUT = 16,
    RUD_NODE_SPOT_INPUT = 17,
    RUD_NODE_SPOT_OUTPUT = 18,
    RUD_NODE_TVWALL = 19,
    RUD_NODE_MATRIX = 20,
};

// A node owns every child of its collections and deletes them when cleared or destroyed.
// Add operations return 0, or -1 for no child or a key already present (the refused child stays
// with the caller). First/next walk one collection in key order with that collection's cursor;
// two walks of the same collection of one node must not overlap.
//
// No lock and no thread affinity: even a read-only walk moves a cursor, so whoever owns the tree
// (the data store, under its own lock) serialises every use of it.
class RUDXmlNode {
public:
    // Nodes come from the open arena of the thread, if any, else from the heap.
    static void* operator new(size_t size, const std::nothrow_t&) noexcept
    {
        if (NodeArena* arena = nodearena::current())
            return nodearena::TakeMarked(arena, size);
        return nodearena::TakeMarkedFromHeap(size);
    }
    static void* operator new(size_t size)
    {
        if (void* p = operator new(size, std::nothrow))
            return p;
        throw std::bad_alloc();
    }
    static void operator delete(void* p) noexcept { nodearena::FreeMarked(p); }

    RUDXmlNode(int32_t nodeType, RUDXmlNode* parent) : parent(parent), nodeType(nodeType) {}
    RUDXmlNode(const RUDXmlNode&) = delete;
    RUDXmlNode& operator=(const RUDXmlNode&) = delete;
    virtual ~RUDXmlNode();

    // Deletes every child of the eight collections; the node's own fields stay.
    virtual void Clear();

    // Replaces the children by clones of source's children, each keyed by the source child's
    // own id field. -1 (nothing changed) when source is none, else 0. Source's cursors are not
    // moved.
    int CopyTree(const RUDXmlNode* source);

    // Exchanges the children of the two nodes (each child then names its new parent); no child is
    // copied or freed. The nodes' own fields stay.
    void SwapChildren(RUDXmlNode& other);

    // True when none of the eight collections holds a child.
    bool HasNoChildren() const;
    // No children of any kind but matrices (the resident tree's emptiness test at a rebuild).
    bool HasNoChildrenButMatrices() const;

    int AddDevice(const char* id, RUDDevice* device);
    RUDDevice* FindDevice(const char* id) const;
    RUDDevice* GetFirstDevice();
    RUDDevice* GetNextDevice();

    int AddMatrix(const char* id, RUDMatrix* matrix);
    RUDMatrix* FindMatrix(const char* id) const;
    RUDMatrix* GetFirstMatrix();
    RUDMatrix* GetNextMatrix();

    int AddDepartment(int32_t id, RUDDepartment* department);
    RUDDepartment* FindDepartment(int32_t id) const;
    RUDDepartment* GetFirstDepartment();
    RUDDepartment* GetNextDepartment();

    int AddDecoder(const char* id, RUDServer* decoder);
    RUDServer* FindDecoder(const char* id) const;
    RUDServer* GetFirstDecoder();
    RUDServer* GetNextDecoder();

    int AddDomain(const char* id, RUDDomain* domain);

    int AddDoorController(const char* id, RUDDoorController* controller);
    RUDDoorController* FindDoorController(const char* id) const;
    RUDDoorController* GetFirstDoorController();
    RUDDoorController* GetNextDoorController();

    int AddAlarmController(const char* id, RUDAlarmController* controller);
    RUDAlarmController* FindAlarmController(const char* id) const;
    RUDAlarmController* GetFirstAlarmController();
    RUDAlarmController* GetNextAlarmController();

    int AddPEDevice(const char* id, CFLPEDevice* device);
    CFLPEDevice* FindPEDevice(const char* id) const;
    CFLPEDevice* GetFirstPEDevice();
    CFLPEDevice* GetNextPEDevice();

    RUDXmlNode* parent;

protected:
    // Deletes every child and the collections themselves, which may live in the memory of a tree
    // that is about to give it back.
    void ReleaseChildren();

private:
    struct Children;
    // Children live where collection entries do (nodemap::Allocate).
    struct ChildrenDeleter {
        void operator()(Children* children) const noexcept;
    };
    // The collections are made with the first child: most nodes of a tree (channels, alarms)
    // never have any, and a large organisation holds a hundred thousand of them.
    Children* Kids();

    std::unique_ptr<Children, ChildrenDeleter> children_;

public:
    // Last: a node class's first 4-byte field takes the rest of its 8 bytes, which a large
    // organisation of hundreds of thousands of nodes feels.
    const int32_t nodeType;
};
