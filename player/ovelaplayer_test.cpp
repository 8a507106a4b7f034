/*
 * Drives the player through its exported class, from single result codes up to a whole device
 * stream that is fed, shown, snapped, recorded and played again. Windows are surfaces in a
 * registry and sound goes to a silent sink, so pictures can be read back and no device is needed.
 * Decoding and drawing run on the library's threads, so the tests poll with waitFor instead of
 * expecting a result at once. The fixture starts the library before each test and cleans it up
 * afterwards, and process-wide switches have to be put back by the test that changes them.
 */
#include "player/ovelaplayer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/log/clogger.h"
#include "platform/playsdk/playm4.h"
#include "platform/playsdk/testclip.h"
#include "platform/playsdk/yuvpixels.h"
#include "platform/stream/streamframe.h"
#include "platform/surface/videosurface.h"
#include "player/cbuffermanager.h"
#include "player/cmyplayerimp.h"
#include "player/cpcmrender.h"
#include "player/videorender.h"

namespace {

// Polls every 5 ms for about 30 seconds at most, then looks one last time after the final sleep.
// It returns as soon as done() holds, so the long limit costs time only when a test fails.
bool waitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 6000; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// A file that cannot be opened gives an empty vector, which the callers' size and content checks
// then report.
std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The silent sink is set before startUp() creates the audio thread, so that no test opens
        // a real sound device.
        CPcmRender::setSinkFactory([] { return CPcmRender::makeSilentSink(); });
        COvelaPlayer::startUp();
        COvelaPlayer::setOSDImgTransparentColor(0x00FF00FF);
        // The process id in the name keeps test processes running side by side out of each other's
        // files.
        dir_ = std::filesystem::temp_directory_path() / ("ovela_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        // Window A has the size of the test stream and window B half of it in each direction.
        wndA_ = VideoSurfaceRegistry::instance().create(352, 288);
        wndB_ = VideoSurfaceRegistry::instance().create(176, 144);
    }
    void TearDown() override
    {
        // Players local to a test body are already destroyed here, so no player still uses the
        // windows or the services that cleanUp() takes down.
        VideoSurfaceRegistry::instance().remove(wndA_);
        VideoSurfaceRegistry::instance().remove(wndB_);
        COvelaPlayer::cleanUp();
        CPcmRender::setSinkFactory(nullptr);
        std::filesystem::remove_all(dir_);
    }

    std::filesystem::path dir_;
    OvelaHwnd wndA_ = 0;
    OvelaHwnd wndB_ = 0;
};

TEST_F(PlayerTest, ResultCodesOfTheExportedMethods)
{
    COvelaPlayer player(401, OVELA_PROVIDER_PLAYCTRL);
    char head[41] = {};
    // The head must be exactly the 40 bytes of a stream head, as the call after this one shows.
    EXPECT_EQ(player.setDecodeHead(head, 41), -1);
    EXPECT_EQ(player.setDecodeHead(head, 40), 0);
    EXPECT_EQ(player.addWindow(wndA_), 0);
    // Adding a window twice (-1) and adding an unknown one (-2) are told apart.
    EXPECT_EQ(player.addWindow(wndA_), -1);
    EXPECT_EQ(player.addWindow(0xBAD), -2);
    EXPECT_EQ(player.removeWindow(0xBAD), -1);
    // 128 is the highest value accepted; for the colour calls 0 is the refusal and 1 the success.
    EXPECT_EQ(player.setColor(64, 64, 64, 129), 0);
    EXPECT_EQ(player.setColor(64, 64, 64, 128), 1);
    int b = 0, c = 0, s = 0, h = 0;
    EXPECT_EQ(player.getColor(&b, &c, &s, &h), 0);  // not playing yet
    // ROTATION has a fixed underlying type, so casting a value outside its enumerators is well
    // defined and the player has to refuse it itself.
    EXPECT_EQ(player.setRotateAngle(static_cast<ROTATION>(4)), 0);
    EXPECT_EQ(player.setRotateAngle(ROTATION_270), 1);
    EXPECT_EQ(player.snapPicture(const_cast<char*>((dir_ / "none.jpg").c_str()), OVELA_PIC_JPEG), -1);
    OVELA_RECT region{0, 0, 100, 100};
    EXPECT_EQ(player.setDisplayRegion(&region, 0xBAD, 1), 0);
    EXPECT_EQ(player.setDisplayRegion(&region, wndA_, 1), 1);
    EXPECT_EQ(player.registerDrawFun(0xBAD, nullptr, 0), 0);
    // A null hook is accepted for a window the player has; only the unknown window above is
    // refused.
    EXPECT_EQ(player.registerDrawFun(wndA_, nullptr, 0), 1);
    EXPECT_EQ(player.setIVSCallBack(nullptr, 0), 0);
    EXPECT_EQ(player.verticalSyncEnable(1), 1);
    EXPECT_EQ(player.setRemainLastPicFlag(true), 1);
    EXPECT_EQ(player.stop(wndA_), 0);
    // The call gave 1 while wndA_ was there; with the last window removed it gives 0.
    EXPECT_EQ(player.verticalSyncEnable(1), 0);

    COvelaPlayer unknown(402, static_cast<OvelaPlayerProvider>(7));
    // A provider outside the enum still constructs a player, and play() refuses it the same way
    // each time, so the first failure leaves no half-open state behind.
    EXPECT_EQ(unknown.play(0), -4);
    EXPECT_EQ(unknown.play(0), -4);
    EXPECT_EQ(unknown.inputData("x", 1), -1);
    EXPECT_EQ(unknown.setVolume(5), 0);
    EXPECT_EQ(unknown.getVolume(), 0);
    EXPECT_EQ(unknown.setColor(1, 2, 3, 4), 0);
}

