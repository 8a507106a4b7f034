// The two stream analysers' calls over the frame container: the maker's own analyser (Zervane_*,
// four calls) and the second vendor's AnalyzeData (HIKANA_*). Both take a
// stream in arbitrary chunks, resynchronise on garbage (a scan may start in the middle of a file,
// the second vendor's blocks carry their 40-byte head in front) and hand out one frame at a time.
//
// Handles are small integers from a process-wide table; every call is thread-safe, and one handle
// is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

// The maker's frame-information record. Offsets of the fields callers read are fixed.
struct ZERVANE_FRAME_INFO {
    int32_t frameKind;       // 0: 1 video, 2 audio, 3 analytics
    int32_t frameSubKind;    // 4: video 0 key frame, 1 other frame; 0 otherwise
    int32_t codec;           // 8
    int32_t headerLength;    // 12
    int32_t payloadLength;   // 16
    int32_t frameLength;     // 20: header and payload, the bytes the frame takes in the stream
    int32_t reserved1;       // 24
    int32_t present;         // 28: 1 for a whole frame
    int32_t sequence;        // 32
    int32_t width;           // 36: video width, or audio sample rate
    int32_t height;          // 40: video height, or audio channels
    int32_t reserved2;       // 44
    int64_t timeMs;          // 48: UTC milliseconds
    int32_t reserved3[2];    // 56
    uint32_t timeSeconds;    // 64: UTC seconds since 1970
    int32_t milliseconds;    // 68
    const uint8_t* payload;  // 72: inside the analyser, valid until its next call
    int32_t reserved4;       // 80
    int32_t reserved5;       // 84
    int32_t excluded;        // 88: nonzero for a frame outside the recorded timeline
    int32_t reserved6;       // 92
};
static_assert(sizeof(ZERVANE_FRAME_INFO) == 96);

// Ordinal 1: creates an analyser (flags 0); 0 and *handle set, or -1.
int32_t Zervane_Create(int32_t flags, int32_t* handle);
// Ordinal 2.
int32_t Zervane_Destroy(int32_t handle);
// Ordinal 3: 0, or -1 for an unknown handle.
int32_t Zervane_InputData(int32_t handle, const uint8_t* data, int32_t length);
// Ordinal 4: 0 while a frame is delivered into *info; -1 when no whole frame is buffered.
int32_t Zervane_GetNextFrame(int32_t handle, ZERVANE_FRAME_INFO* info);

// The second vendor's packet record.
struct HIKANA_PACKET {
    int32_t packetType;  // 1 video key frame (a sync point), 2 other video, 3 audio, 4 analytics
    int32_t codec;
    uint32_t packetSize;  // header and payload: the bytes the frame takes in the stream
    int32_t year;         // local time of the frame
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t millisecond;
    uint32_t sequence;
    const uint8_t* packetData;  // the frame, valid until the analyser's next call
};

enum HikanaPacketType {
    HIKANA_PACKET_KEY_FRAME = 1,
    HIKANA_PACKET_VIDEO = 2,
    HIKANA_PACKET_AUDIO = 3,
    HIKANA_PACKET_ANALYTICS = 4,
};

// A handle, or -1 when the head (40 bytes) is not a stream head or the buffer size is 0.
int32_t HIKANA_CreateStreamEx(uint32_t bufferSize, const uint8_t* head);
// 0, or -1 for an unknown handle or when the analyser already holds bufferSize bytes it could not use.
int32_t HIKANA_InputData(int32_t handle, const uint8_t* data, uint32_t length);
// 0 while a packet is delivered; -1 when none is buffered.
int32_t HIKANA_GetOnePacketEx(int32_t handle, HIKANA_PACKET* packet);
int32_t HIKANA_Destroy(int32_t handle);
