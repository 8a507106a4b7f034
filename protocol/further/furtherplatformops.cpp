// Descriptors of the function-server further operations, their long field lists and the
// server-information map.
#include "protocol/further/furtherplatformops.h"

#include <tinyxml.h>

#include <cstring>

#include "base/ov_api/ov_number.h"
#include "base/xml/cxmlmsgdoc.h"
#include "protocol/further/furtherdeviceops.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudcodec.h"
#include "protocol/rud/rudoperationid.h"

namespace {

// This request does not rebuild its body from fields: a non-zero content length set by the caller
// stands, and 0 takes the length of the body text. Bare decoding leaves value1 and value2
// untouched.
const FxDesc kSetAlarmEnableRequest{RUDOP_SetAlarmEnable, kMethodPost, FxForm::AddressOnly,
                                    kFxLengthAsHeld | kFxBareDecode, nullptr};
// Written out because of the GET method. The pairs still go into the body, and the clear flag
// keeps an earlier body from staying in front of them.
const FxDesc kQueryAlarmRequest{RUDOP_QueryAlarm, kMethodGet, FxForm::Pairs, kFxClearBody, nullptr};
// The zero-body flag drops held text when encoding. The scan flag walks over the pairs of a
// received body although there is no field to store them in.
const FxDesc kReportAlarmCloseRequest{RUDOP_NotifyReportAlarmClose, kMethodPost, FxForm::AddressOnly,
                                      kFxZeroBody | kFxScanPairs, nullptr};
// Ends the address with a question mark but leaves the pair in the body, giving "/GetServerInfo?"
// with "Type=0" behind the headers.
const FxDesc kGetServerInfoRequest{RUDOP_GetServerInfo, kMethodGet, FxForm::Pairs, kFxUriQuestion, nullptr};
// Custom because the class overrides Encode and Decode itself: nested units and addresses do not
// fit a flat list of keys and fields.
const FxDesc kGetServerInfoResponse{RUDOP_GetServerInfo, kMethodPost, FxForm::Custom, kFxMinus2, nullptr};
const FxDesc kGetResourceRequest{RUDOP_GetResource, kMethodGet, FxForm::Pairs, kFxUriQuestion, nullptr};
const FxDesc kSendResourceRequest{RUDOP_SendResource, kMethodPost, FxForm::AddressOnly, kFxUriQuestion | kFxBareDecode,
                                  nullptr};
const FxDesc kLoginPtsRequest{RUDOP_funLoginPts, kMethodGet, FxForm::Pairs, 0, nullptr};
const FxDesc kNotifyPtsListRequest{RUDOP_funNotifyPtsList, kMethodGet, FxForm::AddressOnly, 0, nullptr};
// Address-only requests whose body and content length are left as held, decoded as bare.
constexpr uint32_t kHeldAddress = kFxUriQuestion | kFxLengthAsHeld | kFxBareDecode;
// Shares its flags with the domain-file request below, so a change to the common constant alters
// both operations.
const FxDesc kBatchSurveyRequest{RUDOP_funBatchSurvey, kMethodPost, FxForm::AddressOnly, kHeldAddress, nullptr};
const FxDesc kSaveDomainFileRequest{RUDOP_funSaveDomainFile, kMethodPost, FxForm::AddressOnly, kHeldAddress, nullptr};
// The Query form puts the pairs into the address, as in "?id=0&session=0". A received address
// without a question mark therefore fails to decode with -1.
const FxDesc kCheckGrantRequest{RUDOP_checkGrant, kMethodPost, FxForm::Query, 0, nullptr};

// The position in this table is the row of imgPath that the key fills, so the order and the count
// of six must match that array.
const char* const kImagePathKeys[6] = {"img0Path", "img1Path", "img2Path", "img3Path", "img4Path", "img5Path"};

}  // namespace

