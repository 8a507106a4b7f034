// Descriptors and list bodies of the other-client further operations.
#include "protocol/further/furtherclientops.h"

#include "base/xml/cxmlmsgdoc.h"
#include "protocol/further/furtherreportops.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudoperationid.h"

namespace {

// Doors
const FxDesc kDoorProgramRequest{RUDOP_cuDoorProgram, kMethodPost, FxForm::Bare, 0, nullptr};
// A request and its response are described by two separate constants that must name the same
// operation id. The FX_DEFINE lines further down attach each constant to its class.
const FxDesc kDoorProgramResponse = FX_FILLER(RUDOP_cuDoorProgram);
const FxDesc kQueryDoorCameraRequest = FX_PAIRS(RUDOP_cuQueryDoorCamera, 0);
// kFxMinus2 is chosen per operation: five of the FX_ELEMENTS answers here pass it and four pass 0.
// Check the flag when copying a line for a new operation.
const FxDesc kQueryDoorCameraResponse = FX_ELEMENTS(RUDOP_cuQueryDoorCamera, kFxMinus2);
const FxDesc kSetDoorAuthRequest = FX_PAIRS(RUDOP_cuSetDoorAuth, 0);
const FxDesc kSetDoorAuthResponse = FX_FILLER(RUDOP_cuSetDoorAuth);
const FxDesc kGetDoorAuthRequest = FX_PAIRS(RUDOP_cuGetDoorAuth, 0);
// The descriptor holds no element names for this answer. Its XML list is written and read by the
// WriteBody and ReadBody of CFLCUGetDoorAuthResponse below; the cuEnvQuery, alarmTypeQuery and
// datetimeTempQuery answers work the same way.
const FxDesc kGetDoorAuthResponse = FX_BARE(RUDOP_cuGetDoorAuth);
const FxDesc kDelDoorAuthRequest = FX_PAIRS(RUDOP_cuDelDoorAuth, 0);
const FxDesc kDelDoorAuthResponse = FX_FILLER(RUDOP_cuDelDoorAuth);

// Cars
const FxDesc kCarInfoRequest = FX_PAIRS(RUDOP_cuStartCarInfo, 0);
// Written out in full because it gives a list of element names where the other written-out
// descriptors have nullptr. The names are separated by spaces and the two literals are joined by
// the compiler, so the space after "url" is needed: without it the list would contain
// "urlusername".
const FxDesc kCarInfoResponse{RUDOP_cuStartCarInfo, kMethodPost, FxForm::Elements, 0,
                              "port type rate stum protocol stumport model manufacturer session token ip url "
                              "username password"};
const FxDesc kStopCarInfoRequest = FX_PAIRS(RUDOP_cuStopCarInfo, 0);
const FxDesc kStopCarInfoResponse = FX_FILLER(RUDOP_cuStopCarInfo);
const FxDesc kQueryCarInfoRequest = FX_PAIRS(RUDOP_cuQueryCarInfo, 0);
const FxDesc kQueryCarInfoResponse = FX_ELEMENTS(RUDOP_cuQueryCarInfo, kFxMinus2);
const FxDesc kSaveCarInfoRequest = FX_PAIRS(RUDOP_cuSaveCarInfo, 0);
const FxDesc kSaveCarInfoResponse = FX_FILLER(RUDOP_cuSaveCarInfo);

// Environment and diagnosis
const FxDesc kEnvReportRequest = FX_PAIRS(RUDOP_cuEnvReport, 0);
const FxDesc kEnvReportResponse = FX_FILLER(RUDOP_cuEnvReport);
const FxDesc kEnvQueryRequest = FX_PAIRS(RUDOP_cuEnvQuery, 0);
const FxDesc kEnvQueryResponse = FX_BARE(RUDOP_cuEnvQuery);
const FxDesc kQueryDiagIdRequest = FX_PAIRS(RUDOP_cuQueryDiagId, 0);
const FxDesc kQueryDiagIdResponse = FX_BARE(RUDOP_cuQueryDiagId);
const FxDesc kQueryDiagCountRequest = FX_PAIRS(RUDOP_cuQueryDiagCount, 0);
const FxDesc kQueryDiagCountResponse = FX_BARE(RUDOP_cuQueryDiagCount);
const FxDesc kQueryDiagInfoRequest = FX_PAIRS(RUDOP_cuQueryDiagInfo, 0);
const FxDesc kQueryDiagInfoResponse = FX_BARE(RUDOP_cuQueryDiagInfo);
const FxDesc kStopQueryDiagInfoRequest = FX_PAIRS(RUDOP_cuStopQueryDiagInfo, 0);
const FxDesc kStopQueryDiagInfoResponse = FX_FILLER(RUDOP_cuStopQueryDiagInfo);

// People counting
const FxDesc kStartQPersonCountRequest = FX_PAIRS(RUDOP_cuStartQPersonCount, 0);
const FxDesc kStartQPersonCountResponse = FX_ELEMENTS(RUDOP_cuStartQPersonCount, 0);
const FxDesc kQPersonCountRequest = FX_PAIRS(RUDOP_cuQPersonCount, 0);
const FxDesc kQPersonCountResponse = FX_BARE(RUDOP_cuQPersonCount);
const FxDesc kStopQPersonCountRequest = FX_PAIRS(RUDOP_cuStopQPersonCount, 0);
const FxDesc kStopQPersonCountResponse = FX_FILLER(RUDOP_cuStopQPersonCount);
// Class names and operation ids do not always match by text in this group:
// CFLCUQueryPersonsRequest uses cuQueryRersons and CFLCUQueryPersonCountRequest uses
// cuQPersonCount. Follow the descriptor to get from one to the other.
const FxDesc kQueryPersonsRequest = FX_PAIRS(RUDOP_cuQueryRersons, 0);
const FxDesc kQueryPersonsResponse = FX_ELEMENTS(RUDOP_cuQueryRersons, kFxMinus2);

// Look-ups
const FxDesc kGetServerListRequest = FX_PAIRS(RUDOP_cuGetServerList, 0);
const FxDesc kGetServerListResponse = FX_BARE(RUDOP_cuGetServerList);
// This look-up and cuGetDevDms below pair kMethodGet with the Query form, where the other
// written-out requests use kMethodPost. Method and form have to be changed together.
const FxDesc kGetGroupRequest{RUDOP_cuGetGroup, kMethodGet, FxForm::Query, 0, nullptr};
const FxDesc kGetGroupResponse = FX_BARE(RUDOP_cuGetGroup);
const FxDesc kGetDevDmsRequest{RUDOP_cuGetDevDms, kMethodGet, FxForm::Query, 0, nullptr};
const FxDesc kGetDevDmsResponse = FX_ELEMENTS(RUDOP_cuGetDevDms, 0);
const FxDesc kGetDomainInfoRequest{RUDOP_cuGetDomainADSInfos, kMethodPost, FxForm::AddressOnly, 0, nullptr};
const FxDesc kGetDomainInfoResponse = FX_BARE(RUDOP_cuGetDomainADSInfos);
const FxDesc kGetDomainADSByIdRequest = FX_PAIRS(RUDOP_cuGetDomainADSAddress, 0);
const FxDesc kGetDomainADSByIdResponse = FX_BARE(RUDOP_cuGetDomainADSAddress);
const FxDesc kCheckUdiskIdRequest = FX_PAIRS(RUDOP_cuCheckUdisk, 0);
const FxDesc kCheckUdiskIdResponse = FX_ELEMENTS(RUDOP_cuCheckUdisk, 0);

// Alarm host and catalogues
const FxDesc kSetAlarmHostRequest{RUDOP_cuSetAlarmHost, kMethodPost, FxForm::Bare, 0, nullptr};
const FxDesc kSetAlarmHostResponse = FX_FILLER(RUDOP_cuSetAlarmHost);
const FxDesc kAlarmTypeQueryRequest{RUDOP_alarmTypeQuery, kMethodPost, FxForm::FillerOnly, 0, nullptr};
const FxDesc kAlarmTypeQueryResponse = FX_BARE(RUDOP_alarmTypeQuery);
const FxDesc kDatetimeTempQueryRequest{RUDOP_datetimeTempQuery, kMethodPost, FxForm::FillerOnly, 0, nullptr};
const FxDesc kDatetimeTempQueryResponse = FX_BARE(RUDOP_datetimeTempQuery);

// Alarm reports
const FxDesc kDpAlarmRequest = FX_PAIRS(RUDOP_cuDpAlarm, kFxClearBody);
const FxDesc kDpAlarmResponse = FX_FILLER(RUDOP_cuDpAlarm);
const FxDesc kWantedAlarmRequest = FX_PAIRS(RUDOP_cuWantedAlarm, kFxClearBody);
const FxDesc kWantedAlarmResponse = FX_FILLER(RUDOP_cuWantedAlarm);
const FxDesc kMfAlarmRequest = FX_PAIRS(RUDOP_cuMfAlarm, kFxClearBody);
const FxDesc kMfAlarmResponse = FX_FILLER(RUDOP_cuMfAlarm);

// Channel settings, record status, tracking
const FxDesc kDevSetRequest = FX_PAIRS(RUDOP_cuDevSet, 0);
const FxDesc kDevSetResponse = FX_ELEMENTS(RUDOP_cuDevSet, kFxMinus2);
const FxDesc kQueryDevSettingRequest = FX_PAIRS(RUDOP_cuQueryDevSetting, 0);
const FxDesc kQueryDevSettingResponse = FX_ELEMENTS(RUDOP_cuQueryDevSetting, kFxMinus2);
const FxDesc kGetRecordStatusRequest = FX_PAIRS(RUDOP_cuGetRecordStatus, 0);
const FxDesc kGetRecordStatusResponse = FX_ELEMENTS(RUDOP_cuGetRecordStatus, 0);
const FxDesc kTrackerRequest = FX_PAIRS(RUDOP_cuTracker, 0);
const FxDesc kTrackerResponse = FX_FILLER(RUDOP_cuTracker);

// A list body: the container element, one item element per list entry.
template <typename Item>
void WriteList(CXmlMsgDoc& doc, const char* container, const char* itemName, std::list<Item>& items)
{
    // The container is written before the loop, so an empty list still produces an empty container
    // element. ReadList does not accept that form, since it needs at least one item.
    doc.addChild(container);
    for (Item& item : items) {
        doc.addChild(itemName);
        // A new FxFields for each item, so that it holds the bindings of this item alone. ReadList
        // uses the same Bind, which keeps the written and the read element names in step.
        FxFields fields;
        item.Bind(fields);
        FxWriteElements(doc, fields);
        // Closes the item before the next one is added; otherwise each item would be nested inside
        // the one before it.
        doc.leaveChild();
    }
    // Closes the container, so the document is back at the element where the caller had it.
    doc.leaveChild();
}

// Needs at least one item; a missing element throws, and the items read before it stay.
template <typename Item>
void ReadList(CXmlMsgDoc& doc, const char* container, const char* itemName, std::list<Item>& items)
{
    // Goes down two levels, to the container and then to its first item, so the loop below starts
    // with an item already entered.
    doc.enterChild(container);
    doc.enterChild(itemName);
    // The test comes last because the first item is already current. nextSibling moves on to the
    // next element of the same name and ends the loop when there is none.
    do {
        // A new item on every pass, so no value can carry over from the item before.
        Item item;
        FxFields fields;
        item.Bind(fields);
        FxReadElements(doc, fields);
        // Reached only when the whole item has been read. If the second of three items lacks an
        // element, the list ends up with just the first. Items are added to whatever the list
        // already holds, as nothing here clears it.
        items.push_back(item);
    } while (doc.nextSibling(itemName));
    // One step up for each of the two enterChild calls. When a read throws, these are skipped and
    // the document stays positioned inside the list.
    doc.leaveChild();
    doc.leaveChild();
}

}  // namespace

