// The device visitors against the simulated devices, through both device-SDK stand-ins, on
// 127.0.0.1: logins and their error codes, record queries, live streams and playback by time and by
// file that decode with libavcodec, head-prefixed pieces, busy channels, idle logout and disconnects.
extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "logic/device/devicevisitormanager.h"
#include "platform/devsdk/devclient.h"
#include "platform/stream/streamframe.h"
#include "platform/stream/streamreader.h"
#include "tools/simplatform/simdevices.h"
#include "tools/tests/simdevicesuite.h"

namespace {

constexpr const char* kPassword = "s3cret";

// Generous: the devices stream at real time, and a loaded machine under the sanitizers is slow.
constexpr int32_t kWaitMs = 60000;

bool WaitFor(const std::function<bool()>& done, int32_t ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Decodes the H.264 frames of a container stream and counts pictures of the expected size.
class Decoder {
public:
    Decoder()
    {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        ctx_ = avcodec_alloc_context3(codec);
        avcodec_open2(ctx_, codec, nullptr);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
    }
    ~Decoder()
    {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&ctx_);
    }
    // Feeds every video frame of a whole container stream; false when the stream does not parse.
    bool Feed(const std::vector<uint8_t>& stream)
    {
        qelstream::CStreamReader reader;
        reader.Feed(stream.data(), stream.size());
        qelstream::FrameView f;
        qelstream::ReadResult r;
        while ((r = reader.Next(&f)) == qelstream::ReadResult::Frame) {
            if (f.header.kind == qelstream::FrameKind::Audio) {
                ++audioFrames;
            }
            if (f.header.kind != qelstream::FrameKind::Video) {
                continue;
            }
            videoTimes.push_back(f.header.timeMs);
            packet_->data = const_cast<uint8_t*>(f.payload);
            packet_->size = static_cast<int>(f.header.length);
            if (avcodec_send_packet(ctx_, packet_) == 0) {
                while (avcodec_receive_frame(ctx_, frame_) == 0) {
                    ++pictures;
                    width = frame_->width;
                    height = frame_->height;
                }
            }
        }
        return r == qelstream::ReadResult::NeedMore && reader.Finish();
    }
    int32_t pictures = 0;
    int32_t audioFrames = 0;
    std::vector<int64_t> videoTimes;
    int32_t width = 0;
    int32_t height = 0;

private:
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
};

// Collects what a stream delivers: every piece, and the stream bytes with the heads taken off.
class Sink : public IDevMonitorListener, public IDevPlaybackListener {
public:
    explicit Sink(size_t headSize) : headSize_(headSize) {}

    int32_t OnMonitorData(int32_t, const uint8_t* data, int32_t length) override { return Take(data, length); }
    void OnConnectionLost(int32_t reason) override { lost = reason; }
    int32_t OnPlaybackData(int32_t, const uint8_t* data, int32_t length) override { return Take(data, length); }
    void OnPlaybackPos(int32_t, int32_t total, int32_t position) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        lastTotal = total;
        lastPosition = position;
        if (position == kPositionFinished) {
            finished = true;
        }
    }
    void OnDeviceDisconnect(int32_t reason) override { lost = reason; }

    size_t Bytes()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return stream_.size();
    }
    std::vector<uint8_t> Stream()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return stream_;
    }
    std::vector<std::vector<uint8_t>> Pieces()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return pieces_;
    }
    // The stream up to the end of its last whole frame.
    std::vector<uint8_t> WholeFrames()
    {
        std::vector<uint8_t> s = Stream();
        size_t at = 0;
        size_t consumed = 0;
        qelstream::FrameView f;
        while (qelstream::ParseFrame(s.data() + at, s.size() - at, &f, &consumed) == qelstream::ParseResult::Frame) {
            at += consumed;
        }
        s.resize(at);
        return s;
    }

    std::atomic<int32_t> lost{0};
    std::atomic<bool> finished{false};
    int32_t lastTotal = 0;
    int32_t lastPosition = 0;

