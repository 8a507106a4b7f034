#include "logic/cms/cmsgrants.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/log/clogger.h"
#include "base/ov_api/ov_refcount.h"
#include "base/ov_api/ov_string.h"
#include "logic/cms/cmsoperationshelpers.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/records/records.h"
#include "logic/dms/dmscommmdl.h"
#include "model/datastore/datacenter.h"
#include "protocol/clientops/grantops.h"
#include "protocol/rud/rudoperationid.h"
#include "protocol/rud/rudstatus.h"

using cmsops::NowSeconds;

namespace {

// The rights a grant asks for: PTZ, configuration (no channels), alarm and video.
void FillRights(const RUD_RIGHTS& rights, CFLCUDeviceGrantRequest* request)
{
    // The record's fields are named by their right codes: PTZ (RIGHT_PTZ), configuration (RIGHT_CONFIG,
    // a flag), alarm (RIGHT_ALARM) and video (RIGHT_LIVE_VIEW).
    request->ptzRight = static_cast<uint8_t>(rights.right9004);
    std::memcpy(request->ptzChannel, rights.list9004, sizeof(request->ptzChannel));
    request->configRight = static_cast<uint8_t>(rights.right9006);
    request->alarmRight = static_cast<uint8_t>(rights.right9007);
    std::memcpy(request->alarmChannel, rights.list9007, sizeof(request->alarmChannel));
    request->statusRight = 1;
    request->videoRight = static_cast<uint8_t>(rights.right9001);
    std::memcpy(request->videoChannel, rights.list9001, sizeof(request->videoChannel));
}

// The address list of a grant answer as a DMS session takes it.
int32_t ToAddressSet(const char* list, DmsAddressSet* set)
{
    std::memset(set, 0, sizeof(*set));
    GRANT_DMS_ADDRESS entries[CFLCUDeviceGrantResponse::kMaxDmsAddresses] = {};
    const int n = CFLCUDeviceGrantResponse::SplitAddressList(list, entries);
    int32_t usable = 0;
    for (int i = 0; i < n && i < 4; ++i) {
        if (entries[i].address[0] == '\0' || entries[i].port == 0) {
            continue;
        }
        OV_CopyStringN(set->address[usable], sizeof(set->address[usable]), entries[i].address, 19);
        set->port[usable] = entries[i].port;
        ++usable;
    }
    return usable;
}

}  // namespace

CCmsGrants::CCmsGrants(ICmsLink& link, CLogicMdlImp* logic, int32_t timerValue)
    : link_(link), logic_(logic), timerValue_(timerValue)
{
}

void CCmsGrants::Start()
{
    CDataCenter* store = logic_->GetDataCenter();
    if (store != nullptr) {
        store->ForEachDevice([this](const DEVICE_INFO& device) {
            if (device.deviceId[0] != '\0') {
                toGrant_[device.deviceId] = Entry{};
            }
        });
        Counted();
    }
    if (timer_ == -1) {
        timer_ = link_.StartTimer(kPassMs, timerValue_);
    }
    QEL_LOG(LOG_INFO, "grants: %zu device(s) to ask for", toGrant_.size());
}

void CCmsGrants::Pass()
{
    CDataCenter* store = logic_->GetDataCenter();
    if (store == nullptr) {
        return;
    }
    // A walk the in-flight bound held back past this tick goes on where it stopped: starting
    // again from the first device would ask the refused ones near the front again and again while
    // the ones at the back waited. Its unanswered requests give up their places.
    if (passStarted_ && passLeft_ > 0) {
        passInFlight_.clear();
        Fill();
        return;
    }
    // The walk counts from 0 and stops when the count exceeds the limit: limit + 1 devices.
    const int32_t limit = store->GrantPerNum();
    EndPass();
    passLeft_ = limit < 0 ? 0 : (limit == INT32_MAX ? INT32_MAX : limit + 1);
    Fill();
}

