/*
 * Messages queued with PutMessage reach OnMessage, and Route picks the target from dst.module: a
 * processor slot found through SlotOf, a DMS session looked up by key, the UI callback, or
 * HandleOwn for the logic module itself. Answers made here go back into the same queue and are
 * routed like any other message. The DMS table is shared between the router and the threads that
 * create or remove sessions, so dmsLock_ guards it. Processors have to be installed before the
 * first Start, which hands the managed ones to the manager.
 */
#include "logic/core/logicmdlimp.h"

#include <cstring>
#include <vector>

#include "base/net/itpobject.h"
#include "logic/core/logicdatastore.h"
#include "logic/device/devicevisitormanager.h"
#include "logic/talk/talkamrencoder.h"

CLogicMdlImp::CLogicMdlImp(int32_t serverKey) : CProcessorBase(this, "logic", 1), serverKey_(serverKey)
{
    // The processors join here in their fixed order (CMS, live view, playback, PTZ, talk, data
    // store, alarm search, proxy, IVS) as they are built.
    dataCenter_ = CreateLogicDataStore(serverKey);
    callback_ = nullptr;
    userValue_ = 0;
    TPStartup();
}

CLogicMdlImp::~CLogicMdlImp()
{
    Stop();
    cms_.reset();
    liveView_.reset();
    playback_.reset();
    ptz_.reset();
    talk_.reset();
    DestroyLogicDataStore(dataCenter_);
    dataCenter_ = nullptr;
    alarmSearch_.reset();
    proxy_.reset();
    ivs_.reset();
    RemoveAllDmsSessions();
    // Stop uses the visitor manager's instance, so the instance is destroyed only after Stop has
    // run and the sessions are gone.
    CDeviceVisitorManager::DestroyInstance();
    TPCleanup();
}

int32_t CLogicMdlImp::Start()
{
    StartTalkAmrEncoder();
    CDeviceVisitorManager::GetInstance()->InitSdks();
    // A Start after a Stop must not add the same processors twice. The manager keeps the pointers
    // from the first Start, so a slot filled later is not added to it.
    if (!managerFilled_) {
        managerFilled_ = true;
        for (CProcessorBase* p : {talk_.get(), ptz_.get(), alarmSearch_.get(), ivs_.get()}) {
            if (p != nullptr) {
                manager_.Add(p);
            }
        }
    }
    for (CProcessorBase* p : {cms_.get(), liveView_.get(), playback_.get()}) {
        if (p != nullptr) {
            p->start();
        }
    }
    manager_.start();
    if (proxy_ != nullptr) {
        proxy_->start();
    }
    {
        OV_Guard<OV_Mutex> guard(dmsLock_);
        for (auto& entry : dms_) {
            entry.second.session->start();
        }
    }
    // The router's own thread starts last, once the processors and sessions it delivers to have
    // been started; Stop begins with it for the same reason.
    start();
    return 0;
}

int32_t CLogicMdlImp::Stop()
{
    stop();
    CDeviceVisitorManager::GetInstance()->Cleanup();
    for (CProcessorBase* p : {cms_.get(), liveView_.get(), playback_.get()}) {
        if (p != nullptr) {
            p->stop();
        }
    }
    manager_.stop();
    // The talk processor stops every talk target and releases the AMR encoder.
    if (talk_ != nullptr) {
        talk_->OnModuleStop();
    }
    if (proxy_ != nullptr) {
        proxy_->stop();
    }
    OV_Guard<OV_Mutex> guard(dmsLock_);
    for (auto& entry : dms_) {
        entry.second.session->stop();
    }
    return 0;
}

int32_t CLogicMdlImp::SetCallback(LogicCallback callback, int32_t userValue)
{
    OV_Guard<OV_Mutex> guard(callbackLock_);
    callback_ = callback;
    userValue_ = userValue;
    return 0;
}

