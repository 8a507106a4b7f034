// Descriptors of the server-unit further operations.
#include "protocol/further/furtherserverops.h"

#include "protocol/further/furthermediaops.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudgeneric.h"

namespace {

const FxDesc kFillerOnly1{1, kMethodPost, FxForm::FillerOnly, 0, nullptr};
const FxDesc kFillerOnly2{2, kMethodPost, FxForm::FillerOnly, 0, nullptr};
const FxDesc kCustom30{30, kMethodPost, FxForm::Custom, 0, nullptr};
const FxDesc kCustom93{93, kMethodPost, FxForm::Custom, 0, nullptr};

const FxDesc kTimePlayResponse{85, kMethodPost, FxForm::Elements, 0, "url prot session token"};
const FxDesc kAddDMSClientResponse{59, kMethodPost, FxForm::Elements, 0,
                                   "session ip port devip devport prot clientid token ip2 port2 ip3 port3 ip4 port4"};

}  // namespace

// Server sessions
FX_DEFINE(RUDLoginFunServerRequest, kFillerOnly1)
FX_DEFINE(RUDLoginFunServerResponse, FX_ELEMENTS(1, 0))
FX_DEFINE(RUDLogoutFunServerRequest, kFillerOnly2)
FX_DEFINE(RUDLogoutFunServerResponse, FX_FILLER(2))
FX_DEFINE(RUDHeartBeatRequest, FX_PAIRS(3, 0))
FX_DEFINE(RUDHeartBeatResponse, FX_ELEMENTS(3, 0))
FX_DEFINE(RUDRegisterToBlsRequest, FX_PAIRS(38, 0))
FX_DEFINE(RUDRegisterToBlsResponse, FX_ELEMENTS(38, 0))
FX_DEFINE(RUDUnregisterFromBlsRequest, FX_PAIRS(39, 0))
FX_DEFINE(RUDUnregisterFromBlsResponse, FX_ELEMENTS(39, 0))

// Time, subscription, notification, DDNS
FX_DEFINE(RUDTimeSyncRequest, FX_PAIRS(28, 0))
FX_DEFINE(RUDTimeSyncResponse, FX_FILLER(28))
FX_DEFINE(RUDMessageSubscribeRequest, FX_PAIRS(29, 0))
FX_DEFINE(RUDMessageSubscribeResponse, FX_FILLER(29))
FX_DEFINE(RUDMessageNotifyRequest, kCustom30)
FX_DEFINE(RUDMessageNotifyResponse, FX_FILLER(30))
FX_DEFINE(RUDDdnsConfigNotifyRequest, kCustom93)
FX_DEFINE(RUDDdnsConfigNotifyResponse, FX_FILLER(93))

// Cameras, DVRs and clients
FX_DEFINE(RUDAddCameraRequest, FX_PAIRS(4, 0))
FX_DEFINE(RUDAddCameraResponse, FX_ELEMENTS(4, 0))
FX_DEFINE(RUDDeleteCameraRequest, FX_PAIRS(5, 0))
FX_DEFINE(RUDDeleteCameraResponse, FX_FILLER(5))
FX_DEFINE(RUDAddClientRequest, FX_PAIRS(8, 0))
FX_DEFINE(RUDAddClientResponse, FX_ELEMENTS(8, 0))
FX_DEFINE(RUDDeleteClientRequest, FX_PAIRS(9, 0))
FX_DEFINE(RUDDeleteClientResponse, FX_FILLER(9))
FX_DEFINE(RUDAddDvrRequest, FX_PAIRS(54, 0))
FX_DEFINE(RUDAddDvrResponse, FX_ELEMENTS(54, 0))
FX_DEFINE(RUDDeleteDvrRequest, FX_PAIRS(55, 0))
FX_DEFINE(RUDDeleteDvrResponse, FX_FILLER(55))