// Alarm-scheme server
FX_DEFINE(RUDGetAlarmSchemeRequest, FX_PAIRS(RUDOP_GetAlarmScheme, kFxClearBody))
FX_DEFINE(RUDGetAlarmSchemeResponse, FX_BARE(RUDOP_GetAlarmScheme))
FX_DEFINE(RUDNotifyAlarmSchemeInfoRequest, FX_PAIRS(RUDOP_NotifyAlarmSchemeInfo, kFxClearBody))
FX_DEFINE(RUDNotifyAlarmSchemeInfoResponse, FX_FILLER(RUDOP_NotifyAlarmSchemeInfo))
FX_DEFINE(RUDNotifyAlarmSchemeChangeRequest, FX_PAIRS(RUDOP_NotifyAlarmSchemeChange, kFxClearBody))
FX_DEFINE(RUDNotifyAlarmSchemeChangeResponse, FX_FILLER(RUDOP_NotifyAlarmSchemeChange))
FX_DEFINE(RUDSetAlarmEnableRequest, kSetAlarmEnableRequest)
FX_DEFINE(RUDSetAlarmEnableResponse, FX_FILLER(RUDOP_SetAlarmEnable))
FX_DEFINE(RUDReportAlarmRequest, FX_PAIRS(RUDOP_ReportAlarm, kFxClearBody))
FX_DEFINE(RUDReportAlarmResponse, (FxDesc{RUDOP_ReportAlarm, kMethodPost, FxForm::Filler, kFxMinus2, nullptr}))
FX_DEFINE(RUDQueryAlarmRequest, kQueryAlarmRequest)
FX_DEFINE(RUDQueryAlarmResponse, FX_BARE(RUDOP_QueryAlarm))
FX_DEFINE(RUDNotifyReportAlarmCloseRequest, kReportAlarmCloseRequest)
FX_DEFINE(RUDNotifyReportAlarmCloseResponse, FX_FILLER(RUDOP_NotifyReportAlarmClose))

// Server information, resources, login, EAS heartbeat
FX_DEFINE(RUDGetServerInfoRequest, kGetServerInfoRequest)
FX_DEFINE(RUDGetServerInfoResponse, kGetServerInfoResponse)
FX_DEFINE(RUDNotifyServerInfoChangeRequest, FX_PAIRS(RUDOP_NotifyServerInfoChange, kFxClearBody))
FX_DEFINE(RUDNotifyServerInfoChangeResponse, FX_FILLER(RUDOP_NotifyServerInfoChange))
FX_DEFINE(RUDGetResourceRequest, kGetResourceRequest)
FX_DEFINE(RUDGetResourceResponse, FX_BARE(RUDOP_GetResource))
FX_DEFINE(RUDSendResourceRequest, kSendResourceRequest)
FX_DEFINE(RUDSendResourceResponse, FX_BARE(RUDOP_SendResource))
FX_DEFINE(RUDLoginRequest, FX_PAIRS(RUDOP_Login, kFxClearBody))
FX_DEFINE(RUDLoginResponse, (FxDesc{RUDOP_Login, kMethodPost, FxForm::Filler, kFxMinus2, nullptr}))
FX_DEFINE(CFLEASHeartBeatRequest, FX_PAIRS(RUDOP_easHeartbeat, 0))
FX_DEFINE(CFLEASHeartBeatResponse, FX_ELEMENTS(RUDOP_easHeartbeat, 0))

int RUDGetServerInfoResponse::Encode()
{
    // The XML is built in memory, printed into this message, and then framed by EncodePlain.
    // EncodePlain is handed just the message, so the printing has to succeed first; if it fails,
    // the result is -1.
    RUDXmlWriter xml;
    xml.Num("ServerType", ServerType);
    // Both maps are sorted, so the same content gives the same text whatever the order of
    // insertion: units ascend as signed numbers and addresses as strings.
    for (const auto& [unit, addresses] : servers) {
        TiXmlElement* info = xml.Element("ServerInfo");
        info->SetAttribute("unitID", unit);
        for (const auto& [address, port] : addresses)
            xml.Text("Address", (address + ":" + std::to_string(port)).c_str(), info);
    }
    if (xml.PrintInto(*this) != 0)
        return -1;
    return EncodePlain(*this);
}