void CCmsGrants::Fill()
{
    while (passLeft_ > 0 && passInFlight_.size() < kInFlight) {
        const auto it = passStarted_ ? toGrant_.upper_bound(passLast_) : toGrant_.begin();
        if (it == toGrant_.end()) {
            passLeft_ = 0;
            break;
        }
        // The entry may move to the pending grants below.
        passLast_ = it->first;
        passStarted_ = true;
        --passLeft_;
        // A device that is unknown or has no organisation node yet stays to be asked for: it is
        // tried again next pass (Send finds no rights for it and leaves it where it is).
        if (!passLast_.empty()) {
            Send(passLast_);
        }
    }
}

int32_t CCmsGrants::Send(const std::string& deviceId)
{
    CDataCenter* store = logic_->GetDataCenter();
    // The rights are read from the organisation under the store's lock; an unknown device or one
    // without a node has none.
    RUD_RIGHTS rights;
    if (store->GetDeviceRights(deviceId.c_str(), &rights) != 0) {
        return -1;
    }
    const OV_Ref<CFLCUDeviceGrantRequest> request = OV_MakeRef<CFLCUDeviceGrantRequest>();
    OV_CopyStringN(request->id, sizeof(request->id), deviceId.c_str(), 31);
    request->reserved = 0;
    request->diskspace = 1;
    request->diskfailed = 1;
    request->clientid = link_.ClientId();
    request->level = store->UserLevel();
    FillRights(rights, request.get());
    const int32_t r = link_.SendOnly(request.get());
    if (r != 0) {
        return r;
    }
    auto it = toGrant_.find(deviceId);
    Entry entry = it != toGrant_.end() ? it->second : Entry{};
    entry.requestTime = NowSeconds();
    pending_[request->header.sequence] = {deviceId, entry};
    passInFlight_.insert(request->header.sequence);
    if (it != toGrant_.end()) {
        toGrant_.erase(it);
    }
    Counted();
    return 0;
}

void CCmsGrants::SendCancel(uint32_t session)
{
    const OV_Ref<CFLCUCancelGrantRequest> request = OV_MakeRef<CFLCUCancelGrantRequest>();
    request->session = session;
    link_.SendOnly(request.get());
}

int32_t CCmsGrants::AskFor(const LOGIC_MESSAGE& msg)
{
    CDataCenter* store = logic_ != nullptr ? logic_->GetDataCenter() : nullptr;
    if (store == nullptr) {
        return LR_BAD_PARAM;
    }
    const std::string deviceId = records::CmsDeviceGrant::Read(msg).deviceId;
    bool known = false;
    if (msg.id == LOT_Cms_DoorGrant) {
        DOOR_CONTROLLER_INFO door;
        known = store->GetDoorControllerInfo(deviceId.c_str(), &door) == 0;
    } else if (msg.id == LOT_Cms_AlarmHostGrant) {
        ALARM_HOST_INFO host;
        known = store->GetAlarmHostInfo(deviceId.c_str(), &host) == 0;
    } else {
        PE_DEVICE_INFO pe;
        known = store->GetPEDeviceInfo(deviceId.c_str(), &pe) == 0;
    }
    if (!known) {
        return LR_BAD_PARAM;
    }
    // These records carry no channel rights: the grant asks for the status right alone, and its
    // answer goes to the requester (result 0, or 6 with the status).
    const OV_Ref<CFLCUDeviceGrantRequest> request = OV_MakeRef<CFLCUDeviceGrantRequest>();
    OV_CopyStringN(request->id, sizeof(request->id), deviceId.c_str(), 31);
    request->diskspace = 1;
    request->diskfailed = 1;
    request->clientid = link_.ClientId();
    request->level = store->UserLevel();
    request->statusRight = 1;
    return link_.SendAndKeep(request.get(), msg);
}

