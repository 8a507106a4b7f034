#include "player/ovelaplayer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/playsdk/playm4.h"
#include "platform/playsdk/testclip.h"
#include "platform/playsdk/videosurface.h"
#include "platform/playsdk/yuvpixels.h"
#include "player/cbuffermanager.h"
#include "player/cmyplayerimp.h"
#include "player/cpcmrender.h"
#include "player/videorender.h"

namespace {

bool waitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPcmRender::setSinkFactory([] { return CPcmRender::makeSilentSink(); });
        COvelaPlayer::startUp();
        COvelaPlayer::setOSDImgTransparentColor(0x00FF00FF);
        dir_ = std::filesystem::temp_directory_path() / ("ovela_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        wndA_ = VideoSurfaceRegistry::instance().create(352, 288);
        wndB_ = VideoSurfaceRegistry::instance().create(176, 144);
    }
    void TearDown() override
    {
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
    EXPECT_EQ(player.setDecodeHead(head, 41), -1);
    EXPECT_EQ(player.setDecodeHead(head, 40), 0);
    EXPECT_EQ(player.addWindow(wndA_), 0);
    EXPECT_EQ(player.addWindow(wndA_), -1);
    EXPECT_EQ(player.addWindow(0xBAD), -2);
    EXPECT_EQ(player.removeWindow(0xBAD), -1);
    EXPECT_EQ(player.setColor(64, 64, 64, 129), 0);
    EXPECT_EQ(player.setColor(64, 64, 64, 128), 1);
    int b = 0, c = 0, s = 0, h = 0;
    EXPECT_EQ(player.getColor(&b, &c, &s, &h), 0);  // not playing yet
    EXPECT_EQ(player.setRotateAngle(static_cast<ROTATION>(4)), 0);
    EXPECT_EQ(player.setRotateAngle(ROTATION_270), 1);
    EXPECT_EQ(player.snapPicture(const_cast<char*>((dir_ / "none.jpg").c_str()), OVELA_PIC_JPEG), -1);
    OVELA_RECT region{0, 0, 100, 100};
    EXPECT_EQ(player.setDisplayRegion(&region, 0xBAD, 1), 0);
    EXPECT_EQ(player.setDisplayRegion(&region, wndA_, 1), 1);
    EXPECT_EQ(player.registerDrawFun(0xBAD, nullptr, 0), 0);
    EXPECT_EQ(player.registerDrawFun(wndA_, nullptr, 0), 1);
    EXPECT_EQ(player.setIVSCallBack(nullptr, 0), 0);
    EXPECT_EQ(player.verticalSyncEnable(1), 1);
    EXPECT_EQ(player.setRemainLastPicFlag(true), 1);
    EXPECT_EQ(player.stop(wndA_), 0);
    EXPECT_EQ(player.verticalSyncEnable(1), 0);

    COvelaPlayer unknown(402, static_cast<OvelaPlayerProvider>(7));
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
    ASSERT_NE(PlayM4_OpenStream(403, head, 40, 1000), 0);  // the port is busy
    COvelaPlayer player(403, OVELA_PROVIDER_PLAYCTRL);
    EXPECT_EQ(player.play(0), -21);
    PlayM4_CloseStream(403);
    EXPECT_EQ(player.play(0), 0);
    EXPECT_EQ(player.play(0), 0);
    int b = 0, c = 0, s = 0, h = 0;
    EXPECT_EQ(player.getColor(&b, &c, &s, &h), 1);
    EXPECT_EQ(b, 64);
}

TEST_F(PlayerTest, TheSoftwareRendererTakesOverWhenTheFastPathFails)
{
    DDOffscreenRender::setAvailable(false);
    COvelaPlayer player(404, OVELA_PROVIDER_REDUZI);
    EXPECT_EQ(player.addWindow(wndA_), 0);
    DDOffscreenRender::setAvailable(true);
}

TEST_F(PlayerTest, DestroyingTheSecondPlayerOfAPortKeepsTheFirstRegistered)
{
    COvelaPlayer first(405, OVELA_PROVIDER_REDUZI);
    CMyPlayerImp* registered = CBufferManager::instance()->find(405);
    ASSERT_NE(registered, nullptr);
    {
        COvelaPlayer second(405, OVELA_PROVIDER_REDUZI);
        EXPECT_EQ(CBufferManager::instance()->find(405), registered);
    }
    EXPECT_EQ(CBufferManager::instance()->find(405), registered);
}

TEST_F(PlayerTest, CopiesShareOnePlayer)
{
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
    EXPECT_EQ(a.openSound(), 1);
    EXPECT_EQ(b.openSound(), 0);
    EXPECT_EQ(a.openSound(), 0);  // the sound came back to a
    EXPECT_EQ(COvelaPlayer::closeSound(), 0);
    EXPECT_EQ(COvelaPlayer::closeSound(), 0);
    EXPECT_EQ(b.openSound(), 0);
}

}  // namespace
