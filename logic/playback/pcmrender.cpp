/*
 * Splits PCM blocks into chunks and queues them on the wave output through a fixed ring of
 * buffers. The done flag in a buffer's header decides ownership: set means the writer may fill it,
 * clear means the device still has it. Open must succeed before Write queues anything, and Close
 * takes back the buffers before it releases the device.
 */
#include "logic/playback/pcmrender.h"

#include <algorithm>
#include <cstring>

namespace qellogic {

CPcmRender::CPcmRender()
{
    for (Buffer& b : buffers_) {
        std::memset(&b.header, 0, sizeof b.header);
        // Starts each buffer as free, so the first pass round the ring doesn't wait.
        b.header.dwFlags = WHDR_DONE;
        b.preparedOn = nullptr;
    }
}

CPcmRender::~CPcmRender()
{
    Close();
}

int32_t CPcmRender::Open(int32_t channels, int32_t samplesPerSecond, int32_t bitsPerSample, int32_t)
{
    if (device_ != nullptr) {
        return 0;
    }
    format_.wFormatTag = WAVE_FORMAT_PCM;
    format_.nChannels = static_cast<uint16_t>(channels);
    format_.nSamplesPerSec = static_cast<uint32_t>(samplesPerSecond);
    format_.wBitsPerSample = static_cast<uint16_t>(bitsPerSample);
    // Bytes per sample frame: 16-bit mono gives 1 * 16 / 8 = 2, so 16000 Hz makes 32000 bytes per
    // second.
    format_.nBlockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
    format_.nAvgBytesPerSec = static_cast<uint32_t>(samplesPerSecond) * format_.nBlockAlign;
    format_.cbSize = 18;
    // The query only tests the format and opens no device.
    if (waveOutOpen(nullptr, WAVE_MAPPER, &format_, 0, 0, WAVE_FORMAT_QUERY) != MMSYSERR_NOERROR) {
        return -1;
    }
    HWAVEOUT device = nullptr;
    // The device keeps the address of bufferEvent_, so this object must outlive the open device;
    // the destructor's Close ensures that.
    if (waveOutOpen(&device, WAVE_MAPPER, &format_, reinterpret_cast<uintptr_t>(&bufferEvent_), 0, CALLBACK_EVENT) !=
        MMSYSERR_NOERROR) {
        return -1;
    }
    device_ = device;
    sampleRate_ = samplesPerSecond;
    bitsPerSample_ = bitsPerSample;
    ringIndex_ = 0;
    return 0;
}

int32_t CPcmRender::Reset()
{
    uint32_t result = MMSYSERR_NOERROR;
    if (device_ != nullptr) {
        result = waveOutReset(device_);
        for (Buffer& b : buffers_) {
            if (b.preparedOn != nullptr) {
                if (waveOutUnprepareHeader(b.preparedOn, &b.header, sizeof b.header) == WAVERR_STILLPLAYING) {
                    waveOutReset(b.preparedOn);
                    waveOutUnprepareHeader(b.preparedOn, &b.header, sizeof b.header);
                }
            }
            b.preparedOn = nullptr;
            b.header.dwFlags |= WHDR_DONE;
        }
    }
    ringIndex_ = 0;
    bufferEvent_.Set();
    return result == MMSYSERR_NOERROR ? 1 : 0;
}

int32_t CPcmRender::Close()
{
    if (device_ == nullptr) {
        return -2;
    }
    Reset();
    while (waveOutClose(device_) == WAVERR_STILLPLAYING) {
        waveOutReset(device_);
    }
    device_ = nullptr;
    // With device_ now null, this only rewinds the ring and sets the event.
    Reset();
    return 0;
}

int32_t CPcmRender::Write(const uint8_t* data, int32_t length)
{
    if (device_ == nullptr) {
        return -1;
    }
    while (length > 0 && data != nullptr) {
        Buffer& b = buffers_[ringIndex_];
        // The event doesn't say which buffer came back, so the flag is checked again after each
        // wake-up.
        while ((__atomic_load_n(&b.header.dwFlags, __ATOMIC_ACQUIRE) & WHDR_DONE) == 0) {
            if (!bufferEvent_.Wait(kWaitMs)) {
                return -1;
            }
        }
        if (b.preparedOn != nullptr) {
            if (waveOutUnprepareHeader(b.preparedOn, &b.header, sizeof b.header) != WAVERR_STILLPLAYING) {
                b.preparedOn = nullptr;
                b.header.dwFlags |= WHDR_DONE;
            }
        }
        const int32_t chunk = std::min(length, static_cast<int32_t>(kBufferBytes));
        // Also clears the done flag, marking the buffer busy until the device returns it.
        std::memset(&b.header, 0, sizeof b.header);
        b.header.lpData = b.audio;
        b.header.dwBufferLength = static_cast<uint32_t>(chunk);
        b.header.dwUser = reinterpret_cast<uintptr_t>(&b);
        b.preparedOn = device_;
        if (waveOutPrepareHeader(device_, &b.header, sizeof b.header) != MMSYSERR_NOERROR) {
            return 0;
        }
        // The copy lets the caller reuse its data once Write returns.
        std::memcpy(b.audio, data, static_cast<size_t>(chunk));
        if (waveOutWrite(device_, &b.header, sizeof b.header) != MMSYSERR_NOERROR) {
            return 0;
        }
        // Even a 100-byte chunk uses up a whole buffer; after index 15 comes 0.
        ringIndex_ = (ringIndex_ + 1) % kBufferCount;
        data += chunk;
        length -= chunk;
    }
    return 0;
}

}  // namespace qellogic