// Written by hand because the FxLargeRequest base takes a name besides the descriptor, and
// FX_DEFINE has room for a class and a descriptor only.
CFLCUDoorProgramRequest::CFLCUDoorProgramRequest() : FxLargeRequest(kDoorProgramRequest, "DoorProgram") {}
// Goes with the handwritten constructor above; the classes defined through FX_DEFINE have no such
// separate line.
RUD_DEFINE_CREATOR(CFLCUDoorProgramRequest)
FX_DEFINE(CFLCUDoorProgramResponse, kDoorProgramResponse)
FX_DEFINE(CFLCUQueryDoorCameraRequest, kQueryDoorCameraRequest)
FX_DEFINE(CFLCUQueryDoorCameraResponse, kQueryDoorCameraResponse)
FX_DEFINE(CFLCUSetDoorAuthRequest, kSetDoorAuthRequest)
FX_DEFINE(CFLCUSetDoorAuthResponse, kSetDoorAuthResponse)
FX_DEFINE(CFLCUGetDoorAuthRequest, kGetDoorAuthRequest)
FX_DEFINE(CFLCUGetDoorAuthResponse, kGetDoorAuthResponse)
FX_DEFINE(CFLCUDelDoorAuthRequest, kDelDoorAuthRequest)
FX_DEFINE(CFLCUDelDoorAuthResponse, kDelDoorAuthResponse)