// Returns the address of the slot, not its content, so that InstallProcessor can replace the
// owner. Null means the number has no slot, as with LM_DMS or LM_UI; an empty slot still gives a
// non-null address. Route dereferences the result unchecked, so each module in its first case
// group needs a case here.
std::unique_ptr<CProcessorBase>* CLogicMdlImp::SlotOf(int32_t module)
{
    switch (module) {
        case LM_LIVE_VIEW:
            return &liveView_;
        case LM_PLAYBACK:
            return &playback_;
        case LM_PTZ:
            return &ptz_;
        case LM_CMS:
            return &cms_;
        case LM_TALK:
            return &talk_;
        case LM_ALARM_SEARCH:
            return &alarmSearch_;
        case LM_PROXY:
            return &proxy_;
        case LM_IVS:
            return &ivs_;
        default:
            return nullptr;
    }
}

void CLogicMdlImp::InstallProcessor(int32_t module, std::unique_ptr<CProcessorBase> processor)
{
    std::unique_ptr<CProcessorBase>* slot = SlotOf(module);
    // For a number without a slot the processor is not stored and is deleted with the parameter.
    if (slot != nullptr) {
        *slot = std::move(processor);
    }
}

CProcessorBase* CLogicMdlImp::ProcessorOf(int32_t module) const
{
    std::unique_ptr<CProcessorBase>* slot = const_cast<CLogicMdlImp*>(this)->SlotOf(module);
    return slot != nullptr ? slot->get() : nullptr;
}

bool DmsAddressSet::operator==(const DmsAddressSet& other) const
{
    // Entries are compared by position, so the same addresses in another order are a different
    // set. The size limit keeps the comparison inside the 20 bytes when an entry has no
    // terminating NUL.
    for (int i = 0; i < 4; ++i) {
        if (port[i] != other.port[i] || std::strncmp(address[i], other.address[i], sizeof(address[i])) != 0) {
            return false;
        }
    }
    return true;
}

int64_t CLogicMdlImp::CreateDmsSession(const DmsAddressSet& addresses, const DmsMaker& make)
{
    CProcessorBase* session = nullptr;
    int64_t key = 0;
    {
        OV_Guard<OV_Mutex> guard(dmsLock_);
        // fetch_add returns the old value, so the counter's 0 gives key 1 and 0 stays free to mean
        // no session. A failed make still uses up its key: if the first one fails, the next
        // session gets 2.
        key = dmsCounter_.fetch_add(1) + 1;
        std::unique_ptr<CProcessorBase> made = make(key, addresses);
        if (made == nullptr) {
            return 0;
        }
        session = made.get();
        dms_[key] = DmsEntry{std::move(made), addresses};
    }
    session->start();
    return key;
}

int64_t CLogicMdlImp::FindDmsSessionByAddress(const DmsAddressSet& addresses)
{
    OV_Guard<OV_Mutex> guard(dmsLock_);
    // The map is ordered by key and Create does not refuse a repeated address list, so among equal
    // lists the lowest key is found.
    for (const auto& entry : dms_) {
        if (entry.second.addresses == addresses) {
            return entry.first;
        }
    }
    return 0;
}

int64_t CLogicMdlImp::RemoveDmsSessionByAddress(const DmsAddressSet& addresses)
{
    // The lock is released between the lookup and the removal. If another thread removes the
    // session in that gap, RemoveDmsSession returns -1 and this call reports 0.
    const int64_t key = FindDmsSessionByAddress(addresses);
    if (key == 0 || RemoveDmsSession(key) != 0) {
        return 0;
    }
    return key;
}

CProcessorBase* CLogicMdlImp::FindDmsSession(int64_t key)
{
    OV_Guard<OV_Mutex> guard(dmsLock_);
    auto it = dms_.find(key);
    return it != dms_.end() ? it->second.session.get() : nullptr;
}

int32_t CLogicMdlImp::RemoveDmsSession(int64_t key)
{
    std::unique_ptr<CProcessorBase> removed;
    {
        OV_Guard<OV_Mutex> guard(dmsLock_);
        auto it = dms_.find(key);
        if (it == dms_.end()) {
            return -1;
        }
        removed = std::move(it->second.session);
        dms_.erase(it);
    }
    // Deleted outside the lock: its thread may be posting to the router meanwhile.
    removed.reset();
    return 0;
}

