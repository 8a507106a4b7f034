/*
 * Exercises CLocalDataBase end to end against real SQLite files: rows go in through its methods
 * and come back through its queries or through a second connection opened straight on the file.
 * The fixture owns the folder, address and user that the database asks for through a callback, so
 * a test steers where the file lands by changing those fields before the first open. Return codes
 * carry much of the contract: 0 for success, -1 when the file, table or query cannot be used, -2
 * when an insert is refused by a table with other columns. Later tests damage or lock the file and
 * check that its bytes stay put and that a later call opens it once it is mended.
 */
#include "client/localdb/localdatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/test/captured_log.h"
#include "base/test/file_text.h"
#include "base/test/temp_dir.h"

namespace {

// 5 March 2012 09:07:03 UTC (the tests run with TZ=UTC).
constexpr time_t kMarch5 = 1330938423;

// A database in a temporary program folder for a server and user that the test may change.
class LocalDataBaseTest : public ::testing::Test {
protected:
    // The callback captures this and reads the three fields when it is called, not when it is
    // built. That is why a test can still change address_ or user_ in its first lines and have the
    // database use the new values.
    LocalDataBaseTest()
        : folder_(dir_.path() + "/"), db_([this] {
              return CLocalDataBase::LoginPlace{folder_, address_, user_};
          })
    {
    }

    // The rows of a statement run straight on the file, each as its columns' texts.
    std::vector<std::vector<std::string>> Rows(const std::string& sql, const std::string& file = "127001.db")
    {
        // This goes through a connection of its own, so a test sees what really reached the disk
        // rather than what db_ believes it wrote. Callers index the result with [0][0], which
        // relies on the statement giving at least one row.
        std::vector<std::vector<std::string>> rows;
        // sqlite3_open creates a file that does not exist as soon as something is written to it,
        // so a mistyped file name shows up as a missing table in the prepare step, not as a failed
        // open.
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open((folder_ + file).c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // After a failed prepare the statement stays null, the loop is skipped and an empty list
        // is returned. sqlite3_finalize accepts null, so the cleanup below needs no branch.
        while (s != nullptr && sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                // The text belongs to SQLite and is valid until the next step, so it is copied
                // into the row at once.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
                // SQL NULL becomes the word NULL, which lets a test compare it as text; a stored
                // text of the same four letters would look identical.
                row.push_back(text != nullptr ? text : "NULL");
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return rows;
    }

    // Unlike Rows this can run several statements separated by semicolons, since sqlite3_exec goes
    // through the whole text. A fatal assertion in here leaves this helper but not the test that
    // called it.
    void Exec(const std::string& sql, const std::string& file = "127001.db")
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder_ + file).c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // Builds a row that picture queries can find: type 1, with department dep1 and device dev1
    // fixed and the channel left to the caller. The end time, finish time, file name and file
    // index stay at their defaults, which is why the pictures later count as rows of task 0.
    static LOCAL_FILE_INFO Picture(const std::string& camera, time_t when, const std::string& path)
    {
        LOCAL_FILE_INFO info;
        info.nType = 1;
        info.strDepartMentID = "dep1";
        info.strDevID = "dev1";
        info.strChnID = camera;
        info.strEquipmentName = "Gate";
        info.strChannelName = "Gate " + camera;
        // The start is stored as text, so range queries compare against this same format; its
        // fixed-width fields, largest unit first, make text order equal time order.
        info.strStartTime = LocalDbTimeText(when);
        info.strLength = "704*576";
        info.strCatchReason = "daily maintain";
        // The apostrophe puts a quote into each picture inserted through this helper, so a
        // statement glued together from raw text would fail across many tests, not just in the one
        // about quotes.
        info.strRemark = "it's";
        info.strFilePath = path;
        return info;
    }

    // Builds a row of type 0, the kind local record queries return. Start and end are taken as raw
    // text so that tests can store dates that do not exist, and the finish time copies the end
    // unless the test replaces it.
    static LOCAL_FILE_INFO Record(const std::string& start, const std::string& end, const std::string& name)
    {
        LOCAL_FILE_INFO info;
        info.nType = 0;
        info.strDepartMentID = "dep1";
        info.strDevID = "dev1";
        info.strChnID = "ch1";
        info.strEquipmentName = "Gate";
        info.strChannelName = "Gate 1";
        info.strStartTime = start;
        info.strEndTime = end;
        info.strFinishTime = end;
        info.strLength = "1024";
        info.strFilePath = "/rec/";
        info.strFileName = name;
        return info;
    }

    // The declaration order matters: folder_ is built from dir_, and db_ comes last so that it is
    // destroyed first, while the fields its callback reads still exist. GoogleTest makes a new
    // fixture for each test, so no rows carry over from one to the next.
    TempDir dir_;
    std::string folder_;
    // Decides the file name: the dots are dropped, so this address gives the 127001.db that Rows
    // and Exec use by default.
    std::string address_ = "127.0.0.1";
    // Becomes the suffix of the table names, as in RecordPicTable1 for user 1.
    int32_t user_ = 1;
    CLocalDataBase db_;
};

TEST(LocalDataBaseName, TheFileIsNamedAfterTheServerAddress)
{
    const std::pair<const char*, const char*> cases[] = {
        {"127.0.0.1", "127001.db"}, {"10.1.2.3", "10123.db"}, {"192.168.0.10", "192168010.db"},
        {"cms.example", "0000.db"}, {"", "0000.db"},          {"1.11.1.1", "11111.db"},
        {"11.1.1.1", "11111.db"},   {"10.1", "10100.db"},
    };
    for (const auto& [address, file] : cases)
        EXPECT_EQ(CLocalDataBase::FileNameFor(address), file) << address;
}

TEST(LocalDataBaseTime, TimeTextsHaveNoBlankBeforeTheHour)
{
    EXPECT_EQ(LocalDbTimeText(kMarch5), "2012-03-0509:07:03");
    // The second argument of the parser is the earliest year it accepts; the invalid cases below
    // show a date of 2000 refused when that year is 2001.
    time_t when = 0;
    EXPECT_TRUE(ParseLocalDbTime("2012-03-0509:07:03", 1970, &when));
    EXPECT_EQ(when, kMarch5);
    // Each entry breaks one rule: month 13, no text, no date at all, 30 February, hour 24, a year
    // before the first one allowed, a year past the upper limit, and a date without a time.
    const std::pair<const char*, int> invalid[] = {
        {"2012-13-0110:00:00", 1970},
        {"", 1970},
        {"garbage", 1970},
        {"2012-02-3010:00:00", 1970},
        {"2012-03-0524:00:00", 1970},
        {"2000-03-0509:07:03", 2001},
        {"2100-01-0100:00:00", 1970},
        {"2012-03-05", 1970},
    };
    for (const auto& [text, firstYear] : invalid) {
        EXPECT_FALSE(ParseLocalDbTime(text, firstYear, &when)) << text;
        // A failed parse sets the result to 0 instead of leaving the earlier value. On the first
        // round the variable still holds kMarch5 from the successful parse above, so a parser that
        // left it alone would be caught here.
        EXPECT_EQ(when, 0) << text;
    }
    EXPECT_TRUE(ParseLocalDbTime("2012-02-2923:59:59", 1970, &when));  // a leap day
}

TEST_F(LocalDataBaseTest, TheTablesOfUserSevenAt10123HaveThePartsColumnsAndNoKeyOrIndex)
{
    // Both values are changed before the first call on db_, because the place is fixed by the
    // first open.
    address_ = "10.1.2.3";
    user_ = 7;
    // An empty database hands out 1, so indexes start above the 0 that rows without a task carry.
    EXPECT_EQ(db_.GetNextFileIndex(), 1);
    EXPECT_EQ(db_.OpenTable(folder_, kRecordFileTable), 0);
    EXPECT_TRUE(std::filesystem::exists(folder_ + "10123.db"));
    EXPECT_EQ(db_.Path(), folder_ + "10123.db");

    // Names, declared types and order are all part of the check, because rows are also read by
    // column position. SQLite does not enforce the varchar widths; they are compared as
    // declarations and nothing more.
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> tables = {
        {"RecordPicTable7",
         {{"nID", "BIGINT"},
          {"nType", "INT"},
          {"strDepartMentID", "varchar(10)"},
          {"strDevID", "varchar(10)"},
          {"strChnID", "varchar(12)"},
          {"strEquipmentName", "varchar(64)"},
          {"strChannelName", "varchar(64)"},
          {"strStartTime", "varchar(20)"},
          {"strEndTime", "varchar(20)"},
          {"strFinishTime", "varchar(20)"},
          {"strLength", "varchar(20)"},
          {"strCatchReason", "varchar(10)"},
          {"strRemark", "varchar(20)"},
          {"strFilePath", "varchar(256)"},
          {"strFileName", "varchar(64)"},
          {"nFileIndex", "INT"}}},
        {"RecordTempTable7",
         {{"nID", "BIGINT"},
          {"nFileIndex", "INT"},
          {"szCameraId", "varchar(12)"},
          {"nStartTime", "INT"},
          {"nEndTime", "INT"},
          {"nDownloadNum", "INT"},
          {"nDownloadType", "INT"},
          {"szFilePath", "varchar(256)"},
          {"szFileName", "varchar(256)"},
          {"szTempFileName", "varchar(256)"},
          {"nFileLength", "INT"},
          {"nProgress", "INT"},
          {"nIPC", "INT"},
          {"nDevVisit", "INT"},
          {"nSource", "INT"},
          {"szFileNameExt", "varchar(5)"},
          {"nCurrentIndex", "INT"}}},
        {"RecordinfoTable7",
         {{"nID", "BIGINT"},
          {"source", "INT"},
          {"recordType", "INT"},
          {"reserved", "varchar(2)"},
          {"startTime", "INT"},
          {"endTime", "INT"},
          {"name", "varchar(64)"},
          {"length", "INT"},
          {"planId", "INT"},
          {"ssId", "INT"},
          {"diskID", "varchar(32)"},
          {"fileHandle", "INT"},
          {"devId", "varchar(32)"},
          {"channelNo", "INT"},
          {"nFileIndex", "INT"}}},
    };
    for (const auto& [table, columns] : tables) {
        // cid, name, type, notnull, dflt_value, pk
        const auto rows = Rows("PRAGMA table_info(" + table + ")", "10123.db");
        // A fatal check, because the loop below indexes both lists with the same counter.
        ASSERT_EQ(rows.size(), columns.size()) << table;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i][1], columns[i].first) << table;
            EXPECT_EQ(rows[i][2], columns[i].second) << table << " " << columns[i].first;
            // The last three columns say that no column is NOT NULL, has a default value or
            // belongs to a primary key.
            EXPECT_EQ(rows[i][3], "0");
            EXPECT_EQ(rows[i][4], "NULL");
            EXPECT_EQ(rows[i][5], "0");
        }
    }
    // A UNIQUE or PRIMARY KEY clause on a table like these would make SQLite add an automatic
    // index, which would be listed here too.
    EXPECT_TRUE(Rows("SELECT name FROM sqlite_master WHERE type = 'index'", "10123.db").empty());
    // Three entries in all means the three tables and no view, trigger or index beside them.
    EXPECT_EQ(Rows("SELECT count(*) FROM sqlite_master", "10123.db")[0][0], "3");
}

