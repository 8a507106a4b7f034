/*
 * Runs device sessions over TCP: a login opens a socket, wraps it in a CDevLink and starts its
 * reader thread, and the login's streams then share that connection, told apart by id. A request
 * is sent on the caller's thread, which sleeps until the reader files the answer under the
 * request's id; stream data goes from the reader straight to the registered call-back. CDevClient
 * maps handles to links under lock_, and releases that lock before it waits on the network. A
 * stream is registered before its start request goes out, so data that comes early has a place to
 * go.
 */
#include "platform/devsdk/devclient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <thread>

#include "base/log/clogger.h"

namespace devsdk {

using devwire::Message;
using devwire::MsgType;

namespace {

// Atomic because they may be changed while other threads log in or wait; a wait already running
// keeps the value it began with.
std::atomic<int32_t> g_connectMs{kDefaultConnectMs};
std::atomic<int32_t> g_answerMs{kDefaultAnswerMs};
// Data that arrives before a stream has its call-back is kept up to this size.
constexpr size_t kMaxEarlyData = 4u * 1024u * 1024u;

// Returns a connected, blocking socket that the caller must close, or -1. The address has to be
// dotted IPv4, as inet_pton looks up no host names.
int ConnectTo(const std::string& address, int32_t port, int32_t timeoutMs)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    // Checked before a socket exists, so there is nothing to close. The range test matters because
    // the cast above would turn 65536 into port 0.
    if (port <= 0 || port > 65535 || inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
        return -1;
    }
    // Opened non-blocking so that connect returns at once and the poll below can enforce
    // timeoutMs.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
        if (errno != EINPROGRESS) {
            ::close(fd);
            return -1;
        }
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof(err);
        // A failed connect also makes the socket writable, so poll alone proves nothing; SO_ERROR
        // tells whether the connection really stands.
        if (::poll(&p, 1, timeoutMs) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            ::close(fd);
            return -1;
        }
    }
    // Back to blocking mode: Send counts any error but EINTR as failure and would give up on a
    // momentarily full send buffer.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Sends small requests at once instead of letting the kernel hold them back to join them with
    // later ones.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    timeval tv{5, 0};  // a device that stops reading must not hold a sender for ever
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
    return fd;
}

}  // namespace

void SetTimeouts(int32_t connectMs, int32_t answerMs)
{
    g_connectMs = connectMs;
    g_answerMs = answerMs;
}

namespace {

// Uses the steady clock, so setting the system time can't make a connection look silent.
int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// One connection to a device with its reader thread.
class CDevLink : public std::enable_shared_from_this<CDevLink> {
public:
    CDevLink(int fd, std::string address, int32_t port, int32_t login)
        : fd_(fd), address_(std::move(address)), port_(port), login_(login)
    {
    }
    // The socket is closed here and not in Close: the reader holds a reference to the link, so the
    // descriptor number can't be reused while that thread still polls it.
    ~CDevLink()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    // Call once, on a link already owned by a shared_ptr, as shared_from_this throws otherwise.
    // lost_ is stored before the thread exists, so the reader needs no lock for it.
    void Start(LostFn lost)
    {
        lost_ = std::move(lost);
        // The thread keeps the link alive until it ends, also when it is the one that closes it.
        std::shared_ptr<CDevLink> self = shared_from_this();
        thread_ = std::thread([self] { self->ReadLoop(); });
    }

    // Stops the reader; no call-back runs after it returns (unless called from one).
    void Close()
    {
        // Set before the shutdown that wakes the reader; in the other order the reader could take
        // its end for a lost connection and report it.
        closing_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        if (!thread_.joinable()) {
            return;
        }
        // A thread can't join itself. Detached, it runs to its end on its own reference to the
        // link.
        if (std::this_thread::get_id() == thread_.get_id()) {
            thread_.detach();
        } else {
            thread_.join();
        }
    }

    // A snapshot only: the connection can go right after, so callers still have to handle a
    // failing request.
    bool Alive() const { return !lostFlag_ && !closing_; }

