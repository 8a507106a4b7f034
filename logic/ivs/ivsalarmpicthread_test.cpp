/*
 * Checks the picture job by itself and then on its worker thread. The job tests call
 * RunIvsPictureJob() directly with a built alarm and message, then look at three results: files in
 * a temporary folder, entries in the data store and the returned notice. The thread test sends
 * messages through AddJob() and collects the notices that reach the UI callback. Alarm number 17
 * ties the parts together: it is in the alarm, the message header, the file name and the store
 * key.
 */
#include "logic/ivs/ivsalarmpicthread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/test/temp_dir.h"
#include "base/test/wait_until.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/alarmrecords.h"
#include "logic/test/collectedmessages.h"
#include "logic/test/logicundertest.h"
#include "model/datastore/datacenter.h"

namespace {

namespace fs = std::filesystem;

// The last folder is the channel plus one, 0 giving 1. The brackets hold the date and time of the
// alarm, its type 2 and its number 17.
constexpr const char* kPictureName = "/IVS/D1/1//[2014-03-05]_[08_09_10]_[2]_[17].jpg";

// The values are ones a wrong copy would show: a negative status, a rule name at data offset 4 and
// a single marker byte at 100.
IVS_ALARM_RECORD Alarm(int32_t type, uint32_t seq)
{
    IVS_ALARM_RECORD alarm;
    std::strcpy(alarm.deviceId, "D1");
    alarm.channel = 0;
    alarm.type = type;
    alarm.status = -3;
    alarm.alarmLevel = 2;
    alarm.alarmSeq = seq;
    alarm.alarmTime = 1394006950;  // 2014-03-05 08:09:10 UTC (the tests run in UTC)
    std::strcpy(reinterpret_cast<char*>(alarm.data + 4), "Gate rule");
    alarm.data[100] = 0x5A;
    alarm.dataLength = 1200;
    return alarm;
}

// A picture message: the "IVSPIC" header with the sequence number, then the picture.
std::vector<uint8_t> Message(const std::string& header, const std::string& picture)
{
    // The header text must fit in 128 bytes; zeros fill the rest, and the picture starts right
    // behind them.
    std::vector<uint8_t> body(128, 0);
    std::memcpy(body.data(), header.data(), header.size());
    body.insert(body.end(), picture.begin(), picture.end());
    return body;
}

// A file that cannot be opened reads as an empty string, so a match with real content also proves
// that it exists.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class IvsPictureJobTest : public ::testing::Test {
protected:
    void SetUp() override { store_.SetPicturePath(dir_.path().c_str()); }

    TempDir dir_;
    CDataCenter store_;
};

TEST_F(IvsPictureJobTest, AMatchingPictureIsSavedWithItsRecordRegisteredAndAnnounced)
{
    const IVS_ALARM_RECORD alarm = Alarm(2, 17);
    const std::vector<uint8_t> body = Message("IVSPIC:x:17:more", "\xFF\xD8jpeg\xFF\xD9");
    LOGIC_MESSAGE note;
    ASSERT_TRUE(RunIvsPictureJob(alarm, body.data(), body.size(), &store_, 9, &note));

    const std::string picture = dir_.path() + kPictureName;
    EXPECT_EQ(Read(picture), "\xFF\xD8jpeg\xFF\xD9");
    const std::string record = Read(picture + ".ivs");
    ASSERT_EQ(record.size(), 91136u);
    EXPECT_STREQ(record.data(), "D1");
    uint32_t seq = 0;
    int32_t type = 0;
    int64_t when = 0;
    // The record starts with the device id and has number, time and type at 32, 40 and 48. The
    // alarm's data begins at 56, so the rule name is at 56 + 4 and the marker at 56 + 100.
    std::memcpy(&seq, record.data() + 32, 4);
    std::memcpy(&when, record.data() + 40, 8);
    std::memcpy(&type, record.data() + 48, 4);
    EXPECT_EQ(seq, 17u);
    EXPECT_EQ(when, 1394006950);
    EXPECT_EQ(type, 2);
    EXPECT_STREQ(record.data() + 56 + 4, "Gate rule");
    EXPECT_EQ(static_cast<uint8_t>(record[56 + 100]), 0x5A);

    IVS_PICTURE_FILES files{};
    ASSERT_EQ(store_.GetIvsPictureFiles(17, &files), 0);
    EXPECT_EQ(std::string(files.picturePath), picture);
    EXPECT_EQ(std::string(files.ivsDataPath), picture + ".ivs");

    EXPECT_EQ(note.id, LOT_Ui_DeviceAlarm);
    EXPECT_EQ(note.kind, LK_NOTIFY);
    EXPECT_EQ(note.dst.module, LM_UI);
    EXPECT_EQ(note.src.module, LM_DMS);
    EXPECT_EQ(note.src.key, 9);
    const records::DeviceAlarm shown = records::DeviceAlarm::Read(note);
    EXPECT_EQ(shown.channel, 0);
    EXPECT_EQ(shown.type, 101);
    EXPECT_EQ(shown.status, -3);  // sign-extended
    EXPECT_EQ(shown.time, 1394006950);
    EXPECT_EQ(shown.level, 2);
    EXPECT_EQ(shown.deviceId, "D1");
    EXPECT_EQ(shown.ruleName, "Gate rule");
    EXPECT_EQ(shown.alarmNumber, 17);
}