TEST_F(LocalDataBaseTest, TheFileAndTablesStayThoseOfTheFirstOpen)
{
    // This first open settles the file and the table suffix. The address and user changed
    // afterwards are ignored, so the picture lands in 127001.db under user 1 and no 10009.db
    // appears.
    ASSERT_EQ(db_.OpenTable(folder_, kLocalFileTable), 0);
    address_ = "10.0.0.9";
    user_ = 8;
    EXPECT_EQ(db_.InsertLocalFile(Picture("ch1", kMarch5, "/p/a.jpg")), 0);
    EXPECT_EQ(db_.Path(), folder_ + "127001.db");
    EXPECT_EQ(db_.LocalFileTable(), "RecordPicTable1");
    EXPECT_FALSE(std::filesystem::exists(folder_ + "10009.db"));
    EXPECT_EQ(Rows("SELECT count(*) FROM RecordPicTable1")[0][0], "1");
}

TEST_F(LocalDataBaseTest, ATableWithOtherColumnsIsKeptAndInsertsIntoItFail)
{
    // The tables exist before db_ touches the file, so opening finds its expected names with
    // foreign columns. Opening still succeeds; the mismatch shows when an insert names columns
    // that are not there.
    Exec(
        "CREATE TABLE RecordPicTable1(a INT, b TEXT); INSERT INTO RecordPicTable1 VALUES(1, 'kept');"
        "CREATE TABLE RecordTempTable1(x INT); CREATE TABLE RecordinfoTable1(y INT);");
    EXPECT_EQ(db_.OpenTable(folder_, kLocalFileTable), 0);
    // The code is -2, not -1: the file and table were opened, but the insert itself was refused.
    // Callers can tell this from a database that is not available.
    EXPECT_EQ(db_.InsertLocalFile(Picture("ch1", kMarch5, "/p/a.jpg")), -2);
    EXPECT_EQ(db_.InsertDownloadTask(DOWNLOAD_TASK_INFO{}), -2);
    EXPECT_EQ(db_.InsertRecordFileInfo(RECORD_FILE_INFO{}, 1), -2);
    EXPECT_EQ(Rows("PRAGMA table_info(RecordPicTable1)").size(), 2u);
    EXPECT_EQ(Rows("PRAGMA table_info(RecordTempTable1)").size(), 1u);
    EXPECT_EQ(Rows("SELECT a, b FROM RecordPicTable1"), (std::vector<std::vector<std::string>>{{"1", "kept"}}));
    // Reading such a table gives what it holds, by position.
    std::list<DOWNLOAD_TASK_INFO> tasks;
    Exec("INSERT INTO RecordTempTable1 VALUES(4)");
    EXPECT_EQ(db_.LoadDownloadTasks(tasks), 0);
    ASSERT_EQ(tasks.size(), 1u);
    // The single column x stands where nID would be, so its 4 does not turn up as a file index.
    // The fields the row has no column for come out as 0 for nFileIndex and 2 for nSource.
    EXPECT_EQ(tasks.front().nFileIndex, 0);
    EXPECT_EQ(tasks.front().nSource, 2);
}

