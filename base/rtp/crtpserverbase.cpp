#include "base/rtp/crtpserverbase.h"

#include "base/ov_api/ov_os.h"

CRTPServerBase::CRTPServerBase(CNewMutex* lock, int32_t mode)
    : lock_(lock != nullptr ? lock : new CNullMutex()), mode_(mode)
{
    lock_->addRef();
}

CRTPServerBase::~CRTPServerBase()
{
    lock_->release();
}

int32_t CRTPServerBase::addSession(CRTPSession* session)
{
    CNewMutexGuard guard(*lock_);
    for (int32_t i = 0; i < kMaxSessions; ++i) {
        if (sessions_[i] != nullptr)
            continue;
        sessions_[i] = session;
        ++sessionCount_;
        if (i > highestSlot_)
            highestSlot_ = i;
        rebuildLocked();
        return i;
    }
    return -1;
}

int32_t CRTPServerBase::removeSession(int32_t slot)
{
    CNewMutexGuard guard(*lock_);
    if (slot < 0 || slot >= kMaxSessions || sessions_[slot] == nullptr)
        return -1;
    sessions_[slot] = nullptr;
    --sessionCount_;
    rebuildLocked();
    return 0;
}

int32_t CRTPServerBase::rebuildSockets()
{
    CNewMutexGuard guard(*lock_);
    rebuildLocked();
    return 0;
}

int32_t CRTPServerBase::setSelectTimeout(int32_t seconds, int32_t microseconds)
{
    CNewMutexGuard guard(*lock_);
    timeoutSeconds_ = seconds;
    timeoutMicroseconds_ = microseconds;
    return 0;
}

void CRTPServerBase::rebuildLocked()
{
    readSet_.zero();
    writeSet_.zero();
    maxSocket_ = 0;
    if (mode_ == kModeRaw) {
        for (CRTPSession* session : sessions_) {
            if (session == nullptr)
                continue;
            for (int32_t id : {CRTPSession::kRTPClient, CRTPSession::kRTCPServer, CRTPSession::kRTCPClient,
                               CRTPSession::kRTPServer}) {
                ITPObject* t = session->getTransport(id);
                if (t == nullptr || t->getSocket() == TP_INVALID_SOCKET)
                    continue;
                readSet_.add(t->getSocket());
                if (t->getSocket() > maxSocket_)
                    maxSocket_ = t->getSocket();
            }
        }
        return;
    }
    for (int32_t i = 0; i <= highestSlot_; ++i) {
        CRTPSession* session = sessions_[i];
        if (session == nullptr)
            continue;
        for (int32_t id :
             {CRTPSession::kRTPServer, CRTPSession::kRTCPServer, CRTPSession::kRTPClient, CRTPSession::kRTCPClient}) {
            ITPObject* t = session->getTransport(id);
            if (t != nullptr)
                t->addToFdSets(maxSocket_, &readSet_, &writeSet_);
        }
    }
}

int32_t CRTPServerBase::poll()
{
    CNewMutexGuard guard(*lock_);
    if (maxSocket_ == 0)
        return 1;
    return mode_ == kModeRaw ? pollRaw() : pollSocketObjects();
}

bool CRTPServerBase::serveRaw(CRTPSession* session, OV_FdSet& ready, int32_t& readyCount)
{
    bool work = false;
    // RTP sockets are drained; RTCP sockets give one datagram per pass.
    const struct {
        int32_t id;
        bool rtp;
    } order[4] = {{CRTPSession::kRTPServer, true},
                  {CRTPSession::kRTPClient, true},
                  {CRTPSession::kRTCPServer, false},
                  {CRTPSession::kRTCPClient, false}};
    for (const auto& o : order) {
        if (readyCount <= 0)
            break;
        ITPObject* t = session->getTransport(o.id);
        if (t == nullptr || t->getSocket() == TP_INVALID_SOCKET || !ready.isSet(t->getSocket()))
            continue;
        --readyCount;
        work = true;
        if (o.rtp) {
            while (session->receiveRTP(t, o.id)) {
            }
        } else {
            session->receiveRTCP(t, o.id);
        }
    }
    return work;
}

int32_t CRTPServerBase::pollRaw()
{
    readReady_ = readSet_;
    OV_FdSet& ready = readReady_;
    int32_t readyCount = OV_Select(&ready, nullptr, nullptr, timeoutSeconds_, timeoutMicroseconds_);
    if (readyCount < 0)
        readyCount = 0;
    bool work = false;
    for (int32_t i = 0; i <= highestSlot_; ++i) {
        CRTPSession* session = sessions_[i];
        if (session == nullptr)
            continue;
        {
            CNewMutexGuard sessionGuard(*session->lock_);
            bool due = false;
            session->pacedSendUDP(&due);
            // A due packet counts as work even when its datagram did not go out whole.
            if (due)
                work = true;
        }
        if (readyCount > 0 && serveRaw(session, ready, readyCount))
            work = true;
        CNewMutexGuard sessionGuard(*session->lock_);
        session->reportIfDue();
    }
    return work ? 0 : 1;
}

int32_t CRTPServerBase::pollSocketObjects()
{
    readReady_ = readSet_;
    writeReady_ = writeSet_;
    OV_FdSet& readReady = readReady_;
    OV_FdSet& writeReady = writeReady_;
    int32_t readyCount = OV_Select(&readReady, &writeReady, nullptr, timeoutSeconds_, timeoutMicroseconds_);
    if (readyCount <= 0)
        return 1;
    int32_t work = 0;
    int32_t rebuild = 0;
    for (int32_t i = 0; i <= highestSlot_; ++i) {
        CRTPSession* session = sessions_[i];
        if (session == nullptr || session->getMode() != CRTPSession::kModeTCP)
            continue;
        CNewMutexGuard sessionGuard(*session->lock_);
        const int64_t now = OV_GetMilliseconds();
        if (now - session->lastPacedSend_ >= CRTPSession::kPacingMs) {
            session->lastPacedSend_ = now;
            while (session->handOverFrontTCP())
                ++work;
        }
        for (int32_t id :
             {CRTPSession::kRTPServer, CRTPSession::kRTCPServer, CRTPSession::kRTPClient, CRTPSession::kRTCPClient}) {
            ITPObject* t = session->getTransport(id);
            if (t != nullptr)
                work += t->handleFdSets(readyCount, &readReady, &writeReady, rebuild);
        }
        if (session->transportsChanged_) {
            session->transportsChanged_ = false;
            rebuild = 1;
        }
    }
    if (rebuild != 0)
        rebuildLocked();
    return work > 0 ? 0 : 1;
}
