/*
 * Turns operation ids, operation names, unit numbers and raw packets into table rows and message
 * objects. The operation list is included twice, first to declare the creators and then to fill
 * the table. CreateFromPacket finds a row by the name in the packet header and lets the new
 * message decode the packet, while CreateResponseForRequest finds it by the id in the request.
 * Both fall back on the unknown packet classes when the table yields no object. The index over the
 * table is built at the first look-up, so no set-up call is needed.
 */
#include "protocol/rud/rudcatalogue.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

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
// Empty in this pass, because RUD_DESC rows use the generic classes and have no creators to
// declare.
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

// The lambdas capture nothing and so convert to plain RUDCreator pointers; id, method and shape
// are fixed in each one at compile time.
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
// The index loop runs to kRUDOperationRows, so a row added or removed without changing that count
// must stop the build.
static_assert(sizeof(kOperations) / sizeof(kOperations[0]) == kRUDOperationRows);

// The position is the unit number, so the order must stay: OP_CLIENT has to remain at 7 to match
// kUnitClient.
const char kUnits[kRUDUnitCount][16] = {"UnKnown", "SS",       "MTS",     "BLS",    "DMS",  "WEB", "VMS", "OP_CLIENT",
                                        "ARS",     "PCPS",     "MCD",     "PES",    "PCS",  "PTS", "EAS", "ASC",
                                        "ADS",     "APP_MAIL", "APP_SMS", "APP_SS", "MMTS", "ADP"};

constexpr int kFactoryHeaderSize = 1024;  // the factory looks at most at 1023 header characters

}  // namespace

const RUD_OPERATION_ENTRY* RUDOperationTable()
{
    return kOperations;
}

namespace {

// The rows by id and by name, the first row winning where two share one; built once.
struct OperationIndex {
    std::unordered_map<int32_t, const RUD_OPERATION_ENTRY*> byId;
    // The keys are views of the names inside kOperations, which lives as long as the program, so
    // nothing is copied.
    std::unordered_map<std::string_view, const RUD_OPERATION_ENTRY*> byName;
    OperationIndex()
    {
        // Starting at 1 keeps row 0 out of both maps, so "invalidOperation" is not found by name.
        // emplace leaves an existing key alone, which lets the first row win.
        for (int i = 1; i < kRUDOperationRows; ++i) {
            byId.emplace(kOperations[i].id, &kOperations[i]);
            byName.emplace(std::string_view(kOperations[i].name), &kOperations[i]);
        }
    }
};

const OperationIndex& Operations()
{
    // C++ initialises a local static once even when several threads arrive together, and the index
    // is only read afterwards.
    static const OperationIndex index;
    return index;
}

}  // namespace

const RUD_OPERATION_ENTRY* RUDFindOperation(int32_t id)
{
    const auto& byId = Operations().byId;
    const auto found = byId.find(id);
    return found == byId.end() ? nullptr : found->second;
}

// The name needs no terminator, so CreateFromPacket can pass a slice of the packet.
const RUD_OPERATION_ENTRY* RUDFindOperation(const char* name, size_t length)
{
    if (name == nullptr)
        return nullptr;
    const auto& byName = Operations().byName;
    const auto found = byName.find(std::string_view(name, length));
    return found == byName.end() ? nullptr : found->second;
}

const char* RUDUnitName(int32_t index)
{
    return (index >= 0 && index < kRUDUnitCount) ? kUnits[index] : kUnits[0];
}

// 0 is also the index of "UnKnown" itself, so a caller cannot tell that name from one that is not
// in the table.
int32_t RUDUnitIndex(const char* name)
{
    if (name == nullptr)
        return 0;
    for (int32_t i = 0; i < kRUDUnitCount; ++i)
        if (std::strcmp(kUnits[i], name) == 0)
            return i;
    return 0;
}

// The caller owns the returned message. On the early null returns *used is not written; once a
// message was created it gets the decode result, also when that is 0 or negative and null is
// returned.
RUDMessage* RUDMessage::CreateFromPacket(const char* data, int length, int* used)
{
    const int end = HTTPFindHeaderEnd(data, length);
    if (end <= 0)
        return nullptr;
    // The first 1023 characters of the header block, after leading white space, read in place.
    const char* head = data;
    // The limit applies only to choosing the class; Decode later gets the whole packet. An
    // operation pair beyond the window yields an unknown packet.
    const char* const headEnd = data + std::min(end + 4, kFactoryHeaderSize - 1);
    while (head < headEnd &&
           (*head == ' ' || *head == '\t' || *head == '\r' || *head == '\n' || *head == '\b' || *head == '\f'))
        ++head;
    // The length is compared first, so a very short header is not read past headEnd.
    auto startsWith = [&](const char* word, size_t n) {
        return static_cast<size_t>(headEnd - head) >= n && std::memcmp(head, word, n) == 0;
    };
    bool response;
    if (startsWith("HTTP", 4))
        response = true;
    else if (startsWith("GET", 3) || startsWith("POST", 4))
        response = false;
    else
        return nullptr;

    RUDMessage* message = nullptr;
    static constexpr char kKey[] = "operation=";
    // The packet need not be zero-terminated, so the search is bounded by length; the - 1 leaves
    // out the key's own terminator.
    const void* key = memmem(head, static_cast<size_t>(headEnd - head), kKey, sizeof(kKey) - 1);
    if (key != nullptr) {
        const char* name = static_cast<const char*>(key) + sizeof(kKey) - 1;
        // The name counts only when an ampersand ends it inside the window: "operation=register&"
        // gives the 8 characters "register". Without one, the name might be cut off and no row is
        // looked up.
        const void* amp = std::memchr(name, '&', static_cast<size_t>(headEnd - name));
        const RUD_OPERATION_ENTRY* row =
            amp == nullptr ? nullptr
                           : RUDFindOperation(name, static_cast<size_t>(static_cast<const char*>(amp) - name));
        if (row != nullptr)
            message = response ? row->createResponse() : row->createRequest();
    }
    // Also reached when a row's creator returned null.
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
        // Only a failure status rescues the answer. A 200 without its required body keeps the -1
        // and is deleted below.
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
    // The cast gives null both for no object and for one that is not a response; deleting null is
    // harmless, so one branch serves both.
    auto* response = dynamic_cast<RUDMessageResponse*>(created);
    if (response == nullptr) {
        delete created;
        response = new (std::nothrow) RUDUnknownPacketResponse();
        if (response == nullptr)
            return nullptr;
    }
    // Session, sequence and id are repeated from the request so that the answer can be matched to
    // it. The status starts as 200, and a caller reporting an error must change both statusCode
    // and reason.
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