private:
    int32_t Take(const uint8_t* data, int32_t length)
    {
        std::lock_guard<std::mutex> guard(lock_);
        pieces_.emplace_back(data, data + length);
        const size_t skip = headSize_ < static_cast<size_t>(length) ? headSize_ : static_cast<size_t>(length);
        stream_.insert(stream_.end(), data + skip, data + length);
        return 0;
    }

    size_t headSize_;
    std::mutex lock_;
    std::vector<uint8_t> stream_;
    std::vector<std::vector<uint8_t>> pieces_;
};

std::atomic<int64_t> g_fakeNow{0};
int64_t FakeClock()
{
    return g_fakeNow.load();
}

class DeviceVisitorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SimDevicesConfig config;
        config.password = kPassword;
        config.liveProfile = "qcif";
        config.clipSeconds = 1;
        config.recordHours = 2;
        config.recordEveryMinutes = 30;
        config.recordSeconds = 2;
        std::vector<SimDeviceShape> shapes(2);
        shapes[0].id = "qk1";
        shapes[0].channels = 2;
        shapes[1].id = "hik1";
        shapes[1].channels = 2;
        StartSuiteDevices(devices_, config, shapes);
    }
    static void TearDownTestSuite() { StopSuiteDevices(devices_); }
    void TearDown() override
    {
        SetDeviceVisitorClock(nullptr);
        CDeviceVisitorManager::GetInstance()->Cleanup();
        CDeviceVisitorManager::GetInstance()->InitSdks();
        for (const char* id : {"qk1", "hik1"}) {
            devices_->Control(std::string("device-login ") + id + " ok");
            devices_->Control(std::string("device-silent ") + id + " off");
            devices_->Control(std::string("device-block ") + id + " 0");
            devices_->Control(std::string("device-busy ") + id + " 1 off");
        }
    }

    CDeviceVisitor* Login(int32_t maker, int32_t flag = 1, int32_t* error = nullptr)
    {
        const char* id = maker == DEVICE_MAKER_QK ? "qk1" : "hik1";
        int32_t ignored = 0;
        return CDeviceVisitorManager::GetInstance()->LoginVisitor(maker, id, "127.0.0.1", devices_->PortOf(id), "admin",
                                                                  kPassword, flag, error != nullptr ? error : &ignored);
    }

    static CSimDevices* devices_;
};

CSimDevices* DeviceVisitorTest::devices_ = nullptr;

TEST_F(DeviceVisitorTest, LoginErrorsAreMappedPerSdk)
{
    const struct {
        const char* fault;  // device-login status (and count)
        int32_t qk;         // the maker's visitor result
    } cases[] = {
        {"bad-password", 5}, {"bad-user", 4}, {"locked", 6}, {"too-many", 7},
        {"no-right", 8},     {"version", 9},  {"busy", 2},   {"busy 1", 0},  // one busy answer is tried again
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(devices_->Control(std::string("device-login qk1 ") + c.fault));
        ASSERT_TRUE(devices_->Control(std::string("device-login hik1 ") + c.fault));
        int32_t error = -7;
        CDeviceVisitor* v = Login(DEVICE_MAKER_QK, 1, &error);
        EXPECT_EQ(error, c.qk) << c.fault;
        EXPECT_EQ(v != nullptr, c.qk == 0) << c.fault;
        Login(DEVICE_MAKER_HIK, 1, &error);
        EXPECT_EQ(error, c.qk == 0 ? 1 : 1) << c.fault;  // the vendor's visitor reports every failure as 1
        CDeviceVisitorManager::GetInstance()->Cleanup();
        devices_->Control("device-login qk1 ok");
        devices_->Control("device-login hik1 ok");
    }
    // A wrong password without a fault, a silent device (time-out) and a port with nobody behind it.
    int32_t error = 0;
    EXPECT_EQ(CDeviceVisitorManager::GetInstance()->LoginVisitor(DEVICE_MAKER_QK, "qk1", "127.0.0.1",
                                                                 devices_->PortOf("qk1"), "admin", "wrong", 1, &error),
              nullptr);
    EXPECT_EQ(error, 5);
    devices_->Control("device-silent qk1 on");
    EXPECT_EQ(Login(DEVICE_MAKER_QK, 1, &error), nullptr);
    EXPECT_EQ(error, 3);
    EXPECT_EQ(CDeviceVisitorManager::GetInstance()->LoginVisitor(DEVICE_MAKER_QK, "nobody", "127.0.0.1", 1, "admin",
                                                                 kPassword, 1, &error),
              nullptr);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(CDeviceVisitorManager::GetInstance()->LoginVisitor(7, "x", "127.0.0.1", 1, "a", "b", 1, &error), nullptr);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(CDeviceVisitorManager::GetInstance()->VisitorCount(), 0u);
}

