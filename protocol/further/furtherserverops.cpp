// Descriptors of the server-unit further operations.
#include "protocol/further/furtherserverops.h"

#include "protocol/further/furthermediaops.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudgeneric.h"
#include "protocol/rud/rudoperationid.h"

namespace {

// RUDLoginFunServerRequest adds no fields of its own, so there is nothing to list as pairs and the
// last value, the list of element names, is null. The answer uses the same operation id but
// another form: elements holding sessionkey, heartbeat and the filler.
const FxDesc kFillerOnly1{RUDOP_loginSvr, kMethodPost, FxForm::FillerOnly, 0, nullptr};
// Differs from the login descriptor in the operation id alone. It cannot share that one, because a
// descriptor holds a single id and a logout would then go out as a login. The logout answer has no
// values either and is described by FX_FILLER.
const FxDesc kFillerOnly2{RUDOP_logoutSvr, kMethodPost, FxForm::FillerOnly, 0, nullptr};
// A pair list cannot describe this body, since raw bytes follow the msgtype and size pairs. The
// custom form goes with the Encode and Decode overrides of RUDMessageNotifyRequest, so descriptor
// and overrides have to change together. The answer is plain filler under the same operation id.
const FxDesc kCustom30{RUDOP_msgNotify, kMethodPost, FxForm::Custom, 0, nullptr};
// Custom for a stronger reason than the message notification: this body has no named pairs at all,
// just 96 binary bytes. RUDDdnsConfigNotifyRequest therefore overrides Encode and Decode and
// declares no Bind of its own. Its answer is again filler only.
const FxDesc kCustom93{RUDOP_dnsNotify, kMethodPost, FxForm::Custom, 0, nullptr};

// Written out because FX_ELEMENTS takes just an operation and flags, with no place for a list of
// names. The string holds four names separated by single spaces: url, prot, session and token. The
// matching request needs no such list and uses FX_PAIRS with the same operation id.
const FxDesc kTimePlayResponse{RUDOP_startTimePlayback, kMethodPost, FxForm::Elements, 0, "url prot session token"};
// Holds the same 14 names as RUDAddDMSClientResponse::Bind in a different order: session comes
// first here but sixth in Bind, after prot. In both orders the six required fields precede the
// eight optional ones, from clientid to port4. When a field is added or renamed, update this
// string together with Bind, and put new optional names at the end so that the required ones stay
// in front.
const FxDesc kAddDMSClientResponse{RUDOP_dmsAddClient, kMethodPost, FxForm::Elements, 0,
                                   "session ip port devip devport prot clientid token ip2 port2 ip3 port3 ip4 port4"};

}  // namespace

// Server sessions
FX_DEFINE(RUDLoginFunServerRequest, kFillerOnly1)
FX_DEFINE(RUDLoginFunServerResponse, FX_ELEMENTS(RUDOP_loginSvr, 0))
FX_DEFINE(RUDLogoutFunServerRequest, kFillerOnly2)
FX_DEFINE(RUDLogoutFunServerResponse, FX_FILLER(RUDOP_logoutSvr))
FX_DEFINE(RUDHeartBeatRequest, FX_PAIRS(RUDOP_heartbeat, 0))
FX_DEFINE(RUDHeartBeatResponse, FX_ELEMENTS(RUDOP_heartbeat, 0))
FX_DEFINE(RUDRegisterToBlsRequest, FX_PAIRS(RUDOP_register, 0))
FX_DEFINE(RUDRegisterToBlsResponse, FX_ELEMENTS(RUDOP_register, 0))
FX_DEFINE(RUDUnregisterFromBlsRequest, FX_PAIRS(RUDOP_unregister, 0))
FX_DEFINE(RUDUnregisterFromBlsResponse, FX_ELEMENTS(RUDOP_unregister, 0))