// Another version's file: which table and what it lacks are told, once in the log, and the table
// stays as it was (the missing tables of the other kinds are made beside it).
TEST_F(LocalDataBaseTest, ATableWithOtherColumnsIsNamedWithWhatItLacksOnce)
{
    // Four of the sixteen expected columns are present. The missing twelve include nFileIndex, so
    // no next index can be worked out from this table and the calls below answer -1.
    Exec(
        "CREATE TABLE RecordPicTable1(nID BIGINT, nType INT, strFilePath TEXT, strFileName TEXT);"
        "INSERT INTO RecordPicTable1 VALUES(1, 0, '/rec/', 'kept.qsf');");
    CapturedLog log;
    // Called twice on purpose: both calls fail, yet the captured log must hold a single line, so a
    // client that keeps retrying does not fill its log.
    EXPECT_EQ(db_.GetNextFileIndex(), -1);
    EXPECT_EQ(db_.GetNextFileIndex(), -1);
    const CLocalDataBase::TableProblem& problem = db_.LastTableProblem();
    EXPECT_EQ(problem.table, "RecordPicTable1");
    EXPECT_EQ(problem.path, folder_ + "127001.db");
    EXPECT_EQ(problem.reason,
              "its table RecordPicTable1 has other columns than this version of the client uses (missing: "
              "strDepartMentID, strDevID, strChnID, strEquipmentName, strChannelName, strStartTime, strEndTime, "
              "strFinishTime, strLength, strCatchReason, strRemark, nFileIndex)");
    const std::string lines = log.take();
    EXPECT_EQ(lines, "CLocalDataBase: the local database " + folder_ +
                         "127001.db is not used as it is: " + problem.reason + "; the table is left as it is\n");
    // A table problem and an open failure are reported separately. The file itself opened, so the
    // open failure stays empty even though the calls returned -1.
    EXPECT_EQ(db_.LastOpenFailure().path, "");
    EXPECT_EQ(Rows("PRAGMA table_info(RecordPicTable1)").size(), 4u);
    EXPECT_EQ(Rows("SELECT * FROM RecordPicTable1"),
              (std::vector<std::vector<std::string>>{{"1", "0", "/rec/", "kept.qsf"}}));
}

// A text of n bytes: (n - 1) ASCII letters and then "é" (2 bytes) that straddles a cut at n.
std::string Straddling(size_t width)
{
    // Straddling(81) is 79 letters and a two-byte character, 81 bytes in all. A field of 81 bytes
    // keeps 80 for text, and byte 80 falls in the middle of that character, so a correct cut gives
    // the 79 letters.
    return std::string(width - 2, 'a') + "\xC3\xA9";
}

TEST_F(LocalDataBaseTest, APictureComesBackFieldByField)
{
    struct Case {
        const char* what;
        std::string text;
    };
    // The 300-byte case is far wider than the declared columns and must come back whole. The
    // percent and underscore case would match other rows if paths were compared with LIKE.
    const Case cases[] = {
        {"plain", "Gate"},
        {"quote", "it's"},
        {"SQL", "x' OR '1'='1; DROP TABLE RecordPicTable1; --"},
        {"percent", "100% _done_"},
        {"multi-byte", "\xE5\x8D\x97\xE9\x97\xA8 \xC3\xA9"},
        {"longer than the column", std::string(300, 'w')},
    };
    for (const Case& c : cases) {
        // The same text serves as department, device and channel, so each of the three query modes
        // should find this row and none of those stored by earlier rounds.
        LOCAL_FILE_INFO info = Picture(c.text, kMarch5, "/p/" + c.text);
        info.strDepartMentID = c.text;
        info.strDevID = c.text;
        info.strEquipmentName = c.text;
        info.strChannelName = c.text;
        info.strEndTime = c.text;
        info.strLength = c.text;
        info.strCatchReason = c.text;
        info.strRemark = c.text;
        ASSERT_EQ(db_.InsertLocalFile(info), 0) << c.what;
        for (int mode : {kQueryByDepartment, kQueryByDevice, kQueryByChannel}) {
            std::list<LOCAL_FILE_INFO> found;
            // Using the same time for both ends asks for exactly one second, which works because
            // the bounds are inclusive.
            ASSERT_EQ(db_.QueryPictures(found, kMarch5, kMarch5, c.text, c.text, c.text, mode), 0) << c.what;
            ASSERT_EQ(found.size(), 1u) << c.what << " mode " << mode;
            const LOCAL_FILE_INFO& got = found.front();
            EXPECT_EQ(got.nType, 1);
            EXPECT_EQ(got.strEquipmentName, c.text) << c.what;
            EXPECT_EQ(got.strChannelName, c.text);
            EXPECT_EQ(got.strStartTime, "2012-03-0509:07:03");
            EXPECT_EQ(got.strEndTime, c.text);
            EXPECT_EQ(got.strLength, c.text);
            EXPECT_EQ(got.strCatchReason, c.text);
            EXPECT_EQ(got.strRemark, c.text);
            EXPECT_EQ(got.strFilePath, "/p/" + c.text);
            // The query reads no other column.
            EXPECT_EQ(got.strDepartMentID, "");
            EXPECT_EQ(got.strDevID, "");
            EXPECT_EQ(got.strChnID, "");
            EXPECT_EQ(got.strFileName, "");
            EXPECT_EQ(got.nFileIndex, 0);
        }
        // Each path is stored once, so a count above 1 would mean the text acted as a pattern or
        // as SQL.
        EXPECT_EQ(db_.CountLocalFiles("/p/" + c.text, ""), 1) << c.what;
    }
    EXPECT_EQ(Rows("SELECT count(*) FROM RecordPicTable1")[0][0], std::to_string(std::size(cases)));
    std::list<LOCAL_FILE_INFO> none;
    // Mode 3 is none of the three query kinds, and the answer is an error rather than an
    // unfiltered list.
    EXPECT_EQ(db_.QueryPictures(none, kMarch5, kMarch5, "dep1", "dev1", "ch1", 3), -1);
}

TEST_F(LocalDataBaseTest, ALocalRecordComesBackFieldByFieldCutAtItsFields)
{
    struct Case {
        const char* what;
        std::string text;
        size_t width;  // the field's width; the text is cut to width - 1 at a character boundary
    };
    // The lengths sit around the limit of an 81-byte field: 80 bytes fit exactly, 81 lose one
    // byte, and 78 letters plus a two-byte character make 80 and fit whole.
    const Case cases[] = {
        {"short", "Gate", 81},
        {"exactly the field", std::string(80, 'b'), 81},
        {"one byte too long", std::string(81, 'c'), 81},
        {"a character across the cut", Straddling(81), 81},
        {"a character before the cut", std::string(78, 'd') + "\xC3\xA9", 81},
        {"quote", "it's", 81},
    };
    for (const Case& c : cases) {
        LOCAL_FILE_INFO info = Record("2012-03-0509:07:03", "2012-03-0510:07:03", c.text);
        info.strEquipmentName = c.text;
        info.strChannelName = c.text;
        info.strChnID = c.text;
        info.strFilePath = c.text;
        info.strLength = "4096";
        ASSERT_EQ(db_.InsertLocalFile(info), 0) << c.what;
        std::map<int32_t, std::unique_ptr<LOCAL_RECORD_ITEM>> items;
        ASSERT_EQ(db_.QueryLocalRecords(items, kMarch5, kMarch5, "", "", c.text, kQueryByChannel), 0);
        ASSERT_EQ(items.size(), 1u) << c.what;
        // The map starts empty for each case, so the first item gets key 0.
        const LOCAL_RECORD_ITEM& item = *items.at(0);
        // Works out the expected cut independently of the database. It takes width - 1 bytes and,
        // while the next byte is a UTF-8 continuation byte (10xxxxxx), drops one more. For 79
        // letters plus the two-byte character and width 81 it starts with 80 bytes, sees the
        // second half of the character next, removes the first half and stops at 79.
        auto cut = [&](size_t width) {
            std::string expected = c.text.substr(0, width - 1);
            // The length test comes before the index on purpose: a text that fits has no byte
            // after the cut to look at.
            while (!expected.empty() && c.text.size() > width - 1 &&
                   (static_cast<unsigned char>(c.text[expected.size()]) & 0xC0) == 0x80)
                expected.pop_back();
            return expected;
        };
        EXPECT_EQ(std::string(item.szEquipmentName), cut(81)) << c.what;
        EXPECT_EQ(std::string(item.szChannelName), cut(81)) << c.what;
        // The widths differ by field, so one text can fit in some and be cut in others: 80 letters
        // stay whole in the names but leave 33 in the channel ID.
        EXPECT_EQ(std::string(item.szChnID), cut(34)) << c.what;
        EXPECT_EQ(std::string(item.szFilePath), cut(260)) << c.what;
        EXPECT_EQ(std::string(item.szFileName), cut(84)) << c.what;
        EXPECT_EQ(item.nStartTime, static_cast<uint32_t>(kMarch5));
        EXPECT_EQ(item.nEndTime, static_cast<uint32_t>(kMarch5 + 3600));
        EXPECT_EQ(item.nFinishTime, static_cast<uint32_t>(kMarch5 + 3600));
        EXPECT_EQ(item.nLength, 4096);
    }
    // The cut of "a character across the cut" keeps 79 letters, not half of the character.
    std::map<int32_t, std::unique_ptr<LOCAL_RECORD_ITEM>> items;
    ASSERT_EQ(db_.QueryLocalRecords(items, kMarch5, kMarch5, "", "", Straddling(81), kQueryByChannel), 0);
    EXPECT_EQ(std::string(items.at(0)->szChannelName), std::string(79, 'a'));
}