TEST_F(DeviceVisitorTest, LiveStreamsDecodeThroughBothSdksAndBusyChannelsGiveFive)
{
    for (const int32_t maker : {DEVICE_MAKER_QK, DEVICE_MAKER_HIK}) {
        CDeviceVisitor* v = Login(maker);
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(v->IsLoggedIn());
        EXPECT_EQ(CDeviceVisitorManager::GetInstance()->FindVisitor(maker == 1 ? "qk1" : "hik1", 1), v);
        Sink sink(maker == DEVICE_MAKER_HIK ? qelstream::kStreamHeadSize : 0);
        int32_t handle = 0;
        ASSERT_EQ(v->StartRealPlay(1, 0, &sink, &handle), DV_OK);
        int32_t second = 0;
        EXPECT_EQ(v->StartRealPlay(1, 0, &sink, &second), DV_LIVE_BUSY);
        EXPECT_EQ(v->StartRealPlay(256, 0, &sink, &second), DV_FAILED);
        ASSERT_TRUE(WaitFor([&] { return sink.Pieces().size() >= 12; }, kWaitMs));
        const int32_t deviceStreams = devices_->LiveStreams();
        EXPECT_EQ(v->StopRealPlay(handle), 0);
        EXPECT_EQ(v->StopRealPlay(handle), -1);
        // The device ends the stream before it answers the stop: nothing more of it goes out.
        EXPECT_EQ(devices_->LiveStreams(), deviceStreams - 1);
        const size_t after = sink.Bytes();
        // The channel is free again. The login's one connection brings the new stream's data after
        // whatever the device sent for the stopped one, and its one thread hands them on in that
        // order: once the new stream has data, anything of the old one after the stop would be here.
        Sink later(maker == DEVICE_MAKER_HIK ? qelstream::kStreamHeadSize : 0);
        ASSERT_EQ(v->StartRealPlay(1, 0, &later, &handle), DV_OK);
        ASSERT_TRUE(WaitFor([&] { return later.Bytes() > 0; }, kWaitMs));
        EXPECT_EQ(sink.Bytes(), after);  // nothing after the stop returned
        EXPECT_EQ(v->PauseRealPlay(handle), 0);
        if (maker == DEVICE_MAKER_HIK) {
            for (const auto& piece : sink.Pieces()) {
                qelstream::StreamHead head;
                ASSERT_TRUE(qelstream::DecodeStreamHead(piece.data(), piece.size(), &head));
                EXPECT_EQ(head.width, 176);
            }
        }
        Decoder decoder;
        EXPECT_TRUE(decoder.Feed(sink.WholeFrames()));
        EXPECT_GE(decoder.pictures, 5) << maker;
        EXPECT_EQ(decoder.width, 176);
        EXPECT_EQ(decoder.height, 144);
        EXPECT_GE(decoder.audioFrames, 5);
        // Frames carry the device's 25 fps schedule, whenever they went out.
        for (size_t i = 1; i < decoder.videoTimes.size(); ++i) {
            EXPECT_EQ(decoder.videoTimes[i] - decoder.videoTimes[i - 1], 40) << maker << " frame " << i;
        }
    }
}

// A listener that stops its own stream from inside its data call-back: the entry lives until that
// call-back has returned, and no further call-back comes.
class StopInside : public IDevMonitorListener {
public:
    int32_t OnMonitorData(int32_t handle, const uint8_t*, int32_t) override
    {
        ++calls;
        if (calls == 1) {
            stopResult = visitor->StopRealPlay(handle);
        }
        return 0;
    }
    void OnConnectionLost(int32_t) override {}
    CDeviceVisitor* visitor = nullptr;
    std::atomic<int32_t> calls{0};
    std::atomic<int32_t> stopResult{-9};
};

