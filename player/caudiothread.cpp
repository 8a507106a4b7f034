/*
 * Queues the sound owner's blocks and writes them to one CPcmRender on the audio thread.
 * setSoundOwner opens the output and starts the thread, pushPcm fills queue_, and run takes the
 * oldest block, plays it without the lock and returns it to free_ for reuse. The renderer stays in
 * place until the destructor, which is why run may use its pointer unlocked.
 */
#include "player/caudiothread.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "base/log/clogger.h"

namespace {
std::mutex instanceLock;
CAudioThread* audioInstance = nullptr;  // guarded by instanceLock
constexpr int kWriteAttempts = 3;
}  // namespace

CAudioThread::CAudioThread()
{
    setName("ovela-audio");
}

// stop comes before the lock is taken: run needs lock_ to finish its pass, and the renderer may go
// only when run no longer uses it.
CAudioThread::~CAudioThread()
{
    stop();
    std::lock_guard<std::mutex> guard(lock_);
    renderer_.reset();
    queue_.clear();
    free_.clear();
}

CAudioThread* CAudioThread::instance()
{
    std::lock_guard<std::mutex> guard(instanceLock);
    if (audioInstance == nullptr) {
        audioInstance = new CAudioThread;
    }
    return audioInstance;
}

void CAudioThread::destroyInstance()
{
    CAudioThread* object = nullptr;
    {
        std::lock_guard<std::mutex> guard(instanceLock);
        object = audioInstance;
        audioInstance = nullptr;
    }
    // Deleted outside instanceLock, so stopping the thread does not hold up other users of that
    // lock.
    delete object;
}

// splice moves the list nodes without allocating or copying. The block run has already taken is in
// neither list and is not affected.
void CAudioThread::dropQueue()
{
    free_.splice(free_.end(), queue_);
}

int CAudioThread::queuedMs() const
{
    int64_t ms = 0;
    for (const auto& block : queue_) {
        // Sound is mono here: 1600 bytes at 8000 Hz and 16 bits are 1600 * 1000 / 16000 = 100 ms.
        // A block with no rate or bits counts as 0 ms, which avoids dividing by zero.
        int64_t bytesPerSecond = static_cast<int64_t>(block->rate) * block->bits / 8;
        if (bytesPerSecond > 0) {
            ms += static_cast<int64_t>(block->length) * 1000 / bytesPerSecond;
        }
    }
    return static_cast<int>(ms);
}

int CAudioThread::setSoundOwner(long port)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (owner_ == port) {
            return 1;
        }
        owner_ = port;
        if (renderer_) {
            dropQueue();
        } else {
            auto renderer = std::make_unique<CPcmRender>();
            // Only a starting format; run reopens the output when a block has another one. The
            // renderer is stored after it opened, so a failed one is simply thrown away.
            if (renderer->open(1, 8000, 8, 0) != 0) {
                // Nobody owns the sound when there is no output, so the next try opens again.
                owner_ = -1;
                QEL_LOG(LOG_WARNING, "player: sound output cannot be opened for port %ld", port);
                return -1;
            }
            renderer_ = std::move(renderer);
        }
    }
    start();
    return 0;
}

int CAudioThread::clearSoundOwner()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (owner_ != -1) {
        owner_ = -1;
        dropQueue();
    }
    return 0;
}

int CAudioThread::releaseOwner(long port)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Lets a closing port give up only its own ownership; another port's sound plays on.
    if (owner_ == port && port != -1) {
        owner_ = -1;
        dropQueue();
    }
    return 0;
}

int CAudioThread::pushPcm(long port, const uint8_t* data, int length, int rate, int bits)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (owner_ != port || port == -1) {
        return -1;
    }
    if (length > kMaxBlock || length < 0) {
        return -2;
    }
    if (!renderer_) {
        return -3;
    }
    std::unique_ptr<PCM_BLOCK> block;
    if (!free_.empty()) {
        block = std::move(free_.front());
        free_.pop_front();
    } else {
        block = std::make_unique<PCM_BLOCK>();
    }
    // Copied, so the caller may reuse its buffer on return. The length check above keeps this
    // within the block's 16384 bytes.
    memcpy(block->data, data, static_cast<size_t>(length));
    block->length = length;
    block->rate = rate;
    block->bits = bits;
    queue_.push_back(std::move(block));
    // A stalled output must not grow the queue without end: the oldest sound gives way.
    while (queue_.size() > 1 && queuedMs() > kMaxQueuedMs) {
        free_.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    return 0;
}

long CAudioThread::owner()
{
    std::lock_guard<std::mutex> guard(lock_);
    return owner_;
}

size_t CAudioThread::queued()
{
    std::lock_guard<std::mutex> guard(lock_);
    return queue_.size();
}

// Plays at most one block per call, and sleeps 10 ms when there is none so that an idle thread
// does not spin.
int CAudioThread::run()
{
    std::unique_ptr<PCM_BLOCK> block;
    CPcmRender* renderer = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (renderer_ && !queue_.empty()) {
            block = std::move(queue_.front());
            queue_.pop_front();
            renderer = renderer_.get();
        }
    }
    if (!block) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return 0;
    }
    // A block that fails three times, with 100 ms between tries, is given up and recycled, so a
    // broken output can't hold the thread on it.
    for (int attempt = 0; attempt < kWriteAttempts && !stopRequested(); ++attempt) {
        if (block->rate != renderer->rate() || block->bits != renderer->bits()) {
            renderer->close();
            renderer->open(1, block->rate, block->bits, 0);
        }
        if (renderer->isOpen() && renderer->write(block->data, block->length) == 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::lock_guard<std::mutex> guard(lock_);
    free_.push_back(std::move(block));
    return 0;
}
