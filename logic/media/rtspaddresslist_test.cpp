#include "logic/media/rtspaddresslist.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* text;
    const char* address[4];
    int32_t port[4];
};

// Whole URLs (live and talk routes) and "host:port" items (playback routes) read the same way.
TEST(RtspAddressList, ReadsUrlsAndHostPortItems)
{
    const Case cases[] = {
        {"rtsp://10.0.0.1:554/live/a$0", {"10.0.0.1", "", "", ""}, {554, 0, 0, 0}},
        {"rtsp://10.0.0.1:554/a|10.0.0.2:8554", {"10.0.0.1", "10.0.0.2", "", ""}, {554, 8554, 0, 0}},
        {"a:1|b:2|c:3|d:4|e:5", {"a", "b", "c", "d"}, {1, 2, 3, 4}},
        {"x||rtsp://y:9/", {"", "", "y", ""}, {0, 0, 9, 0}},  // "x" has no port: left empty
        {"rtsp://abcdefghijklmnopqrstuvwxyz:554/", {"", "", "", ""}, {0, 0, 0, 0}},
        {"rtsp://host:554", {"", "", "", ""}, {0, 0, 0, 0}},  // no path after the port
        {"", {"", "", "", ""}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        RtspAddressList list;
        ParseRtspAddressList(c.text, &list);
        for (int32_t i = 0; i < RtspAddressList::kCount; ++i) {
            EXPECT_STREQ(list.addr[i], c.address[i]) << c.text << " item " << i;
            EXPECT_EQ(list.port[i], c.port[i]) << c.text << " item " << i;
        }
    }
    RtspAddressList none;
    ParseRtspAddressList(nullptr, &none);
    EXPECT_STREQ(none.addr[0], "");
}

}  // namespace
