// Received talk audio: the first payloads are collected until enough has arrived to play smoothly,
// then the collection is played at once and every later payload is handed on as it comes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

class CTalkPrebuffer {
public:
    static constexpr size_t kCapacity = 3000;
    static constexpr size_t kThreshold = 1200;

    // Receives the audio to play (data may be changed by the receiver).
    using PlayFn = std::function<void(uint8_t* data, size_t length)>;

    // unsignedPcm: 8-bit PCM, which is shifted by 0x80 (in place) before it is played.
    CTalkPrebuffer(bool unsignedPcm, PlayFn play);

    // One received payload. While collecting, it is appended (at most the free room; the rest of a
    // payload that does not fit is dropped); the payload that finds the threshold reached plays the
    // collection and is itself not played.
    void OnPayload(uint8_t* data, size_t length);

    bool Collecting() const { return collecting_; }
    size_t Collected() const { return count_; }

private:
    void Shift(uint8_t* data, size_t length) const;

    bool unsignedPcm_;
    PlayFn play_;
    bool collecting_ = true;
    size_t count_ = 0;
    std::array<uint8_t, kCapacity> buffer_{};
};