// Time, subscription, notification, DDNS
FX_DEFINE(RUDTimeSyncRequest, FX_PAIRS(RUDOP_timeSync, 0))
FX_DEFINE(RUDTimeSyncResponse, FX_FILLER(RUDOP_timeSync))
FX_DEFINE(RUDMessageSubscribeRequest, FX_PAIRS(RUDOP_msgSubscribe, 0))
FX_DEFINE(RUDMessageSubscribeResponse, FX_FILLER(RUDOP_msgSubscribe))
FX_DEFINE(RUDMessageNotifyRequest, kCustom30)
FX_DEFINE(RUDMessageNotifyResponse, FX_FILLER(RUDOP_msgNotify))
FX_DEFINE(RUDDdnsConfigNotifyRequest, kCustom93)
FX_DEFINE(RUDDdnsConfigNotifyResponse, FX_FILLER(RUDOP_dnsNotify))

// Cameras, DVRs and clients
FX_DEFINE(RUDAddCameraRequest, FX_PAIRS(RUDOP_addCamera, 0))
FX_DEFINE(RUDAddCameraResponse, FX_ELEMENTS(RUDOP_addCamera, 0))
FX_DEFINE(RUDDeleteCameraRequest, FX_PAIRS(RUDOP_deleteCamera, 0))
FX_DEFINE(RUDDeleteCameraResponse, FX_FILLER(RUDOP_deleteCamera))
FX_DEFINE(RUDAddClientRequest, FX_PAIRS(RUDOP_addClient, 0))
FX_DEFINE(RUDAddClientResponse, FX_ELEMENTS(RUDOP_addClient, 0))
FX_DEFINE(RUDDeleteClientRequest, FX_PAIRS(RUDOP_deleteClient, 0))
FX_DEFINE(RUDDeleteClientResponse, FX_FILLER(RUDOP_deleteClient))
FX_DEFINE(RUDAddDvrRequest, FX_PAIRS(RUDOP_addDvr, 0))
FX_DEFINE(RUDAddDvrResponse, FX_ELEMENTS(RUDOP_addDvr, 0))
FX_DEFINE(RUDDeleteDvrRequest, FX_PAIRS(RUDOP_deleteDvr, 0))
FX_DEFINE(RUDDeleteDvrResponse, FX_FILLER(RUDOP_deleteDvr))

// DMS clients and grants
FX_DEFINE(RUDDeleteDMSClientRequest, FX_PAIRS(RUDOP_dmsDeleteClient, 0))
FX_DEFINE(RUDDeleteDMSClientResponse, FX_FILLER(RUDOP_dmsDeleteClient))
FX_DEFINE(RUDAddDMSClientRequest, FX_PAIRS(RUDOP_dmsAddClient, 0))
FX_DEFINE(RUDAddDMSClientResponse, kAddDMSClientResponse)
FX_DEFINE(RUDCancelGrantRequest, FX_PAIRS(RUDOP_dmsCancelGrant, 0))
FX_DEFINE(RUDCancelGrantResponse, FX_FILLER(RUDOP_dmsCancelGrant))
FX_DEFINE(RUDGrantClientRequest, FX_PAIRS(RUDOP_dmsGrantClient, 0))
FX_DEFINE(RUDGrantClientResponse, FX_ELEMENTS(RUDOP_dmsGrantClient, 0))

// Recording and record plans
FX_DEFINE(RUDStartRecordRequest, FX_PAIRS(RUDOP_startRecord, 0))
FX_DEFINE(RUDStartRecordResponse, FX_ELEMENTS(RUDOP_startRecord, 0))
FX_DEFINE(RUDStopRecordRequest, FX_PAIRS(RUDOP_stopRecord, 0))
FX_DEFINE(RUDStopRecordResponse, FX_FILLER(RUDOP_stopRecord))
FX_DEFINE(RUDAddRecordPlanRequest, FX_PAIRS(RUDOP_recordPlanAdd, kFxLastAmp))
FX_DEFINE(RUDAddRecordPlanResponse, FX_FILLER(RUDOP_recordPlanAdd))
FX_DEFINE(RUDStopRecordPlanRequest, FX_PAIRS(RUDOP_recordPlanStop, kFxLastAmp))
FX_DEFINE(RUDStopRecordPlanResponse, FX_FILLER(RUDOP_recordPlanStop))

