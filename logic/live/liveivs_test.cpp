#include "logic/live/liveivs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "logic/live/realmonitorsession.h"
#include "platform/surface/videosurface.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutInt(Bytes& b, size_t offset, int32_t v)
{
    std::memcpy(b.data() + offset, &v, 4);
}

// One enabled region rule over the whole picture.
Bytes RegionRule(const char* name)
{
    Bytes r(8 + 4276);
    PutInt(r, 0, 4);
    PutInt(r, 4, 4276);
    std::memcpy(r.data() + 8, name, std::strlen(name));
    r[8 + 32] = 1;
    PutInt(r, 8 + 556, 3);
    PutInt(r, 8 + 568, 8192);
    PutInt(r, 8 + 580, 8192);
    return r;
}

// Object data of one object with ten track entries.
Bytes ObjectData(int32_t port, int32_t id)
{
    Bytes b(4 + 232);
    PutInt(b, 0, port);
    PutInt(b, 4, id);
    for (int k = 0; k < 10; ++k) {
        const int16_t entry[4] = {static_cast<int16_t>(100 + 10 * k), 200, 10, 20};
        std::memcpy(b.data() + 4 + 8 + 8 * k, entry, sizeof(entry));
    }
    PutInt(b, 4 + 88, 10);
    PutInt(b, 4 + 92, 1);
    return b;
}

class LiveIvsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetLiveIvsLogic().Clear();
        const Bytes rules = RegionRule("Zone");
        ASSERT_EQ(GetLiveIvsLogic().ParseRules(kCamera, 1, rules.data(), rules.size()), 0);
    }
    void TearDown() override { GetLiveIvsLogic().Clear(); }

    size_t ObjectCount()
    {
        std::lock_guard lock(GetLiveIvsLogic().Lock());
        return GetLiveIvsLogic().GetChannel(kCamera)->objects.size();
    }

    static constexpr const char* kCamera = "C100";
};

size_t PaintedPixels(const std::vector<uint32_t>& pixels)
{
    size_t n = 0;
    for (uint32_t p : pixels) {
        n += (p & 0x00FFFFFF) != 0 ? 1 : 0;
    }
    return n;
}

TEST_F(LiveIvsTest, TheDrawHookPaintsTheWindowsChannelAndNothingForOthers)
{
    constexpr int kWidth = 352;
    constexpr int kHeight = 288;
    std::vector<uint32_t> pixels(kWidth * kHeight, 0xFF000000);
    CDrawContext dc(pixels.data(), kWidth, kHeight, kWidth);

    LIVE_IVS_WINDOW other{7, "C999"};
    LiveOnDrawPlayer(&dc, reinterpret_cast<long>(&other));
    LiveOnDrawPlayer(nullptr, reinterpret_cast<long>(&other));
    LiveOnDrawPlayer(&dc, 0);
    EXPECT_EQ(PaintedPixels(pixels), 0u);

    LIVE_IVS_WINDOW mine{7, kCamera};
    LiveOnDrawPlayer(&dc, reinterpret_cast<long>(&mine));
    EXPECT_GT(PaintedPixels(pixels), 100u);
    EXPECT_EQ(dc.bkMode(), CDrawContext::kTransparent);
}

TEST_F(LiveIvsTest, TheDataCallbackFeedsTheChannelOfItsPort)
{
    ASSERT_EQ(GetLiveIvsLogic().AttachWindow(kCamera, 40, 7), 0);
    Bytes data = ObjectData(40, 9);
    char* bytes = reinterpret_cast<char*>(data.data());
    const long length = static_cast<long>(data.size());

    LiveOnIvsData(nullptr, CIvsLogic::kObjectDataType, 232, length, CIvsLogic::IVS_DATA_UPDATE, 1);
    LiveOnIvsData(bytes, CIvsLogic::kObjectDataType, 232, 0, CIvsLogic::IVS_DATA_UPDATE, 1);
    LiveOnIvsData(bytes, 2, 232, length, CIvsLogic::IVS_DATA_UPDATE, 1);
    EXPECT_EQ(ObjectCount(), 0u);

    LiveOnIvsData(bytes, CIvsLogic::kObjectDataType, 232, length, CIvsLogic::IVS_DATA_UPDATE, 1);
    EXPECT_EQ(ObjectCount(), 1u);
    LiveOnIvsData(bytes, CIvsLogic::kObjectDataType, 232, length, CIvsLogic::IVS_DATA_CLEAR, 1);
    EXPECT_EQ(ObjectCount(), 0u);
}

class LiveIvsSessionTest : public LiveIvsTest {
protected:
    void SetUp() override
    {
        LiveIvsTest::SetUp();
        COvelaPlayer::startUp();
        window_ = static_cast<int32_t>(VideoSurfaceRegistry::instance().create(176, 144));
    }
    void TearDown() override
    {
        VideoSurfaceRegistry::instance().remove(static_cast<uint32_t>(window_));
        COvelaPlayer::cleanUp();
        LiveIvsTest::TearDown();
    }

    int32_t window_ = 0;
};

TEST_F(LiveIvsSessionTest, EnablingTheDrawingAttachesTheWindowAndThePlayersPort)
{
    CRealMonitorSession session(OVELA_PROVIDER_REDUZI, 3, kCamera);
    // No player yet: nothing is registered.
    session.EnableIvsDraw(window_, true);
    EXPECT_FALSE(session.IvsDrawEnabled());

    LiveWindowMap windows{{window_, LIVE_WINDOW{}}};
    ASSERT_EQ(session.Play(41, &windows), 0);
    // A window change does not enable what was never enabled.
    session.EnableIvsDraw(window_, false);
    EXPECT_FALSE(session.IvsDrawEnabled());
    // A window the player does not draw into is refused.
    session.EnableIvsDraw(window_ + 1000, true);
    EXPECT_FALSE(session.IvsDrawEnabled());

    session.EnableIvsDraw(window_, true);
    EXPECT_TRUE(session.IvsDrawEnabled());
    {
        std::lock_guard lock(GetLiveIvsLogic().Lock());
        const CDrawIvsChnl* channel = GetLiveIvsLogic().GetChannel(kCamera);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->port, 41);
    }
    // Data of the player's port now reaches the channel.
    Bytes data = ObjectData(41, 5);
    LiveOnIvsData(reinterpret_cast<char*>(data.data()), CIvsLogic::kObjectDataType, 232, static_cast<long>(data.size()),
                  CIvsLogic::IVS_DATA_UPDATE, 1);
    EXPECT_EQ(ObjectCount(), 1u);
}

}  // namespace