TEST_F(DeviceVisitorTest, StreamStoppedFromItsOwnCallbackEndsThere)
{
    for (const int32_t maker : {DEVICE_MAKER_QK, DEVICE_MAKER_HIK}) {
        // Large blocks: the vendor's data comes in several head-prefixed pieces per call-back.
        devices_->Control(std::string("device-block ") + (maker == 1 ? "qk1" : "hik1") + " 25000");
        CDeviceVisitor* v = Login(maker);
        ASSERT_NE(v, nullptr);
        StopInside listener;
        listener.visitor = v;
        int32_t handle = 0;
        ASSERT_EQ(v->StartRealPlay(0, 0, &listener, &handle), DV_OK);
        ASSERT_TRUE(WaitFor([&] { return listener.stopResult != -9; }, kWaitMs));
        EXPECT_EQ(listener.stopResult, 0);
        EXPECT_TRUE(v->IsIdle());
        // The channel is free again. The new stream's data comes on the same connection after
        // whatever the device sent for the stopped one, and the connection's one thread hands them
        // on in that order: once it has data, a call after the stop would have come.
        Sink sink(0);
        ASSERT_EQ(v->StartRealPlay(0, 0, &sink, &handle), DV_OK);
        ASSERT_TRUE(WaitFor([&] { return sink.Bytes() > 0; }, kWaitMs));
        EXPECT_EQ(listener.calls, 1) << maker;
        v->StopRealPlay(handle);
    }
}

TEST_F(DeviceVisitorTest, LargeBlocksArriveAsHeadPrefixedPiecesAndReassembleExactly)
{
    ASSERT_TRUE(devices_->Control("device-block hik1 25000"));
    CDeviceVisitor* v = Login(DEVICE_MAKER_HIK);
    ASSERT_NE(v, nullptr);
    Sink sink(qelstream::kStreamHeadSize);
    int32_t handle = 0;
    ASSERT_EQ(v->StartRealPlay(0, 0, &sink, &handle), DV_OK);
    ASSERT_TRUE(WaitFor([&] { return sink.Pieces().size() >= 9; }, kWaitMs));
    v->StopRealPlay(handle);
    const auto pieces = sink.Pieces();
    // Each 25000-byte block: 10200 + 10200 + 4600 bytes of data behind the 40-byte head.
    for (size_t i = 0; i + 2 < pieces.size(); i += 3) {
        EXPECT_EQ(pieces[i].size(), 10240u);
        EXPECT_EQ(pieces[i + 1].size(), 10240u);
        EXPECT_EQ(pieces[i + 2].size(), 4640u);
    }
    for (const auto& piece : pieces) {
        EXPECT_EQ(std::string(piece.begin(), piece.begin() + 4), "QSH2");
    }
    // The data behind the heads is the device's stream, byte for byte: it parses frame after frame.
    const std::vector<uint8_t> whole = sink.WholeFrames();
    EXPECT_GT(whole.size(), 2 * 25000u);
    EXPECT_LE(sink.Bytes() - whole.size(), 10240u * 3);
    Decoder decoder;
    EXPECT_TRUE(decoder.Feed(whole));
    EXPECT_GE(decoder.pictures, 1);
}