TEST_F(PlayerTest, AFailedOpenIsTriedAgainOnTheNextPlay)
{
    unsigned char head[40] = {};
    // The test takes port 403 itself, so the player's own open has to fail until the port is
    // closed again.
    ASSERT_NE(PlayM4_OpenStream(403, head, 40, 1000), 0);  // the port is busy
    COvelaPlayer player(403, OVELA_PROVIDER_PLAYCTRL);
    EXPECT_EQ(player.play(0), -21);
    PlayM4_CloseStream(403);
    EXPECT_EQ(player.play(0), 0);
    // Playing a player that already plays is a success, not an error.
    EXPECT_EQ(player.play(0), 0);
    int b = 0, c = 0, s = 0, h = 0;
    // This provider gives its colour only while playing: the same call returns 0 before play() in
    // the test of the result codes.
    EXPECT_EQ(player.getColor(&b, &c, &s, &h), 1);
    EXPECT_EQ(b, 64);
}

// The live view gives a stream's player the lowest free port: a maker's player's colour (which
// its port applies) is its own stream's, and the next player on the port shows its pictures as
// they are, as the colour panel's 64 says. A colour set before the stream opens is the stream's.
TEST_F(PlayerTest, AMakersPlayerColourEndsWithItsStream)
{
    int b = 0, c = 0, s = 0, h = 0;
    {
        COvelaPlayer first(405, OVELA_PROVIDER_REDUZI);
        ASSERT_EQ(first.play(0), 0);
        ASSERT_NE(first.setColor(100, 70, 64, 64), 0);
        ASSERT_NE(first.getColor(&b, &c, &s, &h), 0);
        // The block ends the first player, and with it the stream whose port had the brightness of
        // 100.
        EXPECT_EQ(b, 100);
    }
    COvelaPlayer second(405, OVELA_PROVIDER_REDUZI);
    // Checked before and after play(): the first shows that the new player starts at 64, the
    // second that opening the port does not bring the old 100 back.
    ASSERT_NE(second.getColor(&b, &c, &s, &h), 0);
    EXPECT_EQ(b, 64);
    EXPECT_EQ(c, 64);
    ASSERT_EQ(second.play(0), 0);
    ASSERT_NE(second.getColor(&b, &c, &s, &h), 0);
    EXPECT_EQ(b, 64);
    EXPECT_EQ(c, 64);

    COvelaPlayer early(406, OVELA_PROVIDER_REDUZI);
    ASSERT_NE(early.setColor(90, 64, 64, 64), 0);
    ASSERT_EQ(early.play(0), 0);
    ASSERT_NE(early.getColor(&b, &c, &s, &h), 0);
    // play() must not reset a colour chosen before the stream was open.
    EXPECT_EQ(b, 90);
}

