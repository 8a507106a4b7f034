#include "platform/playsdk/mediademux.h"

#include <cstring>

#include "platform/playsdk/containerdemux.h"

namespace {

// A bare elementary stream: the bytes go to the decoder's parser as they come.
class ElementaryDemux : public IMediaDemux {
public:
    explicit ElementaryDemux(AVCodecID codec) : codec_(codec) {}
    void push(const uint8_t* data, size_t size) override { pending_.insert(pending_.end(), data, data + size); }
    bool next(MediaUnit& unit) override
    {
        if (pending_.empty()) {
            return false;
        }
        // The unit's old buffer becomes the next pending one: the two buffers take turns.
        unit.reset();
        unit.kind = MediaUnit::kVideo;
        unit.codec = codec_;
        unit.complete = false;
        unit.data.swap(pending_);
        return true;
    }

private:
    AVCodecID codec_;
    std::vector<uint8_t> pending_;
};

// Position of the first Annex-B start code, or size.
size_t findStartCode(const uint8_t* data, size_t size, size_t* codeLength)
{
    for (size_t i = 0; i + 3 <= size; ++i) {
        if (data[i] == 0 && data[i + 1] == 0) {
            if (data[i + 2] == 1) {
                *codeLength = 3;
                return i;
            }
            if (i + 4 <= size && data[i + 2] == 0 && data[i + 3] == 1) {
                *codeLength = 4;
                return i;
            }
        }
    }
    return size;
}

// H.265 parameter-set and slice types of the first unit; anything else is taken as H.264.
AVCodecID annexBCodec(uint8_t first, uint8_t second)
{
    int hevcType = (first >> 1) & 0x3f;
    bool hevcHeader = (first & 0x81) == 0 && (second & 0x07) != 0;
    if (hevcHeader &&
        (hevcType == 32 || hevcType == 33 || hevcType == 34 || hevcType == 35 || hevcType == 19 || hevcType == 20)) {
        return AV_CODEC_ID_HEVC;
    }
    return AV_CODEC_ID_H264;
}

}  // namespace

std::unique_ptr<IMediaDemux> ProbeMediaDemux(const uint8_t* head, size_t headSize, const uint8_t* data, size_t size)
{
    if (auto framed = ProbeContainerDemux(head, headSize, data, size)) {
        return framed;
    }
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
        return std::make_unique<ElementaryDemux>(AV_CODEC_ID_MJPEG);
    }
    size_t codeLength = 0;
    size_t at = findStartCode(data, size, &codeLength);
    if (at + codeLength + 2 <= size) {
        return std::make_unique<ElementaryDemux>(annexBCodec(data[at + codeLength], data[at + codeLength + 1]));
    }
    if (size >= kMediaProbeLimit) {
        return std::make_unique<ElementaryDemux>(AV_CODEC_ID_H264);
    }
    return nullptr;
}
