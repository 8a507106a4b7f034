/*
 * Answers RTSP requests and sends RTP streams from one thread that runs Pass in a loop between
 * Start and Stop. Pass polls the sockets, gives complete requests to Handle, learns where the
 * media clients are, then calls Tick, which sends the frames that have come due. SETUP makes a
 * session and its sockets, but media flows only after PLAY and once the client has connected (TCP)
 * or sent its tunnel packet (UDP). Connections, sessions and clips belong to that thread and have
 * no lock; Control and the reading methods reach it through the locked fields and an atomic.
 */
#include "tools/simplatform/simmedia.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "platform/stream/streamframe.h"
#include "tools/simplatform/orggenerator.h"
#include "tools/simplatform/simplayback.h"
#include "tools/simplatform/simtalk.h"
#include "tools/simplatform/testpattern.h"

namespace {

// The most that follows the RTP header and extension in a packet; a session's stream head counts
// towards it.
constexpr size_t kRtpPayload = 1400;
constexpr size_t kMaxTcpQueued = 4 * 1024 * 1024;
constexpr uint8_t kPayloadType = 96;

// For pacing: the steady clock does not jump when the system time is set. Times shown in pictures
// come from WallMs instead.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t WallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

sockaddr_in Loopback(const std::string& address, int32_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    return sa;
}

// Tells which port the system picked for a socket bound to port 0.
int32_t BoundPort(int fd)
{
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
}

int OpenSocket(int type, const std::string& address, int32_t port)
{
    // Non-blocking, because one thread serves every socket and must not wait on one of them.
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    // Address reuse only for a port given by number (the RTSP port again soon after a restart). A
    // port the system picks (0) for a socket that allows reuse may be one another such socket
    // already has: the two would share it, and a datagram to it (a client's tunnel packet) would
    // reach only one of them.
    if (port != 0) {
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    }
    sockaddr_in sa = Loopback(address, port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 ||
        (type == SOCK_STREAM && ::listen(fd, 16) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void CloseFd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

std::string Header(const std::string& request, const char* name)
{
    // The line break in front makes the name match only at the start of a header line, never
    // within the request line or a value. Case matters; a missing header gives an empty text.
    const std::string key = std::string("\r\n") + name + ":";
    size_t at = request.find(key);
    if (at == std::string::npos) {
        return "";
    }
    at += key.size();
    const size_t end = request.find("\r\n", at);
    std::string value = request.substr(at, end - at);
    const size_t first = value.find_first_not_of(' ');
    return first == std::string::npos ? "" : value.substr(first);
}

}  // namespace

struct CSimMedia::Impl {
    // The descriptors are plain numbers with no destructor behind them: a session must go through
    // CloseSession before it is erased, or its sockets stay open.
    struct Session {
        uint32_t id = 0;
        std::string camera;
        bool tcp = false;
        int rtpFd = -1;  // UDP: the RTP server socket; TCP: the listening socket
        int rtcpFd = -1;
        int dataFd = -1;  // TCP: the client's RTP connection
        sockaddr_in client{};
        bool haveClient = false;
        bool playing = false;
        int64_t startMs = 0;
        int64_t startWallMs = 0;  // the first picture's time (the wall clock at PLAY)
        // Counts the frame slots used since PLAY, skipped ones included, whereas frameSequence
        // counts the live pictures really sent.
        int64_t framesSent = 0;
        size_t clipIndex = 0;
        CPatternStream pattern;  // the live pictures by their time
        // Wraps from 65535 to 0 by its type, as RTP sequence numbers do. It is not reset by PLAY,
        // so numbers run on across a pause.
        uint16_t rtpSequence = 0;
        uint32_t frameSequence = 0;
        bool needKey = false;
        std::vector<uint8_t> head;           // the vendor's stream head in front of every block; empty for the maker's
        std::string out;                     // TCP bytes not yet sent
        std::shared_ptr<CSimTalkSink> talk;  // a talk session: the device's side of it
        bool talkHeard = false;              // its "heard" line was printed
        std::unique_ptr<CSimPlaybackStream> playback;  // a recording's stream instead of the live picture
        bool endSent = false;
    };
    // in collects bytes until a whole request is there; out holds answers the socket has not taken
    // yet.
    struct Connection {
        int fd = -1;
        std::string in;
        std::string out;
    };
    struct Fault {
        int code = 0;
        // The answers still to be given with code; a negative count never runs out, 0 means spent.
        int count = 0;
    };

    explicit Impl(CSimMedia& owner) : self(owner) {}

    CSimMedia& self;
    int listenFd = -1;
    std::vector<Connection> connections;
    std::map<uint32_t, Session> sessions;
    uint32_t nextSession = 1000;
    std::map<std::string, std::vector<EncodedFrame>> clips;
    std::mutex lock;  // guards faults, pending controls and the log
    std::map<std::string, Fault> faults;
    // Set by Control and carried out by the next Pass, so that sockets are closed by the thread
    // that polls them.
    bool dropAll = false;
    // "media-hold on": recorded streams send nothing until "media-hold off" (a test reads what a
    // client started with before its data comes).
    std::atomic<bool> holdPlayback{false};
    std::vector<std::string> log;
    std::vector<std::string> talkReports;
    std::vector<std::string> talksHeard;
    std::vector<std::string> talksEnded;  // devices whose talk the server ended, not yet told
    VideoProfile profile{};

    // Encodes a camera's clip at its first use and keeps it. An empty clip from a failed encoding
    // is kept too, so the error is printed once per camera and not tried again at each tick.
    // References stay valid, since a std::map does not move its entries.
    const std::vector<EncodedFrame>& ClipOf(const std::string& camera)
    {
        auto it = clips.find(camera);
        if (it == clips.end()) {
            std::string error;
            it =
                clips
                    .emplace(camera, EncodeTestClip(profile, self.config_.clipSeconds, camera, WallMs() / 1000, &error))
                    .first;
            if (it->second.empty()) {
                std::fprintf(stderr, "qel-simplatform: media %s: %s\n", camera.c_str(), error.c_str());
            }
        }
        return it->second;
    }

    // Ends the talk, closes the sockets and lowers the counters raised by PLAY and SETUP. It
    // leaves the map alone: the caller erases the entry afterwards, since a second call would
    // lower the session count again.
    void CloseSession(Session& s)
    {
        EndTalk(s);
        if (s.playing) {
            self.playing_.fetch_sub(1);
        }
        CloseFd(s.rtpFd);
        CloseFd(s.rtcpFd);
        CloseFd(s.dataFd);
        self.sessions_.fetch_sub(1);
    }

    // Returns the code to answer method with, or 0 for none, and uses up one count. After
    // "media-status PLAY 500 2" two PLAY requests get 500 and the third is handled normally.
    int FaultFor(const std::string& method)
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = faults.find(method);
        if (it == faults.end() || it->second.count == 0) {
            return 0;
        }
        if (it->second.count > 0) {
            --it->second.count;
        }
        return it->second.code;
    }

    // Only queues the answer; Pass sends it with Flush. extra must be empty or whole header lines,
    // each with its line break, because the blank line that ends the answer follows directly.
    static void Reply(Connection& c, int code, const std::string& cseq, const std::string& extra)
    {
        c.out += "RTSP/1.0 " + std::to_string(code) + (code == 200 ? " OK" : " Error") + "\r\nCSeq: " + cseq + "\r\n" +
                 extra + "\r\n";
    }

    // The request is logged first and then checked for a fault, so a refused request shows in the
    // log but changes no session. OPTIONS and SETUP need no session; any other method is answered
    // 454 without a known one, before the method itself is looked at.
    void Handle(Connection& c, const std::string& request)
    {
        std::istringstream first(request.substr(0, request.find("\r\n")));
        std::string method;
        std::string url;
        first >> method >> url;
        const std::string cseq = Header(request, "CSeq");
        {
            std::lock_guard<std::mutex> guard(lock);
            log.push_back(method + " " + url);
        }
        const int fault = FaultFor(method);
        if (fault != 0) {
            Reply(c, fault, cseq, "");
            return;
        }
        if (method == "OPTIONS") {
            Reply(c, 200, cseq, "Public: OPTIONS, SETUP, PLAY, PAUSE, TEARDOWN\r\n");
            return;
        }
        if (method == "SETUP") {
            Setup(c, url, cseq, Header(request, "Transport"));
            return;
        }
        const std::string sessionText = Header(request, "Session");
        // strtoul gives 0 for a missing header and stops at the first non-digit, so
        // "1000;timeout=60" finds session 1000. Ids start at 1000, so 0 finds none.
        auto it = sessions.find(static_cast<uint32_t>(std::strtoul(sessionText.c_str(), nullptr, 10)));
        if (it == sessions.end()) {
            Reply(c, 454, cseq, "");
            return;
        }
        Session& s = it->second;
        const std::string session = "Session: " + std::to_string(s.id) + "\r\n";
        // Done for a PLAY during play as well, so a client can send a new Range or Scale without
        // pausing. Clearing endSent lets a recording that had ended send again.
        if (method == "PLAY" && s.playback != nullptr) {
            s.playback->Play(Header(request, "Range"), Header(request, "Scale"), NowMs());
            s.endSent = false;
        }
        if (method == "PAUSE" && s.playback != nullptr) {
            s.playback->Pause();
        }
        if (method == "PLAY") {
            // Only the change from stopped to playing restarts the frame clock and raises the
            // counter; a repeated PLAY leaves a live stream undisturbed.
            if (!s.playing) {
                s.playing = true;
                s.startMs = NowMs();
                s.startWallMs = WallMs();
                s.framesSent = 0;
                s.needKey = true;
                // Pictures of copies follow only the picture sent before them: after a pause the
                // stream starts again on a key frame of the moment of PLAY.
                s.pattern = CPatternStream();
                self.playing_.fetch_add(1);
            }
            // The first packet of the range: packets sent before it still on their way are old.
            // The sequence goes first, for a client keeps only the first 63 characters of the value.
            Reply(
                c, 200, cseq,
                session + "Range: npt=now-\r\nRTP-Info: seq=" + std::to_string(s.rtpSequence) + ";url=" + url + "\r\n");
        } else if (method == "PAUSE") {
            // The sockets and the client's address are kept, so a later PLAY goes on without a new
            // SETUP. The check keeps a second PAUSE from lowering the counter twice.
            if (s.playing) {
                s.playing = false;
                self.playing_.fetch_sub(1);
            }
            Reply(c, 200, cseq, session);
        } else if (method == "TEARDOWN") {
            // s refers into the map and is gone after erase; the answer uses the session text made
            // before.
            CloseSession(s);
            sessions.erase(it);
            Reply(c, 200, cseq, session);
        } else {
            Reply(c, 405, cseq, "");
        }
    }

    // A line once the talk has brought a second of sound (while it goes on: its report comes at
    // its end).
    void NoteTalkHeard(Session& s)
    {
        // Prints and records once per talk. s.talk must not be null here.
        if (s.talkHeard || s.talk->Samples() < static_cast<size_t>(kSimTalkRate)) {
            return;
        }
        s.talkHeard = true;
        std::printf("qel-simplatform: talk %s heard\n", s.talk->Target().c_str());
        std::fflush(stdout);
        std::lock_guard<std::mutex> guard(lock);
        talksHeard.push_back(s.talk->Target());
    }

    // The talk's report, once, when its client goes or the session ends.
    void EndTalk(Session& s)
    {
        if (s.talk == nullptr) {
            return;
        }
        const std::string report = s.talk->Report();
        std::printf("qel-simplatform: %s\n", report.c_str());
        std::fflush(stdout);
        std::lock_guard<std::mutex> guard(lock);
        talkReports.push_back(report);
        // Clearing talk makes later calls do nothing: a client that disconnects and is torn down
        // afterwards yields one report, not two.
        s.talk = nullptr;
    }

    // Finds out from the URL whether a live picture, a talk or a recording is wanted, opens the
    // sockets for the transport asked for, and stores the session. On each refusal nothing is
    // stored and no socket stays open.
    void Setup(Connection& c, const std::string& url, const std::string& cseq, const std::string& transport)
    {
        const size_t live = url.find("/live/");
        std::string talkTarget;
        const bool talk = ParseSimTalkUrl(url, &talkTarget);
        const size_t recorded = url.find("/playback/");
        std::unique_ptr<CSimPlaybackStream> playback;
        if (recorded != std::string::npos && self.recordings_ != nullptr) {
            playback = self.recordings_->Open(url);
        }
        if (live == std::string::npos && !talk && playback == nullptr) {
            Reply(c, 404, cseq, "");
            return;
        }
        std::string camera;
        if (talk) {
            camera = talkTarget.substr(0, talkTarget.find('?'));
        } else if (live != std::string::npos) {
            // The 6 is the length of "/live/", as the 10 below is that of "/playback/". A URL
            // ending in "/live/dev1$0?x=1" gives the camera "dev1$0".
            camera = url.substr(live + 6);
            camera = camera.substr(0, camera.find('?'));
        } else {
            camera = url.substr(recorded + 10);
            camera = camera.substr(0, camera.find_first_of("/?"));
        }
        Session s;
        if (talk) {
            s.talk = std::make_shared<CSimTalkSink>(camera, IsVendorDevice(camera.substr(0, camera.find('$'))));
        }
        s.playback = std::move(playback);
        s.id = nextSession++;
        s.camera = camera;
        s.tcp = transport.find("QKTP") != std::string::npos;
        // Encoded once here; SendFrame then puts the same bytes into every packet of the session.
        if (!talk && IsVendorDevice(camera)) {
            qelstream::StreamHead head;
            head.videoCodec = qelstream::Codec::H264;
            head.width = static_cast<uint16_t>(profile.width);
            head.height = static_cast<uint16_t>(profile.height);
            head.frameRate = static_cast<uint16_t>(profile.frameRate);
            s.head = qelstream::EncodeStreamHead(head);
        }
        std::string answer;
        if (s.tcp) {
            // The session gets its own listening socket on a free port. Pass accepts the client
            // there, and the media goes over the accepted connection, not over the RTSP one.
            s.rtpFd = OpenSocket(SOCK_STREAM, self.config_.address, 0);
            const int32_t port = s.rtpFd >= 0 ? BoundPort(s.rtpFd) : 0;
            answer = "RTP/AVP/QKTP;unicast;server_port=" + std::to_string(port) + "-" + std::to_string(port + 1);
        } else if (transport.find("client_port") != std::string::npos) {
            s.rtpFd = OpenSocket(SOCK_DGRAM, self.config_.address, 0);
            s.rtcpFd = OpenSocket(SOCK_DGRAM, self.config_.address, 0);
            // The client's Transport text is sent back with the server's ports added. Only the RTP
            // socket is required: without the RTCP one its port is given as 0.
            answer = transport + ";server_port=" + std::to_string(s.rtpFd >= 0 ? BoundPort(s.rtpFd) : 0) + "-" +
                     std::to_string(s.rtcpFd >= 0 ? BoundPort(s.rtcpFd) : 0);
        } else {
            Reply(c, 461, cseq, "");
            return;
        }
        if (s.rtpFd < 0) {
            CloseFd(s.rtcpFd);
            Reply(c, 500, cseq, "");
            return;
        }
        // Counted only now, past every early return, so the decrement in CloseSession has its
        // match. The answer is built before the session is moved into the map.
        self.sessions_.fetch_add(1);
        Reply(c, 200, cseq, "Session: " + std::to_string(s.id) + "\r\nTransport: " + answer + "\r\n");
        sessions.emplace(s.id, std::move(s));
    }

    // The RTP packets of one container frame, sent (UDP) or queued (TCP).
    void SendFrame(Session& s, const std::vector<uint8_t>& bytes, uint32_t timestamp)
    {
        uint8_t packet[12 + 8 + kRtpPayload];
        // The stream head takes its share of the 1400 bytes, so a packet never outgrows the
        // buffer. Without a head, a frame of 3000 bytes goes out as 1400, 1400 and 200.
        const size_t room = kRtpPayload - s.head.size();
        for (size_t at = 0; at < bytes.size(); at += room) {
            const size_t n = std::min(room, bytes.size() - at);
            const size_t header = (s.tcp ? 20 : 12) + s.head.size();
            // RTP version 2; the 0x10 bit announces the header extension that TCP packets carry.
            // Below, the marker bit 0x80 is set on the packet that ends the frame.
            packet[0] = s.tcp ? 0x90 : 0x80;
            packet[1] = static_cast<uint8_t>(kPayloadType | (at + n == bytes.size() ? 0x80 : 0));
            packet[2] = static_cast<uint8_t>(s.rtpSequence >> 8);
            packet[3] = static_cast<uint8_t>(s.rtpSequence);
            ++s.rtpSequence;
            for (int i = 0; i < 4; ++i) {
                packet[4 + i] = static_cast<uint8_t>(timestamp >> (24 - 8 * i));
                packet[8 + i] = static_cast<uint8_t>(s.id >> (24 - 8 * i));
            }
            if (!s.head.empty()) {
                // header already includes the head, so this puts it right behind the fixed 12 or
                // 20 bytes and in front of the frame's data.
                std::memcpy(packet + header - s.head.size(), s.head.data(), s.head.size());
            }
            if (s.tcp) {
                // TCP keeps no packet borders, so the extension carries the length of the whole
                // packet, headers included, for the client to cut the stream by. It is written low
                // byte first, unlike the RTP fields: a full packet of 1420 bytes gives 0x8C, 0x05,
                // 0, 0.
                const uint32_t total = static_cast<uint32_t>(header + n);
                const uint8_t extension[8] = {0,
                                              1,
                                              0,
                                              1,
                                              static_cast<uint8_t>(total),
                                              static_cast<uint8_t>(total >> 8),
                                              static_cast<uint8_t>(total >> 16),
                                              static_cast<uint8_t>(total >> 24)};
                std::memcpy(packet + 12, extension, sizeof(extension));
            }
            std::memcpy(packet + header, bytes.data() + at, n);
            if (s.tcp) {
                s.out.append(reinterpret_cast<const char*>(packet), header + n);
            } else {
                ::sendto(s.rtpFd, packet, header + n, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&s.client),
                         sizeof(s.client));
            }
            self.packets_.fetch_add(1);
        }
    }

    // The end of a recording: one RTP packet without payload.
    void SendEnd(Session& s)
    {
        // The timestamp and the marker bit stay zero. Over TCP the packet is 20 bytes long, the
        // length its extension states; over UDP the 12 header bytes are enough.
        uint8_t packet[20] = {static_cast<uint8_t>(s.tcp ? 0x90 : 0x80), kPayloadType};
        packet[2] = static_cast<uint8_t>(s.rtpSequence >> 8);
        packet[3] = static_cast<uint8_t>(s.rtpSequence++);
        for (int i = 0; i < 4; ++i) {
            packet[8 + i] = static_cast<uint8_t>(s.id >> (24 - 8 * i));
        }
        if (s.tcp) {
            const uint8_t extension[8] = {0, 1, 0, 1, 20, 0, 0, 0};
            std::memcpy(packet + 12, extension, sizeof(extension));
            s.out.append(reinterpret_cast<const char*>(packet), 20);
        } else {
            ::sendto(s.rtpFd, packet, 12, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&s.client), sizeof(s.client));
        }
    }