TEST_F(PlayerTest, TheSoftwareRendererTakesOverWhenTheFastPathFails)
{
    DDOffscreenRender::setAvailable(false);
    COvelaPlayer player(404, OVELA_PROVIDER_REDUZI);
    // EXPECT lets the test go on after a failure; an ASSERT would return here and leave the fast
    // path switched off for the tests that follow.
    EXPECT_EQ(player.addWindow(wndA_), 0);
    DDOffscreenRender::setAvailable(true);
}

// Records the player's lines about the renderer a window got.
class RendererLines : public CLogHandler {
public:
    // The object listens from construction to destruction, so it has to exist before the
    // addWindow() calls whose lines it should catch.
    RendererLines() : CLogHandler(LOG_FINEST, false) { CLoggerSingleton::GetInstance()->getLogger()->addHandler(this); }
    ~RendererLines() override { CLoggerSingleton::GetInstance()->getLogger()->removeHandler(this); }
    bool publish(const CLogRecord& record) override
    {
        // Log lines can come from the library's threads, so lines_ is guarded here, and lines()
        // hands out a copy.
        std::lock_guard<std::mutex> guard(lock_);
        const std::string line = record.message();
        if (line.find("is drawn by") != std::string::npos) {
            lines_.push_back(line);
        }
        return true;
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};

// addWindow takes the card path where the window paints on the video card, else the fast path as
// before, else the software renderer; the choice and why is logged once per window.
TEST_F(PlayerTest, AWindowTakesTheCardPathWhereItCanAndTheSoftwareRenderersElsewhere)
{
    struct Case {
        bool card;
        bool fastPath;
        const char* renderer;
        const char* logged;
    };
    const Case cases[] = {
        {true, true, "the card path", "is drawn by the card path"},
        {false, true, "the fast path", "is drawn by the fast path (not the card path: context creation refused)"},
        {false, false, "the software renderer",
         "is drawn by the software renderer (not the card path: context creation refused)"},
    };
    long port = 420;
    for (const Case& c : cases) {
        RendererLines log;
        // Each case gets a new window because the choice is logged once per window; an old one
        // would log nothing.
        const OvelaHwnd wnd = VideoSurfaceRegistry::instance().create(352, 288);
        VideoSurfaceRegistry::instance().find(wnd)->setCardPath(c.card, c.card ? "" : "context creation refused");
        DDOffscreenRender::setAvailable(c.fastPath);
        // The first player is destroyed at the end of its round, so the second can use the same
        // port.
        for (int open = 0; open < 2; ++open) {  // a second player of the same window logs nothing new
            COvelaPlayer player(port, OVELA_PROVIDER_REDUZI);
            ASSERT_EQ(player.addWindow(wnd), 0);
            CMyPlayerImp* imp = CBufferManager::instance()->find(port);
            ASSERT_NE(imp, nullptr);
            const char* kind = imp->rendererOf(wnd);
            ASSERT_NE(kind, nullptr);
            EXPECT_STREQ(kind, c.renderer);
        }
        // Put back before the assertions below, since a failing ASSERT leaves the test at once.
        DDOffscreenRender::setAvailable(true);
        const std::vector<std::string> lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << c.renderer;
        EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("window " + std::to_string(wnd)), std::string::npos) << lines[0];
        VideoSurfaceRegistry::instance().remove(wnd);
        ++port;
    }
}

TEST_F(PlayerTest, DestroyingTheSecondPlayerOfAPortKeepsTheFirstRegistered)
{
    COvelaPlayer first(405, OVELA_PROVIDER_REDUZI);
    CMyPlayerImp* registered = CBufferManager::instance()->find(405);
    ASSERT_NE(registered, nullptr);
    {
        // A second player on a taken port works unregistered, and its destruction must not remove
        // the first one's entry from the manager.
        COvelaPlayer second(405, OVELA_PROVIDER_REDUZI);
        EXPECT_EQ(CBufferManager::instance()->find(405), registered);
    }
    EXPECT_EQ(CBufferManager::instance()->find(405), registered);
}