TEST_F(DeviceVisitorTest, RecordQueriesAndPlaybackByTimeAndFileDecode)
{
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    for (const int32_t maker : {DEVICE_MAKER_QK, DEVICE_MAKER_HIK}) {
        CDeviceVisitor* v = Login(maker);
        ASSERT_NE(v, nullptr);
        std::vector<RECORD_ENTRY> entries(10);
        int32_t count = 0;
        ASSERT_EQ(v->QueryRecord(0, RECORD_QUERY_ALL, now - 10800, now + 60, nullptr, entries.data(), 10, &count, 3000),
                  DV_OK);
        ASSERT_EQ(count, 4) << maker;  // two hours, one recording every 30 minutes
        EXPECT_EQ(entries[0].source, 2);
        EXPECT_EQ(entries[0].endTime - entries[0].beginTime, 2u);
        EXPECT_GT(entries[0].fileLength, 0);
        // Capacity limits the answer.
        ASSERT_EQ(v->QueryRecord(0, RECORD_QUERY_ALL, now - 10800, now + 60, nullptr, entries.data(), 1, &count, 3000),
                  DV_OK);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(v->QueryRecord(0, 99, now - 7200, now, nullptr, entries.data(), 10, &count, 3000), DV_FAILED);

        Sink byTime(maker == DEVICE_MAKER_HIK ? qelstream::kStreamHeadSize : 0);
        int32_t handle = 0;
        ASSERT_EQ(v->PlayBackByTime(0, entries[0].beginTime, entries[0].endTime, &byTime, &handle), DV_OK);
        int32_t busy = 0;
        EXPECT_EQ(v->PlayBackByTime(0, entries[0].beginTime, entries[0].endTime, &byTime, &busy), DV_PLAYBACK_BUSY);
        EXPECT_EQ(v->PlayBackByTime(300, entries[0].beginTime, entries[0].endTime, &byTime, &busy), DV_FAILED);
        // Played at real time: two seconds to the end. The vendor's positions are polled.
        ASSERT_TRUE(WaitFor(
            [&] {
                CDeviceVisitorManager::GetInstance()->CheckIdle();
                return byTime.finished.load();
            },
            kWaitMs))
            << maker;
        EXPECT_EQ(byTime.lastPosition, kPositionFinished);
        Decoder decoder;
        EXPECT_TRUE(decoder.Feed(byTime.WholeFrames()));
        EXPECT_EQ(decoder.pictures, 50) << maker;  // 2 s at 25 frames a second
        EXPECT_EQ(decoder.width, 176);
        EXPECT_EQ(v->StopPlayBack(handle), 0);
        EXPECT_EQ(v->StopPlayBack(handle), -1);

        Sink byFile(maker == DEVICE_MAKER_HIK ? qelstream::kStreamHeadSize : 0);
        ASSERT_EQ(v->PlayBackByFile(&entries[0], &byFile, &handle), DV_OK);
        EXPECT_EQ(v->PausePlayBack(handle, 1) != 0, true);
        EXPECT_EQ(v->PausePlayBack(handle, 0) != 0, true);
        EXPECT_EQ(v->SeekPlayBack(handle, 1, -1), 0);
        ASSERT_TRUE(WaitFor([&] { return byFile.Bytes() > 0; }, kWaitMs));
        EXPECT_EQ(v->StopPlayBack(handle), 0);
        Decoder fileDecoder;
        EXPECT_TRUE(fileDecoder.Feed(byFile.WholeFrames()));
        EXPECT_GE(fileDecoder.pictures, 1);
    }
}

