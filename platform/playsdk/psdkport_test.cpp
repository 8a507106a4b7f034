/*
 * Tests the two vendor front ends, RDZ_ and PlayM4_, and the port object behind them with H.264
 * clips encoded on the spot from known pictures. A test opens a port, registers callbacks, plays
 * and feeds bytes or a file. The callbacks record what the port delivers, while the test thread
 * polls with waitFor until enough has arrived and then compares it with the source. Test and
 * callbacks meet in one shared record, reached through a global pointer and guarded by its mutex.
 * Front-end calls return nonzero on success and 0 on refusal, and callbacks are registered before
 * play so that no picture is missed.
 */
#include "platform/playsdk/psdkport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/playsdk/cdrawcontext.h"
#include "platform/playsdk/ivsframes.h"
#include "platform/playsdk/picturecolour.h"
#include "platform/playsdk/playm4.h"
#include "platform/playsdk/reduzi.h"
#include "platform/playsdk/testclip.h"
#include "platform/stream/streamframe.h"
#include "platform/surface/videosurface.h"

namespace {

// Written by the callbacks and read by the test thread. The lock covers both vectors; ends is
// atomic, so a wait can poll it without the lock.
struct Received {
    std::mutex lock;
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<PSDK_FRAME_INFO> infos;
    std::atomic<int> ends{0};
};
// The decode callback is registered without a user value, so it finds the current fixture's record
// here. It is null outside SetUp and TearDown, so a port must have stopped delivering before its
// test ends.
Received* received = nullptr;

void onDecoded(long, char* data, long size, PSDK_FRAME_INFO* info, long, long)
{
    // Picture and info go in under one lock, so that index i names the same picture in both
    // vectors.
    std::lock_guard<std::mutex> guard(received->lock);
    received->pictures.emplace_back(data, data + size);
    received->infos.push_back(*info);
}

// Gathers planes into one Y, U, V picture.
void onPlanes(long, const PSDK_PICTURE_PLANES* planes, PSDK_FRAME_INFO* info, void*)
{
    // Rows are copied at their visible width, which drops any padding the stride adds. A 64x48
    // picture becomes 3072 + 768 + 768 = 4608 bytes, the same layout as the source's i420, so the
    // two can be compared whole.
    std::vector<uint8_t> picture;
    for (int p = 0; p < 3; ++p) {
        int w = p == 0 ? info->width : info->width / 2;
        int h = p == 0 ? info->height : info->height / 2;
        for (int row = 0; row < h; ++row) {
            const uint8_t* line = planes->plane[p] + static_cast<size_t>(row) * planes->stride[p];
            picture.insert(picture.end(), line, line + w);
        }
    }
    // Taken only once the picture is gathered, so that a polling test is not held up by the
    // copying.
    std::lock_guard<std::mutex> guard(received->lock);
    received->pictures.push_back(std::move(picture));
    received->infos.push_back(*info);
}

void onFileEnd(long, void*)
{
    received->ends++;
}

// Polls every 10 ms for up to about 30 seconds, with one last check after the final sleep. The
// condition runs with no lock held here, so it may take locks itself, as count() does.
bool waitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 3000; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Takes the record's lock, which is not recursive: calling this while holding that lock would
// deadlock.
size_t count()
{
    std::lock_guard<std::mutex> guard(received->lock);
    return received->pictures.size();
}

// Gives each test six 64x48 source pictures and their encoding in two forms: separate units, to be
// wrapped in frames, and one joined elementary stream.
class PsdkPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before a test can start a port, since the callbacks use the pointer unchecked.
        received = &received_;
        for (int i = 0; i < 6; ++i) {
            source_.push_back(MakePatternPicture(64, 48, i));
        }
        units_ = EncodeH264(source_, 25, true);
        for (const auto& unit : units_) {
            stream_.insert(stream_.end(), unit.begin(), unit.end());
        }
        // The process id keeps test processes that run at the same time out of each other's files.
        dir_ = std::filesystem::temp_directory_path() / ("psdk_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir_);
        received = nullptr;
    }