TEST_F(IvsPictureJobTest, APictureOfAnotherAlarmOrWithoutTheHeaderIsDroppedSilently)
{
    const IVS_ALARM_RECORD alarm = Alarm(2, 17);
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
    };
    const Case cases[] = {
        {"another sequence number", Message("IVSPIC:x:18:", "jpeg")},
        {"no IVSPIC", Message("IVSPIX:x:17:", "jpeg")},
        {"shorter than the header", std::vector<uint8_t>{'I', 'V', 'S', 'P', 'I', 'C', ':'}},
        {"empty", {}},
    };
    // The note is not looked at, because a false result leaves it unset; the missing folder and
    // store entry show that nothing was saved.
    for (const Case& c : cases) {
        LOGIC_MESSAGE note{};
        EXPECT_FALSE(RunIvsPictureJob(alarm, c.body.data(), c.body.size(), &store_, 9, &note)) << c.name;
    }
    EXPECT_FALSE(fs::exists(dir_.path() + "/IVS"));
    IVS_PICTURE_FILES files{};
    EXPECT_EQ(store_.GetIvsPictureFiles(17, &files), -1);
}

// Type 4 passes the check but is not a saved type, so not even the folder appears. The bare header
// belongs to the alarm but carries no picture: nothing is registered, and the notice still goes
// out as 101.
TEST_F(IvsPictureJobTest, TypesWithoutPicturesAreAnnouncedAndAFailedSaveStillAnnounces)
{
    LOGIC_MESSAGE note{};
    const std::vector<uint8_t> body = Message("IVSPIC:x:17:", "jpeg");
    ASSERT_TRUE(RunIvsPictureJob(Alarm(4, 17), body.data(), body.size(), &store_, 9, &note));
    EXPECT_EQ(records::DeviceAlarm::Read(note).type, 101);
    EXPECT_FALSE(fs::exists(dir_.path() + "/IVS"));

    // A header with no picture after it: nothing to save, the alarm is still announced.
    const std::vector<uint8_t> bare = Message("IVSPIC:x:17:", "");
    ASSERT_TRUE(RunIvsPictureJob(Alarm(2, 17), bare.data(), bare.size(), &store_, 9, &note));
    EXPECT_EQ(records::DeviceAlarm::Read(note).type, 101);
    IVS_PICTURE_FILES files{};
    EXPECT_EQ(store_.GetIvsPictureFiles(17, &files), -1);
}

// Face alarm data: the face at 100 (300 bytes) of the picture, candidates from 400, 100 bytes each.
IVS_ALARM_RECORD FaceAlarm(int32_t candidates)
{
    IVS_ALARM_RECORD alarm = Alarm(279, 17);
    // Offsets are given as in the saved record, where data starts at 56, so 56 is taken off: 652
    // is written at data + 596.
    auto put = [&alarm](size_t recordOffset, int32_t v) { std::memcpy(alarm.data + recordOffset - 56, &v, 4); };
    std::strcpy(reinterpret_cast<char*>(alarm.data + 60 - 56), "Visitor");
    put(652, 100);
    put(656, 300);
    put(904, candidates);
    // Ten candidates at most are written, but the count at 904 stays as asked. Candidate 6 starts
    // at 908 + 6 * 1784 = 11612 and its picture at 1000, inside the 2000 bytes of the test's
    // message.
    for (int32_t i = 0; i < candidates && i < 10; ++i) {
        const size_t at = 908 + 1784 * static_cast<size_t>(i);
        const std::string name = "Person" + std::to_string(i);
        std::memcpy(alarm.data + at - 56, name.data(), name.size());
        put(at + 40, 80 - i);  // similarity
        put(at + 44, i % 2);   // sex
        put(at + 56, 400 + 100 * i);
        put(at + 60, 100);
    }
    alarm.dataLength = 30000;
    return alarm;
}

