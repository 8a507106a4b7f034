// Decodes media units with libavcodec: pictures come out as planar 4:2:0, sound as 16-bit
// mono PCM. One decoder per port, used only on the port's decoding thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/playsdk/mediademux.h"

struct AVBufferPool;
struct AVCodecContext;
struct AVCodecParserContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
class PictureBuffers;

struct DecodedPicture {
    int width = 0;
    int height = 0;
    int64_t stampMs = 0;
    int frameRate = 0;  // 0 = unknown
    // Planes and strides of a 4:2:0 picture, valid during the sink call only.
    const uint8_t* plane[3] = {nullptr, nullptr, nullptr};
    int stride[3] = {0, 0, 0};
    // The decoder's own frame behind the planes (null when they are a converted copy): what
    // KeepDecodedPicture takes a reference to.
    const AVFrame* frame = nullptr;
    // The decoder's picture buffers, one of which the frame may lie in.
    PictureBuffers* buffers = nullptr;
};

// A decoded 4:2:0 picture kept past the sink call: a reference to the decoder's picture buffer,
// so its planes stay as they are while later pictures are decoded (into other buffers), also after
// the decoder is gone. Made only by KeepDecodedPicture; the last holder's release gives the buffer
// back to the decoder's pool.
class HeldPicture {
public:
    // The key to the constructor: its type is complete in the decoder's source only, where
    // KeepDecodedPicture makes one.
    struct Made;
    explicit HeldPicture(const Made&);
    ~HeldPicture();
    HeldPicture(const HeldPicture&) = delete;
    HeldPicture& operator=(const HeldPicture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    const uint8_t* plane(int i) const { return plane_[i]; }
    int stride(int i) const { return stride_[i]; }
    // The end of the buffer behind plane i: libavcodec allocates each plane's buffer with its
    // padding rows and bytes after the last row, all of which may be read (never written).
    const uint8_t* end(int i) const { return end_[i]; }

private:
    friend std::shared_ptr<const HeldPicture> KeepDecodedPicture(const DecodedPicture& picture);

    // One of the decoder's own picture buffers, or else a reference to a frame of libavcodec's.
    PictureBuffers* buffers_ = nullptr;
    uint8_t* mapping_ = nullptr;
    AVFrame* frame_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    const uint8_t* plane_[3] = {nullptr, nullptr, nullptr};
    int stride_[3] = {0, 0, 0};
    const uint8_t* end_[3] = {nullptr, nullptr, nullptr};
};

// Keeps a picture a sink was handed by reference to the decoder's frame (no copy). Null for a
// picture without one (a converted copy, whose buffer the next picture reuses) or without memory.
// A picture in one of the decoder's own buffers is kept in a block the decoder made for an earlier
// one and got back: once the pictures a stream keeps at once have each been kept, keeping one and
// letting it go (on any thread) takes no heap memory.
std::shared_ptr<const HeldPicture> KeepDecodedPicture(const DecodedPicture& picture);
// Pictures kept by KeepDecodedPicture and not yet released, in the whole process (for tests).
size_t HeldDecodedPictures();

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
    // The picture buffers this decoder has made and not given back: those in use (the decoder's
    // own references, pictures kept) and its spares.
    size_t pictureBuffers() const;
    // How long spares no picture needed are kept before they are given back (two seconds; tests
    // shorten it). Without a picture hold only.
    void setSpareHold(std::chrono::milliseconds hold);
    // The decoder's pictures the caller keeps past the sink call at most (0, the default: no
    // bound). With a hold the picture buffers are made once, at the first picture (and again
    // when the hold or the picture size changes): the hold's and those the stream's decoding
    // holds itself (its reference pictures, the picture being decoded); they stay mapped for the
    // decoder's life, so its memory no longer follows the load. pictureRoom() says whether the
    // next picture finds one of them free; a picture decoded without room takes a buffer more,
    // given back to the system when it returns.
    void setPictureHold(size_t pictures);
    bool pictureRoom() const;
    // Called when a buffer comes back while a hold is set, on the thread that let go of the
    // picture (any thread), with no lock of the decoder's held; never after the decoder is gone.
    void setRoomCallback(void (*callback)(void*), void* user);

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
    // Puts a copy of the bytes (and the zero padding) into packet_, in a buffer from pool_ so that
    // libavcodec takes it by reference instead of copying it into a new buffer of its own.
    bool fillPacket(const uint8_t* data, size_t size, int64_t stamp);
    bool openVideo(AVCodecID codec);
    bool openAudio(AVCodecID codec, int sampleRate);
    bool sendVideo(const uint8_t* data, size_t size, int64_t stampMs, int frameRate, const PictureSink& pictures);
    // An H.264 packet's parameter sets, when they are those the decoder was given last, are left
    // out of it (a camera repeats them with every key picture: the decoder would parse each again
    // into a new state block of some 200 KB and free the last, once a second per stream, and its
    // heap would grow around them). Points *data and *size at the packet to send; true when
    // nothing is left of it to send.
    bool leaveOutRepeatedSets(const uint8_t** data, size_t* size);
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
    struct PoolDeleter {
        void operator()(AVBufferPool* p) const;
    };
    std::unique_ptr<AVBufferPool, PoolDeleter> pool_;  // packet buffers of poolSize_ bytes
    // The video decoder's picture buffers; they outlive the decoder while pictures are kept.
    PictureBuffers* pictureBuffers_ = nullptr;
    size_t poolSize_ = 0;
    std::vector<uint8_t> converted_;  // pictures that were not 4:2:0 planar
    std::vector<int16_t> pcm_;
    std::vector<uint8_t> padded_;
    // H.264: the parameter sets (SPS, PPS) of the last packet that carried any, as given to the
    // decoder, and the packet being sent without them when they are the same again.
    std::vector<uint8_t> parameterSets_;
    std::vector<uint8_t> unitSets_;
    std::vector<uint8_t> withoutSets_;
    uint64_t errors_ = 0;
};