    Received received_;
    std::vector<TestPicture> source_;
    std::vector<std::vector<uint8_t>> units_;
    std::vector<uint8_t> stream_;
    std::filesystem::path dir_;
};

TEST_F(PsdkPortTest, MakerPortDecodesALosslessClipToTheSourcePixels)
{
    const long port = 11;
    // The steps come in the order a live player takes them: open, register, play, then feed. The
    // other stream tests follow the same pattern.
    ASSERT_NE(RDZ_OpenStream(port, nullptr, 0, kPsdkDefaultSourceBuffer), 0);
    ASSERT_NE(RDZ_SetDecCallBack(port, onDecoded), 0);
    ASSERT_NE(RDZ_Play(port, 0), 0);
    ASSERT_NE(RDZ_InputData(port, stream_.data(), static_cast<long>(stream_.size())), 0);
    // The parser gives the last picture only when the stream goes on: the end of input is a
    // close, so wait for all but the last.
    ASSERT_TRUE(waitFor([] { return count() >= 5; }));
    RDZ_Stop(port);
    RDZ_CloseStream(port);
    std::lock_guard<std::mutex> guard(received_.lock);
    // Five or six pictures may have come by now, so the loop goes by what was received. Delivery
    // is in source order, which lets index i pick the picture to compare with.
    for (size_t i = 0; i < received_.pictures.size(); ++i) {
        EXPECT_EQ(received_.infos[i].width, 64);
        EXPECT_EQ(received_.infos[i].height, 48);
        EXPECT_EQ(received_.infos[i].type, PSDK_FRAME_I420);
        EXPECT_EQ(received_.infos[i].rate, 25);
        // The clip is encoded without loss, so the bytes must match exactly and no tolerance is
        // needed.
        EXPECT_EQ(received_.pictures[i], source_[i].i420) << "picture " << i;
    }
}

TEST_F(PsdkPortTest, SecondVendorPortDeliversVBeforeU)
{
    const long port = 12;
    ASSERT_NE(PlayM4_OpenStream(port, nullptr, 0, kPsdkDefaultSourceBuffer), 0);
    ASSERT_NE(PlayM4_SetDecCallBack(port, onDecoded), 0);
    ASSERT_NE(PlayM4_Play(port, 0), 0);
    ASSERT_NE(PlayM4_InputData(port, stream_.data(), static_cast<long>(stream_.size())), 0);
    ASSERT_TRUE(waitFor([] { return count() >= 1; }));
    PlayM4_Stop(port);
    PlayM4_CloseStream(port);
    std::lock_guard<std::mutex> guard(received_.lock);
    // Luma takes 3072 bytes and each chroma plane a quarter of that, so the second chroma plane
    // begins at 3072 * 5 / 4 = 3840 and ends at 4608.
    const size_t luma = 64 * 48;
    const auto& got = received_.pictures[0];
    const auto& want = source_[0].i420;
    ASSERT_EQ(got.size(), want.size());
    // Bytes 3072 to 3840 received must be the source's V, which lies at 3840 to 4608 there; the
    // next check finds the source's U in the last quarter.
    EXPECT_TRUE(std::equal(got.begin() + luma, got.begin() + luma * 5 / 4, want.begin() + luma * 5 / 4));
    EXPECT_TRUE(std::equal(got.begin() + luma * 5 / 4, got.end(), want.begin() + luma));
}

