/*
 * Runs one fetch pass on a worker thread: Fetch submits the request, then waits in periods until
 * OnAnswer, called from another thread, stores the matching answer and sets the event. The pass
 * ends by starting the kind's timer, after which the result can be read as a flag or a text. The
 * kinds share one lock, one event and one stop flag, so start() has to reset the event and the
 * flag before the worker runs. An ended pass still holds its thread until it is joined.
 */
#include "client/emap/getemapxmlthread.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/log/clogger.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/texttable.h"
#include "client/shell/uidepfun.h"
#include "logic/cms/cmsrequests.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/liverecords.h"

CGetEMapXmlThread::CGetEMapXmlThread(Services services) : ThreadBase(0, "emap-fetch"), services_(std::move(services))
{
    // run() fetches slot 0 by index, so the map has to stay first. Each failure text holds one %s,
    // which GetResultText replaces with the reason.
    kinds_[0].code = LOT_Cms_GetMapDocument;
    kinds_[0].timer = kTimerMap;
    kinds_[0].success = "Success to get electric map XML";
    kinds_[0].failure = "Failed to get electric map XML, reason: %s";
    kinds_[1].code = LOT_Cms_GetServerFile6;
    kinds_[1].timer = kTimerDoorMap;
    kinds_[1].success = "Success to get door electric map XML";
    kinds_[1].failure = "Failed to get door electric map XML, reason: %s";
    kinds_[2].code = LOT_Cms_GetServerFile7;
    kinds_[2].timer = kTimerPeDeviceMap;
    kinds_[2].success = "Success to get PE device electric map XML";
    kinds_[2].failure = "Failed to get PE device electric map XML, reason: %s";
}

CGetEMapXmlThread::~CGetEMapXmlThread()
{
    // The worker uses the members of this class, so it has to be joined here, before they are
    // destroyed; the base destructor would run too late.
    stop();
}

CGetEMapXmlThread::Services CGetEMapXmlThread::DefaultServices(const ClientContext& context)
{
    Services s;
    s.context = &context;
    // The lambdas keep a reference to the context, which must outlive the thread that uses these
    // services.
    s.send = [&context](LOGIC_COMMAND& command) { return context.Ui()->SendCommand(command); };
    s.waitMs = [&context] {
        const int ms = context.Config().TimeOuts()[TO_Get_Emap_Inside];
        // A setting of zero or less would make the waits run out at once, so the default replaces
        // it.
        return ms > 0 ? ms : kTimeOutKeys[TO_Get_Emap_Inside].defaultMs;
    };
    s.translate = [&context](const std::string& text) { return context.Tr(text); };
    return s;
}

CGetEMapXmlThread::Kind* CGetEMapXmlThread::Find(int answerCode)
{
    for (Kind& kind : kinds_)
        if (kind.code == answerCode)
            return &kind;
    return nullptr;
}

const CGetEMapXmlThread::Kind* CGetEMapXmlThread::Find(int answerCode) const
{
    for (const Kind& kind : kinds_)
        if (kind.code == answerCode)
            return &kind;
    return nullptr;
}

void CGetEMapXmlThread::ResetEvent()
{
    std::lock_guard guard(lock_);
    eventCreated_ = true;
    event_ = false;
}

bool CGetEMapXmlThread::start()
{
    // Both resets come before the thread starts; otherwise the new pass could take an old event
    // for its answer or end on the flag of an earlier stop.
    ResetEvent();
    stopFlag_.store(0);
    return ThreadBase::start();
}

bool CGetEMapXmlThread::stop()
{
    stopFlag_.store(1);
    {
        // Wakes a waiting pass so that a stop does not wait out the rest of a period.
        std::lock_guard guard(lock_);
        // The flag is set before the lock is taken, so a waiter either sees it in its predicate or
        // is already blocked and gets this wake.
        signal_.notify_all();
    }
    return ThreadBase::stop();
}

int CGetEMapXmlThread::run()
{
    if (!kinds_[0].fetched.load())
        Fetch(kinds_[0]);
    return -1;
}

void CGetEMapXmlThread::FetchAll()
{
    for (Kind& kind : kinds_)
        kind.fetched.store(false);
    // A pass that has ended leaves its thread waiting to be joined: join it, so that the new pass
    // runs on a thread of its own and none is left behind; a pass still running goes on.
    JoinEndedPass();
    start();
}

void CGetEMapXmlThread::JoinEndedPass()
{
    // kStopping is the state of a pass whose run has returned but whose thread is not yet joined;
    // joining takes it back to kIdle.
    if (state() == kStopping)
        ThreadBase::stop();
}

int CGetEMapXmlThread::Refetch(int answerCode)
{
    Kind* kind = Find(answerCode);
    if (kind == nullptr)
        return -1;
    kind->fetched.store(false);
    kind->timedOut.store(0);
    // A pass that has ended leaves its thread waiting to be joined: join it, then start anew.
    ThreadBase::stop();
    start();
    return 0;
}

