/*
 * Runs a thread that reads key frames from a serial port and has them acted on by the UI thread.
 * The two sides meet in the shared UiSide: run() pushes frames into its queue, and a posted drain
 * takes them out and feeds the keyboard. Port and parser have no lock, so the thread must be
 * stopped before another thread touches them; Start, Stop and SetPoster keep to that order.
 */
#include "client/serial/serialporthandler.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "base/log/clogger.h"
#include "client/serial/serialkeyboardhost.h"
#include "platform/ui/cwnd.h"

namespace {

constexpr int kPollMs = 30;       // between polls of the port
constexpr int kFrameRestMs = 20;  // for the rest of a frame begun

std::mutex g_instanceLock;
CSerialPortHandler* g_instance = nullptr;

}  // namespace

CSerialPortHandler::CSerialPortHandler()
    : ThreadBase(0, "serial-keyboard"),
      ui_(std::make_shared<UiSide>()),
      poster_([](std::function<void()> work) { qel::ui::RunOnUiThread(std::move(work)); })
{
}

CSerialPortHandler::~CSerialPortHandler()
{
    // The thread must end here, while the members run() uses and the wakeForStop override still
    // exist.
    Stop();
}

CSerialPortHandler* CSerialPortHandler::GetInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (g_instance == nullptr)
        g_instance = new CSerialPortHandler();
    return g_instance;
}

void CSerialPortHandler::DeleteInstance()
{
    CSerialPortHandler* instance = nullptr;
    {
        // The pointer is detached under the lock but deleted outside it, so GetInstance never
        // waits for the thread to stop.
        std::lock_guard<std::mutex> guard(g_instanceLock);
        instance = g_instance;
        g_instance = nullptr;
    }
    delete instance;
}

void CSerialPortHandler::SetHost(ISerialKeyboardHost* host)
{
    ui_->host = host;
    ui_->keyboard.SetHost(host);
}

void CSerialPortHandler::SetPoster(Poster poster)
{
    // The thread calls poster_ without a lock, so it is stopped before the swap; Start must be
    // called again afterwards.
    Stop();
    poster_ = std::move(poster);
}

bool CSerialPortHandler::Start(const SerialPortConfig& config)
{
    Stop();
    portName_ = "COM" + std::to_string(config.port);
    // Each start may report one failure of its own.
    reported_ = false;
    parser_ = CKeyFrameParser();
    std::string error;
    const bool opened = port_.Open(config.Settings(), &error);
    portOpen_ = opened;
    if (!opened)
        ReportOnce("Serial port " + portName_ + " (" + config.device + ") cannot be opened: " + error);
    else
        QEL_LOG(LOG_INFO, "serial keyboard on %s (%s)", portName_.c_str(), config.device.c_str());
    // The thread starts even without a port; run() then only sleeps.
    start();
    return opened;
}

void CSerialPortHandler::Stop()
{
    stop();
    port_.Close();
    portOpen_ = false;
}

void CSerialPortHandler::Post(std::function<void(UiSide&)> work)
{
    // A weak pointer lets work still queued after the handler's end do nothing instead of keeping
    // the UI side alive.
    std::weak_ptr<UiSide> weak = ui_;
    poster_([weak, work = std::move(work)] {
        if (const std::shared_ptr<UiSide> ui = weak.lock())
            work(*ui);
    });
}

void CSerialPortHandler::ReportOnce(const std::string& text)
{
    // The exchange tests and sets in one step, so only the first caller gets through.
    if (reported_.exchange(true))
        return;
    QEL_LOG(LOG_WARNING, "%s", text.c_str());
    Post([text](UiSide& ui) {
        if (ui.host != nullptr)
            ui.host->AddInfoText(text);
    });
}

int CSerialPortHandler::run()
{
    if (!portOpen_) {
        // No port: wait for the next start without polling.
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        return 0;
    }
    uint8_t buffer[kKeyFrameMax];
    // With part of a frame pending the wait is 20 ms, otherwise 30 ms.
    const int got = port_.Read(buffer, sizeof buffer, parser_.Pending() != 0 ? kFrameRestMs : kPollMs);
    if (got == qel::serial::kPortGone) {
        port_.Close();
        portOpen_ = false;
        parser_.Idle();
        ReportOnce("Serial port " + portName_ + " is gone");
        return 0;
    }
    if (got == 0) {
        parser_.Idle();
        return 0;
    }
    std::vector<KeyFrame> frames;
    parser_.Feed(buffer, static_cast<size_t>(got), frames);
    for (KeyFrame& frame : frames) {
        // Push may wait for room in the queue; the predicate lets a stop end that wait, and the
        // rest of this read is dropped.
        const CKeyFrameQueue::PushResult pushed =
            ui_->queue.Push(std::move(frame), [this] { return isStopRequested(); });
        if (pushed == CKeyFrameQueue::PushResult::kStopped)
            return 0;
        ++framesPosted_;
        // Only a push that reports a drain due posts one, so a burst does not flood the UI thread
        // with work.
        if (pushed == CKeyFrameQueue::PushResult::kDrainDue)
            PostDrain();
    }
    return 0;
}

void CSerialPortHandler::PostDrain()
{
    // The work runs only while the UI side lives, and the handler lives as long as it does.
    Post([this](UiSide& ui) {
        bool more = false;
        // With 40 frames queued and none arriving, three drains take 16, 16 and 8.
        for (const KeyFrame& frame : ui.queue.Take(kDrainBatch, &more))
            ui.keyboard.OnFrame(frame);
        // Set after the batch, because the frames just handled may have changed the keyboard's
        // answer.
        ui.queue.SetCoalescing(ui.keyboard.LayoutsCoalesce());
        if (more)
            PostDrain();
    });
}