TEST_F(PsdkPortTest, APlanesCallbackTakesThePicturesInYuvOrderForBothVendors)
{
    struct Case {
        PsdkVendor vendor;
        long port;
        int brightness;  // 64 leaves the picture as it is
    };
    // The same port number is used with both vendors, since each vendor has its own set of ports.
    for (const Case& c : {Case{PsdkVendor::kMaker, 21, 64}, Case{PsdkVendor::kSecond, 21, 64},
                          Case{PsdkVendor::kMaker, 22, 90}, Case{PsdkVendor::kSecond, 22, 90}}) {
        SCOPED_TRACE(testing::Message() << "vendor " << static_cast<int>(c.vendor) << " brightness " << c.brightness);
        {
            // The inner scope releases the lock before the port starts; onPlanes and count() need
            // it.
            std::lock_guard<std::mutex> guard(received_.lock);
            received_.pictures.clear();
            received_.infos.clear();
        }
        PsdkPort* port = PsdkFindPort(c.vendor, c.port);
        ASSERT_NE(port, nullptr);
        ASSERT_TRUE(port->openStream(nullptr, 0, kPsdkDefaultSourceBuffer));
        ASSERT_TRUE(port->setColor(c.brightness, 64, 64, 64));
        // Both callbacks are registered on purpose. If a picture went to both, it would be
        // recorded twice, and the comparison by index below would then meet picture 0 again where
        // it expects picture 1.
        ASSERT_TRUE(port->setDecodeCallback(onDecoded));
        ASSERT_TRUE(port->setPictureCallback(onPlanes, nullptr));
        ASSERT_TRUE(port->play(0));
        ASSERT_TRUE(port->inputData(stream_.data(), stream_.size()));
        ASSERT_TRUE(waitFor([] { return count() >= 5; }));
        port->stop();
        port->closeStream();
        // The maker's port 21 serves another test as well, so callbacks and colour go back to
        // neutral here.
        port->setPictureCallback(nullptr, nullptr);
        port->setDecodeCallback(nullptr);
        port->setColor(64, 64, 64, 64);
        std::lock_guard<std::mutex> guard(received_.lock);
        for (size_t i = 0; i < received_.pictures.size(); ++i) {
            std::vector<uint8_t> want = source_[i].i420;
            // The expected picture is the source put through the same colour step, so the
            // comparison stays exact for brightness 90 too.
            ApplyPictureColour(want.data(), 64, 48, false, PictureColour{c.brightness, 64, 64, 64});
            EXPECT_EQ(received_.infos[i].type, PSDK_FRAME_I420);
            EXPECT_EQ(received_.pictures[i], want) << "picture " << i;
        }
    }
}

TEST_F(PsdkPortTest, InputIsRefusedWhenTheSourceBufferIsFull)
{
    const long port = 13;
    // The port is opened but not played, so nothing drains the 1000-byte buffer and the sums below
    // are exact.
    ASSERT_NE(RDZ_OpenStream(port, nullptr, 0, 1000), 0);
    std::vector<uint8_t> block(600, 0);
    EXPECT_NE(RDZ_InputData(port, block.data(), 600), 0);
    EXPECT_EQ(RDZ_GetSourceBufferRemain(port), 600);  // bytes waiting
    // 600 waiting and 600 more would make 1200, over the limit. The block is refused whole: the
    // next 400 still fit, which they would not if part of this one had been kept.
    EXPECT_EQ(RDZ_InputData(port, block.data(), 600), 0);
    // 600 + 400 fills the buffer to exactly 1000, which is still accepted.
    EXPECT_NE(RDZ_InputData(port, block.data(), 400), 0);
    EXPECT_NE(RDZ_ResetSourceBuffer(port), 0);
    EXPECT_EQ(RDZ_GetSourceBufferRemain(port), 0);
    EXPECT_EQ(PlayM4_InputData(port, block.data(), 10), 0);  // the other SDK's port is not open
    // A port that is not open reports its refusal with the same code as a full buffer.
    EXPECT_EQ(PlayM4_GetLastError(port), PLAYM4_BUF_OVER);
    RDZ_CloseStream(port);
    EXPECT_EQ(RDZ_InputData(port, block.data(), 1), 0);
}

