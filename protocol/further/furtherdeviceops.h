// Further operations of the function servers about devices: ITC devices and the domain file,
// alarm recording, record status, record locks, DVR timing and grants, system reports and the
// matrix server. Fields in wire order.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "protocol/further/furtherplatformops.h"

// --- ITC devices and the domain file -------------------------------------------------------

// An ITC device with its 32 lane channels; each per-channel value travels as 32 pairs of one key.
class RUDAddITCDeviceRequset : public FxRequest {
public:
    using Base = FxRequest;
    // Sizes the first dimension of each per-channel array, so valid lane indices run from 0 to 31.
    // Changing it changes the number of pairs sent per key and so the wire format, not just the
    // memory layout.
    static constexpr int kChannels = 32;
    RUDAddITCDeviceRequset();
    char id[32] = {};
    char name[64] = {};
    char username[64] = {};
    char userpsw[64] = {};
    char ip[20] = {};
    char chnlname[kChannels][64] = {};
    char channelno[kChannels][32] = {};
    // The one numeric per-channel array; the other ten hold text.
    uint32_t bPause[kChannels] = {};
    char direct[kChannels][32] = {};
    char laneNo[kChannels][32] = {};
    char bigmax[kChannels][32] = {};
    char bigmin[kChannels][32] = {};
    char smallmax[kChannels][32] = {};
    char smallmin[kChannels][32] = {};
    uint32_t port = 0;
    uint32_t provider = 0;
    uint32_t model = 0;
    uint32_t devtype = 0;
    // Nothing in this class ties the count to kChannels: the arrays keep 32 rows whatever it
    // holds. Code that loops up to channelnum has to keep the index below 32 itself.
    uint32_t channelnum = 0;
    uint32_t maxSpeed = 0;
    uint32_t minSpeed = 0;
    uint32_t bigmaxSpeed = 0;
    uint32_t bigminSpeed = 0;
    char flag1[kChannels][32] = {};
    char flag2[kChannels][32] = {};
    // With all eleven arrays bound, the per-channel part alone comes to 11 x 32 = 352 pairs.
    void Bind(FxFields& b) override;
};

class RUDAddITCDeviceResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDAddITCDeviceResponse();
    uint32_t session = 0;
    void Bind(FxFields& b) override { b("session", session); }
};

class RUDDeleteItcDeviceRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDDeleteItcDeviceRequest();
    // A number here, whereas RUDAddITCDeviceRequset declares its id as 32 bytes of text, so a
    // value taken from the add request needs a conversion.
    uint32_t id = 0;
    void Bind(FxFields& b) override { b("id", id); }
};
// The macro receives just a class name and a base, so no payload field is declared for this
// answer; one that has to carry data needs a written-out class with its own Bind, as
// RUDAddITCDeviceResponse has.
FX_PLAIN_CLASS(RUDDeleteItcDeviceResponse, FxResponse);

class CFLFUNRegDevCompleteRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLFUNRegDevCompleteRequest();
    uint32_t complete = 0;
    void Bind(FxFields& b) override { b("complete", complete); }
};
FX_PLAIN_CLASS(CFLFUNRegDevCompleteResponse, FxResponse);

// Nothing of it travels.
class RUDSaveDomainFileRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDSaveDomainFileRequest();
    uint32_t values[4] = {};
    char firstText[256] = {};
    char secondText[256] = {};
    std::vector<uint8_t> data;
    std::string dataText;
};
FX_PLAIN_CLASS(RUDSaveDomainFileResponse, FxResponse);

// Bare in both directions; the buffers are held for the peer's use.
class RUDGetDevStateRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDGetDevStateRequest();
    std::vector<uint8_t> data;
    std::string dataText;
};
FX_PLAIN_CLASS(RUDGetDevStateResponse, FxResponse);

// --- Alarm recording, record status, record locks, timing, grants --------------------------

// One channel to record on alarm.
struct FxAlarmRecordItem {
    int32_t PlanId = 0;
    int32_t PreRecord = 0;
    int32_t RecTime = 0;
    char Device[32] = {};
    int32_t Channel = 0;
    int32_t Stream = 0;
    // Not an override: the struct has no base, so code walking a list has to call this for each
    // item. The keys are capitalised, unlike those in the request classes here, and have to keep
    // that spelling to match the peer.
    void Bind(FxFields& b)
    {
        b("PlanId", PlanId)("PreRecord", PreRecord)("RecTime", RecTime)("Device", Device)("Channel", Channel)("Stream",
                                                                                                              Stream);
    }
};

