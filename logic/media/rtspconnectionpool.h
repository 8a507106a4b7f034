// The RTSP connections of one processor: one CRTSPClientCommMdl per set of media server addresses,
// created and started on first use, found again by key or by address set, and dropped when the
// media server is reported gone. Every connection answers the pool's owner. Live view, playback and
// talk each keep one; alarm video and the TV wall are meant to keep theirs the same way.
//
// Threads: Acquire, Drop, StartAll, StopAll and Clear run on the owner's thread. Send, Has and
// Count may be called from any thread: the table is guarded, and a connection is never deleted
// while a request is handed to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "logic/media/rtspaddresslist.h"
#include "logic/media/rtspclientcommmdl.h"

class CRtspConnectionPool {
public:
    explicit CRtspConnectionPool(CProcessorBase* owner);
    ~CRtspConnectionPool();
    CRtspConnectionPool(const CRtspConnectionPool&) = delete;
    CRtspConnectionPool& operator=(const CRtspConnectionPool&) = delete;

    // The connection of the address set: an existing one whose addresses match, else a new one
    // (started at once). Returns its key.
    int64_t Acquire(const RtspAddressList& addresses);
    // The key of the connection whose addresses match; 0 when none.
    int64_t FindMatching(const RtspAddressList& addresses) const;
    bool Has(int64_t key) const;
    // The server address the connection is (or was last) connected to; false when there is no
    // such connection.
    bool CurrentAddress(int64_t key, char* out, size_t size) const;
    // Hands msg (a request 1904-1907) to the connection of key, numbered from the owner's counter
    // and kept pending with the owner, so that its answer comes back to the owner. Returns the
    // sequence number, or -1 when the connection is gone.
    int32_t Send(int64_t key, LOGIC_MESSAGE msg);
    // Stops and deletes the connection of key (no answer comes from it afterwards).
    void Drop(int64_t key);
    void StartAll();
    void StopAll();
    // Stops and deletes every connection.
    void Clear();
    size_t Count() const;

private:
    CProcessorBase* owner_;    // not owned
    mutable std::mutex lock_;  // guards connections_ against Send and the readers on other threads
    std::map<int64_t, std::unique_ptr<CRTSPClientCommMdl>> connections_;
};
