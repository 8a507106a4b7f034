#include "protocol/rud/rudcatalogue.h"

#include <cstring>

#include "base/net/httpcommon.h"
#include "base/ov_api/ov_string.h"
#include "base/text/textscan.h"
#include "protocol/rud/rudcodec.h"
#include "protocol/rud/rudgeneric.h"
#include "protocol/rud/rudstatus.h"
#include "protocol/rud/rudunknownpacket.h"

// The creators of the RUD_OP rows, defined beside their classes.
#define RUD_OP(id, name, Request, Response) \
    RUDMessage* RUDCreate_##Request();      \
    RUDMessage* RUDCreate_##Response();
#define RUD_DESC(id, name, method, shape, Request, Response)
#include "protocol/rud/rudoperations.inc"
#undef RUD_OP
#undef RUD_DESC

namespace {

RUDMessage* CreateUnknownRequest()
{
    return new (std::nothrow) RUDUnknownPacketRequest();
}
RUDMessage* CreateUnknownResponse()
{
    return new (std::nothrow) RUDUnknownPacketResponse();
}

const RUD_OPERATION_ENTRY kOperations[] = {
    {0, "invalidOperation", &CreateUnknownRequest, &CreateUnknownResponse},
#define RUD_OP(id, name, Request, Response) {id, #name, &RUDCreate_##Request, &RUDCreate_##Response},
#define RUD_DESC(id, name, method, shape, Request, Response)                                        \
    {id, #name, []() { return RUDCreateGenericRequest(id, RUD_METHOD_##method, RUDShape::shape); }, \
     []() { return RUDCreateGenericResponse(id, RUDShape::shape); }},
#include "protocol/rud/rudoperations.inc"
#undef RUD_OP
#undef RUD_DESC
};
static_assert(sizeof(kOperations) / sizeof(kOperations[0]) == kRUDOperationRows);

const char kUnits[kRUDUnitCount][16] = {"UnKnown", "SS",       "MTS",     "BLS",    "DMS",  "WEB", "VMS", "OP_CLIENT",
                                        "ARS",     "PCPS",     "MCD",     "PES",    "PCS",  "PTS", "EAS", "ASC",
                                        "ADS",     "APP_MAIL", "APP_SMS", "APP_SS", "MMTS", "ADP"};

constexpr int kFactoryHeaderSize = 1024;  // the factory looks at most at 1023 header characters

}  // namespace

const RUD_OPERATION_ENTRY* RUDOperationTable()
{
    return kOperations;
}

const RUD_OPERATION_ENTRY* RUDFindOperation(int32_t id)
{
    for (int i = 1; i < kRUDOperationRows; ++i)
        if (kOperations[i].id == id)
            return &kOperations[i];
    return nullptr;
}

const RUD_OPERATION_ENTRY* RUDFindOperation(const char* name, size_t length)
{
    for (int i = 1; i < kRUDOperationRows; ++i) {
        const char* rowName = kOperations[i].name;
        if (std::strlen(rowName) == length && std::memcmp(rowName, name, length) == 0)
            return &kOperations[i];
    }
    return nullptr;
}

const char* RUDUnitName(int32_t index)
{
    return (index >= 0 && index < kRUDUnitCount) ? kUnits[index] : kUnits[0];
}

int32_t RUDUnitIndex(const char* name)
{
    if (name == nullptr)
        return 0;
    for (int32_t i = 0; i < kRUDUnitCount; ++i)
        if (std::strcmp(kUnits[i], name) == 0)
            return i;
    return 0;
}

RUDMessage* RUDMessage::CreateFromPacket(const char* data, int length, int* used)
{
    const int end = HTTPFindHeaderEnd(data, length);
    if (end <= 0)
        return nullptr;
    char head[kFactoryHeaderSize];
    OV_CopyStringN(head, sizeof(head), data, static_cast<size_t>(end) + 4);
    TrimWhitespace(head);

    bool response;
    if (std::strncmp(head, "HTTP", 4) == 0)
        response = true;
    else if (std::strncmp(head, "GET", 3) == 0 || std::strncmp(head, "POST", 4) == 0)
        response = false;
    else
        return nullptr;

    RUDMessage* message = nullptr;
    const char* key = std::strstr(head, "operation=");
    if (key != nullptr) {
        const char* name = key + std::strlen("operation=");
        const char* amp = std::strchr(name, '&');
        const RUD_OPERATION_ENTRY* row =
            amp == nullptr ? nullptr : RUDFindOperation(name, static_cast<size_t>(amp - name));
        if (row != nullptr)
            message = response ? row->createResponse() : row->createRequest();
    }
    if (message == nullptr)
        message = response ? CreateUnknownResponse() : CreateUnknownRequest();
    if (message == nullptr)
        return nullptr;

    int result = message->Decode(data, length);
    if (result == -1 && response) {
        // An error answer (401, 427, 500 ...) usually comes without the body its operation's
        // decoder requires. The requester must still hear the status, not wait for a time-out:
        // the answer is delivered with its fields unread.
        auto* answer = dynamic_cast<RUDMessageResponse*>(message);
        const int headerUsed = answer != nullptr ? DecodeHttpPart(*message, data, length, true) : -1;
        if (headerUsed > 0 && !IsSuccessStatus(answer->statusCode))
            result = headerUsed;
    }
    if (used != nullptr)
        *used = result;
    if (result > 0)
        return message;
    delete message;
    return nullptr;
}

RUDMessageResponse* CreateResponseForRequest(const RUDMessage* request)
{
    if (request == nullptr)
        return nullptr;
    RUDMessage* created = nullptr;
    if (const RUD_OPERATION_ENTRY* row = RUDFindOperation(request->header.operation))
        created = row->createResponse();
    auto* response = dynamic_cast<RUDMessageResponse*>(created);
    if (response == nullptr) {
        delete created;
        response = new (std::nothrow) RUDUnknownPacketResponse();
        if (response == nullptr)
            return nullptr;
    }
    OV_CopyString(response->header.version, request->header.version);
    response->header.unit = request->header.unit;
    response->header.operation = request->header.operation;
    response->header.session = request->header.session;
    response->header.sequence = request->header.sequence;
    response->header.id = request->header.id;
    response->statusCode = HTTP_STATUS_OK;
    OV_CopyString(response->reason, "OK");
    return response;
}
