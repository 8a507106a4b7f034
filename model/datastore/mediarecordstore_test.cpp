/*
 * Checks what callers of CMediaRecordStore see after a call: the return code, the record read back
 * and, for pictures, the files on disk. Tests that need a store build their own, so no state
 * passes between them. Two policies stand side by side: picture and face records keep the first
 * entry under an id, while save requests and tag types take the last. FakeOverlay notes what the
 * store forwards to it.
 */
#include "model/datastore/mediarecordstore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/ov_api/ov_string.h"
#include "base/test/temp_dir.h"

namespace {

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// Display flags are two bits of kind: 1 stands for first, 2 for second, so a write with kind 3
// sets both. A read gives first for kind 1 and second for other kinds. known decides the results,
// but the flags are written or read either way.
class FakeOverlay : public IIvsOverlay {
public:
    int32_t RemoveChannel(const char* key, int32_t window) override
    {
        lastKey = key;
        lastWindow = window;
        return known ? 0 : -1;
    }
    bool SetDisplayFlag(const char*, bool value, int32_t kind) override
    {
        if (kind & 1)
            first = value;
        if (kind & 2)
            second = value;
        return known;
    }
    bool GetDisplayFlag(const char*, bool* value, int32_t kind) override
    {
        *value = kind == 1 ? first : second;
        return known;
    }
    bool known = true;
    bool first = false;
    bool second = false;
    std::string lastKey;
    int32_t lastWindow = -1;
};

}  // namespace

// ---- IVS, face and video-tag records ---------------------------------------------------------

TEST(MediaRecordStore, PicturePairsKeepTheFirstAndDeleteTheirFiles)
{
    TempDir dir;
    const std::string picture = dir.path() + "/a.jpg";
    const std::string data = picture + ".ivs";
    // The temporary streams close at the end of their statements, so both files are complete on
    // disk before the store is asked to delete them.
    std::ofstream(picture) << "jpeg";
    std::ofstream(data) << "ivs";
    CMediaRecordStore store;
    IVS_PICTURE_FILES paths{};
    OV_CopyString(paths.picturePath, picture.c_str());
    OV_CopyString(paths.ivsDataPath, data.c_str());
    EXPECT_EQ(store.AddIvsPictureFiles(nullptr, 1), -1);
    EXPECT_EQ(store.AddIvsPictureFiles(&paths, 1), 0);
    IVS_PICTURE_FILES other{};
    OV_CopyString(other.picturePath, "/nonexistent/other.jpg");
    // A second add under id 1 reports 0 although it changes nothing; the read below must still
    // give the first picture.
    EXPECT_EQ(store.AddIvsPictureFiles(&other, 1), 0);
    IVS_PICTURE_FILES out{};
    EXPECT_EQ(store.GetIvsPictureFiles(1, nullptr), -1);
    ASSERT_EQ(store.GetIvsPictureFiles(1, &out), 0);
    EXPECT_EQ(std::string(out.picturePath), picture);

    // An unknown id must fail without touching the files of id 1.
    EXPECT_EQ(store.DeleteIvsPictureFiles(2), -1);
    EXPECT_TRUE(Exists(picture));
    EXPECT_EQ(store.DeleteIvsPictureFiles(1), 0);
    EXPECT_FALSE(Exists(picture));
    EXPECT_FALSE(Exists(data));
    EXPECT_EQ(store.GetIvsPictureFiles(1, &out), -1);
}

TEST(MediaRecordStore, FaceRecordsKeepTheFirst)
{
    CMediaRecordStore store;
    FACE_DETECT_RECORD face{};
    face.channel = 2;
    store.AddFaceDetectRecord(5, face);
    face.channel = 3;
    // channel is 3 now, but the entry made with 2 stays.
    store.AddFaceDetectRecord(5, face);
    FACE_DETECT_RECORD out{};
    ASSERT_EQ(store.GetFaceDetectRecord(5, &out), 0);
    EXPECT_EQ(out.channel, 2);
    EXPECT_EQ(store.RemoveFaceDetectRecord(5), 0);
    EXPECT_EQ(store.RemoveFaceDetectRecord(5), -1);

    FACE_RECOGNITION_RECORD recognition{};
    recognition.candidateCount = 1;
    store.AddFaceRecognitionRecord(6, recognition);
    FACE_RECOGNITION_RECORD got{};
    ASSERT_EQ(store.GetFaceRecognitionRecord(6, &got), 0);
    EXPECT_EQ(got.candidateCount, 1);
    EXPECT_EQ(store.RemoveFaceRecognitionRecord(6), 0);
    EXPECT_EQ(store.GetFaceRecognitionRecord(6, &got), -1);
}

TEST(MediaRecordStore, PicturePathIsACopyWithoutTraces)
{
    CMediaRecordStore store;
    EXPECT_EQ(store.GetPicturePath(), "");
    EXPECT_EQ(store.SetPicturePath(nullptr), -1);
    store.SetPicturePath("/var/pictures/long/folder");
    std::string before = store.GetPicturePath();
    // Four characters over a former 25: no tail of the longer path may show, and the copy in
    // before must not change.
    store.SetPicturePath("/tmp");
    EXPECT_EQ(store.GetPicturePath(), "/tmp");
    EXPECT_EQ(before, "/var/pictures/long/folder");
    store.SetPicturePath(std::string(400, 'p').c_str());
    EXPECT_EQ(store.GetPicturePath().size(), 259u);
}

