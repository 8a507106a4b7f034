// Received bytes of the further operations: the packet factory picks the class by the header
// line's operation and decodes; the same bytes are also decoded by one class picked from the
// input, decoded messages are encoded again, and the large classes read an XML body.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/xml/cxmlmsgdoc.h"
#include "protocol/further/furtherdeviceops.h"
#include "protocol/rud/rudcatalogue.h"

namespace {

void ReadLargeBody(RUDMessage& message)
{
    auto* request = dynamic_cast<RUDLargeMessageRequest*>(&message);
    auto* response = dynamic_cast<RUDLargeMessageResponse*>(&message);
    if (request == nullptr && response == nullptr)
        return;
    try {
        CXmlMsgDoc doc;
        doc.loadString(message.Http().body);
        if (request != nullptr)
            request->ReadBody(doc);
        else
            response->ReadBody(doc);
    } catch (const std::string&) {
        // a missing element: the body is refused
    }
}

void Exercise(RUDMessage& message)
{
    ReadLargeBody(message);
    message.Encode();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 20000)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);  // zero-terminated copy
    const int length = static_cast<int>(size);

    int used = 0;
    std::unique_ptr<RUDMessage> built(RUDMessage::CreateFromPacket(text.c_str(), length, &used));
    if (built != nullptr)
        Exercise(*built);

    const RUD_OPERATION_ENTRY* row = &RUDOperationTable()[1 + size % (kRUDOperationRows - 1)];
    std::unique_ptr<RUDMessage> direct((size & 1) != 0 ? row->createRequest() : row->createResponse());
    if (direct != nullptr && direct->Decode(text.c_str(), length) > 0)
        Exercise(*direct);
    return 0;
}
