// The talk session against a media server's RTP port stood in for by a loopback TCP socket: the
// captured tone goes out as talk frames over RTP, audio sent back plays through the talk output,
// and a unit closed while the capture sends is never used after it is gone.
#include "logic/talk/devtalksession.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/test/loopback_socket.h"
#include "base/test/socket_queue.h"
#include "base/test/wait_until.h"
#include "logic/playback/decodechannel.h"
#include "logic/talk/g711.h"
#include "platform/playsdk/audiocapture.h"
#include "platform/playsdk/waveout.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// One listening socket on 127.0.0.1 and the connection the session's unit opens to it.
class RtpPeer {
public:
    RtpPeer() { listen_ = ListeningLoopbackSocket(4, &port_, SOCK_CLOEXEC); }
    ~RtpPeer()
    {
        if (conn_ >= 0)
            ::close(conn_);
        ::close(listen_);
    }
    int32_t Port() const { return port_; }
    bool Accept()
    {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, 30000) != 1)
            return false;
        conn_ = ::accept(listen_, nullptr, nullptr);
        return conn_ >= 0;
    }
    // Reads exactly n bytes, each piece within 30 s.
    bool ReadAll(uint8_t* out, size_t n)
    {
        size_t got = 0;
        while (got < n) {
            pollfd p{conn_, POLLIN, 0};
            if (::poll(&p, 1, 30000) != 1)
                return false;
            const ssize_t r = ::recv(conn_, out + got, n - got, 0);
            if (r <= 0)
                return false;
            got += static_cast<size_t>(r);
        }
        return true;
    }
    // The payload of the next RTP packet (20-byte header with the length extension).
    bool NextPayload(std::vector<uint8_t>* payload)
    {
        uint8_t head[20];
        if (!ReadAll(head, sizeof head) || (head[0] & 0x10) == 0)
            return false;
        const uint32_t total = head[16] | head[17] << 8 | head[18] << 16 | static_cast<uint32_t>(head[19]) << 24;
        if (total < 20 || total > 65536)
            return false;
        payload->resize(total - 20);
        return ReadAll(payload->data(), payload->size());
    }
    // Sends one RTP packet with the length extension.
    void Send(const uint8_t* payload, size_t length, uint16_t sequence)
    {
        std::vector<uint8_t> packet(20 + length);
        packet[0] = 0x90;
        packet[1] = 97;
        packet[2] = static_cast<uint8_t>(sequence >> 8);
        packet[3] = static_cast<uint8_t>(sequence);
        packet[13] = 1;
        packet[15] = 1;
        const uint32_t total = static_cast<uint32_t>(packet.size());
        for (int i = 0; i < 4; ++i)
            packet[16 + i] = static_cast<uint8_t>(total >> (8 * i));
        std::memcpy(packet.data() + 20, payload, length);
        ::send(conn_, packet.data(), packet.size(), MSG_NOSIGNAL);
    }
    // True once the session has read all that was sent to it.
    bool SessionHasRead() const { return PeerHasRead(conn_); }

private:
    int listen_ = -1;
    int conn_ = -1;
    int32_t port_ = 0;
};

// A sink that keeps what the talk output plays.
class KeepingSink : public IPcmSink {
public:
    explicit KeepingSink(std::vector<uint8_t>* out, std::mutex* lock) : out_(out), lock_(lock) {}
    int open(int, int rate, int bits) override
    {
        rate_ = rate;
        bits_ = bits;
        return 0;
    }
    int write(const uint8_t* data, int length) override
    {
        std::lock_guard<std::mutex> guard(*lock_);
        out_->insert(out_->end(), data, data + length);
        return 0;
    }
    void close() override {}
    int rate_ = 0;
    int bits_ = 0;

private:
    std::vector<uint8_t>* out_;
    std::mutex* lock_;
};

class TalkSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetAudioCaptureSourceFactory([] { return MakeToneCaptureSource(1000.0, 8000); });
    }
    void TearDown() override
    {
        SetAudioCaptureSourceFactory(nullptr);
        SetWaveOutSinkFactory(nullptr);
    }

    // A session with one target whose unit is connected to the peer.
    void Connect(CDevTalkSession& session, RtpPeer& peer, int32_t playerType)
    {
        TALK_TARGET* target = session.AddTarget("dev1_1");
        target->playerType = playerType;
        target->state = TALK_TARGET_SETUP_SENT;
        std::thread accept([&] { ASSERT_TRUE(peer.Accept()); });
        ASSERT_EQ(session.OpenTargetUnit(target, "127.0.0.1", peer.Port(), 0), 0);
        accept.join();
        ASSERT_NE(target->unit, nullptr);
    }
};

TEST_F(TalkSessionTest, CapturedToneGoesOutAsALawFramesWithinG711Error)
{
    RtpPeer peer;
    CDevTalkSession session;
    session.SetFormat(TALK_CODEC_G711A, 16, session.SampleRate());
    Connect(session, peer, CDecodeSoftChannel::kTypeReduzi);
    ASSERT_NE(session.OpenCapture(), 0);
    std::vector<uint8_t> payload;
    ASSERT_TRUE(peer.NextPayload(&payload));
    TalkFrameView frame;
    size_t consumed = 0;
    ASSERT_TRUE(ParseTalkFrame(payload.data(), payload.size(), &frame, &consumed));
    EXPECT_EQ(consumed, 648u);  // a 1,280-byte block: 640 samples
    EXPECT_EQ(frame.code, TALK_FRAME_G711A);
    std::vector<int16_t> samples(640);
    ASSERT_EQ(DecodeTalkPayload(frame, samples.data(), samples.size()), 640);
    for (size_t n = 0; n < samples.size(); ++n) {
        const double expected = 8000 * std::sin(2 * kPi * 1000 * static_cast<double>(n) / 8000);
        ASSERT_NEAR(samples[n], expected, 260) << n;
    }
    // The next block continues the tone.
    ASSERT_TRUE(peer.NextPayload(&payload));
    ASSERT_TRUE(ParseTalkFrame(payload.data(), payload.size(), &frame));
    ASSERT_EQ(DecodeTalkPayload(frame, samples.data(), samples.size()), 640);
    EXPECT_NEAR(samples[2], 8000, 260);
}

TEST_F(TalkSessionTest, AnAmrBlockGoesOutAsOneFramePer160Samples)
{
    StartTalkAmrEncoder();
    ASSERT_NE(TalkAmrEncoder(), nullptr);
    RtpPeer peer;
    CDevTalkSession session;
    session.SetFormat(TALK_CODEC_AMR, 16, session.SampleRate());
    Connect(session, peer, CDecodeSoftChannel::kTypeReduzi);
    ASSERT_EQ(session.GetCaptureLength(), 1280);
    std::vector<uint8_t> block(1280);
    session.OnCapture(block.data(), static_cast<int32_t>(block.size()));
    for (int i = 0; i < 4; ++i) {
        std::vector<uint8_t> payload;
        ASSERT_TRUE(peer.NextPayload(&payload)) << i;
        ASSERT_EQ(payload.size(), 35u);  // 8-byte head, 27 bytes of 10.2 kbit/s
        EXPECT_EQ(payload[4], TALK_FRAME_AMR);
        EXPECT_EQ(payload[8], 0x34);
    }
    EXPECT_EQ(session.FramesSent(), 4);
    ReleaseTalkAmrEncoder();
    EXPECT_EQ(TalkAmrEncoder(), nullptr);
}