// An elementary stream has no frames to begin at: a recording started before it plays holds its
// bytes as they are played, and plays again.
TEST_F(PsdkPortTest, RecordingWritesTheRawInputAndTheFilePlaysAgain)
{
    const long port = 14;
    std::string record = (dir_ / "clip.rec").string();
    ASSERT_NE(RDZ_OpenStream(port, nullptr, 0, kPsdkDefaultSourceBuffer), 0);
    ASSERT_NE(RDZ_SetDecCallBack(port, onDecoded), 0);
    ASSERT_NE(RDZ_StartRecord(port, record.c_str(), 0), 0);
    ASSERT_NE(RDZ_Play(port, 0), 0);
    // Fed in two pieces, so that the recording has to join them without a gap or a repeat.
    ASSERT_NE(RDZ_InputData(port, stream_.data(), 100), 0);
    ASSERT_NE(RDZ_InputData(port, stream_.data() + 100, static_cast<long>(stream_.size() - 100)), 0);
    // The last picture waits for the end of the stream; its bytes were played with the one before.
    ASSERT_TRUE(waitFor([this] { return count() >= source_.size() - 1; }));
    // Recording ends before the file is read back, so that the comparison sees the finished file.
    ASSERT_NE(RDZ_StopRecord(port), 0);
    RDZ_Stop(port);
    RDZ_CloseStream(port);
    {
        // Emptied so that the count after playing the file covers that playback alone.
        std::lock_guard<std::mutex> guard(received_.lock);
        received_.pictures.clear();
        received_.infos.clear();
    }
    std::ifstream in(record, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, stream_);

    const long player = 15;
    ASSERT_NE(RDZ_SetFileEndCallback(player, onFileEnd, nullptr), 0);
    ASSERT_NE(RDZ_SetDecCallBack(player, onDecoded), 0);
    ASSERT_NE(RDZ_OpenFile(player, record.c_str()), 0);
    ASSERT_NE(RDZ_Play(player, 0), 0);
    ASSERT_TRUE(waitFor([this] { return received_.ends.load() == 1; }));
    // All six pictures are expected here, where the live stream could promise only five.
    EXPECT_EQ(count(), source_.size());  // the end of the file drains the decoder
    EXPECT_FLOAT_EQ(RDZ_GetPlayPos(player), 1.0f);
    RDZ_CloseFile(player);
    EXPECT_EQ(RDZ_OpenFile(player, (dir_ / "missing.rec").string().c_str()), 0);
}

// A player that stops and closes its port when the file ends, from the port's own callback.
struct SelfStoppingPlayer {
    int (*stop)(long);
    int (*play)(long, uint32_t);
    int (*closeFile)(long);
};
// Holds -1 until the callback has run once, then the result of its play call: 0 means the port
// refused.
std::atomic<int> playedAgainInCallback{-1};

void onFileEndStopAndClose(long port, void* user)
{
    const auto* player = static_cast<const SelfStoppingPlayer*>(user);
    player->stop(port);
    // Stopped, the decoding thread cannot start the port again from its own callback.
    playedAgainInCallback = player->play(port, 0);
    player->closeFile(port);
    // Raised last: once the test sees the new count, the port is already closed and the play
    // result stored, so it can check both and open the port again.
    received->ends++;
}

