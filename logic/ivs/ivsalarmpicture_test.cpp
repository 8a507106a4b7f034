/*
 * Tests the picture buffer pool and the saving of alarm and face pictures. The pool tests store
 * and take pictures and watch the block counters. The saving tests build an alarm or a face record
 * in memory, save it under a temporary folder and read the files back, comparing them byte for
 * byte with the source. Expected paths and times hold only when the process runs in UTC.
 */
#include "logic/ivs/ivsalarmpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A fixed pattern in which neighbouring bytes differ and which repeats only after 256 bytes, so a
// piece cut a few bytes off its place does not compare equal.
std::vector<uint8_t> Picture(size_t n)
{
    std::vector<uint8_t> p(n);
    for (size_t i = 0; i < n; ++i)
        p[i] = static_cast<uint8_t>(i * 31 + 7);
    return p;
}

// Follows one picture through the pool: 25,000 bytes need three blocks, and taking the picture out
// returns all three to the free list. A second take of the same id gives -1, since a picture can
// be taken only once.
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
    // Still three blocks made: the 10,240 bytes went into freed ones.
    EXPECT_EQ(pool.BlocksMade(), 3u);
    // An empty picture is valid even with a null pointer: it uses up an id and is taken out with
    // length 0. A negative length is refused.
    EXPECT_EQ(pool.Store(0, nullptr), 2);
    EXPECT_EQ(pool.Take(2, out.data(), out.size()), 0);
    EXPECT_EQ(pool.Store(-1, picture.data()), -1);
}

// Fills the pool to its limit of 2,559 blocks, then checks that a take which fails still releases
// what the picture held.
TEST(PicBufferPool, AFullPoolRefusesAndAPictureTooLargeForTheReaderIsRefused)
{
    CPicBufferPool pool;
    const auto big = Picture(PIC_BLOCK::kDataSize * 100);
    int stored = 0;
    while (pool.Store(static_cast<int32_t>(big.size()), big.data()) >= 0)
        ++stored;
    EXPECT_EQ(stored, 25);  // 2,500 blocks; 100 more would pass 2,559
    // 2,500 + 59 reaches the limit exactly, so after this even a picture of one byte is refused.
    EXPECT_GE(pool.Store(PIC_BLOCK::kDataSize * 59, big.data()), 0);
    EXPECT_EQ(pool.BlocksMade(), 2559u);
    EXPECT_EQ(pool.Store(1, big.data()), -1);

    std::vector<uint8_t> small(PIC_BLOCK::kDataSize);
    // Picture 0 spans 100 blocks while the reader's buffer holds one. The picture is lost to the
    // reader, but its 100 blocks are free again and the next store succeeds.
    EXPECT_EQ(pool.Take(0, small.data(), small.size()), -1);  // refused, yet its blocks come back
    EXPECT_EQ(pool.BlocksFree(), 100u);
    EXPECT_GE(pool.Store(1, big.data()), 0);
}

// The shared sample alarm. Its data repeats every 251 bytes, so a copy shifted by a few bytes
// would not match. The struct carries over 100 KB, and the tests keep theirs on the heap.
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

// Gives each test its own temporary folder. dir_ must stay declared before root_, because members
// are initialised in declaration order and root_ is read from dir_.
class IvsAlarmPictureTest : public ::testing::Test {
protected:
    // An empty root would make the code under test write into the current folder; the fatal
    // assertion keeps the test body from running in that case.
    void SetUp() override { ASSERT_FALSE(root_.empty()); }
    TempDir dir_;
    const std::string root_ = dir_.path();
};

