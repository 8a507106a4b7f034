// The stream reader takes the received bytes of a server connection in pieces of any size.
#include <cstddef>
#include <cstdint>

#include "protocol/rud/rudmessage.h"
#include "protocol/stream/ccmdstreamparser.h"

namespace {

class Sink : public ICmdListener {
public:
    int onMessage(int32_t, int32_t, RUDMessage* m) override
    {
        if (m->Http().contentLength >= RUDMessage::kLargeBodySize)
            __builtin_trap();
        return 0;
    }
    int onLargeMessage(int32_t, int32_t, RUDMessage* m, char* body) override
    {
        if (body[m->Http().contentLength] != '\0')
            __builtin_trap();
        return 0;
    }
};

}  // namespace

// The first byte chooses the piece size; a small body limit keeps large bodies reachable.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int piece = 1 + data[0] % 64;
    Sink sink;
    CCmdStreamParser parser(&sink, 1 << 20);
    const char* bytes = reinterpret_cast<const char*>(data) + 1;
    int left = static_cast<int>(size) - 1;
    while (left > 0) {
        const int n = left < piece ? left : piece;
        parser.Feed(bytes, n);
        bytes += n;
        left -= n;
    }
    return 0;
}