int RUDGetServerInfoResponse::Decode(const char* data, int length)
{
    RUDXmlReader xml;
    // A negative result covers both a broken and an incomplete message and goes back to the caller
    // unchanged. Otherwise it is the number of bytes consumed, which is returned at the end.
    const int used = DecodeXmlBody(*this, data, length, false, xml);
    if (used < 0)
        return used;
    const TiXmlElement* body = xml.Body();
    for (const TiXmlElement* info = body->FirstChildElement("ServerInfo"); info != nullptr;
         info = info->NextSiblingElement("ServerInfo")) {
        // An element without its unit cannot be filed, so decoding stops here with a code of its
        // own. Units read earlier stay in the map.
        const char* unit = info->Attribute("unitID");
        if (unit == nullptr)
            return kMissingUnitId;
        // The addresses are gathered in a local map first, so a unit that appears again replaces
        // its former list as a whole instead of merging with it.
        std::map<std::string, int32_t> addresses;
        for (const TiXmlElement* a = info->FirstChildElement("Address"); a != nullptr;
             a = a->NextSiblingElement("Address")) {
            const char* text = a->GetText();
            // GetText gives null for an element without text, and strchr must not see that. Such
            // an entry is skipped, as is one without a colon, and the rest of the unit is still
            // read.
            const char* colon = text != nullptr ? std::strchr(text, ':') : nullptr;
            if (colon == nullptr)
                continue;
            // The text before the first colon is the address and the rest is the port. ":44" gives
            // an empty address with port 44, "x:port" gives port 0, and a repeated address keeps
            // its last port.
            addresses[std::string(text, static_cast<size_t>(colon - text))] = OV_Atoi(colon + 1);
        }
        // A unit without a usable address is not stored, so it neither appears as an empty entry
        // nor wipes out a list read for the same unit before.
        if (!addresses.empty())
            servers[OV_Atoi(unit)] = std::move(addresses);
    }
    // A missing "ServerType", or one without text, leaves the value as it is.
    const TiXmlElement* type = body->FirstChildElement("ServerType");
    // This comes after the loop, so a missing unitID has already returned and ServerType keeps its
    // old value in that case.
    if (type != nullptr && type->GetText() != nullptr)
        ServerType = static_cast<uint32_t>(OV_Atoi(type->GetText()));
    return used;
}

// Picture server
FX_DEFINE(RUDLoginPtsRequest, kLoginPtsRequest)
FX_DEFINE(RUDLoginPtsResponse, FX_ELEMENTS(RUDOP_funLoginPts, 0))
FX_DEFINE(RUDNotifyPtsListRequest, kNotifyPtsListRequest)
FX_DEFINE(RUDNotifyPtsListResponse, FX_ELEMENTS(RUDOP_funNotifyPtsList, 0))
FX_DEFINE(RUDNotifyPtsPictureInfoRequest, FX_PAIRS(RUDOP_funNotifyPtsPictureInfo, 0))
FX_DEFINE(RUDNotifyPtsPictureInfoResponse, FX_ELEMENTS(RUDOP_funNotifyPtsPictureInfo, 0))
FX_DEFINE(CFLFUNPtsWorkNotifyRequest, FX_PAIRS(RUDOP_funPtsWorkNotify, kFxClearBody | kFxLastAmp))
FX_DEFINE(CFLFUNPtsWorkNotifyResponse, FX_FILLER(RUDOP_funPtsWorkNotify))
FX_DEFINE(CPtsRtpToPtsReq, FX_PAIRS(RUDOP_funPtsRtpToPts, 0))
FX_DEFINE(CPtsRtpToPtsRes, FX_ELEMENTS(RUDOP_funPtsRtpToPts, 0))

void RUDNotifyPtsPictureInfoRequest::Bind(FxFields& b)
{
    // The chain gives both the wire order and the place where each value is stored. The char
    // arrays are bound with their size, which is how an overlong devid ends at 49 characters.
    b("devid", devid)("devChnId", devChnId)("chnId", chnId)("devName", devName)("devChnName", devChnName)(
        "carNum", carNum)("carNumType", carNumType)("carNumColor", carNumColor)("carSpeed", carSpeed)(
        "carType", carType)("carColor", carColor)("carLen", carLen)("carDirect", carDirect)("wayId", wayId)(
        "captureTime", captureTime)("picGroupStoreID", picGroupStoreID)("isNeedStore", isNeedStore)(
        "isStored", isStored)("captureOrg", captureOrg)("optOrg", optOrg)("opteUser", opteUser)("optNote", optNote);
    // The image paths come last, directly behind optNote, so a fresh body ends in "&img5Path=".
    for (int i = 0; i < 6; ++i)
        b(kImagePathKeys[i], imgPath[i]);
}

