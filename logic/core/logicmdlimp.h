// The logic module: owns every processor, session module and the data store, starts and stops
// them in a fixed order, and its own thread is the router every LOGIC_MESSAGE passes through on
// its way from one module to another, including every message to the UI.
//
// Processors that are not built yet leave their slot empty: a request routed to an empty slot is
// answered with result 2 (the code is not handled), anything else for it is dropped.
//
// Threads: the router runs on this object's thread ("logic"); PTZ, talk, alarm search and IVS on
// the manager's ("logic-manager"); the CMS, live-view, playback and proxy processors and every DMS
// session on their own. The UI enters through PutMessage (queue lock), SetCallback (callback
// lock) and the data store's own locks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "logic/core/processorbase.h"

class CDataCenter;

// A DMS's address list: up to four addresses (up to 19 characters each) with their ports; unused
// entries are empty with port 0.
struct DmsAddressSet {
    char address[4][20];
    int32_t port[4];
    bool operator==(const DmsAddressSet& other) const;
};

// The UI's callback: server key of the facade, the message (valid for the call only), user value.
using LogicCallback = int (*)(int32_t serverKey, LOGIC_MESSAGE* msg, int32_t userValue);

class CLogicMdlImp : public CProcessorBase {
public:
    explicit CLogicMdlImp(int32_t serverKey);
    ~CLogicMdlImp() override;

    // The start and stop sequences; both return 0.
    int32_t Start();
    int32_t Stop();
    // Stores both under the callback lock (waits for a call in progress); 0.
    int32_t SetCallback(LogicCallback callback, int32_t userValue);
    CDataCenter* GetDataCenter() const { return dataCenter_; }

    // Puts a processor into the slot of its module number (1, 2, 3, 4, 7, 8, 9, 12), replacing
    // (and deleting) what was there; before Start. InstallModuleProcessors (processorfactory.h)
    // fills the slots of the processors that exist; tests put their own. Every processor goes
    // before the data store.
    void InstallProcessor(int32_t module, std::unique_ptr<CProcessorBase> processor);
    CProcessorBase* ProcessorOf(int32_t module) const;

    // DMS session table. Create: under the DMS lock takes the next key (first 1), makes the session
    // for that key and address list with make and inserts it with the list; starts its thread
    // after the lock; returns the key, 0 when make gave nothing.
    using DmsMaker = std::function<std::unique_ptr<CProcessorBase>(int64_t key, const DmsAddressSet& addresses)>;
    int64_t CreateDmsSession(const DmsAddressSet& addresses, const DmsMaker& make);
    // The key of the first session whose four addresses and ports all equal these, or 0.
    int64_t FindDmsSessionByAddress(const DmsAddressSet& addresses);
    // Deletes (stopping) the session found as above; its key, or 0 when none.
    int64_t RemoveDmsSessionByAddress(const DmsAddressSet& addresses);
    // The session of key, or null.
    CProcessorBase* FindDmsSession(int64_t key);
    // Deletes (stopping) the session of key; 0, or -1 when there is none.
    int32_t RemoveDmsSession(int64_t key);
    void RemoveAllDmsSessions();
    size_t DmsSessionCount();

protected:
    int32_t OnMessage(const LOGIC_MESSAGE& msg) override;

private:
    // Delivers by destination module (the routing table).
    void Route(const LOGIC_MESSAGE& msg);
    // A message for the logic module itself.
    void HandleOwn(const LOGIC_MESSAGE& msg);
    // Delivers into a slot, or answers a request for an empty slot with result 2.
    void DeliverTo(CProcessorBase* processor, const LOGIC_MESSAGE& msg);
    void CallUi(const LOGIC_MESSAGE& msg);
    std::unique_ptr<CProcessorBase>* SlotOf(int32_t module);

    int32_t serverKey_;
    std::unique_ptr<CProcessorBase> liveView_;
    std::unique_ptr<CProcessorBase> playback_;
    std::unique_ptr<CProcessorBase> ptz_;          // pumped by the manager
    std::unique_ptr<CProcessorBase> alarmSearch_;  // pumped by the manager
    std::unique_ptr<CProcessorBase> cms_;
    std::unique_ptr<CProcessorBase> ivs_;  // pumped by the manager
    struct DmsEntry {
        std::unique_ptr<CProcessorBase> session;
        DmsAddressSet addresses;
    };
    std::map<int64_t, DmsEntry> dms_;  // guarded by dmsLock_
    std::atomic<int32_t> dmsCounter_{0};
    OV_Mutex dmsLock_;
    std::unique_ptr<CProcessorBase> talk_;  // pumped by the manager
    std::unique_ptr<CProcessorBase> proxy_;
    CDataCenter* dataCenter_ = nullptr;  // owned
    LogicCallback callback_ = nullptr;   // guarded by callbackLock_, held during every call
    int32_t userValue_ = 0;              // guarded by callbackLock_
    OV_Mutex callbackLock_;
    CProcessorManager manager_;
    bool managerFilled_ = false;  // the managed processors are added once, at the first Start
};
