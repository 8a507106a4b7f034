// The client settings live view reads: filled by the application shell (or a driver) once at
// start-up, before live view starts; read on the live-view and receive threads.
#pragma once

#include <atomic>
#include <cstdint>

struct LiveViewSettings {
    std::atomic<int32_t> useProxy{0};            // [Function] UseProxy: ask a stream proxy first
    std::atomic<int32_t> showRate{0};            // [Function] ShowRate: bitrate overlay
    std::atomic<int32_t> defaultMonitorMode{1};  // [Function] DefaultMonitorMode: the player model

    // The camera-name overlay of server streams.
    std::atomic<int32_t> nameShown{0};
    std::atomic<uint16_t> nameX{0};
    std::atomic<uint16_t> nameY{0};
    std::atomic<uint32_t> nameColour{0xFFFFFF};
    std::atomic<int32_t> nameFontSize{10};
    std::atomic<int32_t> nameFont{1};
    std::atomic<int32_t> nameBold{0};
    std::atomic<int32_t> nameTransparent{1};
    std::atomic<uint32_t> nameBackColour{0};
};

// The process's settings.
LiveViewSettings& GetLiveViewSettings();