// A downloaded file's record keeps the index of the task that wrote it.
TEST_F(LocalDataBaseTest, ALocalRecordKeepsItsFileIndex)
{
    // The set covers zero, the largest 32-bit value and a negative number, which would show a
    // narrower or unsigned conversion on the way through the table.
    const int32_t indexes[] = {0, 7, 4096, INT32_MAX, -3};
    for (const int32_t index : indexes) {
        LOCAL_FILE_INFO info = Record("2012-03-0509:07:03", "2012-03-0510:07:03", "part.kvr");
        // A channel of its own for each index makes the query return one row, so key 0 is the row
        // just inserted.
        info.strChnID = "index " + std::to_string(index);
        info.nFileIndex = index;
        ASSERT_EQ(db_.InsertLocalFile(info), 0) << index;
        std::map<int32_t, std::unique_ptr<LOCAL_RECORD_ITEM>> items;
        ASSERT_EQ(db_.QueryLocalRecords(items, kMarch5, kMarch5, "", "", info.strChnID, kQueryByChannel), 0);
        ASSERT_EQ(items.size(), 1u) << index;
        EXPECT_EQ(items.at(0)->nFileIndex, index);
    }
}

TEST_F(LocalDataBaseTest, ADownloadTaskComesBackFieldByField)
{
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"plain", "clip"},
        {"quote", "it's"},
        {"multi-byte at the end of the field", Straddling(255)},
        {"SQL", "'); DELETE FROM RecordTempTable1; --"},
    };
    // The counter is raised before use, so the tasks get the indexes 11 to 14; the update and the
    // SQL further down rely on 11 being the first.
    int index = 10;
    for (const Case& c : cases) {
        DOWNLOAD_TASK_INFO task;
        // This field has no column in the table, so the 77 is expected to be lost and read back as
        // 0.
        task.nReserved = 77;
        // snprintf may already shorten the text to fit the field. The checks below therefore
        // compare with the field of the task and not with the case's text.
        std::snprintf(task.szCameraId, sizeof(task.szCameraId), "%s", c.text.c_str());
        std::snprintf(task.szFileName, sizeof(task.szFileName), "%s", c.text.c_str());
        std::snprintf(task.szTempFileName, sizeof(task.szTempFileName), "%s", c.text.c_str());
        std::snprintf(task.szFilePath, sizeof(task.szFilePath), "%s", c.text.c_str());
        std::snprintf(task.szFileNameExt, sizeof(task.szFileNameExt), ".avi");
        task.nFileIndex = ++index;
        task.nDownloadNum = 3;
        task.nFileLength = 123456;
        task.nProgress = 42;
        task.nStartTime = 1330938423;
        task.nEndTime = 1330942023;
        task.nDownloadType = 1;
        task.nIPC = 1;
        task.nDevVisit = 1;
        task.nSource = 3;
        task.nCurrentIndex = 2;
        ASSERT_EQ(db_.InsertDownloadTask(task), 0) << c.what;
        std::list<DOWNLOAD_TASK_INFO> tasks;
        ASSERT_EQ(db_.LoadDownloadTasks(tasks), 0);
        ASSERT_FALSE(tasks.empty());
        // Tasks load in the order inserted, so the newest is at the back.
        const DOWNLOAD_TASK_INFO& got = tasks.back();
        EXPECT_EQ(got.nReserved, 0);
        EXPECT_STREQ(got.szCameraId, task.szCameraId) << c.what;
        EXPECT_STREQ(got.szFileName, task.szFileName) << c.what;
        EXPECT_STREQ(got.szTempFileName, task.szTempFileName);
        EXPECT_STREQ(got.szFilePath, task.szFilePath);
        EXPECT_STREQ(got.szFileNameExt, ".avi");
        EXPECT_EQ(got.nFileIndex, index);
        EXPECT_EQ(got.nDownloadNum, 3);
        EXPECT_EQ(got.nFileLength, 123456);
        EXPECT_EQ(got.nProgress, 42);
        EXPECT_EQ(got.nStartTime, 1330938423);
        EXPECT_EQ(got.nEndTime, 1330942023);
        EXPECT_EQ(got.nDownloadType, 1);
        EXPECT_EQ(got.nIPC, 1);
        EXPECT_EQ(got.nDevVisit, 1);
        EXPECT_EQ(got.nSource, 3);
        EXPECT_EQ(got.nCurrentIndex, 2);
    }
    // A text stored longer than a field (written by someone else) is cut at a character boundary.
    Exec("UPDATE RecordTempTable1 SET szCameraId = '" + Straddling(32) +
         "', szFileNameExt = 'ab\xC3\xA9' WHERE nFileIndex = 11");
    std::list<DOWNLOAD_TASK_INFO> tasks;
    ASSERT_EQ(db_.LoadDownloadTasks(tasks), 0);
    ASSERT_EQ(tasks.size(), std::size(cases));
    EXPECT_EQ(std::string(tasks.front().szCameraId), std::string(30, 'a'));
    EXPECT_EQ(std::string(tasks.front().szFileNameExt), "ab\xC3\xA9");

    // The numbers after the temporary name are progress, current index and download count, in that
    // order. They are all different, so swapped arguments would fail the checks below.
    EXPECT_EQ(db_.UpdateDownloadTask(11, "it's.tmp", 99, 3, 4), 0);
    tasks.clear();
    ASSERT_EQ(db_.LoadDownloadTasks(tasks), 0);
    EXPECT_STREQ(tasks.front().szTempFileName, "it's.tmp");
    EXPECT_EQ(tasks.front().nProgress, 99);
    EXPECT_EQ(tasks.front().nCurrentIndex, 3);
    EXPECT_EQ(tasks.front().nDownloadNum, 4);
    // The second task still has its old progress, which shows that the update is limited to the
    // given file index.
    EXPECT_EQ(std::next(tasks.begin())->nProgress, 42);
}

