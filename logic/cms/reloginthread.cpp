/*
 * Works through the relogin as a step machine on a thread of its own. Each pass of run builds one
 * request from step_, numbers it through the session, posts it and sleeps in WaitAnswer until
 * Deliver hands over the answer with the same number. A good answer returns 0, which leads to the
 * next pass; a failure, a time-out, a stop or the end of the group list returns -1. Outcomes are
 * reported through Finish alone, and a pass that ends because of a stop reports nothing.
 */
#include "logic/cms/reloginthread.h"

#include <chrono>
#include <cstring>

#include "base/log/clogger.h"
#include "logic/cms/cmslogtexts.h"
#include "logic/cms/cmssettings.h"
#include "logic/core/records/records.h"

CReLoginThread::CReLoginThread(IReloginSession* session) : ThreadBase(0, "cms-relogin"), session_(session) {}

CReLoginThread::~CReLoginThread()
{
    // Joined here, while the lock and the condition variable the thread uses still exist.
    stop();
}

bool CReLoginThread::start()
{
    // A thread that ended by itself is joined first, or it would not run again.
    ThreadBase::stop();
    {
        std::lock_guard<std::mutex> guard(lock_);
        signaled_ = false;
        awaitedSeq_ = 0;
    }
    // The old thread is joined by now, so the step and the group index, which have no lock, can be
    // reset before the new one starts.
    stopFlag_.store(false);
    groupIndex_ = 0;
    step_ = kStepLogin;
    return ThreadBase::start();
}

bool CReLoginThread::stop()
{
    // Set before the wake-up, since a woken wait looks at this flag to tell a stop from an answer.
    stopFlag_.store(true);
    {
        std::lock_guard<std::mutex> guard(lock_);
        signaled_ = true;
    }
    signal_.notify_all();
    return ThreadBase::stop();
}

void CReLoginThread::Deliver(const LOGIC_MESSAGE& answer)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (answer.seq != awaitedSeq_) {
            return;
        }
        answer_ = answer;
        signaled_ = true;
    }
    signal_.notify_all();
}

int32_t CReLoginThread::WaitAnswer(int32_t timeoutMs)
{
    std::unique_lock<std::mutex> guard(lock_);
    const bool woken = signal_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return signaled_; });
    signaled_ = false;
    // Checked before the answer, so a stop wins when both have arrived.
    if (stopFlag_.load()) {
        return -1;
    }
    return woken ? 1 : 0;
}

int CReLoginThread::run()
{
    if (stopFlag_.load()) {
        return -1;
    }
    LOGIC_MESSAGE request;
    std::memset(&request, 0, sizeof(request));
    request.kind = LK_REQUEST;
    request.src.module = LM_CMS;
    request.dst.module = LM_CMS;
    switch (step_) {
        case kStepLogin:
            QEL_LOG(LOG_FINE, "%s", cmslog::kReloginLogin);
            request.id = LOT_Cms_Login;
            records::CmsLogin{.relogin = 1}.Write(request);
            break;
        case kStepGroups:
            request.id = LOT_Cms_GetUserGroups;
            break;
        case kStepOrganisations:
            // True at once for an empty group list. With two groups, two passes ask for index 0
            // and 1, and the third ends the relogin as a success.
            if (groupIndex_ >= session_->UserGroupCount()) {
                step_ = kStepDone;
                return Finish(false, 0, false);
            }
            request.id = LOT_Cms_GetOrganization;
            records::CmsGroupFile{.groupId = static_cast<int32_t>(session_->UserGroupAt(groupIndex_))}.Write(request);
            ++groupIndex_;
            break;
        default:
            return -1;
    }
    request.seq = session_->NextRequestSeq();
    {
        // Armed before the request goes out: Deliver drops an answer whose number is not the
        // awaited one, so a quick answer would otherwise be lost.
        std::lock_guard<std::mutex> guard(lock_);
        signaled_ = false;
        awaitedSeq_ = request.seq;
    }
    session_->KeepPending(request);
    session_->PostToLogic(request);

    const int32_t waited = WaitAnswer(GetCmsSettings().LoginProcessTimeoutMs());
    if (waited < 0) {
        return -1;
    }
    if (waited == 0) {
        QEL_LOG(LOG_INFO, "%s", cmslog::kReloginWait);
        return Finish(true, 0, true);
    }
    LOGIC_MESSAGE answer;
    {
        std::lock_guard<std::mutex> guard(lock_);
        answer = answer_;
    }
    if (answer.result == 0) {
        // The organisation step stays as it is, because groupIndex_ has already moved on to the
        // next group.
        if (step_ == kStepLogin || step_ == kStepGroups) {
            ++step_;
        }
        return 0;
    }
    const int32_t status = records::AnswerStatus::Read(answer).status;
    if (step_ == kStepLogin && status == CMS_ERROR_SESSION_EXIST) {
        QEL_LOG(LOG_INFO, "%s", cmslog::kReloginSessionExists);
        LOGIC_MESSAGE logout;
        std::memset(&logout, 0, sizeof(logout));
        logout.id = LOT_Cms_Logout;
        logout.kind = LK_NOTIFY;
        logout.src.module = LM_CMS;
        logout.dst.module = LM_CMS;
        session_->PostToSession(logout);
        // The server drops its old session meanwhile; a stop ends the pause at once.
        std::unique_lock<std::mutex> guard(lock_);
        // The condition is the stop flag alone, so a repeated answer or a spurious wake-up does
        // not shorten the two seconds. Afterwards the relogin still ends as failed, with the
        // session-exists status.
        signal_.wait_for(guard, std::chrono::milliseconds(2000), [this] { return stopFlag_.load(); });
        if (stopFlag_.load()) {
            return -1;
        }
    }
    return Finish(true, status, false);
}

int CReLoginThread::Finish(bool failed, int32_t status, bool timedOut)
{
    LOGIC_MESSAGE note;
    std::memset(&note, 0, sizeof(note));
    note.id = LOT_Ui_ReloginResult;
    note.kind = LK_NOTIFY;
    note.src.module = LM_CMS;
    records::ReloginResult result{.failed = failed ? 1 : 0};
    if (failed) {
        QEL_LOG(LOG_INFO, "%s", cmslog::kReloginFailed);
        result.status = status;
        result.step = step_;
        result.timedOut = timedOut ? 1 : 0;
    }
    result.Write(note);
    // Cleared before the session can see the result: a failed relogin starts the next reconnect
    // from the session's handling of this notification, which must not find the flag still set.
    session_->ClearReconnecting();
    note.dst.module = LM_UI;
    session_->PostToLogic(note);
    note.dst.module = LM_CMS;
    session_->PostToSession(note);
    return -1;
}
