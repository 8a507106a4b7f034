// Steering cameras and switching alarm outputs through the device management server: pan and
// tilt, the lens, presets, positioning on a drawn rectangle, the PTZ lock and the alarm outputs.
// One request per action; the server answers each, and a refusal names the user who holds the
// camera. Fields are public: the PTZ processor fills them before Encode and reads them after Decode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/further/furthercodec.h"

// The name of the user holding the camera's PTZ lock: 64 bytes, at most 63 characters.
constexpr size_t kPtzClientNameSize = 64;

// 65 "cuPtz": direct, stepX, stepY, clientid, channelno, id, extend, stop.
class CFLCUPtzRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUPtzRequest();
    void Bind(FxFields& b) override
    {
        b("direct", direct)("stepX", stepX)("stepY", stepY)("clientid", clientid)("channelno", channelno)("id", id)(
            "extend", extend)("stop", stop);
    }

    // The switches' direct values (the directions are 1..8).
    enum Switch : uint8_t { kLight = 19, kWiper = 20 };

    char id[32] = {};    // device id
    uint8_t direct = 0;  // 1..8 directions, 19 light, 20 wiper
    uint8_t stepX = 0;   // speed; for 19 and 20 the switch state
    uint8_t stepY = 0;   // the client sends stepX
    uint32_t channelno = 0;
    uint32_t clientid = 0;
    uint32_t stop = 0;    // 0 starts, 1 stops
    uint32_t extend = 0;  // always 0
};

// 75 "cuCameraOperation" (lens): clientid, operation, id, cameraid, channelno, type, step, extend, stop.
class CFLCUCameraOperationRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUCameraOperationRequest();
    void Bind(FxFields& b) override
    {
        b("clientid", clientid)("operation", operation)("id", id)("cameraid", cameraid)("channelno", channelno)(
            "type", type)("step", step)("extend", extend)("stop", stop);
    }

    uint32_t clientid = 0;
    char id[32] = {};
    // What the lens works (operation).
    enum Part : uint8_t { kZoom = 1, kFocus = 2, kIris = 3 };

    uint8_t operation = 0;  // 1 zoom, 2 focus, 3 iris; the header's is header.operation
    uint8_t type = 0;       // 1 adding direction, 2 reducing
    uint8_t step = 0;
    uint32_t channelno = 0;
    char cameraid[32] = {};
    uint32_t stop = 0;
    uint32_t extend = 0;
};

// 78 "cuPrePoint" (presets), target ending in "?": channelno, type, point, clientid, devid, extend,
// filename.
class CFLCUPointRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUPointRequest();
    void Bind(FxFields& b) override
    {
        b("channelno", channelno)("type", type)("point", point)("clientid", clientid)("devid", devid)("extend", extend)(
            "filename", filename);
    }

    char devid[32] = {};
    uint32_t channelno = 0;
    uint32_t clientid = 0;
    uint8_t point = 0;
    char filename[32] = {};  // preset name for type 2
    uint8_t type = 0;        // 1 go to, 2 store, 3 delete
    uint32_t extend = 0;
};

// A rectangle in client coordinates.
struct SitRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// 94 "cuSit" (positioning on a drawn rectangle): clientid, pointX, pointY, pointZ, channelno, devid,
// extend, cameraid. The signed points travel as their unsigned 32-bit equivalents.
class CFLCUSitRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUSitRequest();
    void Bind(FxFields& b) override
    {
        const uint32_t asUnsigned = kFxFormatU | kFxParseUnsigned;
        b("clientid", clientid)("pointX", pointX)
            .Flags(asUnsigned)("pointY", pointY)
            .Flags(asUnsigned)("pointZ", pointZ)
            .Flags(asUnsigned)("channelno", channelno)("devid", devid)("extend", extend)("cameraid", cameraid);
    }

    // Sets pointX, pointY and pointZ for the rectangle drawn from (left, top) to (right, bottom)
    // over a window whose picture fills the client area window. A window without width or height
    // gives 0 for its offsets instead of a division by zero. inverted is the drawing direction flag.
    void SetPosition(const SitRect& window, const SitRect& drawn, bool inverted);

    uint32_t clientid = 0;
    char devid[32] = {};
    uint8_t channelno = 0;
    char cameraid[32] = {};
    int32_t pointX = 0;  // offset of the centre, 1/16384 of the picture width
    int32_t pointY = 0;  // 1/16384 of the picture height
    int32_t pointZ = 0;  // zoom ratio
    uint32_t extend = 0;
};

// 106 "cuPtzArrange" (PTZ lock): clientid, channelno, command, timelen, id.
// command comes from the last "command" pair, 0 when there is none.
class CFLCUPtzArrangeRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUPtzArrangeRequest();
    void Bind(FxFields& b) override
    {
        b("clientid", clientid)("channelno", channelno)("command", command)
            .Flags(kFxZeroFirst)("timelen", timelen)("id", id);
    }

    char id[32] = {};
    uint32_t channelno = 0;
    uint32_t clientid = 0;
    uint32_t command = 0;  // 1 take the lock, 2 release it
    uint32_t timelen = 0;  // always 0
};

// 115 "cuControlOut" (alarm outputs): id, channelno, clientid, command.
class CFLCUControlOutRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUControlOutRequest();
    void Bind(FxFields& b) override { b("id", id)("channelno", channelno)("clientid", clientid)("command", command); }

    char id[32] = {};
    uint32_t channelno = 0;  // the alarm output's number on the device
    uint32_t clientid = 0;
    uint32_t command = 0;  // 1 open, 2 close
};

// The answers of cuPtz, cuCameraOperation, cuPrePoint and cuSit: XML clientname, level, useless
// (useless required). A refusal names the user holding the camera's lock and that user's level.
class RUDPtzAnswer : public FxResponse {
public:
    void Bind(FxFields& b) override
    {
        b("clientname", clientname).Flags(kFxOptional)("level", level).Flags(kFxOptional)("useless", useless);
    }

    char clientname[kPtzClientNameSize] = {};
    uint8_t level = 0;

protected:
    explicit RUDPtzAnswer(int32_t operationId);
};

class CFLCUPtzResponse : public RUDPtzAnswer {
public:
    CFLCUPtzResponse();
};

class CFLCUCameraOperationResponse : public RUDPtzAnswer {
public:
    CFLCUCameraOperationResponse();
};

// Also the answer class of the servers' own "prePoint".
class CFLCUPointResponse : public RUDPtzAnswer {
public:
    CFLCUPointResponse();
};

class CFLCUSitResponse : public RUDPtzAnswer {
public:
    CFLCUSitResponse();
};

// The lock answer: XML level, clientname (both required, no useless).
class CFLCUPtzArrangeResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUPtzArrangeResponse();
    void Bind(FxFields& b) override { b("level", level)("clientname", clientname); }

    char clientname[kPtzClientNameSize] = {};
    uint8_t level = 0;
};

// The alarm output answer: XML clientname, level (32 bits here), useless (useless required).
class CFLCUControlOutResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUControlOutResponse();
    void Bind(FxFields& b) override
    {
        b("clientname", clientname).Flags(kFxOptional)("level", level).Flags(kFxOptional)("useless", useless);
    }

    char clientname[kPtzClientNameSize] = {};
    uint32_t level = 0;
};
