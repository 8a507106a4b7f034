// Recorded video through the CMS: querying the record files of a camera in a time span
// ("cuQueryRecord") or those linked to an alarm ("cuRecQueryByAlarm"), starting the playback of a
// file ("cuStartPlayBack") or of a time span ("cuStartTimePlayback") and stopping it
// ("cuStopPlayBack"). The query answers' bodies are lists of RECORD_FILE_ENTRY, read with
// AppendEntries. Fields are public: the CMS session fills them before Encode and reads them after
// Decode. Times are seconds since 1970.
#pragma once

#include <cstdint>

#include "protocol/clientops2/entrylist.h"
#include "protocol/clientops2/mediasessionmessages.h"
#include "protocol/clientops2/recordentry.h"
#include "protocol/further/furthercodec.h"

// 51 "cuQueryRecord": form body id, begintime, endtime, cameraid, source, type, cardinfo.
class CFLCUQueryRecordRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUQueryRecordRequest();
    void Bind(FxFields& b) override
    {
        b("id", id)("begintime", begintime)("endtime", endtime)("cameraid", cameraid)("source", source)("type", type)(
            "cardinfo", cardinfo);
    }

    uint32_t id = 0;  // the client id
    char cameraid[32] = {};
    uint32_t begintime = 0;
    uint32_t endtime = 0;
    uint8_t source = 0;
    uint8_t type = 0;
    char cardinfo[32] = {};  // card number for card records
};

// The body is a list of RECORD_FILE_ENTRY; a query may be answered in several parts.
class CFLCUQueryRecordResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUQueryRecordResponse();
};

// 114 "cuRecQueryByAlarm": form body id, alarmTime, planId.
class CFLCUQueryRecordByAlarmRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUQueryRecordByAlarmRequest();
    void Bind(FxFields& b) override { b("id", id)("alarmTime", alarmTime)("planId", planId); }

    uint32_t id = 0;
    uint32_t alarmTime = 0;
    uint32_t planId = 0;
};

// The body is a list of RECORD_FILE_ENTRY that replaces the kept result.
class CFLCUQueryRecordByAlarmResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUQueryRecordByAlarmResponse();
};

// 52 "cuStartPlayBack": form body id, source, ssId, handle, diskid, cameraid, filename (the
// values of one record entry).
class CFLCUStartPlayBackRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUStartPlayBackRequest();
    void Bind(FxFields& b) override
    {
        b("id", id)("source", source)("ssId", ssId)("handle", handle)("diskid", diskid)("cameraid", cameraid)(
            "filename", filename);
    }

    uint32_t id = 0;
    char cameraid[32] = {};
    char filename[64] = {};
    uint8_t source = 0;
    uint32_t ssId = 0;
    char diskid[32] = {};
    uint32_t handle = 0;
};

class CFLCUStartPlayBackResponse : public RUDPlayStartResponse {
public:
    CFLCUStartPlayBackResponse();
};

// 84 "cuStartTimePlayback": form body id, source, cameraid, endtime, begintime.
class CFLCUTimePlayRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUTimePlayRequest();
    void Bind(FxFields& b) override
    {
        b("id", id)("source", source)("cameraid", cameraid)("endtime", endtime)("begintime", begintime);
    }

    uint32_t id = 0;
    char cameraid[32] = {};
    uint8_t source = 0;
    uint32_t begintime = 0;
    uint32_t endtime = 0;
};

class CFLCUTimePlayResponse : public RUDPlayStartResponse {
public:
    CFLCUTimePlayResponse();
};

// 53 "cuStopPlayBack": form body session, useless.
class CFLCUStopPlayBackRequest : public RUDSessionStopRequest {
public:
    CFLCUStopPlayBackRequest();
};

class CFLCUStopPlayBackResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUStopPlayBackResponse();
};
