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

namespace {

const FxDesc kSetAlarmEnableRequest{312, kMethodPost, FxForm::AddressOnly, kFxLengthAsHeld | kFxBareDecode, nullptr};
const FxDesc kQueryAlarmRequest{314, kMethodGet, FxForm::Pairs, kFxClearBody, nullptr};
const FxDesc kReportAlarmCloseRequest{315, kMethodPost, FxForm::AddressOnly, kFxZeroBody | kFxScanPairs, nullptr};
const FxDesc kGetServerInfoRequest{320, kMethodGet, FxForm::Pairs, kFxUriQuestion, nullptr};
const FxDesc kGetServerInfoResponse{320, kMethodPost, FxForm::Custom, kFxMinus2, nullptr};
const FxDesc kGetResourceRequest{316, kMethodGet, FxForm::Pairs, kFxUriQuestion, nullptr};
const FxDesc kSendResourceRequest{317, kMethodPost, FxForm::AddressOnly, kFxUriQuestion | kFxBareDecode, nullptr};
const FxDesc kLoginPtsRequest{250, kMethodGet, FxForm::Pairs, 0, nullptr};
const FxDesc kNotifyPtsListRequest{251, kMethodGet, FxForm::AddressOnly, 0, nullptr};
// Address-only requests whose body and content length are left as held, decoded as bare.
constexpr uint32_t kHeldAddress = kFxUriQuestion | kFxLengthAsHeld | kFxBareDecode;
const FxDesc kBatchSurveyRequest{207, kMethodPost, FxForm::AddressOnly, kHeldAddress, nullptr};
const FxDesc kSaveDomainFileRequest{217, kMethodPost, FxForm::AddressOnly, kHeldAddress, nullptr};
const FxDesc kCheckGrantRequest{175, kMethodPost, FxForm::Query, 0, nullptr};

const char* const kImagePathKeys[6] = {"img0Path", "img1Path", "img2Path", "img3Path", "img4Path", "img5Path"};

}  // namespace

// Alarm-scheme server
FX_DEFINE(RUDGetAlarmSchemeRequest, FX_PAIRS(309, kFxClearBody))
FX_DEFINE(RUDGetAlarmSchemeResponse, FX_BARE(309))
FX_DEFINE(RUDNotifyAlarmSchemeInfoRequest, FX_PAIRS(310, kFxClearBody))
FX_DEFINE(RUDNotifyAlarmSchemeInfoResponse, FX_FILLER(310))
FX_DEFINE(RUDNotifyAlarmSchemeChangeRequest, FX_PAIRS(311, kFxClearBody))
FX_DEFINE(RUDNotifyAlarmSchemeChangeResponse, FX_FILLER(311))
FX_DEFINE(RUDSetAlarmEnableRequest, kSetAlarmEnableRequest)
FX_DEFINE(RUDSetAlarmEnableResponse, FX_FILLER(312))
FX_DEFINE(RUDReportAlarmRequest, FX_PAIRS(313, kFxClearBody))
FX_DEFINE(RUDReportAlarmResponse, (FxDesc{313, kMethodPost, FxForm::Filler, kFxMinus2, nullptr}))
FX_DEFINE(RUDQueryAlarmRequest, kQueryAlarmRequest)
FX_DEFINE(RUDQueryAlarmResponse, FX_BARE(314))
FX_DEFINE(RUDNotifyReportAlarmCloseRequest, kReportAlarmCloseRequest)
FX_DEFINE(RUDNotifyReportAlarmCloseResponse, FX_FILLER(315))