    bool Send(MsgType type, uint32_t id, const std::vector<uint8_t>& body)
    {
        const std::vector<uint8_t> bytes = devwire::Encode(type, id, body);
        // Held for the whole message, since send may take just part of it and another thread's
        // bytes would land in the middle.
        std::lock_guard<std::mutex> guard(sendLock_);
        size_t at = 0;
        while (at < bytes.size()) {
            // MSG_NOSIGNAL makes a closed connection an error here instead of a SIGPIPE that ends
            // the process.
            const ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            // The five-second send limit set in ConnectTo also ends here, as an EAGAIN failure.
            if (n <= 0) {
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                return false;
            }
            at += static_cast<size_t>(n);
        }
        return true;
    }

    // Sends a request and waits for its answer; the answer's body (status first) or false.
    bool Request(MsgType type, const std::vector<uint8_t>& body, int32_t timeoutMs, std::vector<uint8_t>* answer,
                 uint32_t* status)
    {
        if (std::this_thread::get_id() == thread_.get_id()) {
            // Asked from inside a call-back: the answer would come through this very thread, so
            // the request goes out unanswered (its answer is dropped when it comes).
            const uint32_t id = nextLoose_--;
            *status = Send(type, id, body) ? static_cast<uint32_t>(devwire::kOk) : static_cast<uint32_t>(kLost);
            // Success with an empty body means sent, not confirmed, so callers that read fields
            // must cope with finding none.
            answer->clear();
            return *status == devwire::kOk;
        }
        uint32_t id;
        {
            std::lock_guard<std::mutex> guard(waitLock_);
            id = nextRequest_++;
            // Registered before sending, because the answer may arrive before Send returns and
            // Dispatch drops answers whose id it doesn't find.
            waiting_[id] = Waiter{};
        }
        if (!Alive() || !Send(type, id, body)) {
            std::lock_guard<std::mutex> guard(waitLock_);
            waiting_.erase(id);
            *status = kLost;
            return false;
        }
        std::unique_lock<std::mutex> lock(waitLock_);
        // All waiters share one condition variable, so each wake-up checks this request's own
        // entry. Loss of the connection ends the wait early.
        const bool done = answered_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                             [&] { return waiting_[id].done || lostFlag_; });
        Waiter w = std::move(waiting_[id]);
        // From here on a late answer finds no entry and is dropped.
        waiting_.erase(id);
        // Three outcomes: a time-out leaves done false and gives kNoAnswer; a loss gives done
        // without w.done, hence kLost; an answer filed just before the loss still counts.
        if (!done || !w.done) {
            *status = done ? kLost : kNoAnswer;
            return false;
        }
        devwire::Reader r(w.body);
        if (!r.U32(status)) {
            *status = kLost;
            return false;
        }
        *answer = std::move(w.body);
        // On a refusal the caller gets false, but also the device's status and the body.
        return *status == devwire::kOk;
    }

    // live: a live stream, whose device sends without pause; while one runs, a connection that
    // stays silent for the silence limit is taken as lost.
    void AddStream(uint32_t id, DataFn data, PosFn pos, bool live)
    {
        std::lock_guard<std::mutex> guard(sinkLock_);
        Sink& s = sinks_[id];
        s.data = std::move(data);
        s.pos = std::move(pos);
        s.live = live;
        // Restarts the silence clock. Without it, a connection that had been idle for 20 s would
        // be dropped soon after its first live stream was added.
        lastReceiveMs_ = SteadyMs();
    }