class CFLFUNStartAlarmRecordRequest : public FxLargeRequest {
public:
    CFLFUNStartAlarmRecordRequest();
    // These two take the place of a Bind because the length of records varies, which a fixed chain
    // of named fields cannot express. Writer and reader have to agree on element names and
    // nesting, so a change to one needs the matching change to the other.
    int WriteBody(CXmlMsgDoc& doc) override;
    int ReadBody(CXmlMsgDoc& doc) override;
    char Detail[256] = {};
    std::list<FxAlarmRecordItem> records;
};
FX_PLAIN_CLASS(CFLFUNStartAlarmRecordResponse, FxResponse);

class RUDGetRecordStatusRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDGetRecordStatusRequest();
    uint32_t type = 0;
    char id[32] = {};
    uint32_t channelno = 0;
    uint32_t begintime = 0;
    uint32_t endtime = 0;
    void Bind(FxFields& b) override
    {
        // The chain starts with id, channelno and type although type is declared first; reordering
        // the members leaves the wire order alone, reordering this chain does not.
        b("id", id)("channelno", channelno)("type", type)("begintime", begintime)("endtime", endtime);
    }
};

class RUDGetRecordStatusResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDGetRecordStatusResponse();
    char day[128] = {};
    void Bind(FxFields& b) override { b("day", day); }
};

// The record lock and unlock requests share their fields.
class FxRecordLockRequest : public FxRequest {
public:
    using FxRequest::FxRequest;
    uint32_t userId = 0;
    char cameraid[32] = {};
    char filename[64] = {};
    uint8_t source = 0;
    // Text here, but a uint32_t in RUDDeleteRecordRequest and RUDStartPlaybackRequest, so the lock
    // and the file operations cannot share the value unconverted.
    char ssId[32] = {};
    char diskid[32] = {};
    uint32_t handle = 0;
    uint32_t reserved = 0;
    void Bind(FxFields& b) override
    {
        b("userId", userId)("cameraid", cameraid)("filename", filename)("source", source)("ssId", ssId)(
            "diskid", diskid)("handle", handle)("reserved", reserved);
    }
};

class RUDLockRecordRequest : public FxRecordLockRequest {
public:
    using Base = FxRecordLockRequest;
    // The constructor is all that sets a lock apart from an unlock: both classes inherit the same
    // fields and the same Bind. A field added to FxRecordLockRequest therefore appears in both
    // messages.
    RUDLockRecordRequest();
};
FX_PLAIN_CLASS(RUDLockRecordResponse, FxResponse);

class RUDUnLockRecordRequest : public FxRecordLockRequest {
public:
    using Base = FxRecordLockRequest;
    RUDUnLockRecordRequest();
};
FX_PLAIN_CLASS(RUDUnLockRecordResponse, FxResponse);

class RUDTimingDvrRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDTimingDvrRequest();
    char id[32] = {};
    int64_t time = 0;  // only its low 32 bits travel
    // Flags acts on the field named just before it, so kFxLow32 belongs to time and not to the
    // filler: a time of 4294967301 (2^32 + 5) travels as 5. Putting a new field between time and
    // Flags would move the truncation to that field. useless is not declared in this class but
    // inherited.
    void Bind(FxFields& b) override { b("id", id)("time", time).Flags(kFxLow32)("useless", useless); }
};

class RUDTimingDvrResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDTimingDvrResponse();
    uint32_t session = 0;
    void Bind(FxFields& b) override { b("session", session); }
};

class RUDCheckGrantRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDCheckGrantRequest();
    uint32_t id = 0;
    uint32_t session = 0;
    void Bind(FxFields& b) override { b("id", id)("session", session); }
};

class RUDCheckGrantResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDCheckGrantResponse();
    uint32_t right = 0;
    void Bind(FxFields& b) override { b("right", right); }
};

// --- System alarm, running state, decoder print --------------------------------------------

class CFLFUNSystemAlarmRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLFUNSystemAlarmRequest();
    uint32_t id = 0;
    uint32_t type = 0;
    uint32_t subType = 0;
    uint32_t alarmLevel = 0;
    uint32_t alarmTime = 0;
    uint32_t status = 0;
    // Both capacities are 64 bits wide, since a 32-bit count ends at 4294967295; narrowing either
    // one when copying would wrap larger values.
    uint64_t diskCapacity = 0;
    uint64_t usedCapacity = 0;
    char message[4096] = {};
    void Bind(FxFields& b) override
    {
        b("id", id)("type", type)("status", status)("subType", subType)("alarmLevel", alarmLevel)(
            "alarmTime", alarmTime)("diskCapacity", diskCapacity)("usedCapacity", usedCapacity)("message", message);
    }
};
FX_PLAIN_CLASS(CFLFUNSystemAlarmResponse, FxResponse);

class RUDReportRunningStatRequest : public FxLargeRequest {
public:
    RUDReportRunningStatRequest();
    int32_t id = 0;
    int32_t type = 0;
    uint32_t time = 0;
    int32_t format = 0;
    void Bind(FxFields& b) override { b("id", id)("type", type)("time", time)("format", format); }
};
FX_PLAIN_CLASS(RUDReportRunningStatResponse, FxResponse);

class RUDDecoderPrintRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDDecoderPrintRequest();
    char id[32] = {};
    uint32_t time = 0;
    void Bind(FxFields& b) override { b("time", time)("id", id); }
};
FX_PLAIN_CLASS(RUDDecoderPrintResponse, FxResponse);

// --- Matrix server -------------------------------------------------------------------------

// Bare: the body it holds is relayed unchanged; the fields mirror the client's start request.
class RUDMatrixStartRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDMatrixStartRequest();
    uint32_t clientid = 0;
    char matrixId[32] = {};
    // Not bound in this class, unlike the same array in RUDMatrixCloseRequest, so setting a flag
    // here does not alter the message.
    uint8_t output[kFxBitFlags] = {};
    // What goes out is the held body, not the mirrored fields: changing clientid or matrixId after
    // the body was taken over leaves the relayed request as it was.
    std::vector<uint8_t> taskData;
    std::string bodyText;
};

class RUDMatrixStartResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDMatrixStartResponse();
    uint32_t session = 0;
    void Bind(FxFields& b) override { b("session", session); }
};

class RUDMatrixStopRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDMatrixStopRequest();
    uint32_t clientid = 0;
    char matrixId[32] = {};
    uint32_t session = 0;
    // A stop names its target by client, session and matrix together; session has the type that
    // RUDMatrixStartResponse returns it in, so it can be passed on unchanged.
    void Bind(FxFields& b) override { b("clientid", clientid)("session", session)("matrixId", matrixId); }
};
FX_PLAIN_CLASS(RUDMatrixStopResponse, FxResponse);

class RUDMatrixCloseRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDMatrixCloseRequest();
    uint32_t clientid = 0;
    char matrixId[32] = {};
    uint8_t output[kFxBitFlags] = {};  // bit 0 of each flag travels in the "output" mask
    // Because bit 0 alone counts, a flag byte of 1 or 3 goes out as set while 2 goes out as clear;
    // store 0 or 1 rather than some other nonzero value.
    void Bind(FxFields& b) override { b("clientid", clientid)("output", output)("matrixId", matrixId); }
};
FX_PLAIN_CLASS(RUDMatrixCloseResponse, FxResponse);

// Bare: the body it holds is relayed unchanged; the fields mirror the client's control request.
class RUDMatrixControlRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDMatrixControlRequest();
    uint32_t clientid = 0;
    char matrixId[32] = {};
    // As in RUDMatrixStartRequest there is no Bind, so these numbers serve local code and do not
    // steer the relayed control body.
    uint32_t type = 0;
    uint32_t tvIndex = 0;
    uint32_t subTvIndex = 0;
    uint32_t splitNum = 0;
    std::vector<uint8_t> taskData;
    std::string bodyText;
};

class RUDMatrixControlResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDMatrixControlResponse();
    uint32_t session = 0;
    void Bind(FxFields& b) override { b("session", session); }
};
