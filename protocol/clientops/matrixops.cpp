#include "protocol/clientops/matrixops.h"

#include <cstring>

#include "base/ov_api/ov_string.h"
#include "protocol/clientops/clientcodec.h"
#include "protocol/rud/rudcatalogue.h"
#include "protocol/rud/rudcodec.h"
#include "protocol/rud/rudoperationid.h"

namespace {

// Room for the pairs in front of the task text.
constexpr int kPairRoom = 1024;

}  // namespace

RUD_DEFINE_CREATOR(CFLCUMatrixStartRequest)
RUD_DEFINE_CREATOR(CFLCUMatrixStartResponse)
RUD_DEFINE_CREATOR(CFLCUMatrixControlRequest)
RUD_DEFINE_CREATOR(CFLCUMatrixControlResponse)
RUD_DEFINE_CREATOR(CFLCUMatrixCloseRequest)
RUD_DEFINE_CREATOR(CFLCUMatrixStopRequest)
RUD_DEFINE_CREATOR(CFLCUMatrixStopResponse)

// --- task bodies ---

void RUDMatrixTaskBody::SetTask(const char* text, int length)
{
    task.reset();
    taskLength = 0;
    if (text == nullptr || length <= 0)
        return;
    const size_t size = static_cast<size_t>(length);
    task.reset(new char[size + 1]);
    std::memcpy(task.get(), text, size);
    task[size] = '\0';
    taskLength = length;
}

int RUDMatrixTaskBody::BuildWithPairs(const char* pairs)
{
    if (taskLength != 0 && task == nullptr)
        return -1;
    const size_t size = static_cast<size_t>(taskLength > 0 ? taskLength : 0) + kPairRoom;
    bodyText.reset(new char[size]());
    OV_CopyString(bodyText.get(), pairs, size);
    OV_AppendString(bodyText.get(), "task=", size);
    if (task != nullptr)
        OV_AppendString(bodyText.get(), task.get(), size);
    bodyTextLength = static_cast<int32_t>(std::strlen(bodyText.get()));
    return 0;
}

// --- cuStartMatrix ---

CFLCUMatrixStartRequest::CFLCUMatrixStartRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuStartMatrix;
}

// The built body goes in through the CMS session's send path; the target is the usual one.
int CFLCUMatrixStartRequest::Encode()
{
    SetRequestUri(false);
    return EncodePlain(*this);
}
int CFLCUMatrixStartRequest::Decode(const char* data, int length)
{
    return DecodePlain(*this, data, length);
}

int CFLCUMatrixStartRequest::BuildBody()
{
    char pairs[kPairRoom];
    OV_FormatString(pairs, sizeof(pairs), "%s=%u&%s=%s&%s=%u&", "clientid", clientid, "matrixId", matrixId, "output",
                    MatrixOutputMask(output));
    return BuildWithPairs(pairs);
}

CFLCUMatrixStartResponse::CFLCUMatrixStartResponse()
{
    header.operation = RUDOP_cuStartMatrix;
}
int CFLCUMatrixStartResponse::Encode()
{
    return EncodeSession(*this, session);
}
int CFLCUMatrixStartResponse::Decode(const char* data, int length)
{
    return DecodeSession(*this, data, length, session);
}

// --- cuControlMatrix ---

CFLCUMatrixControlRequest::CFLCUMatrixControlRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuControlMatrix;
}

// The built body goes in through the CMS session's send path; the target is the usual one.
int CFLCUMatrixControlRequest::Encode()
{
    SetRequestUri(false);
    return EncodePlain(*this);
}
int CFLCUMatrixControlRequest::Decode(const char* data, int length)
{
    return DecodePlain(*this, data, length);
}

int CFLCUMatrixControlRequest::BuildBody()
{
    char pairs[kPairRoom];
    OV_FormatString(pairs, sizeof(pairs), "%s=%u&%s=%s&%s=%u&%s=%u&%s=%u&%s=%u&", "clientid", clientid, "matrixId",
                    matrixId, "type", type, "tvIndex", tvIndex, "subTvIndex", subTvIndex, "splitNum", splitNum);
    return BuildWithPairs(pairs);
}

CFLCUMatrixControlResponse::CFLCUMatrixControlResponse()
{
    header.operation = RUDOP_cuControlMatrix;
}
int CFLCUMatrixControlResponse::Encode()
{
    return EncodeSession(*this, session);
}
int CFLCUMatrixControlResponse::Decode(const char* data, int length)
{
    return DecodeSession(*this, data, length, session);
}

// --- cuCloseMatrix ---

CFLCUMatrixCloseRequest::CFLCUMatrixCloseRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuCloseMatrix;
}

int CFLCUMatrixCloseRequest::Encode()
{
    SetRequestUri(false);
    WriteMatrixCloseForm(*this, clientid, output, matrixId);
    return EncodePlain(*this);
}

int CFLCUMatrixCloseRequest::Decode(const char* data, int length)
{
    return DecodeMatrixCloseForm(*this, data, length, clientid, output, matrixId);
}

// --- cuStopMatrix ---

CFLCUMatrixStopRequest::CFLCUMatrixStopRequest()
{
    method = kMethodPost;
    header.operation = RUDOP_cuStopMatrix;
}

int CFLCUMatrixStopRequest::Encode()
{
    SetRequestUri(false);
    RUDFormBody form(*this);
    form.Num("clientid", clientid).Num("session", session).Text("matrixId", matrixId);
    form.Finish();
    return EncodePlain(*this);
}

int CFLCUMatrixStopRequest::Decode(const char* data, int length)
{
    return DecodeFormStrict(
        *this, data, length, 256,
        {FieldU32("clientid", clientid), FieldU32("session", session), FieldText("matrixId", matrixId)});
}

CFLCUMatrixStopResponse::CFLCUMatrixStopResponse()
{
    header.operation = RUDOP_cuStopMatrix;
}
int CFLCUMatrixStopResponse::Encode()
{
    return EncodeResult(*this);
}
int CFLCUMatrixStopResponse::Decode(const char* data, int length)
{
    return DecodeResult(*this, data, length);
}