    void SetData(uint32_t id, DataFn data)
    {
        std::vector<std::vector<uint8_t>> early;
        std::unique_lock<std::mutex> dispatch(dispatchLock_, std::defer_lock);
        // On the reader thread this call comes from inside a call-back, where Dispatch already
        // holds the lock; locking it again would deadlock.
        if (std::this_thread::get_id() != thread_.get_id()) {
            dispatch.lock();  // keep the order: early data before anything the reader gets next
        }
        {
            std::lock_guard<std::mutex> guard(sinkLock_);
            auto it = sinks_.find(id);
            if (it == sinks_.end()) {
                return;
            }
            // The call-back is stored and the early blocks are taken under one hold of sinkLock_,
            // so no block is delivered twice or left behind. An empty call-back discards the
            // blocks taken, and later data is held again.
            it->second.data = data;
            early.swap(it->second.early);
            it->second.earlyBytes = 0;
        }
        if (data) {
            for (const auto& block : early) {
                // Runs without sinkLock_, so the call-back may itself replace or remove the
                // stream. The first byte of a block is the data type, hence the + 1 and - 1.
                data(static_cast<int32_t>(id), block[0], block.data() + 1, static_cast<uint32_t>(block.size() - 1));
            }
        }
    }

    void RemoveStream(uint32_t id)
    {
        {
            std::lock_guard<std::mutex> guard(sinkLock_);
            // Erased before the wait below: a message dispatched later finds no sink, and one that
            // already copied its call-back still holds dispatchLock_. Waiting first would let a
            // new call-back slip in between.
            sinks_.erase(id);
        }
        if (std::this_thread::get_id() != thread_.get_id()) {
            // Wait for a call-back that is running now.
            std::lock_guard<std::mutex> wait(dispatchLock_);
        }
    }

    int32_t login() const { return login_; }

private:
    // One request in flight; the entry lives from before the send until Request picks it up or
    // gives up.
    struct Waiter {
        bool done = false;
        std::vector<uint8_t> body;
    };
    // Where a stream's messages go. While data is empty, blocks collect in early.
    struct Sink {
        DataFn data;
        PosFn pos;
        std::vector<std::vector<uint8_t>> early;  // data type byte, then the data
        // Counts the data alone, without the type byte in front of each block.
        size_t earlyBytes = 0;
        bool live = false;
    };

    // A live stream runs and nothing came for the silence limit: the device is gone without a word.
    bool FellSilent()
    {
        std::lock_guard<std::mutex> guard(sinkLock_);
        // Without a live stream, quiet is normal, for instance on a login with nothing running, so
        // it doesn't count as loss.
        bool live = false;
        for (const auto& [id, sink] : sinks_) {
            live = live || sink.live;
        }
        return live && SteadyMs() - lastReceiveMs_.load() >= kSilenceMs;
    }

    // Body of the reader thread. However the loop ends, the steps after it release the waiting
    // requests and, unless this side closed the link, report the loss.
    void ReadLoop()
    {
        pthread_setname_np(pthread_self(), "devsdk-link");
        devwire::MessageParser parser;
        std::vector<uint8_t> chunk(64 * 1024);
        Message msg;
        bool ok = true;
        while (ok && !closing_) {
            pollfd p{fd_, POLLIN, 0};
            // Waking at least every 200 ms lets the loop notice closing_ and check for silence
            // when no data comes.
            const int r = ::poll(&p, 1, 200);
            if (r <= 0) {
                if (FellSilent()) {
                    QEL_LOG(LOG_WARNING, "devsdk: %s:%d fell silent, connection dropped", address_.c_str(), port_);
                    break;
                }
                continue;
            }
            const ssize_t n = ::recv(fd_, chunk.data(), chunk.size(), 0);
            // Zero means that the device closed the connection or that Close shut the socket down;
            // closing_ tells the two apart below.
            if (n <= 0) {
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                break;
            }
            lastReceiveMs_ = SteadyMs();
            parser.Feed(chunk.data(), static_cast<size_t>(n));
            // One chunk can complete several messages, so all of them are handled before the next
            // read.
            while (parser.Next(&msg)) {
                Dispatch(msg);
            }
            // After a bad message the start of the next one can't be found in the byte stream, so
            // the connection is given up.
            if (parser.Failed()) {
                QEL_LOG(LOG_WARNING, "devsdk: bad message from %s:%d, connection dropped", address_.c_str(), port_);
                ok = false;
            }
        }
        {
            std::lock_guard<std::mutex> guard(waitLock_);
            // Set under waitLock_ because a waiter that has just checked the flag and is about to
            // sleep would otherwise miss the notification.
            lostFlag_ = true;
        }
        answered_.notify_all();
        if (!closing_ && lost_) {
            QEL_LOG(LOG_INFO, "devsdk: connection to %s:%d lost", address_.c_str(), port_);
            // Told on a thread of its own: the owner may be closing this link right now and wait for
            // this thread, while its disconnect handling waits for the owner's lock.
            std::thread([lost = lost_, login = login_, address = address_, port = port_] {
                pthread_setname_np(pthread_self(), "devsdk-lost");
                // Works on copies, so the link may be gone by the time this runs.
                lost(login, address, port);
            }).detach();
        }
    }