void CCmsGrants::OnAnswer(RUDMessage* message)
{
    const int32_t status = static_cast<RUDMessageResponse*>(message)->statusCode;
    auto* grant = dynamic_cast<CFLCUDeviceGrantResponse*>(message);
    auto pending = pending_.find(message->header.sequence);
    if (pending == pending_.end()) {
        if (IsSuccessStatus(status) && grant != nullptr) {
            SendCancel(grant->session);
        }
        return;
    }
    const std::string deviceId = pending->second.first;
    Entry entry = pending->second.second;
    pending_.erase(pending);
    Counted();
    // Whatever this answer says, its place in the pass is free again; a refused device goes back
    // to the to-grant list behind the pass's walk, so it is asked for again next pass.
    if (passInFlight_.erase(message->header.sequence) != 0) {
        Fill();
    }
    if (!IsSuccessStatus(status) || grant == nullptr) {
        ++entry.failures;
        entry.lastResult = LR_HTTP_STATUS;
        entry.lastStatus = status;
        toGrant_[deviceId] = entry;
        Counted();
        QEL_LOG(LOG_WARNING, "grants: %s refused with %d (%d time(s))", deviceId.c_str(), status, entry.failures);
        return;
    }
    char list[1024];
    grant->GetAddressList(list, sizeof(list));
    DmsAddressSet addresses;
    if (ToAddressSet(list, &addresses) == 0) {
        // Nothing to connect to: reported and left out until the grants start again, instead of
        // asking the server for the same answer every pass.
        QEL_LOG(LOG_WARNING, "grants: %s has no usable DMS address (\"%s\"); skipped", deviceId.c_str(), list);
        SendCancel(grant->session);
        return;
    }
    int64_t key = logic_->FindDmsSessionByAddress(addresses);
    if (key == 0) {
        CLogicMdlImp* logic = logic_;
        key = logic_->CreateDmsSession(addresses, [logic](int64_t newKey, const DmsAddressSet& set) {
            return std::make_unique<CDMSCommMdl>(logic, newKey, set);
        });
        if (key == 0) {
            toGrant_[deviceId] = entry;
            Counted();
            return;
        }
        LOGIC_MESSAGE connect;
        std::memset(&connect, 0, sizeof(connect));
        connect.id = LOT_Dms_Connect;
        connect.kind = LK_REQUEST;
        // The list runs on into the second text when it is longer than the first holds.
        const std::string addresses(list);
        records::DmsConnect{.token = grant->token,
                            .loginId = link_.ClientId(),
                            .addresses = addresses.substr(0, records::kDmsAddressesFirstPart),
                            .moreAddresses = addresses.size() > records::kDmsAddressesFirstPart
                                                 ? addresses.substr(records::kDmsAddressesFirstPart)
                                                 : std::string()}
            .Write(connect);
        connect.src.module = LM_CMS;
        connect.dst.module = LM_DMS;
        connect.dst.key = key;
        link_.SendToModule(connect);
        QEL_LOG(LOG_INFO, "grants: DMS %lld for \"%s\"", static_cast<long long>(key), list);
    }
    DMS_ROUTE route;
    std::memset(&route, 0, sizeof(route));
    route.session = static_cast<int32_t>(grant->session);
    route.token = static_cast<int32_t>(grant->token);
    for (int i = 0; i < 4; ++i) {
        OV_CopyString(route.addresses[i], addresses.address[i]);
        route.ports[i] = static_cast<uint16_t>(addresses.port[i]);
    }
    route.connectionKey = key;
    logic_->GetDataCenter()->SetDmsRoute(deviceId.c_str(), route);
}

void CCmsGrants::OnUnanswered(uint32_t sequence, int32_t result)
{
    auto pending = pending_.find(sequence);
    if (pending == pending_.end()) {
        return;
    }
    const std::string deviceId = pending->second.first;
    Entry entry = pending->second.second;
    pending_.erase(pending);
    const bool lost = result == LR_CONNECTION_LOST;
    if (!lost) {
        ++entry.failures;
    }
    entry.lastResult = result;
    entry.lastStatus = 0;
    toGrant_[deviceId] = entry;
    Counted();
    const bool walked = passInFlight_.erase(sequence) != 0;
    if (lost) {
        QEL_LOG(LOG_INFO, "grants: %s lost with the connection; asked for again after the relogin", deviceId.c_str());
        return;
    }
    QEL_LOG(LOG_WARNING, "grants: %s unanswered (%d time(s)); asked for again next pass", deviceId.c_str(),
            entry.failures);
    if (walked) {
        Fill();
    }
}