// Picture storage plans and ways
FX_DEFINE(RUDPlanStorageRequest, FX_PAIRS(RUDOP_funPicStoragePlan, 0))
FX_DEFINE(RUDPlanStorageResponse, FX_FILLER(RUDOP_funPicStoragePlan))
FX_DEFINE(RUD_FUN_WayRequest, FX_PAIRS(RUDOP_funConfigWay, 0))
FX_DEFINE(RUD_FUN_WayResponse, FX_FILLER(RUDOP_funConfigWay))
FX_DEFINE(RUDUpdatePlanStorageRequest, FX_PAIRS(RUDOP_funUpdateStoragePlan, kFxLastAmp))
FX_DEFINE(RUDUpdatePlanStorageResponse, FX_FILLER(RUDOP_funUpdateStoragePlan))
FX_DEFINE(RUDDeletePlanStorageRequest, FX_PAIRS(RUDOP_funDeleteStoragePlan, kFxLastAmp))
FX_DEFINE(RUDDeletePlanStorageResponse, FX_FILLER(RUDOP_funDeleteStoragePlan))

// Vehicle surveys
FX_DEFINE(CFLFUNSingleSurAddRequest, FX_PAIRS(RUDOP_funSingleSurAdd, kFxClearBody))
FX_DEFINE(CFLFUNSingleSurAddResponse, FX_FILLER(RUDOP_funSingleSurAdd))
FX_DEFINE(CFLFUNSingleSurModRequest, FX_PAIRS(RUDOP_funSingleSurMod, kFxClearBody))
FX_DEFINE(CFLFUNSingleSurModResponse, FX_FILLER(RUDOP_funSingleSurMod))
FX_DEFINE(CFLFUNBatchSurveyRequest, kBatchSurveyRequest)
FX_DEFINE(CFLFUNBatchSurveyResponse, FX_FILLER(RUDOP_funBatchSurvey))
FX_DEFINE(CFLFUNSurveyCompleteRequest, FX_PAIRS(RUDOP_funSurveyComplete, kFxClearBody | kFxLastAmp))
FX_DEFINE(CFLFUNSurveyCompleteResponse, FX_FILLER(RUDOP_funSurveyComplete))

void FxSurveyRequest::Bind(FxFields& b)
{
    // One list of 32 fields serves the add and the modify request, so a change here alters both
    // messages. The keys are the spelling on the wire, including the lower-case "no" in
    // carnoTypeName.
    b("optSurvet", optSurvet)("surveyId", surveyId)("optOrg", optOrg)("captureOrg", captureOrg)("opteUser", opteUser)(
        "optAlart", optAlart)("optLevel", optLevel)("optState", optState)("carType", carType)(
        "carTypeName", carTypeName)("carNum", carNum)("carNumColor", carNumColor)("carLicenName", carLicenName)(
        "carNumType", carNumType)("carnoTypeName", carnoTypeName)("carColor", carColor)("carPower", carPower)(
        "carLen", carLen)("frameNo", frameNo)("bckColor", bckColor)("optType", optType)("beginDate", beginDate)(
        "endDate", endDate)("identify", identify)("ownName", ownName)("ownAddr", ownAddr)("ownPhone", ownPhone)(
        "optNote", optNote)("orderlyPhone", orderlyPhone)("linkMan", linkMan)("linkmanPhone", linkmanPhone)("oriUrl",
                                                                                                            oriUrl);
}