int CFLCUGetDoorAuthResponse::WriteBody(CXmlMsgDoc& doc)
{
    // The container and item names must be the same as in ReadBody below, or the client could not
    // read an answer it wrote itself.
    WriteList(doc, "DAList", "DAInfo", items);
    return 0;
}

int CFLCUGetDoorAuthResponse::ReadBody(CXmlMsgDoc& doc)
{
    // The 0 is returned only when the whole list was read. A missing element leaves as an
    // exception from ReadList, with the earlier items still in the member list.
    ReadList(doc, "DAList", "DAInfo", items);
    return 0;
}

// The descriptor is an ordinary argument that is not checked against the class, so swapping two of
// them would still compile and make a class travel under another operation. Compare both names
// when adding a line.
FX_DEFINE(CFLCUCarInfoRequest, kCarInfoRequest)
FX_DEFINE(CFLCUCarInfoResponse, kCarInfoResponse)
FX_DEFINE(CFLCUStopCarInfoRequest, kStopCarInfoRequest)
FX_DEFINE(CFLCUStopCarInfoResponse, kStopCarInfoResponse)
FX_DEFINE(CFLCUQueryCarInfoRequest, kQueryCarInfoRequest)
FX_DEFINE(CFLCUQueryCarInfoResponse, kQueryCarInfoResponse)
FX_DEFINE(CFLCUSaveCarInfoRequest, kSaveCarInfoRequest)
FX_DEFINE(CFLCUSaveCarInfoResponse, kSaveCarInfoResponse)