TEST_F(PlayerTest, CopiesShareOnePlayer)
{
    // On the heap, so that the original can go first while the copy lives on; the implementation
    // must stay usable and registered until the copy goes too.
    auto* player = new COvelaPlayer(406, OVELA_PROVIDER_REDUZI);
    COvelaPlayer copy(*player);
    delete player;
    EXPECT_EQ(copy.addWindow(wndA_), 0);
    EXPECT_NE(CBufferManager::instance()->find(406), nullptr);
}

TEST_F(PlayerTest, OnlyOnePlayerIsHeard)
{
    COvelaPlayer a(407, OVELA_PROVIDER_REDUZI);
    COvelaPlayer b(408, OVELA_PROVIDER_PLAYCTRL);
    EXPECT_EQ(a.openSound(), 0);
    // 1 means this player already had the sound, 0 that it has just taken it; so a gets 0 again
    // below, after b took the sound away.
    EXPECT_EQ(a.openSound(), 1);
    EXPECT_EQ(b.openSound(), 0);
    EXPECT_EQ(a.openSound(), 0);  // the sound came back to a
    EXPECT_EQ(COvelaPlayer::closeSound(), 0);
    EXPECT_EQ(COvelaPlayer::closeSound(), 0);
    // b had the sound earlier, but closing cleared the owner, so this is a fresh start and not a
    // 1.
    EXPECT_EQ(b.openSound(), 0);
}

// A device's stream: the 40-byte head, then one container frame per access unit.
struct DeviceStream {
    std::vector<TestPicture> pictures;
    std::vector<uint8_t> head;
    std::vector<std::vector<uint8_t>> frames;  // each a whole container frame
};

DeviceStream makeDeviceStream(int count, int fps)
{
    DeviceStream s;
    for (int i = 0; i < count; ++i) {
        s.pictures.push_back(MakePatternPicture(352, 288, i));
    }
    auto units = EncodeH264(s.pictures, fps, true, 10);
    qelstream::StreamHead head;
    head.videoCodec = qelstream::Codec::H264;
    head.width = 352;
    head.height = 288;
    head.frameRate = static_cast<uint16_t>(fps);
    head.startTimeMs = 1700000000000;
    s.head = qelstream::EncodeStreamHead(head);
    for (size_t i = 0; i < units.size(); ++i) {
        qelstream::FrameHeader h;
        h.kind = qelstream::FrameKind::Video;
        h.codec = qelstream::Codec::H264;
        // The flag must fall on the encoder's key frames, so the 10 here goes with the 10 given to
        // EncodeH264 above.
        h.flags = i % 10 == 0 ? qelstream::kFlagKeyFrame : 0;
        h.sequence = static_cast<uint32_t>(i);
        // Multiplying before dividing keeps the times exact: at 50 fps picture 19 lies 19 x 1000 /
        // 50 = 380 ms after the start.
        h.timeMs = head.startTimeMs + static_cast<int64_t>(i) * 1000 / fps;
        h.format1 = 352;
        h.format2 = 288;
        s.frames.push_back(qelstream::EncodeFrame(h, units[i].data(), static_cast<uint32_t>(units[i].size())));
    }
    return s;
}