// ITC devices and the domain file
FX_DEFINE(RUDAddITCDeviceRequset, FX_PAIRS(RUDOP_funAddItcDevice, 0))
FX_DEFINE(RUDAddITCDeviceResponse, FX_ELEMENTS(RUDOP_funAddItcDevice, 0))
FX_DEFINE(RUDDeleteItcDeviceRequest, FX_PAIRS(RUDOP_fundelItcDevice, 0))
FX_DEFINE(RUDDeleteItcDeviceResponse, FX_FILLER(RUDOP_fundelItcDevice))
FX_DEFINE(CFLFUNRegDevCompleteRequest, FX_PAIRS(RUDOP_funRegDevComplete, kFxClearBody | kFxLastAmp))
FX_DEFINE(CFLFUNRegDevCompleteResponse, FX_FILLER(RUDOP_funRegDevComplete))
FX_DEFINE(RUDSaveDomainFileRequest, kSaveDomainFileRequest)
FX_DEFINE(RUDSaveDomainFileResponse, FX_FILLER(RUDOP_funSaveDomainFile))
FX_DEFINE(RUDGetDevStateRequest, FX_BARE(RUDOP_funGetDevStat))
FX_DEFINE(RUDGetDevStateResponse, FX_FILLER(RUDOP_funGetDevStat))

void RUDAddITCDeviceRequset::Bind(FxFields& b)
{
    b("port", port)("devtype", devtype)("id", id)("name", name)("username", username)("userpsw", userpsw)("ip", ip);
    // Binds every element of an array under the same key. The repeated flag makes the second
    // occurrence of a key fill the second slot instead of overwriting the first. The array is
    // taken by reference because the loop needs its length.
    auto slots = [&b](const char* key, auto& array) {
        for (auto& slot : array)
            b(key, slot).Flags(kFxRepeated);
    };
    // The slots are grouped by key: all chnlname values precede the first channelno. Values that
    // belong together are thus matched by their index in the arrays, not by their place in the
    // text.
    slots("chnlname", chnlname);
    slots("channelno", channelno);
    slots("bPause", bPause);
    slots("direct", direct);
    slots("laneNo", laneNo);
    slots("flag1", flag1);
    slots("flag2", flag2);
    slots("bigmax", bigmax);
    slots("bigmin", bigmin);
    slots("smallmax", smallmax);
    slots("smallmin", smallmin);
    // These single fields follow the repeated blocks, and useless closes the body without an
    // ampersand behind it.
    b("model", model)("provider", provider)("channelnum", channelnum)("minSpeed", minSpeed)("maxSpeed", maxSpeed)(
        "bigminSpeed", bigminSpeed)("bigmaxSpeed", bigmaxSpeed)("useless", useless);
}

// Alarm recording, record status, record locks, timing, grants
CFLFUNStartAlarmRecordRequest::CFLFUNStartAlarmRecordRequest()
    : FxLargeRequest(FxDesc{RUDOP_StartAlarmRecord, kMethodPost, FxForm::Bare, 0, nullptr}, "RecList")
{
}
// The constructor above is written out because its base also takes the name of the container
// element, so the creator gets its own line here.
RUD_DEFINE_CREATOR(CFLFUNStartAlarmRecordRequest)
FX_DEFINE(CFLFUNStartAlarmRecordResponse, FX_FILLER(RUDOP_StartAlarmRecord))

int CFLFUNStartAlarmRecordRequest::WriteBody(CXmlMsgDoc& doc)
{
    // addChild makes the new element the current one and leaveChild goes back to its parent. The
    // calls must stay balanced, or Msg would end up inside RecList instead of beside it.
    doc.addChild("RecList");
    // The reference is not const because Bind hands out the record's own members, the same way for
    // writing as for reading.
    for (FxAlarmRecordItem& item : records) {
        doc.addChild("RecInfo");
        // A new field list for each record; a shared one would still hold the bindings of the
        // records before it.
        FxFields fields;
        item.Bind(fields);
        FxWriteElements(doc, fields);
        doc.leaveChild();
    }
    doc.leaveChild();
    // Msg is written even when Detail is empty, which matters because ReadBody enters it without
    // asking whether it exists.
    doc.addChild("Msg");
    doc.setString("Detail", Detail);
    doc.leaveChild();
    return 0;
}

