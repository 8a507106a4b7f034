// Decodes media units with libavcodec: pictures come out as planar 4:2:0, sound as 16-bit
// mono PCM. One decoder per port, used only on the port's decoding thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/playsdk/mediademux.h"

struct AVCodecContext;
struct AVCodecParserContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

struct DecodedPicture {
    int width = 0;
    int height = 0;
    int64_t stampMs = 0;
    int frameRate = 0;  // 0 = unknown
    // Planes and strides of a 4:2:0 picture, valid during the sink call only.
    const uint8_t* plane[3] = {nullptr, nullptr, nullptr};
    int stride[3] = {0, 0, 0};
};

struct DecodedSound {
    int sampleRate = 0;
    int64_t stampMs = 0;
    const int16_t* samples = nullptr;
    size_t count = 0;
};

class MediaDecoder {
public:
    using PictureSink = std::function<void(const DecodedPicture&)>;
    using SoundSink = std::function<void(const DecodedSound&)>;

    MediaDecoder();
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // Decodes one unit; sinks are called for every picture or sound block it gives. False when
    // the codec cannot be opened or the bytes were refused (the decoder goes on with the next).
    bool decode(const MediaUnit& unit, const PictureSink& pictures, const SoundSink& sounds);
    // Drains pictures held inside the decoder (end of a file).
    void flush(const PictureSink& pictures);
    uint64_t errors() const { return errors_; }

private:
    struct CodecDeleter {
        void operator()(AVCodecContext* c) const;
    };
    struct ParserDeleter {
        void operator()(AVCodecParserContext* p) const;
    };
    struct FrameDeleter {
        void operator()(AVFrame* f) const;
    };
    struct PacketDeleter {
        void operator()(AVPacket* p) const;
    };
    struct SwsDeleter {
        void operator()(SwsContext* s) const;
    };

    // The unit's bytes followed by the zero padding libavcodec's readers may touch.
    const uint8_t* padded(const std::vector<uint8_t>& data);
    bool openVideo(AVCodecID codec);
    bool openAudio(AVCodecID codec, int sampleRate);
    bool sendVideo(const uint8_t* data, size_t size, int64_t stampMs, int frameRate, const PictureSink& pictures);
    void receivePictures(int frameRate, const PictureSink& pictures);
    void emitPicture(const AVFrame* frame, int frameRate, const PictureSink& pictures);

    std::unique_ptr<AVCodecContext, CodecDeleter> video_;
    std::unique_ptr<AVCodecParserContext, ParserDeleter> parser_;
    AVCodecID videoCodec_ = static_cast<AVCodecID>(0);
    std::unique_ptr<AVCodecContext, CodecDeleter> audio_;
    AVCodecID audioCodec_ = static_cast<AVCodecID>(0);
    int audioRate_ = 0;
    std::unique_ptr<AVFrame, FrameDeleter> frame_;
    std::unique_ptr<AVPacket, PacketDeleter> packet_;
    std::unique_ptr<SwsContext, SwsDeleter> sws_;
    std::vector<uint8_t> converted_;  // pictures that were not 4:2:0 planar
    std::vector<int16_t> pcm_;
    std::vector<uint8_t> padded_;
    uint64_t errors_ = 0;
};
