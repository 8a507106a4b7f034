#include "logic/ivs/ivsalarmpicture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numeric>

#include "base/test/temp_dir.h"
#include "logic/ivs/picbufferpool.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Picture(size_t n)
{
    std::vector<uint8_t> p(n);
    for (size_t i = 0; i < n; ++i)
        p[i] = static_cast<uint8_t>(i * 31 + 7);
    return p;
}

TEST(PicBufferPool, APictureTakesWholeBlocksAndTakingItOutFreesThem)
{
    CPicBufferPool pool;
    const auto picture = Picture(25000);
    const int32_t id = pool.Store(25000, picture.data());
    EXPECT_EQ(id, 0);
    EXPECT_EQ(pool.BlocksMade(), 3u);
    EXPECT_EQ(pool.BlocksFree(), 0u);
    std::vector<uint8_t> out(1048576);
    EXPECT_EQ(pool.Take(id, out.data(), out.size()), 25000);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), out.begin()));
    EXPECT_EQ(pool.BlocksFree(), 3u);
    EXPECT_EQ(pool.Take(id, out.data(), out.size()), -1);

    // Recycled blocks serve the next pictures; ids keep counting.
    EXPECT_EQ(pool.Store(10240, picture.data()), 1);
    EXPECT_EQ(pool.BlocksMade(), 3u);
    EXPECT_EQ(pool.Store(0, nullptr), 2);
    EXPECT_EQ(pool.Take(2, out.data(), out.size()), 0);
    EXPECT_EQ(pool.Store(-1, picture.data()), -1);
}

TEST(PicBufferPool, AFullPoolRefusesAndAPictureTooLargeForTheReaderIsRefused)
{
    CPicBufferPool pool;
    const auto big = Picture(PIC_BLOCK::kDataSize * 100);
    int stored = 0;
    while (pool.Store(static_cast<int32_t>(big.size()), big.data()) >= 0)
        ++stored;
    EXPECT_EQ(stored, 25);  // 2,500 blocks; 100 more would pass 2,559
    EXPECT_GE(pool.Store(PIC_BLOCK::kDataSize * 59, big.data()), 0);
    EXPECT_EQ(pool.BlocksMade(), 2559u);
    EXPECT_EQ(pool.Store(1, big.data()), -1);

    std::vector<uint8_t> small(PIC_BLOCK::kDataSize);
    EXPECT_EQ(pool.Take(0, small.data(), small.size()), -1);  // refused, yet its blocks come back
    EXPECT_EQ(pool.BlocksFree(), 100u);
    EXPECT_GE(pool.Store(1, big.data()), 0);
}

IVS_ALARM_RECORD Alarm()
{
    IVS_ALARM_RECORD alarm;
    std::strcpy(alarm.deviceId, "D1");
    alarm.channel = 0;
    alarm.type = 2;
    alarm.alarmSeq = 17;
    alarm.alarmTime = 1394006950;  // 2014-03-05 08:09:10 UTC (the tests run in UTC)
    for (size_t i = 0; i < IVS_ALARM_RECORD::kDataSize; ++i)
        alarm.data[i] = static_cast<uint8_t>(i % 251);
    return alarm;
}

class IvsAlarmPictureTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(root_.empty()); }
    TempDir dir_;
    const std::string root_ = dir_.path();
};

TEST_F(IvsAlarmPictureTest, SavesThePictureAndItsRecordUnderTheAlarmsName)
{
    auto alarm = std::make_unique<IVS_ALARM_RECORD>(Alarm());
    EXPECT_EQ(IvsAlarmPicturePath(root_, *alarm), root_ + "/IVS/D1/1//[2014-03-05]_[08_09_10]_[2]_[17].jpg");
    const auto picture = Picture(5000);
    std::string path;
    std::string ivsPath;
    ASSERT_EQ(SaveIvsAlarmPicture(root_, *alarm, picture.data(), picture.size(), &path, &ivsPath), 0);
    EXPECT_EQ(ivsPath, path + ".ivs");

    std::ifstream jpg(path, std::ios::binary);
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(jpg)), {});
    EXPECT_EQ(written, picture);

    std::ifstream ivs(ivsPath, std::ios::binary);
    const std::vector<uint8_t> record((std::istreambuf_iterator<char>(ivs)), {});
    ASSERT_EQ(record.size(), 91136u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data())), "D1");
    uint32_t seq = 0;
    int32_t channel = -1;
    int64_t time = 0;
    int32_t type = 0;
    int32_t zero = -1;
    std::memcpy(&seq, record.data() + 32, 4);
    std::memcpy(&channel, record.data() + 36, 4);
    std::memcpy(&time, record.data() + 40, 8);
    std::memcpy(&type, record.data() + 48, 4);
    std::memcpy(&zero, record.data() + 52, 4);
    EXPECT_EQ(seq, 17u);
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(time, 1394006950);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(zero, 0);
    EXPECT_TRUE(std::equal(record.begin() + 56, record.end(), alarm->data));

    EXPECT_EQ(SaveIvsAlarmPicture(root_, *alarm, picture.data(), 0, &path, &ivsPath), -1);
    EXPECT_EQ(SaveIvsAlarmPicture(root_, *alarm, nullptr, 10, &path, &ivsPath), -1);
}

TEST_F(IvsAlarmPictureTest, DeviceIdsStayInsideThePictureFolder)
{
    auto alarm = std::make_unique<IVS_ALARM_RECORD>(Alarm());
    std::strcpy(alarm->deviceId, "../../etc");
    EXPECT_EQ(IvsAlarmPictureFolder(root_, *alarm), root_ + "/IVS/.._.._etc/1/");
    std::strcpy(alarm->deviceId, "..");
    EXPECT_EQ(IvsAlarmPictureFolder(root_, *alarm), root_ + "/IVS/__/1/");
    std::memset(alarm->deviceId, 'A', sizeof alarm->deviceId);  // no ending zero
    EXPECT_EQ(IvsAlarmPictureFolder(root_, *alarm), root_ + "/IVS/" + std::string(32, 'A') + "/1/");

    const auto picture = Picture(10);
    fs::create_directories(root_ + "/IVS/" + std::string(32, 'A') + "/1//[2014-03-05]_[08_09_10]_[2]_[17].jpg");
    std::string path;
    EXPECT_EQ(SaveIvsAlarmPicture(root_, *alarm, picture.data(), picture.size(), &path, nullptr), -1);
}

}  // namespace