TEST(MediaRecordStore, FormatIndexedName)
{
    char buffer[32] = "untouched";
    struct Case {
        int32_t index;
        bool ok;
        const char* text;
    };
    // The number printed is index + 1, so 256 is the last index accepted and gives 257. The order
    // of the cases matters: the refused index 257 must leave the text of the case before it in
    // buffer.
    const Case cases[] = {{0, true, "rule001"}, {256, true, "rule257"}, {257, false, "rule257"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FormatIndexedName(buffer, sizeof(buffer), c.index, "rule"), c.ok) << c.index;
        EXPECT_STREQ(buffer, c.text) << c.index;
    }
    EXPECT_FALSE(FormatIndexedName(nullptr, 8, 0, "rule"));
    // Five bytes hold "rule" and the terminating zero; the digits of "rule002" are cut, and the
    // call still succeeds.
    char small[5];
    EXPECT_TRUE(FormatIndexedName(small, sizeof(small), 1, "rule"));
    EXPECT_STREQ(small, "rule");
}

TEST(MediaRecordStore, OverlayForwards)
{
    CMediaRecordStore store;
    bool flag = true;
    EXPECT_EQ(store.RemoveIvsChannel("dev$0", 0), -1);  // no overlay yet
    EXPECT_FALSE(store.SetIvsDisplayFlags("dev$0", true, 3));
    EXPECT_FALSE(store.GetIvsDisplayFlag("dev$0", &flag, 1));

    auto overlay = std::make_unique<FakeOverlay>();
    // Taken before the move, since the store owns the overlay afterwards; the pointer is good as
    // long as the store keeps that overlay.
    FakeOverlay* fake = overlay.get();
    store.SetIvsOverlay(std::move(overlay));
    EXPECT_EQ(store.RemoveIvsChannel("dev$0", 2), 0);
    EXPECT_EQ(fake->lastKey, "dev$0");
    EXPECT_EQ(fake->lastWindow, 2);
    EXPECT_TRUE(store.SetIvsDisplayFlags("dev$0", true, 2));
    // Kind 3 reads second in the fake, which the write with kind 2 has just set; first is still
    // false.
    ASSERT_TRUE(store.GetIvsDisplayFlag("dev$0", &flag, 3));
    EXPECT_TRUE(flag);
    fake->known = false;
    EXPECT_EQ(store.RemoveIvsChannel("dev$0", 0), -1);
}

TEST(MediaRecordStoreTags, RequestsResultsAndTypes)
{
    CMediaRecordStore store;
    VIDEO_TAG_SAVE_REQUEST save{};
    OV_CopyString(save.subject, "s");
    store.AddSaveVideoTag(1, save);
    OV_CopyString(save.subject, "t");
    store.AddSaveVideoTag(1, save);  // overwrites
    VIDEO_TAG_SAVE_REQUEST saveOut{};
    ASSERT_EQ(store.GetSaveVideoTag(1, &saveOut), 0);
    EXPECT_STREQ(saveOut.subject, "t");
    EXPECT_EQ(store.RemoveSaveVideoTag(1), 0);
    EXPECT_EQ(store.RemoveSaveVideoTag(1), -1);

    VIDEO_TAG_QUERY query{};
    query.endTime2 = 5;
    store.AddQueryVideoTags(2, query);
    VIDEO_TAG_QUERY queryOut{};
    ASSERT_EQ(store.GetQueryVideoTags(2, &queryOut), 0);
    EXPECT_EQ(queryOut.endTime2, 5);
    EXPECT_EQ(store.RemoveQueryVideoTags(2), 0);
    EXPECT_EQ(store.GetQueryVideoTags(2, &queryOut), -1);

    VIDEO_TAG_RESULT result;
    result.total = result.added = 1;
    result.entries = std::make_shared<std::vector<VIDEO_TAG_ENTRY>>(1);
    store.SetVideoTagResult(3, result);
    VIDEO_TAG_RESULT got;
    ASSERT_EQ(store.GetVideoTagResult(3, &got), 0);
    EXPECT_EQ(store.RemoveVideoTagResult(3), 0);
    EXPECT_EQ(store.RemoveVideoTagResult(3), -1);
    EXPECT_EQ(got.entries->size(), 1u);

    store.SetVideoTagType(2, "b");
    store.SetVideoTagType(1, "a");
    // Type 2 is set again, so two names remain and "c" replaces "b".
    store.SetVideoTagType(2, "c");
    auto types = store.GetVideoTagTypes();
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[2], "c");
    store.ClearVideoTagTypes();
    EXPECT_TRUE(store.GetVideoTagTypes().empty());
}

namespace {

TEST(MediaRecordStore, AlarmCountQueryStartsZeroedAndIsCopied)
{
    CMediaRecordStore store;
    ALARM_COUNT_QUERY kept = store.GetAlarmCountQuery();
    EXPECT_STREQ(kept.deviceId, "");
    EXPECT_EQ(kept.deviceType, 0);
    ALARM_COUNT_QUERY query{};
    // Fills the whole array, leaving no end for a string read. The store has to end it: 31 letters
    // come back, followed by the zero.
    std::memset(query.deviceId, 'd', sizeof(query.deviceId));  // no terminating zero given
    query.deviceType = 7;
    store.SetAlarmCountQuery(query);
    kept = store.GetAlarmCountQuery();
    EXPECT_EQ(std::string(kept.deviceId), std::string(31, 'd'));
    EXPECT_EQ(kept.deviceType, 7);
}

}  // namespace