// Server information, resources, login, EAS heartbeat
FX_DEFINE(RUDGetServerInfoRequest, kGetServerInfoRequest)
FX_DEFINE(RUDGetServerInfoResponse, kGetServerInfoResponse)
FX_DEFINE(RUDNotifyServerInfoChangeRequest, FX_PAIRS(319, kFxClearBody))
FX_DEFINE(RUDNotifyServerInfoChangeResponse, FX_FILLER(319))
FX_DEFINE(RUDGetResourceRequest, kGetResourceRequest)
FX_DEFINE(RUDGetResourceResponse, FX_BARE(316))
FX_DEFINE(RUDSendResourceRequest, kSendResourceRequest)
FX_DEFINE(RUDSendResourceResponse, FX_BARE(317))
FX_DEFINE(RUDLoginRequest, FX_PAIRS(318, kFxClearBody))
FX_DEFINE(RUDLoginResponse, (FxDesc{318, kMethodPost, FxForm::Filler, kFxMinus2, nullptr}))
FX_DEFINE(CFLEASHeartBeatRequest, FX_PAIRS(308, 0))
FX_DEFINE(CFLEASHeartBeatResponse, FX_ELEMENTS(308, 0))

int RUDGetServerInfoResponse::Encode()
{
    RUDXmlWriter xml;
    xml.Num("ServerType", ServerType);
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
    const int used = DecodeXmlBody(*this, data, length, false, xml);
    if (used < 0)
        return used;
    const TiXmlElement* body = xml.Body();
    for (const TiXmlElement* info = body->FirstChildElement("ServerInfo"); info != nullptr;
         info = info->NextSiblingElement("ServerInfo")) {
        const char* unit = info->Attribute("unitID");
        if (unit == nullptr)
            return kMissingUnitId;
        std::map<std::string, int32_t> addresses;
        for (const TiXmlElement* a = info->FirstChildElement("Address"); a != nullptr;
             a = a->NextSiblingElement("Address")) {
            const char* text = a->GetText();
            const char* colon = text != nullptr ? std::strchr(text, ':') : nullptr;
            if (colon == nullptr)
                continue;
            addresses[std::string(text, static_cast<size_t>(colon - text))] = OV_Atoi(colon + 1);
        }
        if (!addresses.empty())
            servers[OV_Atoi(unit)] = std::move(addresses);
    }
    // A missing "ServerType", or one without text, leaves the value as it is.
    const TiXmlElement* type = body->FirstChildElement("ServerType");
    if (type != nullptr && type->GetText() != nullptr)
        ServerType = static_cast<uint32_t>(OV_Atoi(type->GetText()));
    return used;
}

// Picture server
FX_DEFINE(RUDLoginPtsRequest, kLoginPtsRequest)
FX_DEFINE(RUDLoginPtsResponse, FX_ELEMENTS(250, 0))
FX_DEFINE(RUDNotifyPtsListRequest, kNotifyPtsListRequest)
FX_DEFINE(RUDNotifyPtsListResponse, FX_ELEMENTS(251, 0))
FX_DEFINE(RUDNotifyPtsPictureInfoRequest, FX_PAIRS(252, 0))
FX_DEFINE(RUDNotifyPtsPictureInfoResponse, FX_ELEMENTS(252, 0))
FX_DEFINE(CFLFUNPtsWorkNotifyRequest, FX_PAIRS(206, kFxClearBody | kFxLastAmp))
FX_DEFINE(CFLFUNPtsWorkNotifyResponse, FX_FILLER(206))
FX_DEFINE(CPtsRtpToPtsReq, FX_PAIRS(211, 0))
FX_DEFINE(CPtsRtpToPtsRes, FX_ELEMENTS(211, 0))

void RUDNotifyPtsPictureInfoRequest::Bind(FxFields& b)
{
    b("devid", devid)("devChnId", devChnId)("chnId", chnId)("devName", devName)("devChnName", devChnName)(
        "carNum", carNum)("carNumType", carNumType)("carNumColor", carNumColor)("carSpeed", carSpeed)(
        "carType", carType)("carColor", carColor)("carLen", carLen)("carDirect", carDirect)("wayId", wayId)(
        "captureTime", captureTime)("picGroupStoreID", picGroupStoreID)("isNeedStore", isNeedStore)(
        "isStored", isStored)("captureOrg", captureOrg)("optOrg", optOrg)("opteUser", opteUser)("optNote", optNote);
    for (int i = 0; i < 6; ++i)
        b(kImagePathKeys[i], imgPath[i]);
}

