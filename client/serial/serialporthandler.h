// CSerialPortHandler: the control keyboard on a serial port. Its thread "serial-keyboard" reads
// the port (a poll every 30 ms, a further 20 ms for the rest of a frame begun), cuts the bytes
// into key frames and queues them for the UI thread, where the keyboard acts on them
// (CSerialKeyboard) a few at a time. The queue is bounded (CKeyFrameQueue): under a flood the
// thread waits for room, so memory stays bounded and the UI thread, handed one drain at a time,
// stays free for the close. The thread touches no window. A port that cannot be opened, or that goes
// away, is reported once in the information line; the thread then waits without polling until
// the port is started again. One per process (GetInstance); the application deletes it at exit.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "base/utils/threadbase.h"
#include "client/serial/keyframe.h"
#include "client/serial/keyframequeue.h"
#include "client/serial/serialkeyboard.h"
#include "client/serial/serialportconfig.h"
#include "platform/serial/serialport.h"

class ISerialKeyboardHost;

class CSerialPortHandler : private ThreadBase {
public:
    // Hands a piece of work to the UI thread (any thread); the default queues it with the
    // window layer.
    using Poster = std::function<void(std::function<void()>)>;

    CSerialPortHandler();
    ~CSerialPortHandler() override;
    static CSerialPortHandler* GetInstance();
    static void DeleteInstance();

    // The UI side the keys act on (null: keys are read and dropped). UI thread.
    void SetHost(ISerialKeyboardHost* host);
    void SetPoster(Poster poster);
    CSerialKeyboard& Keyboard() { return ui_->keyboard; }
    KeyboardLockState& LockState() { return ui_->keyboard.LockState(); }

    // Opens the configured port and runs the thread (a running one is stopped first). False when
    // the port could not be opened: that is reported, and the thread waits for the next start.
    // UI thread.
    bool Start(const SerialPortConfig& config);
    // Ends the thread and closes the port (DTR dropped, buffers flushed). UI thread.
    void Stop();
    bool IsRunning() const { return state() == kRunning; }
    bool IsPortOpen() const { return portOpen_.load(); }

    // Frames queued since the start (tests and the benchmark wait on it).
    uint64_t FramesPosted() const { return framesPosted_.load(); }
    // Frames read and not yet acted on (at most kQueueCapacity), and the layout commands a newer
    // one replaced before they acted.
    static constexpr size_t kQueueCapacity = 256;
    size_t QueuedFrames() const { return ui_->queue.Size(); }
    uint64_t FramesCoalesced() const { return ui_->queue.Coalesced(); }

private:
    // Frames one drain acts on before the UI thread's other work comes again.
    static constexpr size_t kDrainBatch = 16;

    // What the posted work reaches: it lives as long as work may be queued for it.
    struct UiSide {
        CSerialKeyboard keyboard;
        ISerialKeyboardHost* host = nullptr;
        CKeyFrameQueue queue{kQueueCapacity};
    };

    int run() override;
    void wakeForStop() override { ui_->queue.Wake(); }
    void Post(std::function<void(UiSide&)> work);
    // Hands the UI thread a drain of the queue; it posts itself again while frames remain.
    void PostDrain();
    void ReportOnce(const std::string& text);

    std::shared_ptr<UiSide> ui_;
    Poster poster_;
    qel::serial::CSerialPort port_;  // the thread's while it runs
    CKeyFrameParser parser_;         // the thread's
    std::string portName_;
    std::atomic<bool> portOpen_{false};
    std::atomic<bool> reported_{false};
    std::atomic<uint64_t> framesPosted_{0};
};