TEST_F(LocalDataBaseTest, RecordFilesComeBackFieldByFieldInTheOrderInserted)
{
    std::vector<RECORD_FILE_INFO> files;
    for (int i = 0; i < 5; ++i) {
        RECORD_FILE_INFO file;
        // Values from 200 to 204 do not fit a signed byte, so reading the column back through one
        // would turn them negative.
        file.source = static_cast<uint8_t>(200 + i);
        file.recordType = 6;
        std::memcpy(file.reserved, "xy", 2);  // the whole field, no zero byte
        file.startTime = 1330938423 + i;
        file.endTime = 1330942023 - i;
        // The last name fills the whole field, without a zero byte.
        const std::string name = i == 4 ? std::string(64, 'n') : "file-" + std::to_string(9 - i) + "'s";
        // The copy is bounded by the field and adds no terminator, so the 64-letter name occupies
        // every byte. That is why names are compared with memcmp and not as C strings.
        std::memcpy(file.name, name.data(), std::min(name.size(), sizeof(file.name)));
        file.length = 1000 + i;
        // The negative plan IDs check that the sign survives the round trip.
        file.planId = -i;
        file.ssId = 5;
        std::snprintf(file.diskID, sizeof(file.diskID), "disk%d", i);
        file.fileHandle = 77;
        std::snprintf(file.devId, sizeof(file.devId),
                      "\xE9\x97\xA8"
                      "dev%d",
                      i);
        file.channelNo = i;
        files.push_back(file);
        // Each file is stored under index 3 and again under 4, so loading one index must leave the
        // other's rows out.
        ASSERT_EQ(db_.InsertRecordFileInfo(file, 3), 0);
        ASSERT_EQ(db_.InsertRecordFileInfo(file, 4), 0);
    }
    // Five files under two indexes make ten rows, and the ID column is left NULL in all of them.
    EXPECT_EQ(Rows("SELECT count(*) FROM RecordinfoTable1 WHERE nID IS NULL")[0][0], "10");
    std::vector<RECORD_FILE_INFO> got;
    ASSERT_EQ(db_.LoadRecordFileInfos(got, 3), 0);
    ASSERT_EQ(got.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(got[i].source, files[i].source);
        EXPECT_EQ(got[i].recordType, 6);
        EXPECT_EQ(std::memcmp(got[i].reserved, "xy", 2), 0);
        EXPECT_EQ(got[i].startTime, files[i].startTime);
        EXPECT_EQ(got[i].endTime, files[i].endTime);
        EXPECT_EQ(got[i].length, files[i].length);
        EXPECT_EQ(got[i].planId, files[i].planId);
        EXPECT_EQ(got[i].ssId, 5);
        EXPECT_STREQ(got[i].diskID, files[i].diskID);
        EXPECT_EQ(got[i].fileHandle, 77);
        EXPECT_STREQ(got[i].devId, files[i].devId);
        EXPECT_EQ(got[i].channelNo, files[i].channelNo);
        EXPECT_EQ(std::memcmp(got[i].name, files[i].name, sizeof(got[i].name)), 0) << i;
    }
    // A stored name longer than the field is cut before a character it cannot hold whole.
    Exec("UPDATE RecordinfoTable1 SET name = '" + std::string(63, 'm') +
         "\xC3\xA9' WHERE nFileIndex = 4 AND channelNo = 4");
    got.clear();
    ASSERT_EQ(db_.LoadRecordFileInfos(got, 4), 0);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(std::string(got[4].name, 63), std::string(63, 'm'));
    EXPECT_EQ(got[4].name[63], '\0');
}

TEST_F(LocalDataBaseTest, TheNextFileIndexFollowsTheLargerOfBothTables)
{
    EXPECT_EQ(db_.GetNextFileIndex(), 1);
    LOCAL_FILE_INFO file = Record("2012-03-0509:07:03", "2012-03-0510:07:03", "a.rec");
    file.nFileIndex = 5;
    // The next index is the largest stored one plus 1. Here the file table has 5 and there are no
    // tasks, giving 6; the task with 9 then raises it to 10, and the file with 12 to 13.
    ASSERT_EQ(db_.InsertLocalFile(file), 0);
    EXPECT_EQ(db_.GetNextFileIndex(), 6);
    DOWNLOAD_TASK_INFO task;
    task.nFileIndex = 9;
    ASSERT_EQ(db_.InsertDownloadTask(task), 0);
    // The per-table query looks at its own table alone, so it still answers 6 and 10 here, while
    // GetNextFileIndex takes the larger.
    EXPECT_EQ(db_.QueryNextFileIndex(folder_, kLocalFileTable), 6);
    EXPECT_EQ(db_.QueryNextFileIndex(folder_, kDownloadTaskTable), 10);
    EXPECT_EQ(db_.GetNextFileIndex(), 10);
    file.nFileIndex = 12;
    ASSERT_EQ(db_.InsertLocalFile(file), 0);
    EXPECT_EQ(db_.GetNextFileIndex(), 13);
    // An index the counter cannot hold is no index.
    Exec("INSERT INTO RecordPicTable1(nFileIndex) VALUES(4294967296)");
    EXPECT_EQ(db_.GetNextFileIndex(), -1);
}

TEST_F(LocalDataBaseTest, BothBoundsOfAQueryAreIncluded)
{
    const time_t from = kMarch5;
    const time_t to = kMarch5 + 3600;
    // Five pictures lie one second outside, on and between the bounds. Of these the three from the
    // first bound to the last must be found.
    for (time_t when : {from - 1, from, from + 60, to, to + 1})
        ASSERT_EQ(db_.InsertLocalFile(Picture("ch1", when, "/p/" + std::to_string(when))), 0);
    // Two decoys fall inside the time range: one of another department and device, and one of type
    // 0, which picture queries leave out.
    LOCAL_FILE_INFO other = Picture("ch2", from + 60, "/p/other");
    other.strDevID = "dev2";
    other.strDepartMentID = "dep2";
    ASSERT_EQ(db_.InsertLocalFile(other), 0);
    LOCAL_FILE_INFO record = Picture("ch1", from + 60, "/p/record");
    record.nType = 0;
    ASSERT_EQ(db_.InsertLocalFile(record), 0);

    std::list<LOCAL_FILE_INFO> found;
    // The mode picks which ID is compared. The other two are given as x, which matches no row, so
    // the query would come back empty if it looked at them.
    ASSERT_EQ(db_.QueryPictures(found, from, to, "dep1", "x", "x", kQueryByDepartment), 0);
    std::vector<std::string> paths;
    for (const auto& f : found)
        paths.push_back(f.strFilePath);
    // Sorting keeps the check independent of the order in which the query returns its rows.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/p/" + std::to_string(from), "/p/" + std::to_string(from + 60),
                                               "/p/" + std::to_string(to)}));
    found.clear();
    ASSERT_EQ(db_.QueryPictures(found, from, to, "x", "dev2", "x", kQueryByDevice), 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().strFilePath, "/p/other");
    found.clear();
    ASSERT_EQ(db_.QueryPictures(found, to + 2, to + 9, "dep1", "", "", kQueryByDepartment), 0);
    EXPECT_TRUE(found.empty());
}