void CGetEMapXmlThread::OnAnswer(int answerCode, const LOGIC_COMMAND& answer)
{
    Kind* kind = Find(answerCode);
    if (kind == nullptr)
        return;
    std::lock_guard guard(lock_);
    // The sequence number rejects answers to earlier requests. The id check covers a kind not yet
    // requested: its cleared record has number 0, which an unnumbered answer would match.
    if (!eventCreated_ || answer.seq != kind->request.seq || kind->request.id != answerCode)
        return;
    kind->answer = answer;
    event_ = true;
    signal_.notify_all();
}

bool CGetEMapXmlThread::WaitEvent(int ms)
{
    // The predicate also catches an event set before the wait began and ignores spurious wakes. If
    // the event and the stop flag are both set, the event wins and is consumed.
    std::unique_lock guard(lock_);
    const bool set = signal_.wait_for(guard, std::chrono::milliseconds(ms < 0 ? 0 : ms),
                                      [this] { return event_ || stopFlag_.load() != 0; });
    if (event_) {
        event_ = false;
        return true;
    }
    (void)set;
    return false;
}

void CGetEMapXmlThread::Fetch(Kind& kind)
{
    LOGIC_COMMAND request{};
    request.id = kind.code;
    request.kind = LK_REQUEST;
    kind.timedOut.store(0);
    {
        // Kept (with the number the submission gives it) before an answer can be looked at.
        std::lock_guard guard(lock_);
        // The lock is held across the submission, so an answer arriving at once on another thread
        // blocks in OnAnswer until the new number is stored and the old answer cleared. Without
        // it, that answer would be dropped as foreign or wiped.
        if (services_.send)
            services_.send(request);
        kind.request = request;
        kind.answer = LOGIC_COMMAND{};
    }
    const int period = services_.waitMs ? services_.waitMs() : 500;
    // With a period of 500 ms the pass waits at most 10 x 500 = 5000 ms. A missed period marks a
    // timeout, which an answer in a later period takes back; after the last one it stays.
    for (int i = 0; i < kWaits; ++i) {
        if (WaitEvent(period)) {
            kind.timedOut.store(0);
            std::lock_guard guard(lock_);
            // A failed answer also ends the waiting but leaves fetched false, so the next pass
            // asks again.
            if (kind.answer.result == LR_OK)
                kind.fetched.store(true);
            break;
        }
        kind.timedOut.store(1);
        if (stopFlag_.load() != 0)
            return;
    }
    // A stopped pass starts no timer, even if its answer came; otherwise the timer starts after
    // success, failure and timeout alike, so the window can show the outcome.
    if (stopFlag_.load() != 0)
        return;
    if (services_.startTimer)
        services_.startTimer(kind.timer);
}

int CGetEMapXmlThread::IsFetched(int answerCode) const
{
    const Kind* kind = Find(answerCode);
    if (kind == nullptr)
        return 0;
    std::lock_guard guard(lock_);
    // A cleared answer has result 0, which equals LR_OK; the id is what tells a real success from
    // no answer yet.
    return kind->timedOut.load() == 0 && kind->answer.result == LR_OK && kind->answer.id == answerCode ? 1 : 0;
}

bool CGetEMapXmlThread::Fetched(int answerCode) const
{
    const Kind* kind = Find(answerCode);
    return kind != nullptr && kind->fetched.load();
}

LOGIC_COMMAND CGetEMapXmlThread::Request(int answerCode) const
{
    const Kind* kind = Find(answerCode);
    if (kind == nullptr)
        return LOGIC_COMMAND{};
    std::lock_guard guard(lock_);
    return kind->request;
}

std::string CGetEMapXmlThread::Translate(const std::string& text) const
{
    return services_.translate(text);
}

std::string CGetEMapXmlThread::GetResultText(int answerCode) const
{
    const Kind* kind = Find(answerCode);
    if (kind == nullptr)
        return "";
    LOGIC_COMMAND answer{};
    {
        // The answer is copied so that decoding and translating run without the lock.
        std::lock_guard guard(lock_);
        answer = kind->answer;
    }
    std::string reason;
    if (kind->timedOut.load() != 0) {
        reason = "Timeout";
    } else if (answer.result == LR_OK) {
        return Translate(kind->success);
    } else if (answer.result == LR_HTTP_STATUS) {
        // The status counts just for this result: 531 under LR_HTTP_STATUS means no map is
        // allocated, while 531 under result 3 ends as "unknown error".
        const int32_t status = records::AnswerStatus::Read(answer).status;
        reason = status == 530 ? "Access database failed" : status == 531 ? "No map is allocated" : "unknown error";
    } else if (answer.result == CMS_RESULT_NO_DEPARTMENT) {
        reason = "No organization";
    } else if (answer.result == LR_CONNECTION_LOST) {
        reason = texttable::kConnectionLost;
    } else {
        reason = "unknown error";
    }
    const std::string format = Translate(kind->failure);
    const std::string translated = Translate(reason);
    // The marker is replaced by hand, so a translation that lost its %s is returned whole, without
    // a reason, and other percent signs in it do no harm.
    const size_t at = format.find("%s");
    if (at == std::string::npos)
        return format;
    return format.substr(0, at) + translated + format.substr(at + 2);
}