    void Dispatch(const Message& msg)
    {
        // Answers are filed for the thread sleeping in Request. An unknown id belongs to a request
        // that timed out or was sent from a call-back.
        if (msg.type == MsgType::Answer) {
            std::lock_guard<std::mutex> guard(waitLock_);
            auto it = waiting_.find(msg.id);
            if (it != waiting_.end()) {
                it->second.done = true;
                it->second.body = msg.body;
                answered_.notify_all();
            }
            return;
        }
        if (msg.type != MsgType::Data && msg.type != MsgType::Position) {
            return;
        }
        devwire::Reader r(msg.body);
        // Held from before the sink lookup until the call-back returns; RemoveStream relies on
        // this to know that no call-back is still running.
        std::lock_guard<std::mutex> dispatch(dispatchLock_);
        DataFn data;
        PosFn pos;
        {
            std::lock_guard<std::mutex> guard(sinkLock_);
            auto it = sinks_.find(msg.id);
            if (it == sinks_.end()) {
                return;
            }
            if (msg.type == MsgType::Data && !it->second.data) {
                uint32_t type = 0;
                size_t length = 0;
                const uint8_t* bytes = r.U32(&type) ? r.Rest(&length) : nullptr;
                // Once the limit is reached the new block is dropped and the older ones stay. With
                // 4194000 bytes held, 1000 more would pass 4194304 and are not kept.
                if (bytes != nullptr && it->second.earlyBytes + length <= kMaxEarlyData) {
                    std::vector<uint8_t> block(1 + length);
                    block[0] = static_cast<uint8_t>(type);
                    std::memcpy(block.data() + 1, bytes, length);
                    it->second.early.push_back(std::move(block));
                    it->second.earlyBytes += length;
                }
                return;
            }
            // Copied so that sinkLock_ is free during the call-back, which may then call SetData
            // or RemoveStream on this link.
            data = it->second.data;
            pos = it->second.pos;
        }
        if (msg.type == MsgType::Data) {
            uint32_t type = 0;
            size_t length = 0;
            if (r.U32(&type)) {
                const uint8_t* bytes = r.Rest(&length);
                data(static_cast<int32_t>(msg.id), type, bytes, static_cast<uint32_t>(length));
            }
        } else if (pos) {
            int64_t total = 0;
            int64_t position = 0;
            if (r.I64(&total) && r.I64(&position)) {
                pos(static_cast<int32_t>(msg.id), total, position);
            }
        }
    }

    int fd_;
    std::string address_;
    int32_t port_;
    int32_t login_;
    LostFn lost_;
    std::thread thread_;
    std::atomic<bool> closing_{false};
    // Keeps messages from different threads whole on the wire.
    std::mutex sendLock_;
    std::atomic<uint32_t> nextLoose_{0xFFFFFFFFu};  // ids of unanswered requests count down
    std::mutex waitLock_;
    std::condition_variable answered_;
    std::atomic<bool> lostFlag_{false};   // set under waitLock_ (so waiters see it), read by Alive
    // Counts up from 1 while nextLoose_ counts down from the top, so the two kinds of request draw
    // ids from opposite ends.
    uint32_t nextRequest_ = 1;            // guarded by waitLock_
    std::map<uint32_t, Waiter> waiting_;  // guarded by waitLock_
    std::mutex dispatchLock_;             // held while a call-back runs
    // When both are needed it is taken after dispatchLock_; taking them the other way round could
    // deadlock with Dispatch.
    std::mutex sinkLock_;
    std::map<uint32_t, Sink> sinks_;  // guarded by sinkLock_
    // Written by the reader and by AddStream on a caller's thread, hence atomic.
    std::atomic<int64_t> lastReceiveMs_{SteadyMs()};
};