TEST_F(LocalDataBaseTest, LocalRecordTimesAndKeys)
{
    // Rows in start order: an end time of month 13 or before 2001 takes the start's; a start or
    // finish that is no date leaves 0 and the row is listed; an empty end time stops the query.
    ASSERT_EQ(db_.InsertLocalFile(Record("2012-03-0509:07:03", "2012-13-0110:00:00", "month13.rec")), 0);
    ASSERT_EQ(db_.InsertLocalFile(Record("2012-03-0509:07:04", "1999-03-0509:07:03", "early.rec")), 0);
    ASSERT_EQ(db_.InsertLocalFile(Record("2012-03-0509:07:05", "2012-03-0512:00:00", "good.rec")), 0);
    // Second 99 makes this no date, but as text it still sorts after 09:07:05 and before 10:00:00,
    // so the range query picks it up in fourth place.
    LOCAL_FILE_INFO noDate = Record("2012-03-0509:07:99", "2012-03-0512:00:00", "no-date.rec");
    noDate.strFinishTime = "x";
    ASSERT_EQ(db_.InsertLocalFile(noDate), 0);
    ASSERT_EQ(db_.InsertLocalFile(Record("2012-03-0510:00:00", "", "empty-end.rec")), 0);
    ASSERT_EQ(db_.InsertLocalFile(Record("2012-03-0511:00:00", "2012-03-0512:00:00", "after.rec")), 0);

    std::map<int32_t, std::unique_ptr<LOCAL_RECORD_ITEM>> items;
    // Three items are already in the map, so new keys start at 3. The query adds to what it is
    // given and does not clear it.
    for (int32_t key : {0, 1, 2})
        items[key] = std::make_unique<LOCAL_RECORD_ITEM>();
    // The query fails at the row with the empty end time but keeps the four items read before it,
    // so the map has seven entries and after.rec is not among them. A caller must not take -1 to
    // mean an untouched map.
    EXPECT_EQ(db_.QueryLocalRecords(items, kMarch5, kMarch5 + 86400, "dep1", "", "", kQueryByDepartment), -1);
    ASSERT_EQ(items.size(), 7u);
    EXPECT_STREQ(items.at(3)->szFileName, "month13.rec");
    EXPECT_EQ(items.at(3)->nStartTime, static_cast<uint32_t>(kMarch5));
    EXPECT_EQ(items.at(3)->nEndTime, static_cast<uint32_t>(kMarch5));
    EXPECT_STREQ(items.at(4)->szFileName, "early.rec");
    EXPECT_EQ(items.at(4)->nEndTime, static_cast<uint32_t>(kMarch5 + 1));
    EXPECT_STREQ(items.at(5)->szFileName, "good.rec");
    EXPECT_EQ(items.at(5)->nStartTime, static_cast<uint32_t>(kMarch5 + 2));
    // From 09:07:03 to 12:00:00 is 2 hours, 52 minutes and 57 seconds, which is 10377 seconds.
    EXPECT_EQ(items.at(5)->nEndTime, static_cast<uint32_t>(kMarch5 + 10377));
    EXPECT_STREQ(items.at(6)->szFileName, "no-date.rec");
    EXPECT_EQ(items.at(6)->nStartTime, 0u);
    EXPECT_EQ(items.at(6)->nEndTime, static_cast<uint32_t>(kMarch5 + 10377));
    EXPECT_EQ(items.at(6)->nFinishTime, 0u);

    // A map with gaps: new items go after the largest key and replace nothing.
    std::map<int32_t, std::unique_ptr<LOCAL_RECORD_ITEM>> gaps;
    gaps[0] = std::make_unique<LOCAL_RECORD_ITEM>();
    gaps[5] = std::make_unique<LOCAL_RECORD_ITEM>();
    // An offset of 4977 seconds is 10:30:00, past the row with the empty end time at 10:00:00, so
    // this query succeeds and finds just the 11:00:00 row. Its key is 6, one more than the
    // largest; using the map's size would have given 2.
    ASSERT_EQ(db_.QueryLocalRecords(gaps, kMarch5 + 4977, kMarch5 + 86400, "", "dev1", "", kQueryByDevice), 0);
    ASSERT_EQ(gaps.size(), 3u);
    EXPECT_STREQ(gaps.at(6)->szFileName, "after.rec");
    EXPECT_STREQ(gaps.at(0)->szFileName, "");
}

TEST_F(LocalDataBaseTest, QuotesAndSqlWordsChangeNothingAStatementDoes)
{
    // Pasted between quotes, this text would make a condition true for every row. Bound as a value
    // it is an odd path that matches itself.
    const std::string trap = "x' OR '1'='1";
    ASSERT_EQ(db_.InsertLocalFile(Picture("ch1", kMarch5, "/p/a.jpg")), 0);
    ASSERT_EQ(db_.InsertLocalFile(Picture("ch1", kMarch5, "/p/b.jpg")), 0);
    ASSERT_EQ(db_.InsertLocalFile(Picture("ch1", kMarch5, trap)), 0);
    EXPECT_EQ(db_.CountLocalFiles(trap, ""), 1);
    EXPECT_EQ(db_.CountLocalFiles("%", ""), 0);
    // The path matches a row but the file name does not, so nothing is deleted, and the call still
    // returns 0. Success means the statement ran, not that a row went away.
    EXPECT_EQ(db_.DeleteLocalFile(trap, trap, true), 0);
    EXPECT_EQ(Rows("SELECT count(*) FROM RecordPicTable1")[0][0], "3");
    EXPECT_EQ(db_.DeleteLocalFile(trap, "", true), 0);
    EXPECT_EQ(Rows("SELECT strFilePath FROM RecordPicTable1 ORDER BY rowid"),
              (std::vector<std::vector<std::string>>{{"/p/a.jpg"}, {"/p/b.jpg"}}));
    EXPECT_EQ(Rows("SELECT strRemark FROM RecordPicTable1")[0][0], "it's");
    std::list<LOCAL_FILE_INFO> found;
    ASSERT_EQ(db_.QueryPictures(found, kMarch5, kMarch5, trap, trap, trap, kQueryByChannel), 0);
    EXPECT_TRUE(found.empty());
    // The pictures were inserted without a file index and so carry 0, which makes this call remove
    // both that remain.
    EXPECT_EQ(db_.DeleteLocalFilesOfTask(0), 0);
    EXPECT_EQ(Rows("SELECT count(*) FROM RecordPicTable1")[0][0], "0");
}

TEST_F(LocalDataBaseTest, DeletesTakeTheirRowsOnly)
{
    // Two names under two indexes give four rows, so each delete has a neighbour that shares its
    // name or its index and must survive.
    for (const char* name : {"a.rec", "b.rec"}) {
        LOCAL_FILE_INFO file = Record("2012-03-0509:07:03", "2012-03-0510:07:03", name);
        file.nFileIndex = 3;
        ASSERT_EQ(db_.InsertLocalFile(file), 0);
        file.nFileIndex = 4;
        ASSERT_EQ(db_.InsertLocalFile(file), 0);
    }
    EXPECT_EQ(db_.CountLocalFiles("/rec/", "a.rec"), 2);
    // Both the index and the name must match: this takes a.rec of task 3 and leaves a.rec of task
    // 4, which the next delete by index removes together with b.rec of task 4.
    EXPECT_EQ(db_.DeleteLocalFileOfTask(3, "a.rec"), 0);
    EXPECT_EQ(db_.CountLocalFiles("/rec/", "a.rec"), 1);
    EXPECT_EQ(db_.DeleteLocalFilesOfTask(4), 0);
    EXPECT_EQ(Rows("SELECT nFileIndex, strFileName FROM RecordPicTable1"),
              (std::vector<std::vector<std::string>>{{"3", "b.rec"}}));
    EXPECT_EQ(db_.DeleteLocalFile("/rec/", "b.rec", false), 0);
    EXPECT_EQ(db_.CountLocalFiles("/rec/", "b.rec"), 0);
}