TEST_F(TalkSessionTest, ReturnedAudioIsCollectedThenPlayedAndNotWhilePausedOrInABroadcast)
{
    std::mutex lock;
    std::vector<uint8_t> played;
    SetWaveOutSinkFactory([&] { return std::make_unique<KeepingSink>(&played, &lock); });
    RtpPeer peer;
    CDevTalkSession session;
    session.SetFormat(TALK_CODEC_G711A, session.BitsPerSample(), session.SampleRate());
    Connect(session, peer, CDecodeSoftChannel::kTypePlayCtrl);
    ASSERT_NE(session.OpenTalkOutput(), 0);
    EXPECT_EQ(session.PlaybackPort(), CDevTalkSession::kPlaybackPort);
    std::vector<uint8_t> pcm(640);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<uint8_t>(i);
    // Two payloads are collected (1,280 bytes); the third plays the collection and is dropped.
    for (uint16_t n = 0; n < 3; ++n)
        peer.Send(pcm.data(), pcm.size(), n);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return played.size() >= 1280;
    }));
    // Neither a paused session nor a broadcast plays what comes. The session reads and handles a
    // packet in one pass under its RTP lock, and a captured block is sent under the same lock: once
    // the session has read a packet, sending a block waits until the packet has been handled.
    // (Nothing is sent while paused, so the broadcast begins before the pause ends.)
    session.SetPaused(1);
    peer.Send(pcm.data(), pcm.size(), 3);
    ASSERT_TRUE(WaitUntil([&] { return peer.SessionHasRead(); }));
    session.SetBroadcast(1);
    session.SetPaused(0);
    peer.Send(pcm.data(), pcm.size(), 4);
    ASSERT_TRUE(WaitUntil([&] { return peer.SessionHasRead(); }));
    std::vector<uint8_t> block(session.GetCaptureLength());
    session.OnCapture(block.data(), static_cast<int32_t>(block.size()));
    session.SetBroadcast(0);
    peer.Send(pcm.data(), pcm.size(), 5);
    // A last payload of its own bytes: packets are handled in the order they come on the one
    // connection and the output plays what it is given in that order, so once this payload has
    // played, anything played wrongly before it is in the output too.
    std::vector<uint8_t> last(640);
    for (size_t i = 0; i < last.size(); ++i)
        last[i] = static_cast<uint8_t>(255 - i);
    peer.Send(last.data(), last.size(), 6);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return played.size() >= 2560;
    }));
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(played.size(), 2560u);
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), played.begin()));
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), played.begin() + 1280));
    EXPECT_TRUE(std::equal(last.begin(), last.end(), played.begin() + 1920));
}

TEST_F(TalkSessionTest, AUnitClosedWhileTheCaptureSendsIsNeverUsedAfterwards)
{
    RtpPeer peer;
    auto session = std::make_unique<CDevTalkSession>();
    session->SetFormat(TALK_CODEC_G711U, 16, session->SampleRate());
    Connect(*session, peer, CDecodeSoftChannel::kTypeReduzi);
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        std::vector<uint8_t> block(320);
        while (!stop.load())
            session->OnCapture(block.data(), static_cast<int32_t>(block.size()));
    });
    EXPECT_TRUE(WaitUntil([&] { return session->FramesSent() > 0; }));
    session->CloseTargetUnit(&session->Targets().front());
    const int64_t sent = session->FramesSent();
    // The capture goes on sending after the unit is gone.
    EXPECT_TRUE(WaitUntil([&] { return session->FramesSent() > sent + 10; }));
    stop.store(true);
    sender.join();
    EXPECT_GT(sent, 0);
    EXPECT_EQ(session->Targets().front().unit, nullptr);
    session.reset();
}

TEST_F(TalkSessionTest, TargetsAreFoundByIdAndSequenceAndSettleWhenNoneIsBelowPlaying)
{
    CDevTalkSession session;
    TALK_TARGET* a = session.AddTarget("dev1_1");
    TALK_TARGET* b = session.AddTarget("a-device-id-longer-than-thirty-one-characters");
    EXPECT_EQ(a->channel, -1);
    EXPECT_EQ(std::strlen(b->deviceId), 31u);
    b->pendingSeq = 9;
    EXPECT_EQ(session.FindTarget("dev1_1"), a);
    EXPECT_EQ(session.FindTarget("DEV1_1"), nullptr);
    EXPECT_EQ(session.FindTargetBySequence(9), b);
    int32_t playing = -1;
    EXPECT_EQ(session.AllSettled(&playing), 0);
    a->state = TALK_TARGET_PLAYING;
    b->state = TALK_TARGET_ENDED;
    EXPECT_EQ(session.AllSettled(&playing), 1);
    EXPECT_EQ(playing, 1);
    a->state = TALK_TARGET_ENDED;
    EXPECT_EQ(session.AllSettled(&playing), 1);
    EXPECT_EQ(playing, 0);
    // Only a target whose route was taken gets a unit.
    a->state = TALK_TARGET_NEW;
    EXPECT_EQ(session.OpenTargetUnit(a, "127.0.0.1", 1, 0), -1);
}

}  // namespace