// Picture storage plans and ways
FX_DEFINE(RUDPlanStorageRequest, FX_PAIRS(212, 0))
FX_DEFINE(RUDPlanStorageResponse, FX_FILLER(212))
FX_DEFINE(RUD_FUN_WayRequest, FX_PAIRS(213, 0))
FX_DEFINE(RUD_FUN_WayResponse, FX_FILLER(213))
FX_DEFINE(RUDUpdatePlanStorageRequest, FX_PAIRS(214, kFxLastAmp))
FX_DEFINE(RUDUpdatePlanStorageResponse, FX_FILLER(214))
FX_DEFINE(RUDDeletePlanStorageRequest, FX_PAIRS(215, kFxLastAmp))
FX_DEFINE(RUDDeletePlanStorageResponse, FX_FILLER(215))

// Vehicle surveys
FX_DEFINE(CFLFUNSingleSurAddRequest, FX_PAIRS(209, kFxClearBody))
FX_DEFINE(CFLFUNSingleSurAddResponse, FX_FILLER(209))
FX_DEFINE(CFLFUNSingleSurModRequest, FX_PAIRS(210, kFxClearBody))
FX_DEFINE(CFLFUNSingleSurModResponse, FX_FILLER(210))
FX_DEFINE(CFLFUNBatchSurveyRequest, kBatchSurveyRequest)
FX_DEFINE(CFLFUNBatchSurveyResponse, FX_FILLER(207))
FX_DEFINE(CFLFUNSurveyCompleteRequest, FX_PAIRS(208, kFxClearBody | kFxLastAmp))
FX_DEFINE(CFLFUNSurveyCompleteResponse, FX_FILLER(208))

