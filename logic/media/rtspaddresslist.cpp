/*
 * Splits a media route into its items and stores the host and port of each one that parses,
 * keeping its position.
 */
#include "logic/media/rtspaddresslist.h"

#include <cstring>

#include "base/ov_api/ov_string.h"
#include "logic/text/logictext.h"

void ParseRtspAddressList(const char* text, RtspAddressList* out)
{
    char items[RtspAddressList::kCount][512] = {};
    SplitAddressList(text != nullptr ? text : "", items[0], items[1], items[2], items[3], sizeof(items[0]));
    for (int32_t i = 0; i < RtspAddressList::kCount; ++i) {
        if (items[i][0] == '\0') {
            continue;
        }
        char host[64] = {};
        int32_t port = 0;
        const int32_t parsed = std::strstr(items[i], "//") != nullptr ? ParseUrlHostPort(host, items[i], &port)
                                                                      : ParseAddressPort(host, items[i], &port);
        // The host needs room for its terminating zero, so at most 19 characters fit; otherwise
        // the entry keeps what it held.
        if (parsed == 0 && std::strlen(host) < sizeof(out->address[i])) {
            OV_CopyString(out->address[i], host);
            out->port[i] = port;
        }
    }
}