    void TickPlayback(Session& s, int64_t now)
    {
        if (s.endSent || (s.tcp && s.out.size() > kMaxTcpQueued)) {
            return;  // a slow reader holds the recording back; nothing is dropped
        }
        if (holdPlayback.load()) {
            return;  // held: the stream goes on where it was once released
        }
        std::vector<std::vector<uint8_t>> frames;
        const bool done = s.playback->Due(now, &frames, 50);
        // Frames go out before the end packet below, so the client has the last picture when it
        // sees the end. endSent then keeps the session quiet until another PLAY.
        for (const std::vector<uint8_t>& f : frames) {
            SendFrame(s, f, static_cast<uint32_t>(++s.framesSent * 3600));
        }
        if (done && s.playback->Playing()) {
            SendEnd(s);
            s.endSent = true;
        }
    }

    // Sends what is due for one session: talk blocks, recorded frames or live pictures. It does
    // nothing until the session plays and the client can be reached, by its connection for TCP or
    // its known address for UDP.
    void Tick(Session& s, int64_t now)
    {
        if (!s.playing || (s.tcp ? s.dataFd < 0 : !s.haveClient)) {
            return;
        }
        if (s.talk != nullptr) {
            for (const std::vector<uint8_t>& block : s.talk->Due(now)) {
                SendFrame(s, block, static_cast<uint32_t>(++s.framesSent * 160));
            }
            return;
        }
        if (s.playback != nullptr) {
            TickPlayback(s, now);
            return;
        }
        const std::vector<EncodedFrame>& clip = ClipOf(s.camera);
        if (clip.empty()) {
            return;
        }
        const int64_t frameMs = 1000 / profile.frameRate;
        // The + 1 makes the first frame due at once. At 25 frames a second frameMs is 40, so 100
        // ms after PLAY 100 / 40 + 1 = 3 frames are due.
        const int64_t due = (now - s.startMs) / frameMs + 1;
        // At most five slots are worked off per call, so a session that has fallen behind catches
        // up over several passes without holding up the others.
        int32_t budget = 5;
        while (s.framesSent < due && budget-- > 0) {
            // The slot counts as used even if its picture is skipped below: live pictures are
            // dropped rather than sent late.
            ++s.framesSent;
            if (s.tcp && s.out.size() > kMaxTcpQueued) {
                s.needKey = true;  // a slow reader: its next picture is a key frame
                continue;
            }
            // The picture's clock shows the frame's own time; the first picture from PLAY on is a
            // key frame.
            const int64_t stamp = s.startWallMs + (s.framesSent - 1) * frameMs;
            const EncodedFrame* timed = s.pattern.At(profile, s.camera, stamp);
            // Without a picture for that time the prepared clip is played instead, round and
            // round.
            const EncodedFrame& f = timed != nullptr ? *timed : clip[s.clipIndex++ % clip.size()];
            // A picture that is not a key frame cannot be decoded without those before it, so they
            // are passed over until a key frame comes.
            if (s.needKey && !f.key) {
                continue;
            }
            s.needKey = false;
            qelstream::FrameHeader h;
            h.kind = qelstream::FrameKind::Video;
            h.codec = qelstream::Codec::H264;
            h.flags = f.key ? qelstream::kFlagKeyFrame : 0;
            h.sequence = s.frameSequence++;
            h.timeMs = stamp;
            h.format1 = static_cast<uint16_t>(profile.width);
            h.format2 = static_cast<uint16_t>(profile.height);
            std::vector<uint8_t> bytes;
            qelstream::AppendFrame(bytes, h, f.data.data(), static_cast<uint32_t>(f.data.size()));
            // The RTP time grows by 3600 per slot whatever the frame rate; the real time travels
            // in h.timeMs.
            SendFrame(s, bytes, static_cast<uint32_t>(s.framesSent * 3600));
        }
    }

