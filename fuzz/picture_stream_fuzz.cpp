// The picture server's answers: any bytes, cut into arbitrary pieces, must frame into messages
// without overrun, and a body never exceeds what its framing allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "mapctrl/httpstreamparser.h"

namespace {

class Sink : public IHTTPStreamListener {
public:
    int onBody(int, int, const char* data, int length, int64_t contentLength) override
    {
        if (length < 0 || (length > 0 && data == nullptr))
            std::abort();
        volatile char touch = length > 0 ? data[length - 1] : 0;
        (void)touch;
        body_ += length;
        if (contentLength >= 0 && body_ > contentLength)
            std::abort();
        return 0;
    }
    int onMessageEnd(int, int, int) override
    {
        body_ = 0;
        return 0;
    }

private:
    long long body_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first two bytes seed the piece sizes; a piece may reach past the parser's buffer.
    if (size < 2)
        return 0;
    unsigned seed = data[0] | (data[1] << 8);
    data += 2;
    size -= 2;
    Sink sink;
    HTTPStreamParser parser(1, &sink);
    size_t at = 0;
    while (at < size) {
        seed = seed * 1103515245u + 12345u;
        size_t piece = (seed >> 16) % 64 + 1;
        if ((seed & 0xF) == 0)
            piece = HTTPStreamParser::kBufferSize + 5;
        if (piece > size - at)
            piece = size - at;
        parser.Feed(reinterpret_cast<const char*>(data) + at, static_cast<int>(piece));
        at += piece;
    }
    parser.Close();
    return 0;
}
