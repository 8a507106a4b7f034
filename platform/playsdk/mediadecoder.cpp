/*
 * Decodes the media units of a stream with libavcodec and hands pictures and sound to callbacks.
 * In decode(), 16-bit PCM goes straight to the sound sink and other audio through a decoder, while
 * video that is not yet cut into packets first passes a parser. sendVideo leaves out repeated
 * parameter sets, sends the packet and takes out the pictures that are ready. Audio and video
 * share one frame and one packet, so a sink must use what it gets during the call;
 * KeepDecodedPicture lets a picture outlive it. flush() brings out what the parser and the video
 * decoder still hold.
 */
#include "platform/playsdk/mediadecoder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "base/log/clogger.h"
#include "platform/playsdk/picturebuffers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

void MediaDecoder::CodecDeleter::operator()(AVCodecContext* c) const
{
    avcodec_free_context(&c);
}
void MediaDecoder::ParserDeleter::operator()(AVCodecParserContext* p) const
{
    av_parser_close(p);
}
void MediaDecoder::FrameDeleter::operator()(AVFrame* f) const
{
    av_frame_free(&f);
}
void MediaDecoder::PacketDeleter::operator()(AVPacket* p) const
{
    av_packet_free(&p);
}
void MediaDecoder::SwsDeleter::operator()(SwsContext* s) const
{
    sws_freeContext(s);
}
void MediaDecoder::PoolDeleter::operator()(AVBufferPool* p) const
{
    // The pool itself goes when its last buffer comes back (a packet libavcodec still holds).
    av_buffer_pool_uninit(&p);
}

namespace {
// Counts the HeldPicture objects alive in the process; atomic so that they can be made and dropped
// on different threads.
std::atomic<size_t> heldPictures{0};
constexpr size_t kFirstPacketBuffer = 64 * 1024;
}  // namespace

// Defined only in this file, so other files cannot make the tag the constructor asks for, while
// make_shared and allocate_shared can still call that constructor.
struct HeldPicture::Made {};

HeldPicture::HeldPicture(const Made&)
{
    heldPictures.fetch_add(1);
}

HeldPicture::~HeldPicture()
{
    if (mapping_ != nullptr) {
        PictureBuffers::releaseMapping(buffers_, mapping_);
    }
    // Only a picture kept by frame reference fills frame_; av_frame_free does nothing for a null
    // one.
    av_frame_free(&frame_);
    heldPictures.fetch_sub(1);
}

