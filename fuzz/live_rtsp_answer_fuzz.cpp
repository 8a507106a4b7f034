// A media server's answers to the live view's RTSP requests: the bytes reach the RTSP transport,
// whose responses go to the connection module, which matches them to its requests by CSeq and
// answers its owner; the owner reads "server_port" from a SETUP answer's Transport.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "logic/core/records/records.h"
#include "logic/media/rtspclientcommmdl.h"
#include "logic/text/logictext.h"

namespace {

class Owner : public CProcessorBase {
public:
    Owner() : CProcessorBase(nullptr, "fuzz-owner") { SetQueueLimit(8); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Owner owner;
    static CRTSPClientCommMdl module(1, 0, &owner);
    // Requests 1..3 wait for their answers (SETUP, PLAY, PAUSE).
    for (int32_t seq = 1; seq <= 3; ++seq) {
        LOGIC_MESSAGE request;
        std::memset(&request, 0, sizeof(request));
        request.id = LOT_Rtsp_Setup + seq - 1;
        request.seq = seq;
        records::KeptRequest{.origin = module.PushOriginalMsg(request)}.Write(request);
        module.StorePending(request);
    }
    CRTSPClient client(&module, 1);
    client.onData(1, 0, reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    while (owner.QueuedCount() > 0) {
        owner.DispatchOne();
    }
    // Whatever the answers held, the Transport texts go through the port reader.
    char transport[256] = {};
    std::memcpy(transport, data, size < sizeof(transport) - 1 ? size : sizeof(transport) - 1);
    int32_t first = 0;
    int32_t second = 0;
    ParseServerPort(&second, transport, &first);
    // Pending requests that got no answer are dropped before the next input.
    LOGIC_MESSAGE drop;
    for (int32_t seq = 1; seq <= 3; ++seq) {
        if (module.TakePending(seq, &drop) == 0) {
            module.PopOriginalMsg(records::KeptRequest::Read(drop).origin, &drop);
        }
    }
    return 0;
}