FX_DEFINE(CFLCUEnvReportRequest, kEnvReportRequest)
FX_DEFINE(CFLCUEnvReportResponse, kEnvReportResponse)
FX_DEFINE(CFLCUEnvQueryRequest, kEnvQueryRequest)
FX_DEFINE(CFLCUEnvQueryResponse, kEnvQueryResponse)
FX_DEFINE(CFLCUQueryDiagnosisIdRequest, kQueryDiagIdRequest)
FX_DEFINE(CFLCUQueryDiagnosisIdResponse, kQueryDiagIdResponse)
FX_DEFINE(CFLCUQueryDiagnosisCountRequest, kQueryDiagCountRequest)
FX_DEFINE(CFLCUQueryDiagnosisCountResponse, kQueryDiagCountResponse)
FX_DEFINE(CFLCUQueryDiagnosisInfoRequest, kQueryDiagInfoRequest)
FX_DEFINE(CFLCUQueryDiagnosisInfoResponse, kQueryDiagInfoResponse)
FX_DEFINE(CFLCUStopQueryDiagnosisInfoRequest, kStopQueryDiagInfoRequest)
FX_DEFINE(CFLCUStopQueryDiagnosisInfoResponse, kStopQueryDiagInfoResponse)

int CFLCUEnvQueryResponse::WriteBody(CXmlMsgDoc& doc)
{
    // Each entry of items becomes one EnvInfo element inside EnvList, in list order.
    WriteList(doc, "EnvList", "EnvInfo", items);
    return 0;
}

int CFLCUEnvQueryResponse::ReadBody(CXmlMsgDoc& doc)
{
    // An EnvList without any EnvInfo counts as a failure here, not as an empty result.
    ReadList(doc, "EnvList", "EnvInfo", items);
    return 0;
}

// The start, query and stop steps of people counting are separate operations, each with its own
// request and response. The descriptors shorten QueryPersonCount to QPersonCount.
FX_DEFINE(CFLCUStartQueryPersonCountRequest, kStartQPersonCountRequest)
FX_DEFINE(CFLCUStartQueryPersonCountResponse, kStartQPersonCountResponse)
FX_DEFINE(CFLCUQueryPersonCountRequest, kQPersonCountRequest)
FX_DEFINE(CFLCUQueryPersonCountResponse, kQPersonCountResponse)
FX_DEFINE(CFLCUStopQueryPersonCountRequest, kStopQPersonCountRequest)
FX_DEFINE(CFLCUStopQueryPersonCountResponse, kStopQPersonCountResponse)
FX_DEFINE(CFLCUQueryPersonsRequest, kQueryPersonsRequest)
FX_DEFINE(CFLCUQueryPersonsResponse, kQueryPersonsResponse)