TEST_F(DeviceVisitorTest, CardQueriesAndSilentDevicesGiveTheirResults)
{
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    std::vector<RECORD_ENTRY> entries(10);
    int32_t count = 0;
    CDeviceVisitor* qk = Login(DEVICE_MAKER_QK);
    ASSERT_NE(qk, nullptr);
    // The fourth recording is a card record; the maker's SDK gets the card padded with "F".
    EXPECT_EQ(qk->QueryRecord(0, RECORD_QUERY_CARD, now - 10800, now + 60, "1234567", entries.data(), 10, &count, 3000),
              DV_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(entries[0].type, RECORD_QUERY_CARD);
    EXPECT_EQ(qk->QueryRecord(0, RECORD_QUERY_CARD, now - 10800, now + 60, "999", entries.data(), 10, &count, 3000),
              DV_OK);
    EXPECT_EQ(count, 0);
    CDeviceVisitor* hik = Login(DEVICE_MAKER_HIK);
    ASSERT_NE(hik, nullptr);
    EXPECT_EQ(
        hik->QueryRecord(1, RECORD_QUERY_CARD, now - 10800, now + 60, "1234567", entries.data(), 10, &count, 3000),
        DV_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(entries[0].type, RECORD_QUERY_CARD);
    EXPECT_EQ(entries[0].channelNo, 2u);  // the device channel: channel 1 after start channel 1
    EXPECT_EQ(
        hik->QueryRecord(0, RECORD_QUERY_MOTION, now - 10800, now + 60, nullptr, entries.data(), 10, &count, 3000),
        DV_OK);
    EXPECT_EQ(count, 1);
    devices_->Control("device-silent qk1 on");
    devices_->Control("device-silent hik1 on");
    EXPECT_EQ(qk->QueryRecord(0, RECORD_QUERY_ALL, now - 7200, now, nullptr, entries.data(), 10, &count, 300),
              DV_TIMEOUT);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(hik->QueryRecord(0, RECORD_QUERY_ALL, now - 7200, now, nullptr, entries.data(), 10, &count, 300),
              DV_TIMEOUT);
    EXPECT_EQ(count, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));  // not left to hang
}

TEST_F(DeviceVisitorTest, IdleVisitorsAreLoggedOutAfter300Seconds)
{
    g_fakeNow = 1000000;
    SetDeviceVisitorClock(&FakeClock);
    CDeviceVisitorManager* manager = CDeviceVisitorManager::GetInstance();
    CDeviceVisitor* idle = Login(DEVICE_MAKER_QK, 1);
    CDeviceVisitor* busy = Login(DEVICE_MAKER_HIK, 1);
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(busy, nullptr);
    Sink sink(qelstream::kStreamHeadSize);
    int32_t handle = 0;
    ASSERT_EQ(busy->StartRealPlay(0, 0, &sink, &handle), DV_OK);
    g_fakeNow = 1000000 + 299;
    manager->CheckIdle();
    EXPECT_EQ(manager->FindVisitor("qk1", 1), idle);
    g_fakeNow = 1000000 + 300;
    manager->CheckIdle();
    EXPECT_EQ(manager->FindVisitor("qk1", 1), nullptr);
    EXPECT_EQ(manager->FindVisitor("hik1", 1), busy);  // streaming: never idle
    // The stream ends at 1000400: idle from then on.
    g_fakeNow = 1000400;
    busy->StopRealPlay(handle);
    g_fakeNow = 1000400 + 299;
    manager->CheckIdle();
    EXPECT_EQ(manager->FindVisitor("hik1", 1), busy);
    g_fakeNow = 1000400 + 300;
    manager->CheckIdle();
    EXPECT_EQ(manager->FindVisitor("hik1", 1), nullptr);
    EXPECT_EQ(manager->RemoveVisitor("qk1"), -1);
}

TEST_F(DeviceVisitorTest, DisconnectingDeviceReachesTheListenersAndDropsTheVisitor)
{
    CDeviceVisitorManager* manager = CDeviceVisitorManager::GetInstance();
    CDeviceVisitor* v = Login(DEVICE_MAKER_QK, 1);
    ASSERT_NE(v, nullptr);
    Sink live(0);
    Sink playback(0);
    int32_t handle = 0;
    ASSERT_EQ(v->StartRealPlay(0, 0, &live, &handle), DV_OK);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    ASSERT_EQ(v->PlayBackByTime(1, now - 7200, now, &playback, &handle), DV_OK);
    ASSERT_TRUE(WaitFor([&] { return live.Bytes() > 0; }, kWaitMs));
    ASSERT_TRUE(devices_->Control("device-close qk1"));
    ASSERT_TRUE(WaitFor([&] { return manager->FindVisitor("qk1", 1) == nullptr; }, kWaitMs));
    EXPECT_EQ(live.lost, kDisconnectReasonLost);
    EXPECT_EQ(playback.lost, kDisconnectReasonLost);
    // A new login works again.
    EXPECT_NE(Login(DEVICE_MAKER_QK, 1), nullptr);
}

TEST(DeviceVisitorD1, LiveD1StreamDecodesAtItsSize)
{
    SimDevicesConfig config;
    config.password = kPassword;
    config.liveProfile = "d1";
    config.clipSeconds = 1;
    config.recordHours = 0;
    std::vector<SimDeviceShape> shapes(1);
    shapes[0].id = "d1cam";
    shapes[0].channels = 1;
    CSimDevices devices(config, shapes);
    std::string error;
    ASSERT_EQ(devices.Start(&error), 0) << error;
    ASSERT_TRUE(devices.WaitReady(10000));
    // The device encodes its D1 clip when the first live stream asks for it: on a loaded machine
    // that answer takes longer than a client waits by default.
    devsdk::SetTimeouts(devsdk::kDefaultConnectMs, 60000);
    CDeviceVisitorManager* manager = CDeviceVisitorManager::GetInstance();
    manager->InitSdks();
    int32_t result = 0;
    CDeviceVisitor* v = manager->LoginVisitor(DEVICE_MAKER_QK, "d1cam", "127.0.0.1", devices.PortOf("d1cam"), "admin",
                                              kPassword, 3, &result);
    ASSERT_NE(v, nullptr);
    Sink sink(0);
    int32_t handle = 0;
    ASSERT_EQ(v->StartRealPlay(0, 0, &sink, &handle), DV_OK);
    ASSERT_TRUE(WaitFor([&] { return sink.Pieces().size() >= 5; }, kWaitMs));
    v->StopRealPlay(handle);
    Decoder decoder;
    EXPECT_TRUE(decoder.Feed(sink.WholeFrames()));
    EXPECT_GE(decoder.pictures, 1);
    EXPECT_EQ(decoder.width, 704);
    EXPECT_EQ(decoder.height, 576);
    manager->Cleanup();
    CDeviceVisitorManager::DestroyInstance();
    devsdk::SetTimeouts(devsdk::kDefaultConnectMs, devsdk::kDefaultAnswerMs);
}

}  // namespace

