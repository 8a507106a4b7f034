/*
 * Plays PCM blocks through one sink, which open() takes from the installed factory, or from the
 * default maker when none is set, and holds until close(). The renderer's lock covers all three
 * calls; the factory has a separate, process-wide one.
 */
#include "player/cpcmrender.h"

namespace {

std::mutex factoryLock;
CPcmRender::SinkFactory sinkFactory;  // guarded by factoryLock

}  // namespace

std::unique_ptr<IPcmSink> CPcmRender::makeSilentSink()
{
    // The sink is given the total in bytes: 4 * 32768 = 131072.
    return MakeSilentPcmSink(kBufferCount * kBufferSize);
}

std::unique_ptr<IPcmSink> CPcmRender::makeDefaultSink()
{
    return MakeDefaultPcmSink(kBufferCount * kBufferSize);
}

void CPcmRender::setSinkFactory(SinkFactory factory)
{
    std::lock_guard<std::mutex> guard(factoryLock);
    sinkFactory = std::move(factory);
}

CPcmRender::CPcmRender() = default;

CPcmRender::~CPcmRender()
{
    close();
}

int CPcmRender::open(int channels, int rate, int bits, int)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (sink_) {
        return 0;
    }
    std::unique_ptr<IPcmSink> sink;
    {
        std::lock_guard<std::mutex> factoryGuard(factoryLock);
        sink = sinkFactory ? sinkFactory() : makeDefaultSink();
    }
    // The sink is stored only once it has opened; a refused one is destroyed here, and open() can
    // be tried again.
    if (!sink || sink->open(channels, rate, bits) != 0) {
        return -1;
    }
    sink_ = std::move(sink);
    rate_ = rate;
    bits_ = bits;
    return 0;
}

int CPcmRender::close()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!sink_) {
        return -2;
    }
    sink_->close();
    sink_.reset();
    return 0;
}

int CPcmRender::write(const uint8_t* data, int length)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!sink_) {
        return -1;
    }
    if (length <= 0) {
        return 0;
    }
    return sink_->write(data, length) == 0 ? 0 : -1;
}
