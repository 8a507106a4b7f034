// What the TV-wall sheet, its project page and the project editor use of the program: the two
// TV-wall documents held by the client's configuration, the scheme's upload (user document of
// kind 9), the matrix control request to a decoder (1616) and the running monitor project. Each is
// a hook so that the pages run offscreen in tests; Defaults(context) reaches the configuration and the
// configuration handler. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class ClientContext;
class XMLAlarmLinkTvWallParser;
class XMLTVWallSchemeParser;

struct TvWallPageServices {
    // The client context the services were made from (null in a test that gives none).
    const ClientContext* context = nullptr;
    std::function<XMLTVWallSchemeParser*()> scheme;
    std::function<XMLAlarmLinkTvWallParser*()> alarmLinks;
    // Sends the TV-wall scheme to the CMS ("MatrixMonitorScheme.xml"); the upload reports its failures.
    std::function<void()> uploadScheme;
    // Request 1616: decoder id, type, text (may be none) and its length, tvIndex, value.
    std::function<void(const std::string& decoderId, int32_t type, const char* text, int32_t length, int32_t tvIndex,
                       int32_t value)>
        sendMatrixTask;
    // Whether a monitor project of that name runs.
    std::function<bool(const std::string& name)> monitorProjectRunning;

    static TvWallPageServices Defaults(const ClientContext& context);
};

namespace tvwallpages {

// A 32-bit time value as local "HH:MM"; empty when it cannot be converted.
std::string TimeText(int32_t time);

}  // namespace tvwallpages