// DMS clients and grants
FX_DEFINE(RUDDeleteDMSClientRequest, FX_PAIRS(58, 0))
FX_DEFINE(RUDDeleteDMSClientResponse, FX_FILLER(58))
FX_DEFINE(RUDAddDMSClientRequest, FX_PAIRS(59, 0))
FX_DEFINE(RUDAddDMSClientResponse, kAddDMSClientResponse)
FX_DEFINE(RUDCancelGrantRequest, FX_PAIRS(60, 0))
FX_DEFINE(RUDCancelGrantResponse, FX_FILLER(60))
FX_DEFINE(RUDGrantClientRequest, FX_PAIRS(61, 0))
FX_DEFINE(RUDGrantClientResponse, FX_ELEMENTS(61, 0))

// Recording and record plans
FX_DEFINE(RUDStartRecordRequest, FX_PAIRS(14, 0))
FX_DEFINE(RUDStartRecordResponse, FX_ELEMENTS(14, 0))
FX_DEFINE(RUDStopRecordRequest, FX_PAIRS(17, 0))
FX_DEFINE(RUDStopRecordResponse, FX_FILLER(17))
FX_DEFINE(RUDAddRecordPlanRequest, FX_PAIRS(105, kFxLastAmp))
FX_DEFINE(RUDAddRecordPlanResponse, FX_FILLER(105))
FX_DEFINE(RUDStopRecordPlanRequest, FX_PAIRS(117, kFxLastAmp))
FX_DEFINE(RUDStopRecordPlanResponse, FX_FILLER(117))

// Record files
FX_DEFINE(RUDQueryRecordRequest, FX_PAIRS(72, 0))
FX_DEFINE(RUDQueryRecordResponse, FX_BARE(72))
FX_DEFINE(RUDDeleteRecordRequest, FX_PAIRS(21, 0))
FX_DEFINE(RUDDeleteRecordResponse, FX_ELEMENTS(21, 0))
FX_DEFINE(RUDFunRecordFileNotifyRequest, FX_PAIRS(111, 0))
FX_DEFINE(RUDFunRecordFileNotifyResponse, FX_ELEMENTS(111, 0))
FX_DEFINE(RUDDeviceRecordStatusRequest, FX_PAIRS(112, 0))
FX_DEFINE(RUDDeviceRecordStatusResponse, FX_BARE(112))

// Playback
FX_DEFINE(RUDStartPlaybackRequest, FX_PAIRS(20, 0))
FX_DEFINE(RUDStartPlaybackResponse, FX_ELEMENTS(20, 0))
FX_DEFINE(RUDStopPlaybackRequest, FX_PAIRS(71, 0))
FX_DEFINE(RUDStopPlaybackResponse, FX_FILLER(71))
FX_DEFINE(RUDTimePlayRequest, FX_PAIRS(85, 0))
FX_DEFINE(RUDTimePlayResponse, kTimePlayResponse)
FX_DEFINE(RUDDomainPlayRequest, FX_PAIRS(110, 0))
FX_DEFINE(RUDDomainPlayResponse, FX_ELEMENTS(110, 0))

// Talk and snapshots
FX_DEFINE(RUDStartTalkRequest, FX_PAIRS(100, kFxLastAmp))
FX_DEFINE(RUDStartTalkResponse, FX_ELEMENTS(100, 0))
FX_DEFINE(RUDStopTalkRequest, FX_PAIRS(101, 0))
FX_DEFINE(RUDStopTalkResponse, FX_ELEMENTS(101, 0))
FX_DEFINE(RUDSnapRequest, FX_PAIRS(102, 0))
FX_DEFINE(RUDSnapResponse, FX_BARE(102))
FX_DEFINE(RUDStartSnapTaskRequest, FX_PAIRS(103, 0))
FX_DEFINE(RUDStartSnapTaskResponse, FX_FILLER(103))

// Internal alarm, device status, PTZ, preset point
FX_DEFINE(RUDAlarmRequest, FX_PAIRS(68, kFxClearBody))
FX_DEFINE(RUDAlarmResponse, FX_FILLER(68))
FX_DEFINE(RUDDeviceStatusRequest, FX_PAIRS(69, kFxClearBody))
FX_DEFINE(RUDDeviceStatusResponse, FX_FILLER(69))
FX_DEFINE(RUDPtzRequest, FX_PAIRS(70, 0))
FX_DEFINE(RUDPtzResponse, FX_FILLER(70))
FX_DEFINE(RUDPointRequest, FX_PAIRS(79, kFxUriQuestion))