// Saves one alarm and checks the path, the picture's bytes and the record field by field at its
// fixed offsets.
TEST_F(IvsAlarmPictureTest, SavesThePictureAndItsRecordUnderTheAlarmsName)
{
    auto alarm = std::make_unique<IVS_ALARM_RECORD>(Alarm());
    // Channel 0 appears as folder "1", and the double slash comes from the folder's ending
    // separator plus the one that starts the file name.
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
    // Channel and zero start at -1 because 0 is the value expected from the record; a start of 0
    // would pass without a read.
    int32_t channel = -1;
    int64_t time = 0;
    int32_t type = 0;
    int32_t zero = -1;
    std::memcpy(&seq, record.data() + 32, 4);
    std::memcpy(&channel, record.data() + 36, 4);
    std::memcpy(&time, record.data() + 40, 8);
    std::memcpy(&type, record.data() + 48, 4);
    // Bytes 52 to 55 belong to no field and must stay 0.
    std::memcpy(&zero, record.data() + 52, 4);
    EXPECT_EQ(seq, 17u);
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(time, 1394006950);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(zero, 0);
    // Compares the 91,080 carried bytes with the start of the alarm's data, which is longer than
    // the record's share.
    EXPECT_TRUE(std::equal(record.begin() + 56, record.end(), alarm->data));

    // A zero length and a null picture are each refused on their own.
    EXPECT_EQ(SaveIvsAlarmPicture(root_, *alarm, picture.data(), 0, &path, &ivsPath), -1);
    EXPECT_EQ(SaveIvsAlarmPicture(root_, *alarm, nullptr, 10, &path, &ivsPath), -1);
}

// Only builds the paths and writes nothing, so the current folder stays untouched.
TEST_F(IvsAlarmPictureTest, NoPictureFolderMeansTheCurrentFolderNotTheRoot)
{
    auto alarm = std::make_unique<IVS_ALARM_RECORD>(Alarm());
    EXPECT_EQ(IvsAlarmPictureFolder("", *alarm), "./IVS/D1/1/");
    EXPECT_EQ(IvsAlarmPicturePath("", *alarm), "./IVS/D1/1//[2014-03-05]_[08_09_10]_[2]_[17].jpg");
}

// Tries ids with separators, the bare ".." and one that fills all 32 bytes, then uses the last one
// for a write that must fail.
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
    // A folder that already bears the picture's name keeps the file from being opened, which
    // brings about a failed write without touching permissions.
    fs::create_directories(root_ + "/IVS/" + std::string(32, 'A') + "/1//[2014-03-05]_[08_09_10]_[2]_[17].jpg");
    std::string path;
    EXPECT_EQ(SaveIvsAlarmPicture(root_, *alarm, picture.data(), picture.size(), &path, nullptr), -1);
}

}  // namespace