void FxSurveyRequest::Bind(FxFields& b)
{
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
FX_DEFINE(RUDAddITCDeviceRequset, FX_PAIRS(204, 0))
FX_DEFINE(RUDAddITCDeviceResponse, FX_ELEMENTS(204, 0))
FX_DEFINE(RUDDeleteItcDeviceRequest, FX_PAIRS(205, 0))
FX_DEFINE(RUDDeleteItcDeviceResponse, FX_FILLER(205))
FX_DEFINE(CFLFUNRegDevCompleteRequest, FX_PAIRS(216, kFxClearBody | kFxLastAmp))
FX_DEFINE(CFLFUNRegDevCompleteResponse, FX_FILLER(216))
FX_DEFINE(RUDSaveDomainFileRequest, kSaveDomainFileRequest)
FX_DEFINE(RUDSaveDomainFileResponse, FX_FILLER(217))
FX_DEFINE(RUDGetDevStateRequest, FX_BARE(322))
FX_DEFINE(RUDGetDevStateResponse, FX_FILLER(322))

void RUDAddITCDeviceRequset::Bind(FxFields& b)
{
    b("port", port)("devtype", devtype)("id", id)("name", name)("username", username)("userpsw", userpsw)("ip", ip);
    auto slots = [&b](const char* key, auto& array) {
        for (auto& slot : array)
            b(key, slot).Flags(kFxRepeated);
    };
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
    b("model", model)("provider", provider)("channelnum", channelnum)("minSpeed", minSpeed)("maxSpeed", maxSpeed)(
        "bigminSpeed", bigminSpeed)("bigmaxSpeed", bigmaxSpeed)("useless", useless);
}

// Alarm recording, record status, record locks, timing, grants
CFLFUNStartAlarmRecordRequest::CFLFUNStartAlarmRecordRequest()
    : FxLargeRequest(FxDesc{172, kMethodPost, FxForm::Bare, 0, nullptr}, "RecList")
{
}
RUD_DEFINE_CREATOR(CFLFUNStartAlarmRecordRequest)
FX_DEFINE(CFLFUNStartAlarmRecordResponse, FX_FILLER(172))

int CFLFUNStartAlarmRecordRequest::WriteBody(CXmlMsgDoc& doc)
{
    doc.addChild("RecList");
    for (FxAlarmRecordItem& item : records) {
        doc.addChild("RecInfo");
        FxFields fields;
        item.Bind(fields);
        FxWriteElements(doc, fields);
        doc.leaveChild();
    }
    doc.leaveChild();
    doc.addChild("Msg");
    doc.setString("Detail", Detail);
    doc.leaveChild();
    return 0;
}

int CFLFUNStartAlarmRecordRequest::ReadBody(CXmlMsgDoc& doc)
{
    doc.enterChild("RecList");
    doc.enterChild("RecInfo");
    do {
        FxAlarmRecordItem item;
        FxFields fields;
        item.Bind(fields);
        FxReadElements(doc, fields);
        records.push_back(item);
    } while (doc.nextSibling("RecInfo"));
    doc.leaveChild();
    doc.leaveChild();
    doc.enterChild("Msg");
    doc.getStringToBuffer("Detail", Detail, sizeof(Detail));
    doc.leaveChild();
    return 0;
}

FX_DEFINE(RUDGetRecordStatusRequest, FX_PAIRS(158, 0))
FX_DEFINE(RUDGetRecordStatusResponse, FX_ELEMENTS(158, 0))
FX_DEFINE(RUDLockRecordRequest, FX_PAIRS(153, 0))
FX_DEFINE(RUDLockRecordResponse, (FxDesc{153, kMethodPost, FxForm::Filler, kFxMinus2, nullptr}))
FX_DEFINE(RUDUnLockRecordRequest, FX_PAIRS(154, 0))
FX_DEFINE(RUDUnLockRecordResponse, (FxDesc{154, kMethodPost, FxForm::Filler, kFxMinus2, nullptr}))
FX_DEFINE(RUDTimingDvrRequest, FX_PAIRS(163, 0))
FX_DEFINE(RUDTimingDvrResponse, FX_ELEMENTS(163, 0))
FX_DEFINE(RUDCheckGrantRequest, kCheckGrantRequest)
FX_DEFINE(RUDCheckGrantResponse, FX_ELEMENTS(175, 0))

// System alarm, running state, decoder print
FX_DEFINE(CFLFUNSystemAlarmRequest, FX_PAIRS(144, 0))
FX_DEFINE(CFLFUNSystemAlarmResponse, FX_FILLER(144))
RUDReportRunningStatRequest::RUDReportRunningStatRequest()
    : FxLargeRequest(FxDesc{126, kMethodPost, FxForm::Bare, 0, nullptr}, "info")
{
}
RUD_DEFINE_CREATOR(RUDReportRunningStatRequest)
FX_DEFINE(RUDReportRunningStatResponse, FX_FILLER(126))
FX_DEFINE(RUDDecoderPrintRequest, FX_PAIRS(150, 0))
FX_DEFINE(RUDDecoderPrintResponse, FX_FILLER(150))

// Matrix server
FX_DEFINE(RUDMatrixStartRequest, FX_BARE(92))
FX_DEFINE(RUDMatrixStartResponse, FX_ELEMENTS(92, 0))
FX_DEFINE(RUDMatrixStopRequest, FX_PAIRS(91, 0))
FX_DEFINE(RUDMatrixStopResponse, FX_FILLER(91))
FX_DEFINE(RUDMatrixCloseRequest, FX_PAIRS(96, 0))
FX_DEFINE(RUDMatrixCloseResponse, FX_FILLER(96))
FX_DEFINE(RUDMatrixControlRequest, FX_BARE(146))
FX_DEFINE(RUDMatrixControlResponse, FX_ELEMENTS(146, 0))
