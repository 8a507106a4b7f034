// The platform's waveform audio output: a device opened with a PCM format plays the headers
// written to it one after another, in order, and marks each done (and signals the completion
// event given at open) when it has been played. Samples go to a PCM sink (pcmsink.h): ALSA, or
// the silent sink that takes them in real time.
//
// Threads: any thread may call; the device plays on a thread of its own ("waveout"), which sets
// the done flags and signals the event.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/playsdk/pcmsink.h"

struct WaveOutDevice;
using HWAVEOUT = WaveOutDevice*;

struct WAVEFORMATEX {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};

struct WAVEHDR {
    char* lpData;
    uint32_t dwBufferLength;
    uint32_t dwBytesRecorded;
    uintptr_t dwUser;
    uint32_t dwFlags;
    uint32_t dwLoops;
    WAVEHDR* lpNext;
    uintptr_t reserved;
};

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint32_t WAVE_MAPPER = 0xFFFFFFFFu;
constexpr uint32_t WAVE_FORMAT_QUERY = 0x0001;
// dwCallback is an OV_Event* (base/utils/ov_event.h), set after every played header.
constexpr uint32_t CALLBACK_EVENT = 0x00050000;

constexpr uint32_t WHDR_DONE = 0x01;
constexpr uint32_t WHDR_PREPARED = 0x02;
constexpr uint32_t WHDR_INQUEUE = 0x10;

enum WaveOutResult : uint32_t {
    MMSYSERR_NOERROR = 0,
    MMSYSERR_ERROR = 1,
    MMSYSERR_BADDEVICEID = 2,
    MMSYSERR_INVALHANDLE = 5,
    MMSYSERR_INVALFLAG = 10,
    MMSYSERR_INVALPARAM = 11,
    WAVERR_BADFORMAT = 32,
    WAVERR_STILLPLAYING = 33,
    WAVERR_UNPREPARED = 34,
};

// With WAVE_FORMAT_QUERY only checks the format (out may be null). Only WAVE_MAPPER (or device 0).
uint32_t waveOutOpen(HWAVEOUT* out, uint32_t deviceId, const WAVEFORMATEX* format, uintptr_t callback,
                     uintptr_t instance, uint32_t flags);
// WAVERR_STILLPLAYING while headers are queued.
uint32_t waveOutClose(HWAVEOUT device);
uint32_t waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t size);
// WAVERR_STILLPLAYING while the header is queued.
uint32_t waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t size);
// WAVERR_UNPREPARED for a header not prepared.
uint32_t waveOutWrite(HWAVEOUT device, WAVEHDR* header, uint32_t size);
// Stops playing: every queued header, and every one handed to the sink but not yet played, is
// marked done (the one being handed over stops within 10 ms of sound) and the event is signalled.
uint32_t waveOutReset(HWAVEOUT device);

// Where devices opened from now on play: the default is MakeDefaultPcmSink with one 40 ms buffer
// ahead. Tests install the silent sink or one of their own; an empty factory restores the default.
void SetWaveOutSinkFactory(std::function<std::unique_ptr<IPcmSink>()> factory);