void CLogicMdlImp::RemoveAllDmsSessions()
{
    std::map<int64_t, DmsEntry> removed;
    {
        OV_Guard<OV_Mutex> guard(dmsLock_);
        // Swapping empties the table in one step under the lock, while the sessions are deleted
        // after it is released.
        removed.swap(dms_);
    }
    removed.clear();
}

size_t CLogicMdlImp::DmsSessionCount()
{
    OV_Guard<OV_Mutex> guard(dmsLock_);
    return dms_.size();
}

int32_t CLogicMdlImp::OnMessage(const LOGIC_MESSAGE& msg)
{
    Route(msg);
    return 0;
}

void CLogicMdlImp::Route(const LOGIC_MESSAGE& msg)
{
    switch (msg.dst.module) {
        case LM_LIVE_VIEW:
        case LM_PLAYBACK:
        case LM_PTZ:
        case LM_CMS:
        case LM_TALK:
        case LM_ALARM_SEARCH:
        case LM_PROXY:
        case LM_IVS:
            DeliverTo(SlotOf(msg.dst.module)->get(), msg);
            break;
        case LM_DMS: {
            // The session is looked up and posted to under the DMS lock, so it cannot be deleted
            // between the two.
            OV_Guard<OV_Mutex> guard(dmsLock_);
            auto it = dms_.find(msg.dst.key);
            // A key no longer in the table drops the message, requests included.
            if (it != dms_.end()) {
                it->second.session->PutMessage(msg);
            }
            break;
        }
        case LM_UI:
            CallUi(msg);
            break;
        case LM_NONE:
        case LM_RTSP:
            break;
        default:
            HandleOwn(msg);
            break;
    }
}

void CLogicMdlImp::DeliverTo(CProcessorBase* processor, const LOGIC_MESSAGE& msg)
{
    if (processor != nullptr) {
        processor->PutMessage(msg);
    } else if (msg.kind == LK_REQUEST) {
        // The answer is queued for the router's next round. Being no request, it is simply dropped
        // if its own target slot is empty, so answers cannot bounce back and forth.
        PutMessage(BuildResponse(msg, LR_NOT_HANDLED));
    }
}

void CLogicMdlImp::CallUi(const LOGIC_MESSAGE& msg)
{
    OV_Guard<OV_Mutex> guard(callbackLock_);
    if (callback_ != nullptr) {
        // The callback takes a non-const pointer, so it gets a copy and its changes do not reach
        // msg.
        LOGIC_MESSAGE copy = msg;
        callback_(serverKey_, &copy, userValue_);
    }
}

void CLogicMdlImp::HandleOwn(const LOGIC_MESSAGE& msg)
{
    switch (msg.kind) {
        case LK_REQUEST:
            PutMessage(BuildResponse(msg, LR_NOT_HANDLED));
            break;
        case LK_RESPONSE: {
            LOGIC_MESSAGE discarded;
            TakePending(msg.seq, &discarded);
            break;
        }
        case LK_NOTIFY:
            if (msg.id == LOT_Ui_RightsChanged) {
                struct Fanout {
                    int32_t id;
                    int32_t module;
                };
                static constexpr Fanout kFanout[] = {{LOT_Live_RightsChanged, LM_LIVE_VIEW},
                                                     {LOT_Play_RightsChanged, LM_PLAYBACK},
                                                     {LOT_Talk_RightsChanged, LM_TALK}};
                for (const Fanout& f : kFanout) {
                    LOGIC_MESSAGE note;
                    std::memset(&note, 0, sizeof(note));
                    note.id = f.id;
                    note.kind = LK_NOTIFY;
                    note.src.module = LM_LOGIC;
                    note.dst.module = f.module;
                    // Routed directly, since this already runs in the router: all three notes are
                    // delivered before the next queued message is taken.
                    Route(note);
                }
            }
            break;
        default:
            break;
    }
}
