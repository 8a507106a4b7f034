// Video matrix (TV wall) operations with the central management server: starting monitoring
// tasks on matrix outputs, changing what a screen shows, closing outputs. The start and control
// requests carry a task document as the last, unescaped value of their body, which they build
// themselves; the CMS session sends that body (a long one as a large message).
#pragma once

#include <cstdint>
#include <memory>

#include "protocol/further/furthercodec.h"

// The task text and the built body of the start and control requests.
class RUDMatrixTaskBody {
public:
    // Frees the kept task text; with a text and a length above 0 keeps a zero-terminated copy of
    // length bytes and the length, otherwise no task at all (length 0).
    void SetTask(const char* text, int length);

    std::unique_ptr<char[]> task;
    int32_t taskLength = 0;
    std::unique_ptr<char[]> bodyText;  // what BuildBody made, zero-terminated
    int32_t bodyTextLength = 0;

protected:
    // The message's fields as pairs (each with its "&"), then "task=" and the task text. 0, or -1
    // when a task length is set but no task text is kept.
    int BuildFromFields(FxMessage& message);
};

// 90 "cuStartMatrix": clientid, matrixId, output, then task=<task text>.
// Encode writes the target only: the CMS session puts the built body in.
class CFLCUMatrixStartRequest : public FxRequest, public RUDMatrixTaskBody {
public:
    using Base = FxRequest;
    CFLCUMatrixStartRequest();
    void Bind(FxFields& b) override { b("clientid", clientid)("matrixId", matrixId)("output", output); }
    int BuildBody() { return BuildFromFields(*this); }

    uint32_t clientid = 0;
    char matrixId[32] = {};
    uint8_t output[32] = {};  // flag i set: matrix output i; travels as the number "output"
};

// 147 "cuControlMatrix": clientid, matrixId, type, tvIndex, subTvIndex, splitNum, then task=<task text>.
class CFLCUMatrixControlRequest : public FxRequest, public RUDMatrixTaskBody {
public:
    using Base = FxRequest;
    CFLCUMatrixControlRequest();
    void Bind(FxFields& b) override
    {
        b("clientid", clientid)("matrixId", matrixId)("type", type)("tvIndex", tvIndex)("subTvIndex", subTvIndex)(
            "splitNum", splitNum);
    }
    int BuildBody() { return BuildFromFields(*this); }

    uint32_t clientid = 0;
    char matrixId[32] = {};
    uint32_t type = 0;  // 1, 2 or 3
    uint32_t tvIndex = 0;
    uint32_t subTvIndex = 0;  // for type 1 and 2
    uint32_t splitNum = 0;    // for type 3
};

// 95 "cuCloseMatrix": clientid, output, matrixId. Its answer is a CFLCUMatrixStopResponse.
class CFLCUMatrixCloseRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUMatrixCloseRequest();
    void Bind(FxFields& b) override { b("clientid", clientid)("output", output)("matrixId", matrixId); }

    uint32_t clientid = 0;
    char matrixId[32] = {};
    uint8_t output[32] = {};  // flag i set: matrix output i is closed
};

// 89 "cuStopMatrix": clientid, session, matrixId. The client only decodes it.
class CFLCUMatrixStopRequest : public FxRequest {
public:
    using Base = FxRequest;
    CFLCUMatrixStopRequest();
    void Bind(FxFields& b) override { b("clientid", clientid)("session", session)("matrixId", matrixId); }

    uint32_t clientid = 0;
    uint32_t session = 0;  // the body's session; the header's is header.session
    char matrixId[32] = {};
};

// Session answers of the start and control requests.
class CFLCUMatrixStartResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUMatrixStartResponse();
    void Bind(FxFields& b) override { b("session", session); }

    uint32_t session = 0;
};

class CFLCUMatrixControlResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUMatrixControlResponse();
    void Bind(FxFields& b) override { b("session", session); }

    uint32_t session = 0;
};

// Result-only answer of "cuStopMatrix" and "cuCloseMatrix".
class CFLCUMatrixStopResponse : public FxResponse {
public:
    using Base = FxResponse;
    CFLCUMatrixStopResponse();
};