// Keeps a picture past its callback without copying pixels. If it lies in a mapping of
// PictureBuffers, that mapping is kept and no AVFrame is made; otherwise a new frame takes
// references on the buffers. The result is null for a picture without a frame or size, when memory
// runs out, or when a plane begins outside its buffer.
std::shared_ptr<const HeldPicture> KeepDecodedPicture(const DecodedPicture& picture)
{
    if (picture.frame == nullptr || picture.width <= 0 || picture.height <= 0) {
        return nullptr;
    }
    uint8_t* mapping = picture.buffers != nullptr ? picture.buffers->mappingOf(picture.frame) : nullptr;
    std::shared_ptr<HeldPicture> held;
    try {
        if (mapping != nullptr) {
            // allocate_shared puts the object and its reference counts into one allocation, here
            // taken from the blocks of picture.buffers.
            held = std::allocate_shared<HeldPicture>(PoolAllocator<HeldPicture>(picture.buffers->blocks()),
                                                     HeldPicture::Made{});
        } else {
            held = std::make_shared<HeldPicture>(HeldPicture::Made{});
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    held->width_ = picture.width;
    held->height_ = picture.height;
    if (mapping != nullptr) {
        // Kept before mapping_ is set, because the destructor releases whatever mapping_ names. An
        // early return below drops held and so gives the mapping back.
        PictureBuffers::keepMapping(mapping);
        held->buffers_ = picture.buffers;
        held->mapping_ = mapping;
        const uint8_t* end = mapping + PictureBuffers::mappingBytes(mapping);
        for (int i = 0; i < 3; ++i) {
            held->plane_[i] = picture.frame->data[i];
            held->stride_[i] = picture.frame->linesize[i];
            if (held->plane_[i] < mapping || held->plane_[i] >= end) {
                return nullptr;
            }
            // This is the end of the whole mapping, not of the plane: it bounds reads but does not
            // tell the plane's size.
            held->end_[i] = end;
        }
        return held;
    }
    held->frame_ = av_frame_alloc();
    if (held->frame_ == nullptr || av_frame_ref(held->frame_, picture.frame) < 0) {
        return nullptr;
    }
    for (int i = 0; i < 3; ++i) {
        held->plane_[i] = held->frame_->data[i];
        held->stride_[i] = held->frame_->linesize[i];
        // The reference-counted buffer the plane lies in bounds what may be read behind it; a
        // picture whose planes lie in no such buffer is not kept.
        const AVBufferRef* buffer = av_frame_get_plane_buffer(held->frame_, i);
        if (buffer == nullptr || held->plane_[i] < buffer->data || held->plane_[i] >= buffer->data + buffer->size) {
            return nullptr;
        }
        held->end_[i] = buffer->data + buffer->size;
    }
    return held;
}

size_t HeldDecodedPictures()
{
    return heldPictures.load();
}

MediaDecoder::MediaDecoder() : frame_(av_frame_alloc()), packet_(av_packet_alloc()) {}

MediaDecoder::~MediaDecoder()
{
    // The decoder lets go of its pictures first; pictures still kept give their buffers back later,
    // telling no one.
    if (pictureBuffers_ != nullptr) {
        pictureBuffers_->setRoomCallback(nullptr, nullptr);
    }
    video_.reset();
    parser_.reset();
    frame_.reset();
    if (pictureBuffers_ != nullptr) {
        // Closed, not deleted: pictures still kept store this pointer and pass it to
        // releaseMapping when they go.
        pictureBuffers_->close();
    }
}

size_t MediaDecoder::pictureBuffers() const
{
    return pictureBuffers_ != nullptr ? pictureBuffers_->buffers() : 0;
}

// This, setPictureHold, setRoomCallback and openVideo each create the picture buffers if there are
// none yet, so settings made before the first video unit already apply to its decoder.
void MediaDecoder::setSpareHold(std::chrono::milliseconds hold)
{
    if (pictureBuffers_ == nullptr) {
        pictureBuffers_ = new (std::nothrow) PictureBuffers;
    }
    if (pictureBuffers_ != nullptr) {
        pictureBuffers_->setHold(hold);
    }
}

void MediaDecoder::setPictureHold(size_t pictures)
{
    if (pictureBuffers_ == nullptr) {
        pictureBuffers_ = new (std::nothrow) PictureBuffers;
    }
    if (pictureBuffers_ != nullptr) {
        pictureBuffers_->setKept(pictures);
    }
}

bool MediaDecoder::pictureRoom() const
{
    return pictureBuffers_ == nullptr || pictureBuffers_->room();
}

void MediaDecoder::setRoomCallback(void (*callback)(void*), void* user)
{
    if (pictureBuffers_ == nullptr) {
        pictureBuffers_ = new (std::nothrow) PictureBuffers;
    }
    if (pictureBuffers_ != nullptr) {
        pictureBuffers_->setRoomCallback(callback, user);
    }
}

// Keeps the open decoder while the codec stays the same, since later pictures refer to earlier
// ones. On a change the parser goes too, as it is made for one codec. video_ is set only after
// avcodec_open2 has succeeded, so after a failure it is null and the next unit tries again.
bool MediaDecoder::openVideo(AVCodecID codec)
{
    if (video_ && videoCodec_ == codec) {
        return true;
    }
    video_.reset();
    parser_.reset();
    const AVCodec* decoder = avcodec_find_decoder(codec);
    if (decoder == nullptr) {
        QEL_LOG(LOG_WARNING, "playsdk: no decoder for codec %d", static_cast<int>(codec));
        return false;
    }
    std::unique_ptr<AVCodecContext, CodecDeleter> context(avcodec_alloc_context3(decoder));
    if (!context) {
        return false;
    }
    // One thread per stream: a grid of many streams spreads over the cores by itself. No frame
    // threads either, so the picture-buffer callback is only ever called on this decoding thread
    // (and the library does not warn, at each opening, that frame threads would call it).
    context->thread_count = 1;
    context->thread_type = 0;
    if (pictureBuffers_ == nullptr) {
        pictureBuffers_ = new (std::nothrow) PictureBuffers;
    }
    if (pictureBuffers_ != nullptr) {
        // getBuffer is a plain function pointer and opaque carries the object to it. Without the
        // object the context keeps libavcodec's own allocator, and pictures can still be kept by
        // frame reference.
        context->opaque = pictureBuffers_;
        context->get_buffer2 = &PictureBuffers::getBuffer;
    }
    if (avcodec_open2(context.get(), decoder, nullptr) < 0) {
        QEL_LOG(LOG_WARNING, "playsdk: cannot open the decoder of codec %d", static_cast<int>(codec));
        return false;
    }
    video_ = std::move(context);
    // A new decoder has seen no parameter sets; with the old list left in place,
    // leaveOutRepeatedSets could take out the very ones it needs.
    parameterSets_.clear();
    videoCodec_ = codec;
    return true;
}

bool MediaDecoder::openAudio(AVCodecID codec, int sampleRate)
{
    if (audio_ && audioCodec_ == codec && audioRate_ == sampleRate) {
        return true;
    }
    audio_.reset();
    const AVCodec* decoder = avcodec_find_decoder(codec);
    if (decoder == nullptr) {
        return false;
    }
    std::unique_ptr<AVCodecContext, CodecDeleter> context(avcodec_alloc_context3(decoder));
    if (!context) {
        return false;
    }
    context->sample_rate = sampleRate > 0 ? sampleRate : 8000;
    av_channel_layout_default(&context->ch_layout, 1);
    if (avcodec_open2(context.get(), decoder, nullptr) < 0) {
        return false;
    }
    audio_ = std::move(context);
    audioCodec_ = codec;
    // Stores the rate as asked for, not the 8000 put in for zero, so the check at the top matches
    // the next unit of the same kind instead of reopening the decoder.
    audioRate_ = sampleRate;
    return true;
}

const uint8_t* MediaDecoder::padded(const std::vector<uint8_t>& data)
{
    // libavcodec reads up to AV_INPUT_BUFFER_PADDING_SIZE bytes past the end of its input.
    padded_.resize(data.size() + AV_INPUT_BUFFER_PADDING_SIZE);
    std::copy(data.begin(), data.end(), padded_.begin());
    // A reused padded_ may hold bytes of an earlier, longer unit here, so the tail is cleared each
    // time.
    std::fill(padded_.begin() + static_cast<ptrdiff_t>(data.size()), padded_.end(), 0);
    return padded_.data();
}

// Copies the data into a reference-counted pool buffer and makes it the content of packet_. The
// decoder can then hold its own reference, which is why callers may unref packet_ right after
// sending and reuse their data.
bool MediaDecoder::fillPacket(const uint8_t* data, size_t size, int64_t stamp)
{
    // packet_->size is an int, and size plus padding must not overflow either.
    if (size > static_cast<size_t>(INT_MAX) - AV_INPUT_BUFFER_PADDING_SIZE) {
        return false;
    }
    const size_t needed = size + AV_INPUT_BUFFER_PADDING_SIZE;
    if (!pool_ || needed > poolSize_) {
        // Buffers of one size per pool: a larger unit than any before makes a new pool of the
        // next power of two, so a stream settles on one pool after its first large key frame.
        size_t bytes = kFirstPacketBuffer;
        // A unit of 100,000 bytes doubles 65,536 once, to 131,072. One of exactly 65,536 bytes
        // needs that size too, because the padding no longer fits.
        while (bytes < needed) {
            bytes *= 2;
        }
        pool_.reset(av_buffer_pool_init(bytes, nullptr));
        poolSize_ = pool_ ? bytes : 0;
        if (!pool_) {
            return false;
        }
    }
    AVBufferRef* buffer = av_buffer_pool_get(pool_.get());
    if (buffer == nullptr) {
        return false;
    }
    if (size > 0) {
        memcpy(buffer->data, data, size);
    }
    memset(buffer->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    // Drops a buffer the packet may still hold, whose reference would leak when buf is
    // overwritten, and resets the other fields.
    av_packet_unref(packet_.get());
    packet_->buf = buffer;
    packet_->data = buffer->data;
    packet_->size = static_cast<int>(size);
    packet_->pts = stamp;
    return true;
}

// A false result goes with a raised errors_. True does not promise a picture: the decoder may hold
// it back, the parser may wait for more bytes, or the unit may carry only parameter sets already
// known.
bool MediaDecoder::decode(const MediaUnit& unit, const PictureSink& pictures, const SoundSink& sounds)
{
    if (unit.kind == MediaUnit::kAnalytics) {
        return true;
    }
    if (unit.kind == MediaUnit::kAudio) {
        if (unit.codec == AV_CODEC_ID_PCM_S16LE) {
            DecodedSound sound;
            sound.sampleRate = unit.sampleRate > 0 ? unit.sampleRate : 8000;
            sound.stampMs = unit.stampMs;
            sound.samples = reinterpret_cast<const int16_t*>(unit.data.data());
            // Two bytes make a sample; an odd last byte is left off, so 641 bytes give 320
            // samples.
            sound.count = unit.data.size() / 2;
            sounds(sound);
            return true;
        }
        if (!openAudio(unit.codec, unit.sampleRate)) {
            ++errors_;
            return false;
        }
        if (!fillPacket(unit.data.data(), unit.data.size(), unit.stampMs)) {
            ++errors_;
            return false;
        }
        int sent = avcodec_send_packet(audio_.get(), packet_.get());
        av_packet_unref(packet_.get());
        if (sent < 0) {
            ++errors_;
            return false;
        }
        // A packet can give several frames or none, so the decoder is emptied before the next one
        // is sent.
        while (avcodec_receive_frame(audio_.get(), frame_.get()) == 0) {
            const AVFrame* f = frame_.get();
            pcm_.resize(static_cast<size_t>(f->nb_samples));
            for (int i = 0; i < f->nb_samples; ++i) {
                switch (f->format) {
                    case AV_SAMPLE_FMT_S16:
                    case AV_SAMPLE_FMT_S16P:
                        pcm_[i] = reinterpret_cast<const int16_t*>(f->data[0])[i];
                        break;
                    case AV_SAMPLE_FMT_FLTP:
                    case AV_SAMPLE_FMT_FLT: {
                        float v = reinterpret_cast<const float*>(f->data[0])[i] * 32767.0f;
                        // Clamped before the cast, as converting a float outside the int16_t range
                        // is undefined: 1.5 becomes 49150.5 and is cut to 32767.
                        pcm_[i] = static_cast<int16_t>(v > 32767.0f ? 32767 : (v < -32768.0f ? -32768 : v));
                        break;
                    }
                    default:
                        // A sample format not listed above gives silence of the same length.
                        pcm_[i] = 0;
                }
            }
            DecodedSound sound;
            sound.sampleRate = f->sample_rate;
            sound.stampMs = unit.stampMs;
            sound.samples = pcm_.data();
            sound.count = pcm_.size();
            sounds(sound);
            av_frame_unref(frame_.get());
        }
        return true;
    }
    if (!openVideo(unit.codec)) {
        ++errors_;
        return false;
    }
    // A complete unit is one packet already. Other units are pieces of a byte stream, and parser_
    // keeps the unfinished part from one call to the next.
    if (unit.complete) {
        return sendVideo(unit.data.data(), unit.data.size(), unit.stampMs, unit.frameRate, pictures);
    }
    if (!parser_) {
        parser_.reset(av_parser_init(videoCodec_));
        if (!parser_) {
            return sendVideo(unit.data.data(), unit.data.size(), unit.stampMs, unit.frameRate, pictures);
        }
    }
    const uint8_t* data = padded(unit.data);
    int left = static_cast<int>(unit.data.size());
    bool ok = true;
    while (left > 0) {
        uint8_t* out = nullptr;
        int outSize = 0;
        int used = av_parser_parse2(parser_.get(), video_.get(), &out, &outSize, data, left, AV_NOPTS_VALUE,
                                    AV_NOPTS_VALUE, 0);
        if (used < 0) {
            ++errors_;
            return false;
        }
        data += used;
        left -= used;
        // Size 0 means the parser has taken the bytes but has no whole packet yet. Otherwise out
        // is good only until the next parse, which is enough because fillPacket copies it.
        if (outSize > 0) {
            // The call stands before && ok so that a packet is still sent after an earlier one has
            // failed.
            ok = sendVideo(out, static_cast<size_t>(outSize), unit.stampMs, unit.frameRate, pictures) && ok;
        }
    }
    return ok;
}

// Cuts H.264 parameter sets out of a packet when they equal, byte for byte and in order, the last
// ones sent (parameterSets_). One pass gathers the sets in unitSets_; on a match a second copies
// everything else to withoutSets_ and points data and size there. unitSets_ stays filled only if
// the sets are new, which tells sendVideo to remember them. True means that nothing is left to
// send. If each key frame repeats the same sets, the first goes in whole and later ones without
// them.
bool MediaDecoder::leaveOutRepeatedSets(const uint8_t** data, size_t* size)
{
    unitSets_.clear();
    if (videoCodec_ != AV_CODEC_ID_H264) {
        return false;
    }
    // The packet's NAL units by their start codes (00 00 01): each runs from its start code to the
    // next one. A packet that does not begin with one (after zero bytes) is left as it is.
    const uint8_t* p = *data;
    const size_t n = *size;
    size_t first = 0;
    while (first < n && p[first] == 0) {
        ++first;
    }
    if (first < 2 || first >= n || p[first] != 1) {
        return false;
    }
    // Back to the first byte of the three-byte code: for 00 00 00 01 the loop stops at 3 and first
    // becomes 1, leaving one zero in front as a prefix.
    first -= 2;
    auto nextStart = [&](size_t from) {
        for (size_t i = from; i + 2 < n; ++i) {
            if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
                return i;
            }
        }
        return n;
    };
    auto isSet = [&](size_t at) {
        // The low five bits of the byte after the start code are the type: 0x67 gives 7 and 0x68
        // gives 8, but 0x65 gives 5. A start code at the very end has no such byte and counts as
        // 0.
        const int type = at + 3 < n ? (p[at + 3] & 0x1F) : 0;
        return type == 7 || type == 8;  // sequence and picture parameter sets
    };
    for (size_t at = first; at < n;) {
        // Searching from at + 3 steps over the current start code, which would otherwise be found
        // again. Of a following 00 00 00 01, the first zero still counts to the unit before it, so
        // a set followed by a different code length compares as new and is simply sent again.
        const size_t end = nextStart(at + 3);
        if (isSet(at)) {
            unitSets_.insert(unitSets_.end(), p + at, p + end);
        }
        at = end;
    }
    if (unitSets_.empty() || unitSets_ != parameterSets_) {
        return false;
    }
    // The caller's data will point into withoutSets_, so it lasts until the next packet with
    // repeated sets.
    withoutSets_.assign(p, p + first);
    bool rest = false;
    for (size_t at = first; at < n;) {
        const size_t end = nextStart(at + 3);
        if (!isSet(at)) {
            withoutSets_.insert(withoutSets_.end(), p + at, p + end);
            rest = true;
        }
        at = end;
    }
    unitSets_.clear();  // nothing new for the decoder
    *data = withoutSets_.data();
    *size = withoutSets_.size();
    return !rest;
}

bool MediaDecoder::sendVideo(const uint8_t* data, size_t size, int64_t stampMs, int frameRate,
                             const PictureSink& pictures)
{
    if (leaveOutRepeatedSets(&data, &size)) {
        return true;  // only the parameter sets the decoder has
    }
    if (!fillPacket(data, size, stampMs)) {
        ++errors_;
        return false;
    }
    int sent = avcodec_send_packet(video_.get(), packet_.get());
    av_packet_unref(packet_.get());
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        // What the decoder made of the packet's parameter sets is not known: the next ones go in.
        parameterSets_.clear();
        ++errors_;
        // Pictures finished before the failed packet are still delivered.
        receivePictures(frameRate, pictures);
        return false;
    }
    // Sets are remembered only past the error check, so ones that failed are not left out next
    // time. A packet without new sets must not empty the list.
    if (!unitSets_.empty()) {
        parameterSets_.swap(unitSets_);
    }
    receivePictures(frameRate, pictures);
    return true;
}

// Brings out the last pictures in a fixed order: the parser's remainder goes in as a packet, a
// null packet starts draining, and receivePictures takes what comes. avcodec_flush_buffers then
// ends the drained state, in which the decoder would refuse further packets.
void MediaDecoder::flush(const PictureSink& pictures)
{
    if (!video_) {
        return;
    }
    if (parser_) {
        uint8_t* out = nullptr;
        int outSize = 0;
        // Input of size 0 tells the parser that the stream has ended, so it gives out the packet
        // it was still collecting.
        av_parser_parse2(parser_.get(), video_.get(), &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (outSize > 0) {
            sendVideo(out, static_cast<size_t>(outSize), 0, 0, pictures);
        }
    }
    avcodec_send_packet(video_.get(), nullptr);
    receivePictures(0, pictures);
    avcodec_flush_buffers(video_.get());
    parameterSets_.clear();
}

void MediaDecoder::receivePictures(int frameRate, const PictureSink& pictures)
{
    while (avcodec_receive_frame(video_.get(), frame_.get()) == 0) {
        emitPicture(frame_.get(), frameRate, pictures);
        // Drops this frame's references so the buffers can be used again; a sink that wants the
        // picture longer must have kept it by now.
        av_frame_unref(frame_.get());
    }
}

void MediaDecoder::emitPicture(const AVFrame* frame, int frameRate, const PictureSink& pictures)
{
    DecodedPicture picture;
    // Odd sizes are cut to even ones: a 4:2:0 plane pair covers two by two pixels.
    picture.width = frame->width & ~1;
    picture.height = frame->height & ~1;
    if (picture.width <= 0 || picture.height <= 0) {
        return;
    }
    // The decoder carries a packet's pts over to its picture, so one that comes out late has the
    // stamp of its own unit, not of the unit just sent.
    picture.stampMs = frame->pts == AV_NOPTS_VALUE ? 0 : frame->pts;
    picture.frameRate = frameRate;
    if (picture.frameRate <= 0 && video_->framerate.num > 0 && video_->framerate.den > 0) {
        // Whole pictures per second: 30000/1001 becomes 29.
        picture.frameRate = video_->framerate.num / video_->framerate.den;
    }
    if (frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUVJ420P) {
        for (int i = 0; i < 3; ++i) {
            picture.plane[i] = frame->data[i];
            picture.stride[i] = frame->linesize[i];
        }
        // The planes are passed on in place, without a copy; frame and buffers are what
        // KeepDecodedPicture needs to hold on to them.
        picture.frame = frame;
        picture.buffers = pictureBuffers_;
        pictures(picture);
        return;
    }
    // sws_getCachedContext returns the given context if it still fits, or frees it and makes
    // another. It must therefore be released first: otherwise reset() would free the old pointer
    // even when the same one comes back.
    sws_.reset(sws_getCachedContext(sws_.release(), frame->width, frame->height,
                                    static_cast<AVPixelFormat>(frame->format), picture.width, picture.height,
                                    AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!sws_) {
        ++errors_;
        return;
    }
    size_t lumaSize = static_cast<size_t>(picture.width) * picture.height;
    // For 640 by 480, luma takes 307,200 bytes and the whole picture 460,800; the chroma planes
    // begin at 307,200 and 384,000 with strides of 320.
    converted_.resize(lumaSize * 3 / 2);
    uint8_t* dst[4] = {converted_.data(), converted_.data() + lumaSize, converted_.data() + lumaSize * 5 / 4, nullptr};
    int dstStride[4] = {picture.width, picture.width / 2, picture.width / 2, 0};
    sws_scale(sws_.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    for (int i = 0; i < 3; ++i) {
        picture.plane[i] = dst[i];
        picture.stride[i] = dstStride[i];
    }
    // These planes lie in converted_, which the next conversion overwrites, and no frame is set
    // for them.
    pictures(picture);
}