// Another program (or a second client) reading the file at the moment a row is written: the write
// waits for the reader instead of being lost. A download's part row was dropped that way.
TEST_F(LocalDataBaseTest, ARowWrittenWhileAnotherConnectionReadsWaitsForItAndIsKept)
{
    LOCAL_FILE_INFO part = Record("2012-03-0509:07:03", "2012-03-0510:07:03", "a_1.kvr");
    part.nFileIndex = 3;
    ASSERT_EQ(db_.InsertLocalFile(part), 0);

    // The reader blocks the write, and the probe is there to find out when the writer has begun to
    // wait. The probe needs its own connection because the reader is in the middle of a
    // transaction.
    sqlite3* reader = nullptr;
    sqlite3* probe = nullptr;
    ASSERT_EQ(sqlite3_open((folder_ + "127001.db").c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_open((folder_ + "127001.db").c_str(), &probe), SQLITE_OK);
    // The reader holds its read lock until it commits.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM RecordPicTable1;", nullptr, nullptr, nullptr),
              SQLITE_OK);

    std::atomic<bool> done{false};
    // A plain int is enough, as it is read after join, which orders the thread's write before the
    // check. The flag has to be atomic because the loop polls it while the thread runs.
    int written = -100;
    part.strFileName = "a_2.kvr";
    std::thread writer([&] {
        written = db_.InsertLocalFile(part);
        done = true;
    });
    // The writer holds its write lock once it waits for the reader: then nobody else may begin to write.
    bool waiting = false;
    // The deadline keeps a broken build from hanging here. The loop also ends if the insert
    // returns early, and then the check on waiting fails.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && !waiting && std::chrono::steady_clock::now() < until) {
        // BEGIN IMMEDIATE asks for the write lock at once, and the probe has no busy timeout, so
        // it reports SQLITE_BUSY right away. If it does get the lock it must roll back
        // immediately, or it would itself keep the writer out.
        if (sqlite3_exec(probe, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY)
            waiting = true;
        else
            sqlite3_exec(probe, "ROLLBACK", nullptr, nullptr, nullptr);
        std::this_thread::yield();
    }
    // The commit has to come before the join: the writer is waiting for this read lock, and
    // joining first would leave each side waiting for the other.
    EXPECT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    writer.join();
    sqlite3_close(probe);
    sqlite3_close(reader);

    EXPECT_TRUE(waiting);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(Rows("SELECT strFileName FROM RecordPicTable1 WHERE nFileIndex = 3"),
              (std::vector<std::vector<std::string>>{{"a_1.kvr"}, {"a_2.kvr"}}));
}

TEST_F(LocalDataBaseTest, DeletingADownloadTaskRemovesItsRecordFiles)
{
    // Task 2 is the control: its row and its three record files must outlive the deletion of task
    // 1.
    for (int index : {1, 2}) {
        DOWNLOAD_TASK_INFO task;
        task.nFileIndex = index;
        ASSERT_EQ(db_.InsertDownloadTask(task), 0);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(db_.InsertRecordFileInfo(RECORD_FILE_INFO{}, index), 0);
    }
    EXPECT_EQ(db_.DeleteDownloadTask(1), 0);
    std::list<DOWNLOAD_TASK_INFO> tasks;
    ASSERT_EQ(db_.LoadDownloadTasks(tasks), 0);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks.front().nFileIndex, 2);
    std::vector<RECORD_FILE_INFO> files;
    ASSERT_EQ(db_.LoadRecordFileInfos(files, 1), 0);
    EXPECT_TRUE(files.empty());
    ASSERT_EQ(db_.LoadRecordFileInfos(files, 2), 0);
    EXPECT_EQ(files.size(), 3u);
}

TEST_F(LocalDataBaseTest, OperationsWithoutAnOpenFail)
{
    // These calls do not open the database on their own; they answer -1 and leave the path empty.
    // The inserts and GetNextFileIndex, by contrast, open it on first use in other tests.
    EXPECT_EQ(db_.CountLocalFiles("/p", ""), -1);
    EXPECT_EQ(db_.DeleteLocalFile("/p", "", false), -1);
    EXPECT_EQ(db_.DeleteLocalFilesOfTask(1), -1);
    EXPECT_EQ(db_.DeleteLocalFileOfTask(1, "a"), -1);
    EXPECT_EQ(db_.UpdateDownloadTask(1, "t", 1, 1, 1), -1);
    EXPECT_EQ(db_.DeleteDownloadTask(1), -1);
    EXPECT_TRUE(db_.Path().empty());
}

TEST_F(LocalDataBaseTest, AFolderThatCannotHoldTheFileFailsUntilItCan)
{
    const std::string missing = folder_ + "later/";
    // The callback reads folder_, so the database is sent to the missing folder by changing the
    // field as well as by the argument of Open.
    folder_ = missing;
    // Open returns 0 even though no file can be made there, so its result does not tell whether
    // the database is usable; the calls after it do.
    EXPECT_EQ(db_.Open(missing), 0);
    EXPECT_EQ(db_.GetNextFileIndex(), -1);
    EXPECT_EQ(db_.InsertLocalFile(Picture("ch1", kMarch5, "/p/a.jpg")), -1);
    std::filesystem::create_directory(missing);
    // The same call that failed a moment ago succeeds once the folder exists. A failed open is
    // thus tried again by later operations, without another Open from the caller.
    EXPECT_EQ(db_.InsertLocalFile(Picture("ch1", kMarch5, "/p/a.jpg")), 0);
    EXPECT_EQ(db_.Path(), missing + "127001.db");
}