CDevClient::CDevClient(devwire::Dialect dialect, int32_t firstHandle)
    : dialect_(dialect), firstHandle_(firstHandle), nextHandle_(firstHandle)
{
}

CDevClient::~CDevClient()
{
    Cleanup();
}

void CDevClient::SetLostFn(LostFn fn)
{
    std::lock_guard<std::mutex> guard(lock_);
    lostFn_ = std::move(fn);
}

int32_t CDevClient::NextHandle()
{
    // Under lock_. Handles are not reused while in use.
    for (;;) {
        const int32_t h = nextHandle_;
        // Wraps before the int32 can overflow, back to the first handle and not to 0, which may
        // not be valid for this client.
        nextHandle_ = nextHandle_ == INT32_MAX ? firstHandle_ : nextHandle_ + 1;
        // Logins and streams draw from one sequence, so a number in use as one is not given out as
        // the other.
        if (logins_.count(h) == 0 && streams_.count(h) == 0) {
            return h;
        }
    }
}

// Null for an unknown handle and for a login still under way. The returned pointer keeps the link
// alive even if another thread logs out meanwhile.
std::shared_ptr<CDevLink> CDevClient::LinkOf(int32_t login)
{
    std::lock_guard<std::mutex> guard(lock_);
    auto it = logins_.find(login);
    return it == logins_.end() ? nullptr : it->second;
}

int32_t CDevClient::Login(const std::string& address, int32_t port, const std::string& user,
                          const std::string& password, LoginInfo* info, uint32_t* status)
{
    const int fd = ConnectTo(address, port, g_connectMs);
    if (fd < 0) {
        *status = kConnectFailed;
        return -1;
    }
    int32_t handle;
    LostFn lost;
    {
        std::lock_guard<std::mutex> guard(lock_);
        handle = NextHandle();
        // The null entry keeps NextHandle from giving the number out again; until the real link is
        // stored, LinkOf finds nothing and Logout refuses the handle.
        logins_[handle] = nullptr;  // reserved while logging in
    }
    auto link = std::make_shared<CDevLink>(fd, address, port, handle);
    // The lost call-back looks the current one up, so SetLostFn may come later.
    link->Start([this](int32_t login, const std::string& a, int32_t p) {
        LostFn fn;
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto it = logins_.find(login);
            // The login failed or was logged out before this thread ran, so there is no loss to
            // report.
            if (it == logins_.end()) {
                return;
            }
            fn = lostFn_;
        }
        // Called after lock_ is released, so the owner may use this client from within the
        // call-back.
        if (fn) {
            fn(login, a, p);
        }
    });
    devwire::Writer w;
    w.U32(dialect_).Str(user).Str(password);
    std::vector<uint8_t> answer;
    // The reader must already be running, as the answer comes through it. On failure the link is
    // closed before the reserved handle is freed, so its reader can't outlast the reservation.
    if (!link->Request(MsgType::Login, w.Take(), g_answerMs, &answer, status)) {
        link->Close();
        std::lock_guard<std::mutex> guard(lock_);
        logins_.erase(handle);
        return -1;
    }
    devwire::Reader r(answer);
    uint32_t ignored = 0;
    LoginInfo got;
    // The leading status was already judged by Request and is skipped. Fields go into a local
    // first, so *info stays untouched if the answer is too short.
    if (!r.U32(&ignored) || !r.U32(&got.channels) || !r.U32(&got.startChannel) || !r.Str(&got.serial, 47)) {
        link->Close();
        std::lock_guard<std::mutex> guard(lock_);
        logins_.erase(handle);
        *status = devwire::kBadRequest;
        return -1;
    }
    if (info != nullptr) {
        *info = got;
    }
    std::lock_guard<std::mutex> guard(lock_);
    // From this point other methods can reach the link by its handle.
    logins_[handle] = link;
    return handle;
}