void CCmsGrants::OnDmsConnectAnswer(const LOGIC_MESSAGE& answer)
{
    if (answer.result == LR_OK) {
        return;
    }
    const int64_t key = answer.src.key;
    QEL_LOG(LOG_WARNING, "grants: DMS %lld could not connect (%d); its devices are asked for again",
            static_cast<long long>(key), answer.result);
    RegrantRoutesOf(key, true);
    logic_->RemoveDmsSession(key);
}

void CCmsGrants::OnDmsGone(int64_t key)
{
    if (logic_->RemoveDmsSession(key) != 0) {
        return;
    }
    RegrantRoutesOf(key, true);
    // Said once its routes are gone: a request for one of its devices is refused from here on.
    QEL_LOG(LOG_WARNING, "grants: DMS %lld gone; its devices are asked for again", static_cast<long long>(key));
}

void CCmsGrants::RegrantRoutesOf(int64_t key, bool cancel)
{
    CQueryStore::RouteMap routes;
    logic_->GetDataCenter()->TakeDmsRoutesOf(key, &routes);
    for (const auto& route : routes) {
        if (cancel) {
            SendCancel(static_cast<uint32_t>(route.second.session));
        }
        toGrant_[route.first] = Entry{};
    }
    Counted();
}

void CCmsGrants::Counted()
{
    toGrantCount_.store(toGrant_.size());
    pendingCount_.store(pending_.size());
}

void CCmsGrants::StopTimer()
{
    if (timer_ != -1) {
        link_.StopTimer(timer_);
    }
    timer_ = -1;
}

void CCmsGrants::EndPass()
{
    passLeft_ = 0;
    passStarted_ = false;
    passLast_.clear();
    passInFlight_.clear();
}

void CCmsGrants::Forget()
{
    StopTimer();
    toGrant_.clear();
    pending_.clear();
    Counted();
    EndPass();
}

void CCmsGrants::TimerGone()
{
    timer_ = -1;
}

void CCmsGrants::OnDeviceMoved(const std::string& deviceId)
{
    CDataCenter* store = logic_->GetDataCenter();
    DMS_ROUTE route;
    if (store != nullptr && store->GetDmsRoute(deviceId.c_str(), &route) == 0) {
        store->RemoveDmsRoute(deviceId.c_str());
        toGrant_[deviceId] = Entry{};
        Counted();
    }
}

void CCmsGrants::ResetAll()
{
    StopTimer();
    toGrant_.clear();
    pending_.clear();
    Counted();
    EndPass();
    CDataCenter* store = logic_->GetDataCenter();
    CQueryStore::RouteMap routes;
    store->CopyDmsRoutes(&routes);
    store->ClearDmsRoutes();
    CQueryStore::RouteMap further;
    store->CopyRoutes2(&further);
    routes.insert(further.begin(), further.end());
    store->CopyRoutes3(&further);
    routes.insert(further.begin(), further.end());
    store->CopyRoutes4(&further);
    routes.insert(further.begin(), further.end());
    store->ClearRoutes2();
    store->ClearRoutes3();
    store->ClearRoutes4();
    for (const auto& route : routes) {
        SendCancel(static_cast<uint32_t>(route.second.session));
    }
    QEL_LOG(LOG_INFO, "grants: reset, %zu grant(s) cancelled", routes.size());
}

void CCmsGrants::OnDmsMoved(const char* text)
{
    const char* bar = std::strchr(text, '|');
    if (bar == nullptr) {
        return;
    }
    DmsAddressSet addresses;
    ToAddressSet(bar + 1, &addresses);
    const int64_t key = logic_->RemoveDmsSessionByAddress(addresses);
    if (key != 0) {
        RegrantRoutesOf(key, false);
    }
}
