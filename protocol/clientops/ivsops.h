// IVS (intelligent video analysis) operations with the device management server: the client asks
// for a channel's analysis rules and for the picture of an IVS alarm; the server sends IVS alarms
// and alarm pictures of its own accord. Four bodies are read outside the field decoders: the rule
// blob, the alarm picture answer, the IVS alarm body with its encoded data and the alarm picture
// request with its text header. Their parsers are always given the whole body and its length
// (bodies of 8192 bytes or more are collected by the stream reader).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "protocol/further/furthercodec.h"
#include "protocol/rud/rudmessage.h"

// The data text of an IVS alarm: Base64 (RFC 4648) with "-" as value 63 instead of "/", "=" padding
// worth 0. Decodes text into out (at most outSize bytes) and returns the bytes written: 0 for a
// text whose length is not a multiple of 4, that holds a character outside the alphabet, or that
// does not fit out.
int Base64Decode(const char* text, uint8_t* out, size_t outSize);
// One group of four characters into three bytes; false (out untouched) for a character outside
// the alphabet.
bool Base64DecodeQuad(const char* quad, uint8_t out[3]);

// 148 "cuGetIVSRule": id, channelnum, clientid, ruleName.
class CFLCUGetIVSRuleRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUGetIVSRuleRequest();
    void Bind(FxFields& b) override
    {
        b("id", id)("channelnum", channelnum)("clientid", clientid)("ruleName", ruleName);
    }

    char id[32] = {};
    uint32_t channelnum = 0;
    uint32_t clientid = 0;
    char ruleName[32] = {};  // the client sends it empty
};

// The rule answer: its body is the rule blob, a count byte and the rule list that the device
// configuration library parses into count records of kRuleRecordSize bytes.
class CFLCUGetIVSRuleResponse : public FxResponse {
public:
    using Base = FxResponse;
    static constexpr int kRuleRecordSize = 6616;

    CFLCUGetIVSRuleResponse();

    // The number of rules in a rule blob of length bytes: its first byte as a signed 8-bit count.
    // An empty blob, 0, or a count above 127 (negative) means no rules: 0. The rule list is the
    // length - 1 bytes after the count byte.
    static int RuleCount(const char* body, int length);
};

// 152 "cuGetIVSAlarmPic": DeviceID, url.
class RUDGetIvsAlarmPicRequest : public FxRequest {
public:
    using Base = FxRequest;
    RUDGetIvsAlarmPicRequest();
    void Bind(FxFields& b) override { b("DeviceID", DeviceID)("url", url); }

    char DeviceID[32] = {};
    char url[512] = {};  // the url of the IVS alarm whose picture is asked for
};

// The alarm picture answer: the picture, then the IVS data, then the picture length in 8 decimal
// characters. ParseBody fills the four fields.
class RUDGetIvsAlarmPicResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDGetIvsAlarmPicResponse();

    // 0; -1 without a body; -2 when the picture length is below 1 or points outside the body
    // (also for a body too short to hold it). Earlier buffers are freed first.
    int ParseBody(int length, const char* body);

    std::unique_ptr<uint8_t[]> ivsData;
    int32_t ivsDataSize = 0;
    std::unique_ptr<uint8_t[]> picture;
    int32_t pictureSize = 0;
};

// 149 "cuIVSAlarm" from the server: a body of exactly 11 pairs, read by ParseBody. Not answered.
class RUDIvsAlarmRequest : public FxRequest {
public:
    using Base = FxRequest;
    static constexpr int kPairCount = 11;

    RUDIvsAlarmRequest();

    // 0, or -1 without a body or when one of the first ten pairs has no "&" after it (the fields
    // read so far keep their values). The data text is decoded when "count" is not 0.
    int ParseBody(int length, const char* body);

    uint32_t channelno = 0;
    char id[32] = {};
    uint32_t type = 0;  // 100 plus the IVS event code
    uint32_t status = 0;
    uint32_t alarmLevel = 0;
    uint32_t alarmTime = 0;
    uint32_t devtype = 0;
    uint32_t alarmSeq = 0;  // ties a later "cuIVSAlarmPic" to this alarm
    char url[512] = {};     // the picture's locator, sent back in "cuGetIVSAlarmPic"
    int32_t dataSize = 0;   // the decoded data (does not travel as such)
    std::unique_ptr<uint8_t[]> data;
    std::unique_ptr<char[]> bodyCopy;  // the zero-terminated copy that the parser cuts up
    int32_t bodyCopySize = 0;
};

// 151 "cuIVSAlarmPic" from the server: the body goes whole to the IVS picture worker. Not answered.
class RUDIvsAlarmPicRequest : public FxRequest {
public:
    using Base = FxRequest;
    static constexpr int kHeaderSize = 128;

    RUDIvsAlarmPicRequest();

    // Checks an alarm picture body against the last IVS alarm's alarmSeq: the 128-byte header
    // starts with "IVSPIC" and the text between its second and third ":" is the alarm's sequence
    // number. 0 with the picture (the bytes after the header) set; 1 when the number differs or is
    // missing (dropped without an event); -1 for a body without "IVSPIC" or shorter than the header.
    static int CheckPicture(const char* body, int length, uint32_t alarmSeq, const char** picture, int* pictureLength);

    // Not filled by the client's codecs.
    char picInfo[64] = {};
    std::unique_ptr<uint8_t[]> picData;
    int32_t picDataSize = 0;
};

// The answers of the server's IVS alarms: the client only reads them (strictly); Encode writes no
// text, as the client never answers.
class RUDIvsAlarmResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDIvsAlarmResponse();
};

class RUDIvsAlarmPicResponse : public FxResponse {
public:
    using Base = FxResponse;
    RUDIvsAlarmPicResponse();
};