bool CDevClient::IsLoggedIn(int32_t login)
{
    std::shared_ptr<CDevLink> link = LinkOf(login);
    return link != nullptr && link->Alive();
}

bool CDevClient::Logout(int32_t login)
{
    std::shared_ptr<CDevLink> link;
    std::vector<int32_t> gone;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = logins_.find(login);
        if (it == logins_.end() || it->second == nullptr) {
            return false;
        }
        link = it->second;
        // Taken out of the map before any network traffic: a second Logout gets false, and only
        // one caller closes the link.
        logins_.erase(it);
        for (auto s = streams_.begin(); s != streams_.end();) {
            if (s->second.login == login) {
                s = streams_.erase(s);
            } else {
                ++s;
            }
        }
    }
    uint32_t status = 0;
    std::vector<uint8_t> answer;
    if (link->Alive()) {
        // A courtesy with at most one second to wait; the result is ignored because the connection
        // is closed next either way.
        link->Request(MsgType::Logout, {}, 1000, &answer, &status);
    }
    link->Close();
    return true;
}

bool CDevClient::Query(int32_t login, uint32_t channel, uint32_t kind, int64_t start, int64_t end,
                       const std::string& card, uint32_t max, int32_t timeoutMs, std::vector<devwire::RecordItem>* out,
                       uint32_t* status)
{
    // Emptied first, so no failure leaves results of an earlier query behind.
    out->clear();
    std::shared_ptr<CDevLink> link = LinkOf(login);
    if (link == nullptr) {
        *status = kBadHandle;
        return false;
    }
    devwire::Writer w;
    w.U32(channel).U32(kind).I64(start).I64(end).Str(card).U32(max);
    std::vector<uint8_t> answer;
    if (!link->Request(MsgType::Query, w.Take(), timeoutMs > 0 ? timeoutMs : g_answerMs.load(), &answer, status)) {
        return false;
    }
    devwire::Reader r(answer);
    uint32_t ignored = 0;
    uint32_t count = 0;
    if (!r.U32(&ignored) || !r.U32(&count)) {
        *status = devwire::kBadRequest;
        return false;
    }
    // Reads no more than max records, even if the device announces more. With count 50 and max 20
    // it stops after 20.
    for (uint32_t i = 0; i < count && i < max; ++i) {
        devwire::RecordItem item;
        if (!devwire::ReadRecord(r, &item)) {
            // All or nothing: one unreadable record discards those read before it.
            out->clear();
            *status = devwire::kBadRequest;
            return false;
        }
        out->push_back(std::move(item));
    }
    return true;
}

int32_t CDevClient::StartStream(int32_t login, MsgType type, const std::vector<uint8_t>& params, DataFn data, PosFn pos,
                                int64_t* total, uint32_t* status)
{
    std::shared_ptr<CDevLink> link = LinkOf(login);
    if (link == nullptr) {
        *status = kBadHandle;
        return -1;
    }
    int32_t handle;
    {
        std::lock_guard<std::mutex> guard(lock_);
        handle = NextHandle();
        // The handle doubles as the id on the wire. The matching stop message is chosen now, so
        // StopStream need not know what kind of stream it ends.
        streams_[handle] = Stream{login, static_cast<uint32_t>(handle),
                                  type == MsgType::LiveStart ? MsgType::LiveStop : MsgType::PlayStop};
    }
    // Before the start request, because the device may send data right behind its answer and
    // Dispatch drops messages for unknown streams.
    link->AddStream(static_cast<uint32_t>(handle), std::move(data), std::move(pos), type == MsgType::LiveStart);
    devwire::Writer w;
    w.U32(static_cast<uint32_t>(handle)).Bytes(params.data(), params.size());
    std::vector<uint8_t> answer;
    if (!link->Request(type, w.Take(), g_answerMs, &answer, status)) {
        // Also waits for a call-back that is already running, so on -1 the caller may free what it
        // uses, unless it is itself on the reader thread.
        link->RemoveStream(static_cast<uint32_t>(handle));
        std::lock_guard<std::mutex> guard(lock_);
        streams_.erase(handle);
        return -1;
    }
    devwire::Reader r(answer);
    uint32_t ignored = 0;
    int64_t bytes = 0;
    r.U32(&ignored);
    // Live streams have no total. If the value is missing for another kind, *total is left as it
    // was and the stream still counts as started.
    if (type != MsgType::LiveStart && r.I64(&bytes) && total != nullptr) {
        *total = bytes;
    }
    return handle;
}

