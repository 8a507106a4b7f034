// The monitor handler files record and picture rows in the local database it is given.
#include <gtest/gtest.h>

#include <ctime>
#include <list>
#include <string>

#include "base/test/temp_dir.h"
#include "client/localdb/localdatabase.h"
#include "client/video/monitorhandler.h"

namespace {

TEST(SaveLocalFileRecord, AnswersWithTheInsertsResult)
{
    TempDir dir;
    std::string folder = dir.path() + "/missing/";
    CLocalDataBase db([&folder] { return CLocalDataBase::LoginPlace{folder, "127.0.0.1", 3}; });
    CMonitorHandler handler;
    handler.SetLocalDataBase(&db);

    LOCAL_FILE_INFO picture;
    picture.nType = 1;
    picture.strChnID = "ch1";
    picture.strStartTime = "2012-03-0509:07:03";
    picture.strFilePath = dir.path() + "/a.jpg";
    EXPECT_EQ(handler.SaveLocalFileRecord(picture), -1);  // no folder for the file

    folder = dir.path() + "/";
    EXPECT_EQ(handler.SaveLocalFileRecord(picture), 0);
    std::list<LOCAL_FILE_INFO> found;
    const time_t when = 1330938423;  // 2012-03-05 09:07:03 UTC
    ASSERT_EQ(db.QueryPictures(found, when, when, "", "", "ch1", kQueryByChannel), 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().strFilePath, dir.path() + "/a.jpg");
}

}  // namespace
