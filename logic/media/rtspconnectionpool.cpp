/*
 * Keeps a mutex-guarded table of running connections by key and routes the owner's requests into
 * their queues. Acquire reuses or starts a connection and yields the key that Send, Has,
 * CurrentAddress and Drop take. Removal moves connections out of the table under the lock and
 * destroys them after it is released.
 */
#include "logic/media/rtspconnectionpool.h"

#include <utility>

#include "base/ov_api/ov_string.h"

CRtspConnectionPool::CRtspConnectionPool(CProcessorBase* owner) : owner_(owner) {}

CRtspConnectionPool::~CRtspConnectionPool()
{
    Clear();
}

// Search and insert lock separately, so two concurrent calls could both create a connection;
// running on the owner's thread alone prevents that.
int64_t CRtspConnectionPool::Acquire(const RtspAddressList& addresses)
{
    const int64_t found = FindMatching(addresses);
    if (found != 0) {
        return found;
    }
    auto created = std::make_unique<CRTSPClientCommMdl>(NextRtspConnectionKey(), 0, owner_);
    created->SetAddresses(addresses);
    created->start();
    const int64_t key = created->Key();
    std::lock_guard<std::mutex> guard(lock_);
    connections_[key] = std::move(created);
    return key;
}

int64_t CRtspConnectionPool::FindMatching(const RtspAddressList& addresses) const
{
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& [key, connection] : connections_) {
        if (connection->Matches(addresses) != 0) {
            return key;
        }
    }
    return 0;
}

bool CRtspConnectionPool::Has(int64_t key) const
{
    std::lock_guard<std::mutex> guard(lock_);
    return connections_.count(key) != 0;
}

bool CRtspConnectionPool::CurrentAddress(int64_t key, char* out, size_t size) const
{
    std::lock_guard<std::mutex> guard(lock_);
    auto it = connections_.find(key);
    if (it == connections_.end()) {
        return false;
    }
    // size must be at least 1, because size - 1 is the copy limit.
    OV_CopyStringN(out, size, it->second->CurrentAddress(), size - 1);
    return true;
}

int32_t CRtspConnectionPool::Send(int64_t key, LOGIC_MESSAGE msg)
{
    // Held until the message is queued, so Drop cannot delete the connection in between.
    std::lock_guard<std::mutex> guard(lock_);
    auto it = connections_.find(key);
    if (it == connections_.end()) {
        return -1;
    }
    msg.dst.key = key;
    msg.kind = LK_REQUEST;
    msg.seq = owner_->NextSeq();
    // Stored before the hand-over, since the connection's thread may answer at once and the owner
    // must then find the request.
    owner_->StorePending(msg);
    it->second->PutMessage(msg);
    return msg.seq;
}

void CRtspConnectionPool::Drop(int64_t key)
{
    std::unique_ptr<CRTSPClientCommMdl> gone;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = connections_.find(key);
        if (it == connections_.end()) {
            return;
        }
        gone = std::move(it->second);
        connections_.erase(it);
    }
    // Destroyed outside the lock: stopping waits for the connection's thread.
}

void CRtspConnectionPool::StartAll()
{
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& [key, connection] : connections_) {
        connection->start();
    }
}

// Stopped connections stay in the table under their keys, so StartAll can start them again.
void CRtspConnectionPool::StopAll()
{
    std::lock_guard<std::mutex> guard(lock_);
    for (auto& [key, connection] : connections_) {
        connection->stop();
    }
}

void CRtspConnectionPool::Clear()
{
    // Declared outside the locked block, so the connections are destroyed after the lock is
    // released.
    std::map<int64_t, std::unique_ptr<CRTSPClientCommMdl>> gone;
    {
        std::lock_guard<std::mutex> guard(lock_);
        gone.swap(connections_);
    }
}

size_t CRtspConnectionPool::Count() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return connections_.size();
}