// Feeds bytes as a network session would: in pieces, again while the source buffer is full.
void feedAll(COvelaPlayer& player, const std::vector<uint8_t>& bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        int piece = static_cast<int>(std::min<size_t>(1400, bytes.size() - at));
        // The position moves only when the piece was taken; a refused piece is offered again
        // whole. There is no limit on the retries, so call this on a player that is playing and so
        // empties its buffer.
        if (player.inputData(reinterpret_cast<const char*>(bytes.data() + at), piece) == 0) {
            at += static_cast<size_t>(piece);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

// Gives the index of the source picture or -1. The comparison is byte for byte, so it needs a clip
// that decodes to exactly what was encoded.
int matchingPicture(const DeviceStream& s, const std::vector<uint8_t>& i420)
{
    for (size_t i = 0; i < s.pictures.size(); ++i) {
        if (s.pictures[i].i420 == i420) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The callback is a plain function pointer without captures, so the count is a global; it is
// atomic because the decoder may call on another thread while the test polls.
std::atomic<int> filePictures{0};
void countPictures(long, char*, long, PSDK_FRAME_INFO* info, long, long)
{
    // Other frame types, such as sound, would spoil the count of pictures.
    if (info->type == PSDK_FRAME_I420) {
        filePictures++;
    }
}

TEST_F(PlayerTest, ADeviceStreamPlaysIntoTwoWindowsWithOverlaysSnapshotsAndARecording)
{
    DeviceStream stream = makeDeviceStream(40, 50);
    COvelaPlayer player(420, OVELA_PROVIDER_PLAYCTRL);
    player.setModel(OVELA_MODEL_8);
    player.setOsdEnable(1);
    ASSERT_EQ(player.addWindow(wndA_), 0);
    // Switching overlays off before adding B leaves A with its own, so the setting has to be made
    // before addWindow().
    player.setOsdEnable(0);
    ASSERT_EQ(player.addWindow(wndB_), 0);
    OSD_INFO_TXT caption{};
    caption.x = 5;
    caption.y = 80;
    caption.colour = 0x0000FFFF;  // yellow
    strcpy(caption.text, "Gate 3");
    caption.font = 1;
    caption.size = 10;
    caption.transparent = 0;
    caption.backColour = 0x00000000;
    EXPECT_EQ(player.setOSDTxt(wndA_, &caption, 0), 1);
    OSD_INFO_IMG alarm{90, 5, 4, 0};
    // Texts and pictures of a window share one id counter, hence 2 after the caption's 1.
    EXPECT_EQ(player.setOSDImg(wndA_, &alarm, 0), 2);
    ASSERT_EQ(player.setDecodeHead(reinterpret_cast<char*>(stream.head.data()), 40), 0);
    ASSERT_EQ(player.play(0), 0);

    std::vector<uint8_t> first;
    // The stream carries its head in front of the frames as well, although setDecodeHead() has
    // already had it.
    first.insert(first.end(), stream.head.begin(), stream.head.end());
    for (size_t i = 0; i < 20; ++i) {
        first.insert(first.end(), stream.frames[i].begin(), stream.frames[i].end());
    }
    feedAll(player, first);
    auto surfaceA = VideoSurfaceRegistry::instance().find(wndA_);
    auto surfaceB = VideoSurfaceRegistry::instance().find(wndB_);
    // Waiting for both windows shows that one decoded picture stream serves the two of them.
    ASSERT_TRUE(waitFor([&] { return surfaceA->publishedCount() >= 3 && surfaceB->publishedCount() >= 3; }));

    // Window B has no overlays: it gets the decoded picture itself, pixel for pixel.
    auto b = surfaceB->latestFrame();
    ASSERT_EQ(b->format, VideoFrame::kI420);
    // B is 176 x 144, yet the picture arrives at its full 352 x 288: nothing was scaled on the way
    // to the window.
    EXPECT_GE(matchingPicture(stream, b->i420Bytes()), 0);

    // Window A gets the picture composed at its size with the caption and the alarm mark.
    auto a = surfaceA->latestFrame();
    ASSERT_EQ(a->format, VideoFrame::kRgb32);
    ASSERT_EQ(a->width, 352);
    // The 24-pixel beacon drawn 352 x 24 / 650 = 12 pixels wide: its dome and the picture beside it.
    const int x0 = 352 * 90 / 100;
    const int y0 = 288 * 5 / 100;
    EXPECT_EQ(a->pixel(x0 + 6, y0 + 5), 0xFFE02020u);
    // The beacon covers columns 316 to 327, so 316 + 13 = 329 lies just beyond its right edge.
    EXPECT_NE(a->pixel(x0 + 13, y0 + 5), 0xFFE02020u);
    int yellow = 0;
    // The caption's area: 80 % of 288 starts at row 230, and a text size of 10 % makes it 28 rows
    // high. Only pure yellow counts, so blended glyph edges are left out.
    for (int y = 288 * 80 / 100; y < 288 * 80 / 100 + 28; ++y) {
        for (int x = 352 * 5 / 100; x < 352 * 5 / 100 + 60; ++x) {
            yellow += a->pixel(x, y) == 0xFFFFFF00u ? 1 : 0;
        }
    }
    EXPECT_GT(yellow, 20);

    // Snapshots of the picture due next.
    std::string bmp = (dir_ / "snap" / "cam1.bmp").string();
    std::string jpg = (dir_ / "snap" / "cam1.jpg").string();
    ASSERT_EQ(player.snapPicture(bmp.data(), OVELA_PIC_BMP), 0);
    ASSERT_EQ(player.snapPicture(jpg.data(), OVELA_PIC_JPEG), 0);
    std::vector<uint8_t> bmpBytes = readFile(bmp);
    // 54 bytes of headers, then 3 bytes per pixel; a row of 352 x 3 = 1056 bytes is a multiple of
    // 4, so rows have no padding.
    ASSERT_EQ(bmpBytes.size(), 54u + 352 * 288 * 3);
    EXPECT_EQ(bmpBytes[0], 'B');
    bool matched = false;
    // Which picture was snapped depends on timing, so any source picture may match, converted to
    // the bottom-up BGR rows of a BMP. The chroma planes begin after the 352 x 288 luma bytes, the
    // second one a quarter of that further on.
    for (const TestPicture& p : stream.pictures) {
        std::vector<uint8_t> want(352 * 288 * 3);
        ConvertI420ToBgr24BottomUp(p.i420.data(), p.i420.data() + 352 * 288, p.i420.data() + 352 * 288 * 5 / 4, 352,
                                   288, want.data(), 352 * 3);
        matched = matched || std::equal(want.begin(), want.end(), bmpBytes.begin() + 54);
    }
    EXPECT_TRUE(matched);
    std::vector<uint8_t> jpgBytes = readFile(jpg);
    ASSERT_GT(jpgBytes.size(), 100u);
    // JPEG loses detail, so only its start marker FF D8 is checked, not the pixels.
    EXPECT_EQ(jpgBytes[0], 0xFF);
    EXPECT_EQ(jpgBytes[1], 0xD8);

    // A recording: the head, then the stream as it played from the key frame at or before the
    // picture played at the start (picture 19 of 20 ms each; key frames every tenth) to the last.
    ASSERT_TRUE(waitFor([] { return PlayM4_GetPlayedTimeEx(420) == 19 * 20; }));
    std::string record = (dir_ / "rec" / "cam1.rec").string();
    ASSERT_EQ(player.startRecord(record.data(), 0), 0);
    // A second start is refused while a recording runs, and the first one goes on undisturbed.
    EXPECT_EQ(player.startRecord(record.data(), 0), -1);
    std::vector<uint8_t> rest;
    for (size_t i = 20; i < stream.frames.size(); ++i) {
        rest.insert(rest.end(), stream.frames[i].begin(), stream.frames[i].end());
    }
    feedAll(player, rest);
    // The recording follows what was played, not what was fed, so stopping earlier would cut off
    // its end.
    ASSERT_TRUE(waitFor([] { return PlayM4_GetPlayedTimeEx(420) == 39 * 20; }));
    ASSERT_EQ(player.stopRecord(), 0);
    std::vector<uint8_t> recorded = readFile(record);
    std::vector<uint8_t> expected = stream.head;
    // Picture 19 was playing, and the key frame at or before it is 10, so the file holds frames 10
    // to 39.
    for (size_t i = 10; i < stream.frames.size(); ++i) {
        expected.insert(expected.end(), stream.frames[i].begin(), stream.frames[i].end());
    }
    EXPECT_EQ(recorded, expected);

    // The record file plays again: its head is read and every recorded picture decodes, from its
    // first.
    filePictures = 0;
    // Set before the file opens and plays, so that the first picture is counted too. These SDK
    // calls give nonzero for success, unlike the player's methods.
    ASSERT_NE(PlayM4_SetDecCallBack(421, countPictures), 0);
    ASSERT_NE(PlayM4_OpenFile(421, record.c_str()), 0);
    ASSERT_NE(PlayM4_Play(421, 0), 0);
    // Frames 10 to 39 make 30 pictures; fewer would mean that the file does not start at a key
    // frame or lacks its end.
    EXPECT_TRUE(waitFor([] { return filePictures.load() >= 30; }));
    PlayM4_CloseFile(421);
}

}  // namespace