    // Sends as much as the socket takes and keeps the rest for the next pass. An error also just
    // ends the loop: a dead connection is noticed by recv in Pass. MSG_NOSIGNAL prevents a SIGPIPE
    // when the peer has gone.
    void Flush(int fd, std::string& out)
    {
        while (!out.empty()) {
            const ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
            if (n <= 0) {
                return;
            }
            out.erase(0, static_cast<size_t>(n));
        }
    }

    // Must run on the polling thread, or after it has been joined, because it changes connections
    // and sessions without a lock.
    void DropEverything()
    {
        for (Connection& c : connections) {
            CloseFd(c.fd);
        }
        connections.clear();
        for (auto& [id, s] : sessions) {
            if (s.talk != nullptr) {
                // The server ended this talk: the CMS is to tell its client (TakeTalksEnded).
                std::lock_guard<std::mutex> guard(lock);
                talksEnded.push_back(s.talk->Target().substr(0, s.talk->Target().find('$')));
            }
            // The guard above has to be released by now: CloseSession calls EndTalk, which takes
            // the same non-recursive mutex. It also clears s.talk, so the device is read before.
            CloseSession(s);
        }
        sessions.clear();
    }

    // One round of the server: a requested drop, a poll of at most 5 ms, requests, media sockets,
    // new connections, then the due frames. The short poll matters because Tick works by time and
    // must run even when no socket is ready.
    void Pass()
    {
        bool drop = false;
        {
            // The flag is taken and cleared under the lock, but the drop runs after its release,
            // since DropEverything locks again.
            std::lock_guard<std::mutex> guard(lock);
            drop = dropAll;
            dropAll = false;
        }
        if (drop) {
            DropEverything();
        }
        std::vector<pollfd> fds;
        fds.push_back({listenFd, POLLIN, 0});
        for (const Connection& c : connections) {
            // POLLOUT is asked for only with bytes waiting; a socket that can be written to would
            // otherwise end each poll at once and keep the thread spinning.
            fds.push_back({c.fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
        }
        std::vector<uint32_t> owners;  // the session of each pollfd after the connections
        for (auto& [id, s] : sessions) {
            if (s.tcp) {
                // Until the client connects the listening socket is watched, afterwards its
                // connection.
                const int fd = s.dataFd >= 0 ? s.dataFd : s.rtpFd;
                fds.push_back({fd, static_cast<short>(POLLIN | (s.out.empty() ? 0 : POLLOUT)), 0});
            } else {
                fds.push_back({s.rtpFd, POLLIN, 0});
            }
            owners.push_back(id);
        }
        ::poll(fds.data(), fds.size(), 5);
        // fds[0] is the listener, fds[i + 1] belongs to connections[i] and the sessions follow.
        // New connections are therefore accepted, and closed ones removed, only after these loops.
        const size_t connectionCount = connections.size();
        for (size_t i = 0; i < connectionCount; ++i) {
            Connection& c = connections[i];
            if ((fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                char buf[4096];
                const ssize_t n = ::recv(c.fd, buf, sizeof(buf), 0);
                if (n <= 0) {
                    // The sessions set up over this connection live on, until TEARDOWN or a drop.
                    // The entry keeps its place with fd -1 so that the indexes still fit.
                    CloseFd(c.fd);
                    continue;
                }
                c.in.append(buf, static_cast<size_t>(n));
                size_t end;
                // One read may bring several requests or part of one. A request ends at its blank
                // line; the remainder waits for more bytes.
                while ((end = c.in.find("\r\n\r\n")) != std::string::npos) {
                    const std::string request = c.in.substr(0, end + 4);
                    c.in.erase(0, end + 4);
                    Handle(c, request);
                }
                // Limits what a client can pile up without ever ending a request.
                if (c.in.size() > 65536) {
                    CloseFd(c.fd);
                    continue;
                }
            }
            Flush(c.fd, c.out);
        }
        const size_t base = 1 + connectionCount;
        for (size_t k = 0; k < owners.size() && base + k < fds.size(); ++k) {
            // Looked up by id, because a TEARDOWN handled above may have erased the session since
            // the poll. One made by SETUP meanwhile is not in owners and is polled from the next
            // pass on.
            auto it = sessions.find(owners[k]);
            if (it == sessions.end()) {
                continue;
            }
            Session& s = it->second;
            const short ready = fds[base + k].revents;
            if (s.tcp && s.dataFd < 0 && (ready & POLLIN) != 0) {
                s.dataFd = ::accept4(s.rtpFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            } else if (s.tcp && s.dataFd >= 0 && (ready & (POLLIN | POLLHUP | POLLERR)) != 0) {
                uint8_t buf[4096];
                const ssize_t n = ::recv(s.dataFd, buf, sizeof(buf), 0);
                if (n <= 0) {
                    EndTalk(s);
                    CloseFd(s.dataFd);  // the client went; the session waits for a new one
                    // The queue may begin in the middle of a packet, and the next client could not
                    // find the packet borders in it.
                    s.out.clear();
                } else if (s.talk != nullptr) {
                    s.talk->OnBytes(buf, static_cast<size_t>(n));
                    NoteTalkHeard(s);
                }
            } else if (!s.tcp && (ready & POLLIN) != 0) {
                uint8_t buf[2048];
                sockaddr_in from{};
                socklen_t len = sizeof(from);
                const ssize_t n = ::recvfrom(s.rtpFd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &len);
                // The client's address is learned from a datagram with "tunnel" behind 12 bytes,
                // hence at least 18. A later one replaces the address; other datagrams are read
                // and dropped.
                if (n >= 18 && std::memcmp(buf + 12, "tunnel", 6) == 0) {
                    s.client = from;
                    s.haveClient = true;
                }
            }
        }
        if ((fds[0].revents & POLLIN) != 0) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                connections.push_back(Connection{fd, {}, {}});
            }
        }
        std::vector<Connection> open;
        for (Connection& c : connections) {
            if (c.fd >= 0) {
                open.push_back(std::move(c));
            }
        }
        connections = std::move(open);
        const int64_t now = NowMs();
        for (auto& [id, s] : sessions) {
            Tick(s, now);
            // Sent right after Tick, so new packets need not wait for another poll.
            if (s.tcp && s.dataFd >= 0) {
                Flush(s.dataFd, s.out);
            }
        }
    }
};

CSimMedia::CSimMedia(SimMediaConfig config) : config_(std::move(config)), impl_(std::make_unique<Impl>(*this)) {}

CSimMedia::~CSimMedia()
{
    // The thread works on impl_, so it has to be joined before the members are destroyed.
    Stop();
}

// Returns 0, or -1 with the reason in *error, which must not be null. The socket is opened and
// port_ set before the thread starts, so the port is known when this returns.
int32_t CSimMedia::Start(std::string* error)
{
    const VideoProfile* profile = FindVideoProfile(config_.profile);
    if (profile == nullptr) {
        *error = "unknown video profile " + config_.profile;
        return -1;
    }
    impl_->profile = *profile;
    // Zero keeps the profile's own value here and below; a frame rate above 25 is ignored as well.
    if (config_.bitRate > 0) {
        impl_->profile.bitRate = config_.bitRate;
    }
    if (config_.frameRate > 0 && config_.frameRate <= 25) {
        impl_->profile.frameRate = config_.frameRate;
    }
    impl_->listenFd = OpenSocket(SOCK_STREAM, config_.address, config_.port);
    if (impl_->listenFd < 0) {
        *error = "media server cannot listen on " + config_.address + ":" + std::to_string(config_.port);
        return -1;
    }
    port_ = BoundPort(impl_->listenFd);
    // Has to be cleared before the thread starts: left over from an earlier Stop, it would end the
    // loop at once.
    stop_ = false;
    thread_ = std::thread([this] {
        while (!stop_.load()) {
            impl_->Pass();
        }
    });
    return 0;
}

void CSimMedia::Stop()
{
    // Joining comes first because the cleanup touches what the thread uses without a lock. A
    // second call, or one without Start, does no harm: nothing is joinable and CloseFd skips -1.
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    impl_->DropEverything();
    CloseFd(impl_->listenFd);
}

bool CSimMedia::Control(const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    // Without recordings the line falls through to the end and is answered false.
    if (word == "media-scale" && recordings_ != nullptr) {
        int32_t scale = 0;
        in >> scale;
        recordings_->SetScale(scale);
        return scale > 0;
    }
    if (word == "media-hold") {
        std::string value;
        in >> value;
        if (value != "on" && value != "off") {
            return false;
        }
        // Concerns recorded streams only; live pictures and talks go on.
        impl_->holdPlayback = value == "on";
        return true;
    }
    if (word == "media-drop") {
        std::lock_guard<std::mutex> guard(impl_->lock);
        // Returns before the drop has happened; the next Pass carries it out.
        impl_->dropAll = true;
        return true;
    }
    if (word != "media-status") {
        return false;
    }
    std::string method;
    int code = 0;
    // Stays 1 when the line gives no count. A count of 0 lifts the fault, and a new line for the
    // same method replaces the old one.
    int count = 1;
    if (!(in >> method >> code) || code < 100 || code > 999) {
        return false;
    }
    in >> count;
    std::lock_guard<std::mutex> guard(impl_->lock);
    impl_->faults[method] = Impl::Fault{code, count};
    return true;
}

std::vector<std::string> CSimMedia::TalkReports()
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    // Returns a copy made under the lock, as the thread may add a report at any time; nothing is
    // removed.
    return impl_->talkReports;
}

std::vector<std::string> CSimMedia::TalksHeard()
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->talksHeard;
}

std::vector<std::string> CSimMedia::TakeTalksEnded()
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    std::vector<std::string> ended;
    // The swap empties the list while handing it over, so each ended talk is reported to one
    // caller once.
    ended.swap(impl_->talksEnded);
    return ended;
}

std::vector<std::string> CSimMedia::RequestLog()
{
    std::lock_guard<std::mutex> guard(impl_->lock);
    return impl_->log;
}