FX_DEFINE(CFLCUGetServerListRequest, kGetServerListRequest)
FX_DEFINE(CFLCUGetServerListResponse, kGetServerListResponse)
FX_DEFINE(CFLCUGetGroupRequest, kGetGroupRequest)
FX_DEFINE(CFLCUGetGroupResponse, kGetGroupResponse)
FX_DEFINE(CFLCUGetDevDmsRequest, kGetDevDmsRequest)
FX_DEFINE(CFLCUGetDevDmsResponse, kGetDevDmsResponse)
FX_DEFINE(CFLCUGetDomainInfoRequest, kGetDomainInfoRequest)
FX_DEFINE(CFLCUGetDomainInfoResponse, kGetDomainInfoResponse)
FX_DEFINE(CFLCUGetDomainADSByIdRequest, kGetDomainADSByIdRequest)
FX_DEFINE(CFLCUGetDomainADSByIdResponse, kGetDomainADSByIdResponse)
FX_DEFINE(CFLCUCheckUdiskIdRequest, kCheckUdiskIdRequest)
FX_DEFINE(CFLCUCheckUdiskIdResponse, kCheckUdiskIdResponse)

CFLCUSetAlarmHostRequest::CFLCUSetAlarmHostRequest() : FxLargeRequest(kSetAlarmHostRequest, "SetAlarmHost") {}
// Needed for the same reason as for CFLCUDoorProgramRequest: the constructor above is written by
// hand to pass the name "SetAlarmHost".
RUD_DEFINE_CREATOR(CFLCUSetAlarmHostRequest)
FX_DEFINE(CFLCUSetAlarmHostResponse, kSetAlarmHostResponse)
FX_DEFINE(CFLCUAlarmTypeQueryRequest, kAlarmTypeQueryRequest)
FX_DEFINE(CFLCUAlarmTypeQueryResponse, kAlarmTypeQueryResponse)
FX_DEFINE(CFLCUDatetimeTemplateQueryRequest, kDatetimeTempQueryRequest)
FX_DEFINE(CFLCUDatetimeTemplateQueryResponse, kDatetimeTempQueryResponse)

int CFLCUAlarmTypeQueryResponse::WriteBody(CXmlMsgDoc& doc)
{
    // The item element is AlarmType, while the container uses the short form ATList; both strings
    // are repeated in ReadBody and have to change together.
    WriteList(doc, "ATList", "AlarmType", items);
    return 0;
}

int CFLCUAlarmTypeQueryResponse::ReadBody(CXmlMsgDoc& doc)
{
    // Adds to items without clearing them first, so decoding into an object that already holds
    // alarm types would keep the old ones too.
    ReadList(doc, "ATList", "AlarmType", items);
    return 0;
}

int CFLCUDatetimeTemplateQueryResponse::WriteBody(CXmlMsgDoc& doc)
{
    // With two templates the result is one DTTList holding two DTT elements side by side.
    WriteList(doc, "DTTList", "DTT", items);
    return 0;
}

int CFLCUDatetimeTemplateQueryResponse::ReadBody(CXmlMsgDoc& doc)
{
    // Items are stored one by one as they are read, so after an exception the list may be partly
    // filled.
    ReadList(doc, "DTTList", "DTT", items);
    return 0;
}

// The key at index i belongs to imgPath[i], counting from zero, so imgPath[0] travels as img0Path.
// The array size and the loops in the two Bind methods below all use 6 and must be changed
// together.
static const char* const kImagePathKeys[6] = {"img0Path", "img1Path", "img2Path", "img3Path", "img4Path", "img5Path"};