TEST_F(PsdkPortTest, APortStoppedAndClosedFromItsOwnFileEndCallbackPlaysItsFileAgain)
{
    std::string record = (dir_ / "clip.rec").string();
    {
        // The scope closes the stream, which flushes the file to disk before a port opens it.
        std::ofstream out(record, std::ios::binary);
        out.write(reinterpret_cast<const char*>(stream_.data()), static_cast<std::streamsize>(stream_.size()));
    }
    struct Front {
        const char* name;
        long port;
        int (*setEnd)(long, PsdkFileEndCallback, void*);
        int (*setDecode)(long, PsdkDecodeCallback);
        int (*open)(long, const char*);
        int (*play)(long, uint32_t);
        SelfStoppingPlayer player;
    };
    const Front fronts[] = {
        {"maker",
         16,
         RDZ_SetFileEndCallback,
         RDZ_SetDecCallBack,
         RDZ_OpenFile,
         RDZ_Play,
         {RDZ_Stop, RDZ_Play, RDZ_CloseFile}},
        {"second vendor",
         17,
         PlayM4_SetFileEndCallback,
         PlayM4_SetDecCallBack,
         PlayM4_OpenFile,
         PlayM4_Play,
         {PlayM4_Stop, PlayM4_Play, PlayM4_CloseFile}},
    };
    for (const Front& front : fronts) {
        SCOPED_TRACE(front.name);
        received_.ends = 0;
        {
            std::lock_guard<std::mutex> guard(received_.lock);
            received_.pictures.clear();
        }
        // The user value is a plain void pointer, hence the cast; the callback turns it back into
        // a const pointer and changes nothing. The fronts array outlives the playback that uses
        // it.
        ASSERT_NE(front.setEnd(front.port, onFileEndStopAndClose, const_cast<SelfStoppingPlayer*>(&front.player)), 0);
        ASSERT_NE(front.setDecode(front.port, onDecoded), 0);
        // Counts are not cleared between rounds: the first ends with 1 file end and 6 pictures,
        // the second with 2 and 12.
        for (int round = 1; round <= 2; ++round) {
            ASSERT_NE(front.open(front.port, record.c_str()), 0) << "round " << round;
            ASSERT_NE(front.play(front.port, 0), 0) << "round " << round;
            ASSERT_TRUE(waitFor([this, round] { return received_.ends.load() == round; })) << "round " << round;
            // Closed by the callback: the port takes the file again at once.
            EXPECT_EQ(count(), source_.size() * static_cast<size_t>(round));
            EXPECT_EQ(playedAgainInCallback.load(), 0);
        }
        front.player.stop(front.port);
        front.player.closeFile(front.port);
    }
}

// A closed port keeps nothing of its stream: neither its decoder (its pictures' buffers among
// them) nor its reader and kept units, whether it is closed from another thread or from its own
// decoding thread; a stopped one keeps them for the next play. Played again, it decodes as before.
TEST_F(PsdkPortTest, AClosedPortLetsGoOfItsDecoderAndPlaysAgain)
{
    const long port = 20;
    PsdkPort* sdk = PsdkFindPort(PsdkVendor::kMaker, port);
    ASSERT_NE(sdk, nullptr);
    ASSERT_NE(RDZ_SetDecCallBack(port, onDecoded), 0);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // Pictures from the first round stay in the record, so the second waits for five more than
        // it started with.
        const size_t before = count();
        ASSERT_NE(RDZ_OpenStream(port, nullptr, 0, kPsdkDefaultSourceBuffer), 0);
        ASSERT_NE(RDZ_Play(port, 0), 0);
        ASSERT_NE(RDZ_InputData(port, stream_.data(), static_cast<long>(stream_.size())), 0);
        ASSERT_TRUE(waitFor([before] { return count() >= before + 5; }));
        RDZ_Stop(port);
        // Stop and close differ here: after a stop the decoder and its picture buffers are still
        // held, and only the close lets them go. Both calls come from the test thread, so the
        // result can be checked at once.
        EXPECT_TRUE(sdk->holdsDecoder());
        EXPECT_GT(sdk->pictureBuffers(), 0u);
        RDZ_CloseStream(port);
        EXPECT_FALSE(sdk->holdsDecoder());
        EXPECT_EQ(sdk->pictureBuffers(), 0u);
        EXPECT_EQ(sdk->spareUnits(), 0u);
    }

    // Closed from its own file-end callback: the decoding thread lets go of it as it ends.
    std::string record = (dir_ / "clip.rec").string();
    {
        std::ofstream out(record, std::ios::binary);
        out.write(reinterpret_cast<const char*>(stream_.data()), static_cast<std::streamsize>(stream_.size()));
    }
    const long filePort = 21;
    PsdkPort* fileSdk = PsdkFindPort(PsdkVendor::kMaker, filePort);
    SelfStoppingPlayer player{RDZ_Stop, RDZ_Play, RDZ_CloseFile};
    received_.ends = 0;
    ASSERT_NE(RDZ_SetFileEndCallback(filePort, onFileEndStopAndClose, &player), 0);
    ASSERT_NE(RDZ_SetDecCallBack(filePort, onDecoded), 0);
    ASSERT_NE(RDZ_OpenFile(filePort, record.c_str()), 0);
    ASSERT_NE(RDZ_Play(filePort, 0), 0);
    ASSERT_TRUE(waitFor([this] { return received_.ends.load() == 1; }));
    // Polled, not checked once: the end count is raised inside the callback, while the decoding
    // thread still has to return from it and let the decoder go.
    EXPECT_TRUE(waitFor([fileSdk] { return !fileSdk->holdsDecoder(); }));
    // The port holds a pointer to the local player, so the callback is taken off before that goes
    // out of scope.
    RDZ_SetFileEndCallback(filePort, nullptr, nullptr);
}