namespace {

// The vendor's search stops at 200 files whatever the room; the maker's fills the room it is given.
TEST(DeviceVisitorQueries, VendorSearchStopsAt200Files)
{
    SimDevicesConfig config;
    config.password = kPassword;
    config.liveProfile = "qcif";
    config.recordProfile = "qcif";
    config.clipSeconds = 1;
    config.recordHours = 5;
    config.recordEveryMinutes = 1;  // 300 recordings
    config.recordSeconds = 1;
    std::vector<SimDeviceShape> shapes(1);
    shapes[0].id = "many";
    shapes[0].channels = 1;
    CSimDevices devices(config, shapes);
    std::string error;
    ASSERT_EQ(devices.Start(&error), 0) << error;
    ASSERT_TRUE(devices.WaitReady(60000));
    CDeviceVisitorManager* manager = CDeviceVisitorManager::GetInstance();
    manager->InitSdks();
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    std::vector<RECORD_ENTRY> entries(1000);
    int32_t count = 0;
    int32_t result = 0;
    CDeviceVisitor* hik = manager->LoginVisitor(DEVICE_MAKER_HIK, "many", "127.0.0.1", devices.PortOf("many"), "admin",
                                                kPassword, 1, &result);
    ASSERT_NE(hik, nullptr);
    EXPECT_EQ(
        hik->QueryRecord(0, RECORD_QUERY_ALL, now - 6 * 3600, now + 60, nullptr, entries.data(), 1000, &count, 10000),
        DV_OK);
    EXPECT_EQ(count, 200);
    CDeviceVisitor* qk = manager->LoginVisitor(DEVICE_MAKER_QK, "many", "127.0.0.1", devices.PortOf("many"), "admin",
                                               kPassword, 2, &result);
    ASSERT_NE(qk, nullptr);
    EXPECT_EQ(
        qk->QueryRecord(0, RECORD_QUERY_ALL, now - 6 * 3600, now + 60, nullptr, entries.data(), 1000, &count, 10000),
        DV_OK);
    EXPECT_EQ(count, 300);
    EXPECT_EQ(
        qk->QueryRecord(0, RECORD_QUERY_ALL, now - 6 * 3600, now + 60, nullptr, entries.data(), 250, &count, 10000),
        DV_OK);
    EXPECT_EQ(count, 250);
    manager->Cleanup();
    CDeviceVisitorManager::DestroyInstance();
}

}  // namespace
