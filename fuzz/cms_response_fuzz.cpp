// The CMS session's answer path on server bytes: the stream reader cuts them into messages and
// every answer whose sequence number is awaited reaches its operation's handler (login, groups,
// organisation and document fetches parsed into the data store, device status, file-server list,
// the answers with objects).
// The first 4 bytes pick the requester codes of the awaited sequence numbers 1..8.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "logic/cms/cmscommmdl.h"
#include "logic/cms/cmsdatastore.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/records/records.h"
#include "logic/core/responseobject.h"
#include "model/datastore/datacenter.h"

namespace {

const int32_t kCodes[] = {
    LOT_Cms_Login,          LOT_Cms_GetUserGroups,       LOT_Cms_GetOrganization,       LOT_Cms_GetMonitorScheme,
    LOT_Cms_LoadData,       LOT_Cms_DeviceStatus,        LOT_Cms_RequestVideo,          LOT_Cms_ChangePassword,
    LOT_Cms_GetMapDocument, LOT_Cms_QueryFile,           LOT_Cms_GetTvWallOrganization, LOT_Cms_StartTalk,
    LOT_Ptz_QueryPoint,     LOT_Cms_UploadMonitorScheme, LOT_Cms_QueryRecord,           LOT_Cms_QueryTag};

// The UI's side: answers with objects hold a reference for their receiver.
int GiveBackObjects(int32_t, LOGIC_MESSAGE* msg, int32_t)
{
    if (msg->kind == LK_RESPONSE && msg->result == 0 &&
        (msg->id == LOT_Cms_RequestVideo || msg->id == LOT_Cms_StartTalk || msg->id == LOT_Ptz_QueryPoint)) {
        DiscardResponseObject(*msg);
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = [] {
        CCMSCommMdl::SetProgramFolder("/tmp/qel-cms-fuzz-");
        return true;
    }();
    (void)once;
    CLogicMdlImp logic(0);
    logic.InstallProcessor(LM_CMS, nullptr);
    logic.SetCallback(GiveBackObjects, 0);
    // The logic module's own store, with a record and a tag query under every key so that their
    // answers accumulate.
    CDataCenter* kept = logic.GetDataCenter();
    for (int32_t key = 1; key <= 8; ++key) {
        kept->SetRecordQuery(key, RECORD_QUERY{});
        kept->AddQueryVideoTags(key, VIDEO_TAG_QUERY{});
    }
    CCmsDataStore store(kept);
    CCMSCommMdl cms(&logic, &store);
    uint32_t pick = 0;
    if (size >= 4) {
        std::memcpy(&pick, data, 4);
        data += 4;
        size -= 4;
    }
    for (int32_t seq = 1; seq <= 8; ++seq) {
        LOGIC_MESSAGE requester;
        std::memset(&requester, 0, sizeof(requester));
        requester.id = kCodes[(pick >> (seq * 3)) % (sizeof(kCodes) / sizeof(kCodes[0]))];
        requester.kind = LK_REQUEST;
        records::KeyedRequest{.key = seq}.Write(requester);
        requester.src.module = LM_UI;
        requester.dst.module = LM_CMS;
        LOGIC_MESSAGE pending;
        std::memset(&pending, 0, sizeof(pending));
        pending.seq = seq;
        records::CmsPending{.origin = cms.PushOriginalMsg(requester)}.Write(pending);
        cms.StorePending(pending);
    }
    cms.onData(0, 0, reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    while (logic.QueuedCount() > 0) {
        logic.DispatchOne();
    }
    return 0;
}