TEST_F(PsdkPortTest, GarbageInputDecodesNothingAndDoesNotStopThePort)
{
    const long port = 16;
    ASSERT_NE(RDZ_OpenStream(port, nullptr, 0, kPsdkDefaultSourceBuffer), 0);
    ASSERT_NE(RDZ_SetDecCallBack(port, onDecoded), 0);
    ASSERT_NE(RDZ_Play(port, 0), 0);
    std::vector<uint8_t> garbage(8192);
    for (size_t i = 0; i < garbage.size(); ++i) {
        // Neighbouring bytes always differ by 37 modulo 256 (11, 48, 85 and so on), so two zeros
        // never stand together and no H.264 start code can appear in the block.
        garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    ASSERT_NE(RDZ_InputData(port, garbage.data(), static_cast<long>(garbage.size())), 0);
    ASSERT_NE(RDZ_InputData(port, stream_.data(), static_cast<long>(stream_.size())), 0);
    // One fewer than an undisturbed stream gives, which leaves room for a picture lost where the
    // garbage meets the stream.
    EXPECT_TRUE(waitFor([] { return count() >= 4; }));
    RDZ_CloseStream(port);
}

// Filled by the decoding side for the framed-stream test. The counters are atomic; the analytics
// bytes are guarded by ivsLock.
std::atomic<int> sounds{0};
std::atomic<long> soundBytes{0};
std::atomic<int> soundRate{0};
std::atomic<int> pictures{0};
std::vector<uint8_t> ivsData;
std::mutex ivsLock;

// Sound and pictures arrive through the same callback, and the info's type tells them apart. Other
// types are passed over.
void onMedia(long, char*, long size, PSDK_FRAME_INFO* info, long, long)
{
    if (info->type == PSDK_FRAME_PCM16) {
        sounds++;
        soundBytes += size;
        soundRate = info->rate;
    } else if (info->type == PSDK_FRAME_I420) {
        pictures++;
    }
}

// Plain longs, written under ivsLock together with ivsData. The test reads them after a wait that
// took the same lock and found the data there.
long ivsKind = 0;
long ivsElementSize = 0;
long ivsAction = 0;

// The length counts the elements alone, so 4 bytes are added to take in the port number in front.
// The user value must come back as it was registered.
void onIvs(char* data, long kind, long elementSize, long length, long action, long user)
{
    std::lock_guard<std::mutex> guard(ivsLock);
    // The port comes ahead of the elements.
    ivsData.assign(data, data + 4 + length);
    ivsKind = kind;
    ivsElementSize = elementSize;
    ivsAction = action;
    EXPECT_EQ(user, 77);
}

TEST_F(PsdkPortTest, AFramedStreamDeliversPicturesSoundAndAnalytics)
{
    // Builds the whole stream in memory first: a head, then a video and an audio frame for each
    // unit with equal times, and one analytics frame at the end.
    std::vector<uint8_t> bytes;
    qelstream::StreamHead head;
    head.frameRate = 25;
    head.audioCodec = qelstream::Codec::G711U;
    std::vector<uint8_t> encodedHead = qelstream::EncodeStreamHead(head);
    bytes.insert(bytes.end(), encodedHead.begin(), encodedHead.end());
    std::vector<uint8_t> element;
    std::vector<uint8_t> object(kIvsObjectElementSize, 0);
    object[0] = 9;  // the object's id
    qelstream::AppendElement(element, kIvsElementObject, object.data(), object.size());
    std::vector<uint8_t> audio(160, 0xFF);  // 20 ms of mu-law silence
    for (size_t i = 0; i < units_.size(); ++i) {
        qelstream::FrameHeader v;
        v.kind = qelstream::FrameKind::Video;
        v.codec = qelstream::Codec::H264;
        // 40 ms a picture matches the head's 25 pictures a second: 1000, 1040, 1080 and so on.
        v.timeMs = 1000 + static_cast<int64_t>(i) * 40;
        v.format1 = 64;
        v.format2 = 48;
        qelstream::AppendFrame(bytes, v, units_[i].data(), static_cast<uint32_t>(units_[i].size()));
        qelstream::FrameHeader a;
        a.kind = qelstream::FrameKind::Audio;
        a.codec = qelstream::Codec::G711U;
        a.timeMs = v.timeMs;
        a.format1 = 8000;
        a.format2 = 1;
        qelstream::AppendFrame(bytes, a, audio.data(), static_cast<uint32_t>(audio.size()));
    }
    qelstream::FrameHeader an;
    an.kind = qelstream::FrameKind::Analytics;
    an.codec = qelstream::Codec::Elements;
    an.timeMs = 2000;
    qelstream::AppendFrame(bytes, an, element.data(), static_cast<uint32_t>(element.size()));

    const long port = 17;
    ASSERT_NE(RDZ_OpenStream(port, nullptr, 0, kPsdkDefaultSourceBuffer), 0);
    ASSERT_NE(RDZ_SetDecCallBack(port, onMedia), 0);
    ASSERT_NE(RDZ_SetIVSCallBack(port, onIvs, 77), 0);
    ASSERT_NE(RDZ_Play(port, 0), 0);
    // In pieces that cut frames anywhere, as a network delivers them.
    for (size_t at = 0; at < bytes.size(); at += 333) {
        // The last piece is cut to what is left, so the read stays inside the buffer.
        size_t n = std::min<size_t>(333, bytes.size() - at);
        ASSERT_NE(RDZ_InputData(port, bytes.data() + at, static_cast<long>(n)), 0);
    }
    // Every picture is awaited, the last one too: a frame carries its own length, so no following
    // data is needed to know where it ends.
    EXPECT_TRUE(waitFor([this] {
        std::lock_guard<std::mutex> guard(ivsLock);
        return pictures.load() == static_cast<int>(source_.size()) && !ivsData.empty();
    }));
    EXPECT_EQ(sounds.load(), static_cast<int>(units_.size()));
    // Each audio frame holds 160 one-byte samples, which decode to 16 bits each: 320 bytes.
    EXPECT_EQ(soundBytes.load(), static_cast<long>(units_.size() * 320));
    EXPECT_EQ(soundRate.load(), 8000);
    // The port number comes as four bytes, lowest first, so 17 reads 17, 0, 0, 0.
    std::vector<uint8_t> expected = {17, 0, 0, 0};  // the port
    expected.insert(expected.end(), object.begin(), object.end());
    EXPECT_EQ(ivsData, expected);
    EXPECT_EQ(ivsKind, kIvsObjectDataType);
    EXPECT_EQ(ivsElementSize, kIvsObjectElementSize);
    EXPECT_EQ(ivsAction, kIvsActionUpdate);
    long w = 0, h = 0;
    EXPECT_NE(RDZ_GetPictureSize(port, &w, &h), 0);
    EXPECT_EQ(w, 64);
    RDZ_CloseStream(port);
}

// The user value registered with the callback is the fill colour.
void markCorner(long, CDrawContext* dc, long user)
{
    dc->fillRect(0, 0, 2, 2, static_cast<uint32_t>(user));
}

TEST_F(PsdkPortTest, PausedPortsStepOnePictureAtATimeIntoTheirWindow)
{
    std::vector<uint8_t> bytes;
    const int64_t start = 1765500000000;  // 2025-12-12 00:40 UTC
    // No stream head is written and kind and codec keep their defaults, so the port has to play
    // from the frames alone.
    for (size_t i = 0; i < units_.size(); ++i) {
        qelstream::FrameHeader v;
        v.timeMs = start + static_cast<int64_t>(i) * 40;
        v.format1 = 64;
        v.format2 = 48;
        qelstream::AppendFrame(bytes, v, units_[i].data(), static_cast<uint32_t>(units_[i].size()));
    }
    auto surface = std::make_shared<VideoSurface>(64, 48);
    // The registry turns the surface into the number that play takes as its window; it is removed
    // again at the end of the test.
    uint32_t window = VideoSurfaceRegistry::instance().add(surface);
    const long port = 18;
    ASSERT_NE(RDZ_OpenStream(port, nullptr, 0, kPsdkDefaultSourceBuffer), 0);
    ASSERT_NE(RDZ_SetDecCallBack(port, onDecoded), 0);
    ASSERT_NE(RDZ_RegisterDrawFun(port, markCorner, 0x0000FF), 0);
    ASSERT_NE(RDZ_Play(port, window), 0);
    // Paused before any input goes in, so that no picture can slip through before the first step.
    ASSERT_NE(RDZ_Pause(port, 1), 0);
    for (size_t at = 0; at < bytes.size(); at += 200) {
        ASSERT_NE(RDZ_InputData(port, bytes.data() + at, static_cast<long>(std::min<size_t>(200, bytes.size() - at))),
                  0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a window in which a paused port would decode
    EXPECT_EQ(count(), 0u);
    ASSERT_NE(RDZ_OneByOne(port), 0);
    // The first step is waited out before the second is asked for, so each request is seen to give
    // one picture.
    ASSERT_TRUE(waitFor([] { return count() == 1; }));
    ASSERT_NE(RDZ_OneByOne(port), 0);
    ASSERT_TRUE(waitFor([] { return count() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // a window for a third picture, which must not come
    EXPECT_EQ(count(), 2u);
    // Stepping back is refused, even with two pictures already shown.
    EXPECT_EQ(RDZ_OneByOneBack(port), 0);
    // Polled, since the decode callback may have counted the picture before it reaches the
    // surface.
    ASSERT_TRUE(waitFor([&] { return surface->publishedCount() == 2; }));
    auto frame = surface->latestFrame();
    ASSERT_EQ(frame->format, VideoFrame::kRgb32);
    // The draw colour has its bytes in the opposite order to the surface: 0x0000FF comes out as
    // 0xFF0000 under an opaque top byte.
    EXPECT_EQ(frame->pixel(0, 0), 0xFFFF0000u);  // drawn over by the draw callback
    EXPECT_NE(RDZ_RefreshPlay(port), 0);
    // Checked without a wait: the refresh has published once more by the time it returns.
    EXPECT_EQ(surface->publishedCount(), 3u);
    int32_t when[6] = {};
    long written = 0;
    ASSERT_NE(RDZ_GetPlayedTime(port, 0, when, sizeof when, &written), 0);
    EXPECT_EQ(written, 24);
    // Six 32-bit fields make the 24 bytes above. Only year and month are checked, because for this
    // moment they are the same in every time zone, while day and hour are not.
    EXPECT_EQ(when[0], 2025);
    EXPECT_EQ(when[1], 12);
    EXPECT_GT(RDZ_GetBufferValue(port, 1), 0);  // the rest waits in the source buffer
    ASSERT_NE(RDZ_Pause(port, 0), 0);
    // Off pause, the port works through what is left by itself until all six pictures have come,
    // the two stepped ones included.
    EXPECT_TRUE(waitFor([this] { return count() == source_.size(); }));
    RDZ_CloseStream(port);
    VideoSurfaceRegistry::instance().remove(window);
}

}  // namespace
