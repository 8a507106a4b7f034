// The process's one sound output: only the sound owner (a play port) is heard. Its decoded
// blocks are queued and played one after another through CPcmRender on the audio thread
// ("ovela-audio"); blocks of every other port are refused.
//
// Threads: pushPcm on the decoding threads, the owner calls on the client's threads, run on the
// audio thread; all under the audio lock, which run holds only to move blocks.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "player/cpcmrender.h"
#include "player/playerthread.h"

struct PCM_BLOCK {
    uint8_t data[16384];
    int length = 0;
    int rate = 0;
    int bits = 0;
};

class CAudioThread : public ovela::ThreadBase {
public:
    static constexpr int kMaxBlock = 16384;
    // Sound queued for the owner is limited to this much playing time; older blocks give way.
    static constexpr int kMaxQueuedMs = 2000;

    CAudioThread();
    ~CAudioThread() override;

    // 1 already the owner, 0 done, -1 the output could not be opened (nobody owns the sound then).
    int setSoundOwner(long port);
    int clearSoundOwner();
    int releaseOwner(long port);
    // 0 queued, -1 not the owner, -2 longer than 16384 bytes, -3 no output.
    int pushPcm(long port, const uint8_t* data, int length, int rate, int bits);

    long owner();
    size_t queued();
    int run() override;

    // The process-wide object (created on first use), and its end.
    static CAudioThread* instance();
    static void destroyInstance();

private:
    void dropQueue();      // requires lock_
    int queuedMs() const;  // requires lock_

    std::mutex lock_;
    std::unique_ptr<CPcmRender> renderer_;         // guarded by lock_ (written only under it)
    long owner_ = -1;                              // guarded by lock_
    std::list<std::unique_ptr<PCM_BLOCK>> queue_;  // guarded by lock_
    std::list<std::unique_ptr<PCM_BLOCK>> free_;   // guarded by lock_
};