TEST_F(LocalDataBaseTest, ACorruptFileAnswersMinusOneEverywhereAndIsNotWritten)
{
    std::string bytes(8192, '\0');
    // The fixed seed gives the same garbage on every run, so a failure can be repeated.
    std::mt19937 random(34);
    for (char& b : bytes)
        b = static_cast<char>(random());
    {
        // The inner block closes the stream, which flushes the bytes to disk before the database
        // reads them.
        std::ofstream out(folder_ + "127001.db", std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::list<LOCAL_FILE_INFO> pictures;
    std::map<int32_t, std::unique_ptr<LOCAL_RECORD_ITEM>> records;
    std::list<DOWNLOAD_TASK_INFO> tasks;
    std::vector<RECORD_FILE_INFO> files;
    EXPECT_EQ(db_.Open(folder_), 0);
    for (int kind : {0, 1, 2})
        EXPECT_EQ(db_.OpenTable(folder_, kind), -1);
    EXPECT_EQ(db_.GetNextFileIndex(), -1);
    EXPECT_EQ(db_.QueryNextFileIndex(folder_, kDownloadTaskTable), -1);
    EXPECT_EQ(db_.InsertLocalFile(Picture("ch1", kMarch5, "/p/a.jpg")), -1);
    EXPECT_EQ(db_.CountLocalFiles("/p/a.jpg", ""), -1);
    EXPECT_EQ(db_.DeleteLocalFile("/p/a.jpg", "", true), -1);
    EXPECT_EQ(db_.DeleteLocalFile("/p/a.jpg", "", false), -1);
    EXPECT_EQ(db_.DeleteLocalFilesOfTask(1), -1);
    EXPECT_EQ(db_.DeleteLocalFileOfTask(1, "a"), -1);
    EXPECT_EQ(db_.QueryPictures(pictures, kMarch5, kMarch5, "dep1", "", "", kQueryByDepartment), -1);
    EXPECT_EQ(db_.QueryLocalRecords(records, kMarch5, kMarch5, "dep1", "", "", kQueryByDepartment), -1);
    EXPECT_EQ(db_.InsertDownloadTask(DOWNLOAD_TASK_INFO{}), -1);
    EXPECT_EQ(db_.UpdateDownloadTask(1, "t", 1, 1, 1), -1);
    EXPECT_EQ(db_.DeleteDownloadTask(1), -1);
    EXPECT_EQ(db_.LoadDownloadTasks(tasks), -1);
    EXPECT_EQ(db_.InsertRecordFileInfo(RECORD_FILE_INFO{}, 1), -1);
    EXPECT_EQ(db_.LoadRecordFileInfos(files, 1), -1);
    // A failed query adds nothing to the container it was given, so callers see no half-read rows.
    EXPECT_TRUE(pictures.empty() && records.empty() && tasks.empty() && files.empty());
    // Comparing every byte shows that no header, table or repair was written over a file that
    // might still be recovered by hand.
    EXPECT_EQ(ReadWholeFile(folder_ + "127001.db"), bytes);
}

// A database file made bad on disk, as an operator may find it: the database names the file and
// why it is not used, leaves its bytes as they were, and opens it once it is mended.
struct BadFile {
    const char* name;
    const char* reason;  // a word of the reason
};

// Combines the fixture's folder and helpers with a GoogleTest parameter, so the one test body
// below runs once for each kind of bad file.
class LocalDataBaseBadFileTest : public LocalDataBaseTest, public ::testing::WithParamInterface<BadFile> {
protected:
    // A real database of the client with rows on several pages.
    std::string MakeGoodFile()
    {
        // A separate database object writes the rows, so db_ has not yet opened anything when the
        // test spoils the file. It is gone when this method returns and holds no connection to the
        // file during the test.
        CLocalDataBase maker([this] { return CLocalDataBase::LoginPlace{folder_, address_, user_}; });
        for (int i = 0; i < 30; ++i) {
            // Thirty rows with paths of over 1000 bytes come to more than 30000 bytes. The test
            // needs more than four pages of 4096, so that cutting the file or filling it with
            // garbage past page one really hits table data.
            LOCAL_FILE_INFO info = Picture("ch" + std::to_string(i), kMarch5 + i, "/p/" + std::string(1000, 'x'));
            EXPECT_EQ(maker.InsertLocalFile(info), 0);
        }
        return ReadWholeFile(File());
    }

    std::string File() const { return folder_ + "127001.db"; }

    void Write(const std::string& bytes)
    {
        // Truncation matters when the new content is shorter than the old, as in the cases that
        // cut the file; otherwise the old tail would remain.
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
};

// A child process that holds the file under an exclusive lock until its pipe closes.
struct LockingChild {
    pid_t pid = -1;
    int release = -1;

    // Returns true once the child has reported that it holds the lock, so the caller needs no
    // delay. On false, Stop still cleans up whatever was started.
    bool Start(const std::string& path)
    {
        int ready[2];
        int hold[2];
        if (pipe(ready) != 0 || pipe(hold) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            // The child must close its copy of the write end. Otherwise its own read below would
            // not see the end of the pipe when the parent lets go, and it would wait forever.
            close(hold[1]);
            // The connection is opened after the fork, because SQLite connections must not be
            // carried from a parent into a child process.
            sqlite3* db = nullptr;
            const bool locked = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                                sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
            const char answer = locked ? 'y' : 'n';
            [[maybe_unused]] ssize_t n = write(ready[1], &answer, 1);
            char byte;
            n = read(hold[0], &byte, 1);  // until the parent closes its end
            // Leaves without running destructors or exit handlers, which belong to the test
            // program in the parent. The system drops the file lock when the process ends.
            _exit(0);
        }
        // With the parent's copy closed, a child that dies before answering ends the pipe, so the
        // read below returns instead of blocking.
        close(ready[1]);
        close(hold[0]);
        release = hold[1];
        char answer = 'n';
        // The scope operator is needed because the variable being declared is itself called read
        // and hides the function.
        const bool read = pid > 0 && ::read(ready[0], &answer, 1) == 1;
        close(ready[0]);
        return read && answer == 'y';
    }

    void Stop()
    {
        // The pipe is closed before the wait, since that is what lets the child finish; in the
        // other order waitpid would block. Resetting both fields to -1 lets the destructor run
        // this again after a test has called it.
        if (release >= 0)
            close(release);
        release = -1;
        if (pid > 0)
            waitpid(pid, nullptr, 0);
        pid = -1;
    }

    ~LockingChild() { Stop(); }
};

TEST_P(LocalDataBaseBadFileTest, TheFileIsNamedWithItsReasonLeftAsItWasAndOpenedOnceMended)
{
    const std::string bad = GetParam().name;
    const std::string good = MakeGoodFile();
    ASSERT_GT(good.size(), 4u * 4096u);
    sqlite3* holder = nullptr;
    LockingChild child;
    if (bad == "corrupt-bytes") {
        std::string bytes = good;
        // Past the first page: the header stays valid, the table's pages are garbage.
        std::mt19937 random(1602);
        // The first page holds the file header and the list of tables, so the file still looks
        // like a database at first sight and the damage lies in the pages behind it.
        for (size_t i = 4096; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(random());
        Write(bytes);
    } else if (bad == "truncated-half") {
        Write(good.substr(0, good.size() / 2));
    } else if (bad == "header-only") {
        // An SQLite file header is 100 bytes long, so this leaves a header without any page
        // content.
        Write(good.substr(0, 100));
    } else if (bad == "folder") {
        std::filesystem::remove(File());
        std::filesystem::create_directory(File());
    } else if (bad == "read-only") {
        // Permission bits do not stop the superuser, so the file would open normally and the case
        // would prove nothing.
        if (geteuid() == 0)
            GTEST_SKIP() << "the superuser writes read-only files";
        chmod(File().c_str(), 0444);
    } else if (bad == "locked-by-a-connection") {
        ASSERT_EQ(sqlite3_open(File().c_str(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    } else if (bad == "locked-by-a-process") {
        ASSERT_TRUE(child.Start(File()));
    }
    const bool folder = std::filesystem::is_directory(File());
    // Taken after the file was spoiled, so the later comparison is with the bad bytes and not with
    // the good ones. A folder has no bytes to compare and is checked by its kind instead.
    const std::string before = folder ? "" : ReadWholeFile(File());

    // Open returns 0 here too; the failure is told through LastOpenFailure, which names the file
    // and the reason.
    EXPECT_EQ(db_.Open(folder_), 0);
    EXPECT_EQ(db_.LastOpenFailure().path, File());
    EXPECT_NE(db_.LastOpenFailure().reason.find(GetParam().reason), std::string::npos) << db_.LastOpenFailure().reason;
    EXPECT_EQ(db_.GetNextFileIndex(), -1);
    EXPECT_EQ(db_.InsertLocalFile(Picture("ch1", kMarch5, "/p/a.jpg")), -1);
    std::list<DOWNLOAD_TASK_INFO> tasks;
    EXPECT_EQ(db_.LoadDownloadTasks(tasks), -1);
    EXPECT_EQ(db_.Path(), "");
    if (folder)
        EXPECT_TRUE(std::filesystem::is_directory(File()));
    else
        EXPECT_EQ(ReadWholeFile(File()), before);

    // Mended (or let go): the next operation opens it.
    if (holder != nullptr)
        sqlite3_close(holder);
    child.Stop();
    // Works for a file as well as for the folder that took its place, so every case continues from
    // an empty spot and a fresh copy of the good bytes.
    std::filesystem::remove_all(File());
    Write(good);
    chmod(File().c_str(), 0644);
    // The restored rows are pictures with file index 0, so the next index is 0 + 1. The call also
    // shows that the database recovers without a new Open.
    EXPECT_EQ(db_.GetNextFileIndex(), 1);
    EXPECT_EQ(db_.Path(), File());
    EXPECT_EQ(db_.LastOpenFailure().path, "");
}

INSTANTIATE_TEST_SUITE_P(Files, LocalDataBaseBadFileTest,
                         ::testing::Values(BadFile{"corrupt-bytes", "damaged"}, BadFile{"truncated-half", "damaged"},
                                           BadFile{"header-only", "cut short"}, BadFile{"folder", "folder"},
                                           BadFile{"read-only", "read-only"},
                                           BadFile{"locked-by-a-connection", "locked"},
                                           BadFile{"locked-by-a-process", "locked"}),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                             // GoogleTest accepts letters, digits and underscores in parameter
                             // names, so the hyphens are replaced: corrupt-bytes runs as
                             // corrupt_bytes.
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