TEST_F(IvsPictureJobTest, FaceAlarmsAnnounceWhetherCandidatesWereFound)
{
    const std::vector<uint8_t> body = Message("IVSPIC:x:17:", std::string(2000, 'p'));
    struct Case {
        int32_t candidates;
        int32_t alarmType;
        int32_t recognitionRecord;
    };
    // With no candidates only the detected face is stored and the type is 104. With seven the type
    // is 105, but the record keeps the first five: index 4 has similarity 80 - 4 = 76, and index 3
    // has sex 3 % 2 = 1.
    const Case cases[] = {{0, 104, -1}, {7, 105, 0}};
    for (const Case& c : cases) {
        // Both cases use number 17, so a store kept from one to the next would mix their entries.
        CDataCenter store;
        store.SetPicturePath(dir_.path().c_str());
        LOGIC_MESSAGE note{};
        ASSERT_TRUE(RunIvsPictureJob(FaceAlarm(c.candidates), body.data(), body.size(), &store, 9, &note));
        EXPECT_EQ(records::DeviceAlarm::Read(note).type, c.alarmType) << c.candidates;
        FACE_DETECT_RECORD face{};
        ASSERT_EQ(store.GetFaceDetectRecord(17, &face), 0);
        EXPECT_STREQ(face.text, "Visitor");
        EXPECT_EQ(std::string(face.picturePath),
                  dir_.path() + "/FaceDetect/D1/1//[2014_03_05]_[08_09_10]_[279]_[17].jpg");
        FACE_RECOGNITION_RECORD recognition{};
        EXPECT_EQ(store.GetFaceRecognitionRecord(17, &recognition), c.recognitionRecord);
        if (c.recognitionRecord == 0) {
            EXPECT_EQ(recognition.candidateCount, 5);
            EXPECT_STREQ(recognition.candidates[4].personId, "Person4");
            EXPECT_EQ(recognition.candidates[4].similarity, 76);
            EXPECT_EQ(recognition.candidates[3].sex, 1);
        }
    }
}

TEST(IvsAlarmPicThread, JobsRunOnTheThreadAndReachTheUiThroughTheRouter)
{
    TempDir dir;
    CollectedMessages received;
    received.Install();
    {
        LogicUnderTest logic(1, false);
        logic.SetCallback(CollectedMessages::Collect, 0);
        logic.GetDataCenter()->SetPicturePath(dir.path().c_str());
        ASSERT_EQ(logic.Start(), 0);
        CIVSAlarmPicThread thread(logic.Imp(), 4);
        const std::vector<uint8_t> body = Message("IVSPIC:x:17:", "jpeg");
        EXPECT_EQ(thread.AddJob(Alarm(2, 17), body.data(), static_cast<int32_t>(body.size())), -1);  // not started
        ASSERT_TRUE(thread.start());
        const std::vector<uint8_t> huge(CIVSAlarmPicThread::kWorkBufferSize + 1, 'x');
        EXPECT_EQ(thread.AddJob(Alarm(2, 17), huge.data(), static_cast<int32_t>(huge.size())), -1);
        EXPECT_EQ(thread.AddJob(Alarm(2, 17), nullptr, 10), -1);
        // AddJob() does not read the header, so a message for alarm 99 is accepted and refused
        // only by the worker. It is queued first, so once the notice for 17 arrives 99 has been
        // dealt with, and the single notice counted below is final.
        const std::vector<uint8_t> other = Message("IVSPIC:x:99:", "jpeg");
        EXPECT_EQ(thread.AddJob(Alarm(2, 17), other.data(), static_cast<int32_t>(other.size())), 0);
        EXPECT_EQ(thread.AddJob(Alarm(2, 17), body.data(), static_cast<int32_t>(body.size())), 0);
        ASSERT_TRUE(WaitUntil([&] { return !received.OfKind(LK_NOTIFY, LOT_Ui_DeviceAlarm).empty(); }));
        ASSERT_TRUE(WaitUntil([&] { return thread.QueuedJobs() == 0; }));
        // The worker stops before the logic it posts to.
        thread.stop();
        logic.Stop();
    }
    const std::vector<LOGIC_MESSAGE> notes = received.OfKind(LK_NOTIFY, LOT_Ui_DeviceAlarm);
    ASSERT_EQ(notes.size(), 1u);  // the picture of alarm 99 matched nothing
    EXPECT_EQ(records::DeviceAlarm::Read(notes[0]).alarmNumber, 17);
    EXPECT_EQ(Read(dir.path() + kPictureName), "jpeg");
    CollectedMessages::Uninstall();
}

}  // namespace
