// Messages between the device-SDK stand-ins and the devices: the message parser in cuts chosen by
// the first input byte, then the bounded body reader over every message as answer and record list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/devsdk/devwire.h"

namespace {
volatile uint32_t g_sink;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const size_t cut = 1 + data[0] % 64;
    ++data;
    --size;
    uint32_t sink = 0;
    devwire::MessageParser parser;
    devwire::Message m;
    for (size_t at = 0; at < size; at += cut) {
        parser.Feed(data + at, size - at < cut ? size - at : cut);
        while (parser.Next(&m)) {
            sink += m.id + static_cast<uint32_t>(m.body.size());
            devwire::Reader r(m.body);
            uint32_t status = 0;
            uint32_t count = 0;
            if (r.U32(&status) && r.U32(&count)) {
                devwire::RecordItem item;
                for (uint32_t i = 0; i < count && devwire::ReadRecord(r, &item); ++i) {
                    sink += static_cast<uint32_t>(item.name.size() + item.card.size()) + item.channel;
                }
            }
            devwire::Reader text(m.body);
            std::string s;
            while (text.Str(&s, 99)) {
                sink += static_cast<uint32_t>(s.size());
            }
            size_t rest = 0;
            text.Rest(&rest);
            sink += static_cast<uint32_t>(rest);
        }
    }
    g_sink = sink + (parser.Failed() ? 1 : 0);
    return 0;
}