void CFLCUDpAlarmRequest::Bind(FxFields& b)
{
    // One chain serves both directions, and its order is the order of the keys in the form body,
    // so a new field placed in the middle moves all the keys after it.
    b("type", type)("status", status)("channelno", channelno)("alarmLevel", alarmLevel)("alarmTime", alarmTime)(
        "devtype", devtype)("id", id)("ptsIp", ptsIp)("ptsIpy", ptsIpy)("carNumColor", carNumColor)(
        "carColor", carColor)("logo", logo)("wayNo", wayNo)("picGroupStoreID", picGroupStoreID)(
        "isNeedStore", isNeedStore)("isStored", isStored);
    // Keep(255) applies to the image path bound in the same statement, not to the fields of the
    // chain above.
    for (int i = 0; i < 6; ++i)
        b(kImagePathKeys[i], imgPath[i]).Keep(255);
    // Bound after the loop, so the message follows the six image paths in the body.
    b("message", message);
}

void CFLCUWantedAlarmRequest::Bind(FxFields& b)
{
    // Starts with the same nine fields as the other alarm report, type to ptsIpy, but then goes
    // its own way: logo comes last in this chain, just before the image paths, where the other has
    // it between carColor and wayNo. The two lists cannot simply be merged without changing the
    // key order.
    b("type", type)("status", status)("channelno", channelno)("alarmLevel", alarmLevel)("alarmTime", alarmTime)(
        "devtype", devtype)("id", id)("ptsIp", ptsIp)("ptsIpy", ptsIpy)("surveyId", surveyId)("optOrg", optOrg)(
        "captureOrg", captureOrg)("opteUser", opteUser)("optAlart", optAlart)("optLevel", optLevel)(
        "optState", optState)("carType", carType)("carTypeName", carTypeName)("carNum", carNum)(
        "carNumColor", carNumColor)("carLicenName", carLicenName)("carNumType", carNumType)(
        "carnoTypeName", carnoTypeName)("carColor", carColor)("carPower", carPower)("carLen", carLen)(
        "frameNo", frameNo)("bckColor", bckColor)("optType", optType)("identify", identify)("ownName", ownName)(
        "ownAddr", ownAddr)("ownPhone", ownPhone)("optNote", optNote)("orderlyPhone", orderlyPhone)("linkMan", linkMan)(
        "linkmanPhone", linkmanPhone)("oriUrl", oriUrl)("picGroupStoreID", picGroupStoreID)("isNeedStore", isNeedStore)(
        "isStored", isStored)("logo", logo);
    // The same six keys and the same limit as in CFLCUDpAlarmRequest::Bind.
    for (int i = 0; i < 6; ++i)
        b(kImagePathKeys[i], imgPath[i]).Keep(255);
    // Flags applies to the field bound just before it, which is why it is repeated: beginDate and
    // endDate are each marked kFxNoEncode, so they are read from a received report but left out of
    // a sent one. The message carries no flag and goes both ways.
    b("message", message)("beginDate", beginDate).Flags(kFxNoEncode)("endDate", endDate).Flags(kFxNoEncode);
}

// Some class names below differ from their descriptors: CFLCUDeviceSetRequest uses kDevSetRequest,
// and CFLCUConIntelliTraclerRequest uses kTrackerRequest, which stands for cuTracker.
FX_DEFINE(CFLCUDpAlarmRequest, kDpAlarmRequest)
FX_DEFINE(CFLCUDpAlarmResponse, kDpAlarmResponse)
FX_DEFINE(CFLCUWantedAlarmRequest, kWantedAlarmRequest)
FX_DEFINE(CFLCUWantedAlarmResponse, kWantedAlarmResponse)
FX_DEFINE(CFLCUMfAlarmRequest, kMfAlarmRequest)
FX_DEFINE(CFLCUMfAlarmResponse, kMfAlarmResponse)

FX_DEFINE(CFLCUDeviceSetRequest, kDevSetRequest)
FX_DEFINE(CFLCUDeviceSetResponse, kDevSetResponse)
FX_DEFINE(CFLCUQueryDeviceSettingRequest, kQueryDevSettingRequest)
FX_DEFINE(CFLCUQueryDeviceSettingResponse, kQueryDevSettingResponse)
FX_DEFINE(CFLCUGetRecordStatusRequest, kGetRecordStatusRequest)
FX_DEFINE(CFLCUGetRecordStatusResponse, kGetRecordStatusResponse)
FX_DEFINE(CFLCUConIntelliTraclerRequest, kTrackerRequest)
FX_DEFINE(CFLCUConIntelliTraclerResponse, kTrackerResponse)
