// The program's start-up with the local database, in this process against the simulated platform
// (a child process on 127.0.0.1): after the login it opens the database of the server and user and
// keeps its next file index; a file it cannot read shows the start-up box once and the main window
// comes all the same. Each test runs the whole program once and is a CTest entry of its own.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/test/file_text.h"
#include "base/test/temp_dir.h"
#include "client/app/programhometestsupport.h"
#include "client/app/programplatformfixture.h"
#include "client/app/qelclientapp.h"
#include "client/shell/clientstate.h"
#include "platform/ui/cwnd.h"
#include "tools/tests/childprocess.h"
#include "ui/toolkit/skincommon.h"

namespace {

constexpr int32_t kStartMs = 60000;
const char* const kPassword = "localdbpw";

struct Box {
    std::string text;
    std::string caption;
    UINT style;
};

class LocalDbStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qel::app::testing::UseProgramHome(home_.path());
        qel::app::testing::WriteProgramSettings(home_.path());
        const int port = qel::app::testing::StartProgramPlatform(
            sim_, QEL_SIMPLATFORM_PATH, kPassword, {"--groups", "2", "--no-devices", "--dms", "0"}, kStartMs);
        ASSERT_NE(port, 0);
        port_ = std::to_string(port);
    }

    // Runs the program with an auto-login; every box is answered yes and kept. Once the main window
    // is there, the file index is read and the window closed.
    void RunProgram()
    {
        qel::toolkit::SetMessageBoxHandler([this](const std::string& text, const std::string& caption, UINT style) {
            boxes_.push_back({text, caption, style});
            return IDYES;
        });
        CQelClientApp app({"-autologin", "-i", "127.0.0.1", "-p", port_, "-u", "admin", "-w", kPassword, "-nocheck"});
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (app.m_pMainDlg == nullptr)
                return;
            poll.stop();
            mainWindowCame_ = true;
            fileIndex_ = ProgramState().userDataBase.FileIndexId();
            userId_ = ProgramState().login.UserId();
            app.m_pMainDlg->PostMessage(WM_CLOSE);
        });
        poll.start(50);
        app.Run();
        poll.stop();
        qel::toolkit::SetMessageBoxHandler(nullptr);
        for (const Box& box : boxes_)
            std::printf("box: %s\n", box.text.c_str());
    }

    int StartupBoxes() const
    {
        int count = 0;
        for (const Box& box : boxes_) {
            // The system's text, then the file and what is wrong with it.
            if (box.text.rfind("the file Index ID is failed to get", 0) == 0) {
                EXPECT_NE(box.text.find("The local database " + File() + " is not used: "), std::string::npos)
                    << box.text;
                ++count;
                EXPECT_EQ(box.caption, "System Prompt");
                EXPECT_EQ(box.style & 0xF0u, static_cast<UINT>(MB_ICONEXCLAMATION));
            }
        }
        return count;
    }

    std::string File() const { return home_.path() + "/127001.db"; }

    TempDir home_;
    ChildProcess sim_;
    std::string port_;
    std::vector<Box> boxes_;
    bool mainWindowCame_ = false;
    int fileIndex_ = -2;
    int userId_ = -1;
};

TEST_F(LocalDbStartTest, ACorruptFileShowsTheStartupBoxOnceAndTheMainWindowComes)
{
    std::string bytes(4096, '\0');
    std::mt19937 random(1602);
    for (char& b : bytes)
        b = static_cast<char>(random());
    std::ofstream(File(), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    RunProgram();
    EXPECT_EQ(StartupBoxes(), 1);
    EXPECT_TRUE(mainWindowCame_);
    EXPECT_EQ(fileIndex_, -1);
    EXPECT_EQ(ReadWholeFile(File()), bytes);
}

// Another version's file: the box names the file, the table and what it lacks; the table and its
// row stay as they were.
TEST_F(LocalDbStartTest, ATableWithOtherColumnsShowsTheStartupBoxOnceAndIsKept)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE RecordPicTable1000(nID BIGINT, nType INT, strFilePath TEXT);"
                           "INSERT INTO RecordPicTable1000 VALUES(7, 0, '/rec/kept');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    RunProgram();
    EXPECT_EQ(StartupBoxes(), 1);
    for (const Box& box : boxes_)
        if (box.text.rfind("the file Index ID is failed to get", 0) == 0)
            EXPECT_NE(box.text.find("its table RecordPicTable1000 has other columns than this version of the client "
                                    "uses (missing: strDepartMentID, "),
                      std::string::npos)
                << box.text;
    EXPECT_TRUE(mainWindowCame_);
    EXPECT_EQ(fileIndex_, -1);

    ASSERT_EQ(sqlite3_open_v2(File().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT * FROM RecordPicTable1000", -1, &s, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_column_count(s), 3);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s, 0), 7);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)), "/rec/kept");
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

TEST_F(LocalDbStartTest, TheLoggedInUsersThreeTablesAreMadeAndTheIndexKept)
{
    RunProgram();
    EXPECT_EQ(StartupBoxes(), 0);
    EXPECT_TRUE(mainWindowCame_);
    EXPECT_EQ(fileIndex_, 1);
    // The simulated CMS numbers its logins from 1000.
    EXPECT_EQ(userId_, 1000);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(File().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &s, nullptr),
        SQLITE_OK);
    std::vector<std::string> tables;
    while (sqlite3_step(s) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    for (const std::string& table : tables) {
        ASSERT_EQ(sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + table).c_str(), -1, &s, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(s, 0), 0) << table;
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    EXPECT_EQ(tables, (std::vector<std::string>{"RecordPicTable1000", "RecordTempTable1000", "RecordinfoTable1000"}));
}

}  // namespace