// Both lookups happen under one hold of lock_, so a Logout can't come between finding the stream
// and finding its login.
std::shared_ptr<CDevLink> CDevClient::LinkOfStream(int32_t stream, uint32_t* wireId)
{
    std::lock_guard<std::mutex> guard(lock_);
    auto it = streams_.find(stream);
    if (it == streams_.end()) {
        return nullptr;
    }
    auto l = logins_.find(it->second.login);
    *wireId = it->second.wireId;
    return l == logins_.end() ? nullptr : l->second;
}

bool CDevClient::SetDataFn(int32_t stream, DataFn data)
{
    uint32_t id = 0;
    std::shared_ptr<CDevLink> link = LinkOfStream(stream, &id);
    if (link == nullptr) {
        return false;
    }
    link->SetData(id, std::move(data));
    return true;
}

bool CDevClient::StopStream(int32_t stream)
{
    std::shared_ptr<CDevLink> link;
    Stream s;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = streams_.find(stream);
        if (it == streams_.end()) {
            return false;
        }
        s = it->second;
        // Removed first, so of two threads stopping the same stream one gets false.
        streams_.erase(it);
        auto l = logins_.find(s.login);
        link = l == logins_.end() ? nullptr : l->second;
    }
    // The login is already gone and its connection with it, so nothing is left to stop.
    if (link == nullptr) {
        return true;
    }
    // Done before the stop request, so the call-back guarantee holds even if the device goes on
    // sending or doesn't answer.
    link->RemoveStream(s.wireId);
    if (link->Alive()) {
        devwire::Writer w;
        w.U32(s.wireId);
        std::vector<uint8_t> answer;
        uint32_t status = 0;
        link->Request(s.stopType, w.Take(), g_answerMs, &answer, &status);
    }
    return true;
}

bool CDevClient::Control(int32_t stream, devwire::PlayCommand command, int64_t value, int64_t* out, uint32_t* status)
{
    uint32_t id = 0;
    std::shared_ptr<CDevLink> link = LinkOfStream(stream, &id);
    if (link == nullptr) {
        *status = kBadHandle;
        return false;
    }
    devwire::Writer w;
    w.U32(id).U32(command).I64(value);
    std::vector<uint8_t> answer;
    if (!link->Request(MsgType::PlayControl, w.Take(), g_answerMs, &answer, status)) {
        return false;
    }
    devwire::Reader r(answer);
    uint32_t ignored = 0;
    int64_t v = 0;
    // *out is written only when the answer carries a value; set it beforehand if the difference
    // matters.
    if (r.U32(&ignored) && r.I64(&v) && out != nullptr) {
        *out = v;
    }
    return true;
}

void CDevClient::Cleanup()
{
    // The handles are collected first because Logout takes lock_ itself and removes entries from
    // the map being walked.
    std::vector<int32_t> logins;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const auto& [handle, link] : logins_) {
            // Logins still under way have no link yet and are passed over.
            if (link != nullptr) {
                logins.push_back(handle);
            }
        }
    }
    for (int32_t login : logins) {
        Logout(login);
    }
}

}  // namespace devsdk