namespace {

// A face alarm's record: the face at offset 100 (300 bytes) of the picture buffer and candidates
// whose pictures follow it.
std::vector<uint8_t> FaceRecord(int32_t candidates, int32_t faceOffset = 100)
{
    auto alarm = std::make_unique<IVS_ALARM_RECORD>(Alarm());
    alarm->type = 279;
    std::vector<uint8_t> record = BuildIvsPictureRecord(*alarm);
    // Clears the sample pattern from the event data, so fields not set below read as 0 and texts
    // end right after their last letter.
    std::memset(record.data() + 56, 0, record.size() - 56);
    auto put = [&](size_t offset, int32_t v) { std::memcpy(record.data() + offset, &v, 4); };
    std::memcpy(record.data() + 60, "Visitor", 7);
    put(652, faceOffset);
    put(656, 300);
    put(904, candidates);
    // At most ten entries are written, whatever number the count field holds; the tenth ends at
    // 908 + 10 * 1784 = 18,748, inside the record.
    for (int32_t i = 0; i < std::min(candidates, 10); ++i) {
        const size_t at = 908 + 1784 * static_cast<size_t>(i);
        const std::string name = "Person" + std::to_string(i);
        std::memcpy(record.data() + at, name.data(), name.size());
        // Candidate pictures lie back to back after the face, which ends at 400: candidate 0
        // covers 400 to 499, candidate 4 covers 800 to 899.
        put(at + 56, 400 + 100 * i);
        put(at + 60, 100);
    }
    return record;
}

// The record announces seven candidates, two above the cap, so the result is 5 and the last file
// is number 4.
TEST_F(IvsAlarmPictureTest, AFaceWithSevenCandidatesSavesTheFaceTwiceAndFiveCandidates)
{
    const auto picture = Picture(2000);
    const auto record = FaceRecord(7);
    FaceDetectSummary detect;
    FaceRecognitionSummary summary;
    ASSERT_EQ(SaveFaceRecognitionPictures(root_, record, picture.data(), picture.size(), &detect, &summary), 5);

    EXPECT_EQ(detect.path, root_ + "/FaceDetect/D1/1//[2014_03_05]_[08_09_10]_[279]_[17].jpg");
    EXPECT_EQ(detect.name, "Visitor");
    EXPECT_EQ(summary.face.path, root_ + "/FaceRecognition/D1/1//[2014_03_05]_[08_09_10]_[279]_[17]_Detect.jpg");
    ASSERT_EQ(summary.candidates.size(), 5u);
    EXPECT_EQ(summary.candidates[4].name, "Person4");
    EXPECT_EQ(summary.candidates[4].path,
              root_ + "/FaceRecognition/D1/1//[2014_03_05]_[08_09_10]_[279]_[17]_Candidate_4.jpg");

    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
    };
    // The face is the 300 bytes from offset 100. Both face files must hold the same bytes, though
    // they are written separately.
    EXPECT_EQ(read(detect.path), std::vector<uint8_t>(picture.begin() + 100, picture.begin() + 400));
    EXPECT_EQ(read(summary.face.path), read(detect.path));
    EXPECT_EQ(read(summary.candidates[2].path), std::vector<uint8_t>(picture.begin() + 600, picture.begin() + 700));
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root_))
        files += entry.is_regular_file() ? 1 : 0;
    // One face-detection file, one "Detect" file and five candidates make seven; a sixth candidate
    // or a stray file would show here.
    EXPECT_EQ(files, 7u);
}

// Moves the parts against the end of the buffer: first none at all, then the face, then some of
// the candidates.
TEST_F(IvsAlarmPictureTest, FacePicturesOutsideTheBufferAreNotWritten)
{
    const auto picture = Picture(1000);
    FaceDetectSummary detect;
    FaceRecognitionSummary summary;
    // No candidates gives 0, yet the face-detection file is written, as the filled path shows.
    EXPECT_EQ(SaveFaceRecognitionPictures(root_, FaceRecord(0), picture.data(), picture.size(), &detect, &summary), 0);
    EXPECT_FALSE(detect.path.empty());

    // The face runs past the end: neither face file is written.
    const auto outside = FaceRecord(2, 900);
    // The face would need bytes 900 to 1199 of a 1000-byte buffer.
    EXPECT_EQ(SaveFaceDetectPicture(root_, outside, picture.data(), picture.size(), &detect), -1);
    EXPECT_EQ(SaveFaceRecognitionPictures(root_, outside, picture.data(), picture.size(), &detect, &summary), -1);

    // Candidates past the end keep their entries without a file (candidate i at 400 + 100 i, 100 bytes).
    const auto record = FaceRecord(7);
    // Passing 750 as the length cuts the buffer short: candidate 2 ends at 700 and fits, candidate
    // 3 would end at 800 and does not. The return value still counts all five entries.
    ASSERT_EQ(SaveFaceRecognitionPictures(root_, record, picture.data(), 750, &detect, &summary), 5);
    ASSERT_EQ(summary.candidates.size(), 5u);
    EXPECT_FALSE(summary.candidates[2].path.empty());
    EXPECT_TRUE(summary.candidates[3].path.empty());
    EXPECT_TRUE(summary.candidates[4].path.empty());
    EXPECT_EQ(summary.candidates[4].name, "Person4");
}

}  // namespace
