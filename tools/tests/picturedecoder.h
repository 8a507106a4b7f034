// H.264 access units decoded one at a time by libavcodec, strictly: a bitstream error, a warning or
// error the decoder logs, or a picture it flags as concealed counts against the stream. Each decoded
// picture is kept whole (I420, packed planes).
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y, u, v;
    int Luma(int x, int y0) const { return y[static_cast<size_t>(y0) * static_cast<size_t>(width) + x]; }
};

class PictureDecoder {
public:
    PictureDecoder()
    {
        InstallLog();
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        ctx_ = avcodec_alloc_context3(codec);
        if (ctx_ != nullptr) {
            ctx_->thread_count = 1;
            ctx_->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM | AV_EF_BUFFER;
        }
        ok_ = ctx_ != nullptr && avcodec_open2(ctx_, codec, nullptr) == 0;
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        std::lock_guard<std::mutex> guard(Lock());
        Complaints()[ctx_] = 0;
    }
    ~PictureDecoder()
    {
        {
            std::lock_guard<std::mutex> guard(Lock());
            Complaints().erase(ctx_);
        }
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&ctx_);
    }
    bool ok() const { return ok_; }
    // Failed sends, concealed pictures and the decoder's warnings and errors so far.
    int errors() const
    {
        std::lock_guard<std::mutex> guard(Lock());
        const auto it = Complaints().find(ctx_);
        return errors_ + (it != Complaints().end() ? it->second : 0);
    }

    // The picture this unit gave, false when it gave none.
    bool Decode(const uint8_t* data, size_t size, DecodedPicture* out)
    {
        packet_->data = const_cast<uint8_t*>(data);
        packet_->size = static_cast<int>(size);
        if (avcodec_send_packet(ctx_, packet_) != 0) {
            ++errors_;
            return false;
        }
        bool got = false;
        while (avcodec_receive_frame(ctx_, frame_) == 0) {
            if (frame_->decode_error_flags != 0) {
                ++errors_;
            }
            out->width = frame_->width;
            out->height = frame_->height;
            const int widths[3] = {frame_->width, frame_->width / 2, frame_->width / 2};
            const int heights[3] = {frame_->height, frame_->height / 2, frame_->height / 2};
            std::vector<uint8_t>* planes[3] = {&out->y, &out->u, &out->v};
            for (int p = 0; p < 3; ++p) {
                planes[p]->resize(static_cast<size_t>(widths[p]) * static_cast<size_t>(heights[p]));
                for (int row = 0; row < heights[p]; ++row) {
                    std::memcpy(planes[p]->data() + static_cast<size_t>(row) * static_cast<size_t>(widths[p]),
                                frame_->data[p] + row * frame_->linesize[p], static_cast<size_t>(widths[p]));
                }
            }
            got = true;
        }
        return got;
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    // The warnings and errors each open decoder has logged.
    static std::map<const void*, int>& Complaints()
    {
        static std::map<const void*, int> complaints;
        return complaints;
    }
    // The decoder's own warnings and errors are counted (the rest of the log goes on as it was).
    static void InstallLog()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            av_log_set_callback([](void* avcl, int level, const char* fmt, va_list args) {
                {
                    std::lock_guard<std::mutex> guard(Lock());
                    auto it = Complaints().find(avcl);
                    if (it != Complaints().end() && level <= AV_LOG_WARNING) {
                        ++it->second;
                    }
                }
                av_log_default_callback(avcl, level, fmt, args);
            });
        });
    }

    AVCodecContext* ctx_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    bool ok_ = false;
    int errors_ = 0;
};