// Record files
FX_DEFINE(RUDQueryRecordRequest, FX_PAIRS(RUDOP_queryRecord, 0))
FX_DEFINE(RUDQueryRecordResponse, FX_BARE(RUDOP_queryRecord))
FX_DEFINE(RUDDeleteRecordRequest, FX_PAIRS(RUDOP_deleteRecord, 0))
FX_DEFINE(RUDDeleteRecordResponse, FX_ELEMENTS(RUDOP_deleteRecord, 0))
FX_DEFINE(RUDFunRecordFileNotifyRequest, FX_PAIRS(RUDOP_funRecordFileNotify, 0))
FX_DEFINE(RUDFunRecordFileNotifyResponse, FX_ELEMENTS(RUDOP_funRecordFileNotify, 0))
FX_DEFINE(RUDDeviceRecordStatusRequest, FX_PAIRS(RUDOP_funDevRecordStatus, 0))
FX_DEFINE(RUDDeviceRecordStatusResponse, FX_BARE(RUDOP_funDevRecordStatus))

// Playback
FX_DEFINE(RUDStartPlaybackRequest, FX_PAIRS(RUDOP_startPlayback, 0))
FX_DEFINE(RUDStartPlaybackResponse, FX_ELEMENTS(RUDOP_startPlayback, 0))
FX_DEFINE(RUDStopPlaybackRequest, FX_PAIRS(RUDOP_stopPlayback, 0))
FX_DEFINE(RUDStopPlaybackResponse, FX_FILLER(RUDOP_stopPlayback))
FX_DEFINE(RUDTimePlayRequest, FX_PAIRS(RUDOP_startTimePlayback, 0))
FX_DEFINE(RUDTimePlayResponse, kTimePlayResponse)
FX_DEFINE(RUDDomainPlayRequest, FX_PAIRS(RUDOP_startDomainPlayback, 0))
FX_DEFINE(RUDDomainPlayResponse, FX_ELEMENTS(RUDOP_startDomainPlayback, 0))

// Talk and snapshots
FX_DEFINE(RUDStartTalkRequest, FX_PAIRS(RUDOP_startTalk, kFxLastAmp))
FX_DEFINE(RUDStartTalkResponse, FX_ELEMENTS(RUDOP_startTalk, 0))
FX_DEFINE(RUDStopTalkRequest, FX_PAIRS(RUDOP_stopTalk, 0))
FX_DEFINE(RUDStopTalkResponse, FX_ELEMENTS(RUDOP_stopTalk, 0))
FX_DEFINE(RUDSnapRequest, FX_PAIRS(RUDOP_startSnap, 0))
FX_DEFINE(RUDSnapResponse, FX_BARE(RUDOP_startSnap))
FX_DEFINE(RUDStartSnapTaskRequest, FX_PAIRS(RUDOP_TaskStartSnap, 0))
FX_DEFINE(RUDStartSnapTaskResponse, FX_FILLER(RUDOP_TaskStartSnap))

// Internal alarm, device status, PTZ, preset point
FX_DEFINE(RUDAlarmRequest, FX_PAIRS(RUDOP_internalAlarm, kFxClearBody))
FX_DEFINE(RUDAlarmResponse, FX_FILLER(RUDOP_internalAlarm))
FX_DEFINE(RUDDeviceStatusRequest, FX_PAIRS(RUDOP_internalDeviceStatus, kFxClearBody))
FX_DEFINE(RUDDeviceStatusResponse, FX_FILLER(RUDOP_internalDeviceStatus))
FX_DEFINE(RUDPtzRequest, FX_PAIRS(RUDOP_internalPtz, 0))
FX_DEFINE(RUDPtzResponse, FX_FILLER(RUDOP_internalPtz))
FX_DEFINE(RUDPointRequest, FX_PAIRS(RUDOP_prePoint, kFxUriQuestion))