int CFLFUNStartAlarmRecordRequest::ReadBody(CXmlMsgDoc& doc)
{
    // Mirrors WriteBody step by step. The loop reads a record before it looks for the next, so the
    // list has to contain at least one RecInfo.
    doc.enterChild("RecList");
    doc.enterChild("RecInfo");
    do {
        // Item and field list are created anew in each pass, so no value carries over from the
        // previous record. The record is added after all its elements were read, so one that
        // throws is left out.
        FxAlarmRecordItem item;
        FxFields fields;
        item.Bind(fields);
        FxReadElements(doc, fields);
        records.push_back(item);
    } while (doc.nextSibling("RecInfo"));
    // The first call goes from the last RecInfo up to RecList, the second from there to the
    // parent, where Msg is found.
    doc.leaveChild();
    doc.leaveChild();
    doc.enterChild("Msg");
    // Detail is an array, so sizeof gives its full capacity and bounds the copy. For a pointer it
    // would give the pointer's size.
    doc.getStringToBuffer("Detail", Detail, sizeof(Detail));
    doc.leaveChild();
    return 0;
}

// A request and its answer share one operation id from here on as above; they differ in form, with
// pairs going out and XML elements coming back.
FX_DEFINE(RUDGetRecordStatusRequest, FX_PAIRS(RUDOP_getRecordStatus, 0))
FX_DEFINE(RUDGetRecordStatusResponse, FX_ELEMENTS(RUDOP_getRecordStatus, 0))
FX_DEFINE(RUDLockRecordRequest, FX_PAIRS(RUDOP_LockRecord, 0))
FX_DEFINE(RUDLockRecordResponse, (FxDesc{RUDOP_LockRecord, kMethodPost, FxForm::Filler, kFxMinus2, nullptr}))
FX_DEFINE(RUDUnLockRecordRequest, FX_PAIRS(RUDOP_UnlockRecord, 0))
FX_DEFINE(RUDUnLockRecordResponse, (FxDesc{RUDOP_UnlockRecord, kMethodPost, FxForm::Filler, kFxMinus2, nullptr}))
FX_DEFINE(RUDTimingDvrRequest, FX_PAIRS(RUDOP_timingDvr, 0))
FX_DEFINE(RUDTimingDvrResponse, FX_ELEMENTS(RUDOP_timingDvr, 0))
FX_DEFINE(RUDCheckGrantRequest, kCheckGrantRequest)
FX_DEFINE(RUDCheckGrantResponse, FX_ELEMENTS(RUDOP_checkGrant, 0))

// System alarm, running state, decoder print
FX_DEFINE(CFLFUNSystemAlarmRequest, FX_PAIRS(RUDOP_funSystemAlarm, 0))
FX_DEFINE(CFLFUNSystemAlarmResponse, FX_FILLER(RUDOP_funSystemAlarm))
RUDReportRunningStatRequest::RUDReportRunningStatRequest()
    : FxLargeRequest(FxDesc{RUDOP_funReportRunningStat, kMethodPost, FxForm::Bare, 0, nullptr}, "info")
{
}
// As with the alarm-record request, the constructor names the container, here "info", and the
// creator is defined separately.
RUD_DEFINE_CREATOR(RUDReportRunningStatRequest)
FX_DEFINE(RUDReportRunningStatResponse, FX_FILLER(RUDOP_funReportRunningStat))
FX_DEFINE(RUDDecoderPrintRequest, FX_PAIRS(RUDOP_funDecoderPrint, 0))
FX_DEFINE(RUDDecoderPrintResponse, FX_FILLER(RUDOP_funDecoderPrint))

// Matrix server
FX_DEFINE(RUDMatrixStartRequest, FX_BARE(RUDOP_startMatrix))
FX_DEFINE(RUDMatrixStartResponse, FX_ELEMENTS(RUDOP_startMatrix, 0))
FX_DEFINE(RUDMatrixStopRequest, FX_PAIRS(RUDOP_stopMatrix, 0))
FX_DEFINE(RUDMatrixStopResponse, FX_FILLER(RUDOP_stopMatrix))
FX_DEFINE(RUDMatrixCloseRequest, FX_PAIRS(RUDOP_closeMatrix, 0))
FX_DEFINE(RUDMatrixCloseResponse, FX_FILLER(RUDOP_closeMatrix))
FX_DEFINE(RUDMatrixControlRequest, FX_BARE(RUDOP_controlMatrix))
FX_DEFINE(RUDMatrixControlResponse, FX_ELEMENTS(RUDOP_controlMatrix, 0))
