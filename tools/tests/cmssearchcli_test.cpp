// qel-cli's tag and alarm-log commands against the simulated CMS, both as child processes on
// 127.0.0.1: tags saved, found by every key, updated and deleted; the tag types sent after the
// login and replaced; the alarm log of the recorded day's alarm and motion recordings and of the
// DMS's alarms, with the records linked to an alarm; refusals; and answers of 0, 500 and 2,000
// entries, texts that fill their fields without a terminating zero, and search texts with "%",
// quotes and "<".
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "tools/tests/childprocess.h"

namespace {

constexpr int32_t kWaitMs = 60000;
const char* const kPassword = "search-cli-word";

// What one command printed: its "qel-cli: " lines (without the prefix) up to its end line.
struct Printed {
    std::vector<std::string> lines;
    bool ok = false;

    // The lines that start with prefix.
    std::vector<std::string> Starting(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& l : lines) {
            if (l.rfind(prefix, 0) == 0) {
                out.push_back(l);
            }
        }
        return out;
    }
    bool Has(const std::string& text) const
    {
        for (const std::string& l : lines) {
            if (l.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

// The number after "NAME: " in the first line starting with it; -1 when there is none.
int64_t CountOf(const Printed& printed, const std::string& name)
{
    for (const std::string& l : printed.Starting(name + ": ")) {
        return std::stoll(l.substr(name.size() + 2));
    }
    return -1;
}

// A word of a line after the text `after`, up to the next blank or colon.
std::string WordAfter(const std::string& line, const std::string& after)
{
    const size_t at = line.find(after);
    if (at == std::string::npos) {
        return "";
    }
    const size_t from = at + after.size();
    return line.substr(from, line.find_first_of(" :", from) - from);
}

class CmsSearchCli : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        now_ = static_cast<int64_t>(std::time(nullptr));
        sim_ = new ChildProcess();
        ASSERT_TRUE(sim_->Start(QEL_SIMPLATFORM_PATH,
                                {"--control",
                                 "--groups",
                                 "1",
                                 "--departments",
                                 "1",
                                 "--devices",
                                 "1",
                                 "--channels",
                                 "2",
                                 "--video",
                                 "qcif",
                                 "--clip-seconds",
                                 "1",
                                 "--record-hours",
                                 "1",
                                 "--record-seconds",
                                 "2",
                                 "--record-day",
                                 "3600",
                                 "--device-port-base",
                                 std::to_string(FreeLoopbackPortRange(2) - 1)},
                                {std::string("QEL_SIM_PASSWORD=") + kPassword}));
        std::string line;
        ASSERT_TRUE(sim_->WaitForText("CMS listening on 127.0.0.1:", kWaitMs, &line));
        const int32_t port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
        ASSERT_TRUE(sim_->WaitForText("recording(s) linked", kWaitMs, &line));
        linked_ = std::stoi(line.substr(line.find("alarm log of ") + 13));
        cli_ = new ChildProcess();
        ASSERT_TRUE(cli_->Start(QEL_CLI_PATH, {"--host", "127.0.0.1", "--port", std::to_string(port), "--user", "admin",
                                               "--timeout", "30000", "--commands"}));
        ASSERT_TRUE(cli_->WriteLine(kPassword));
        ASSERT_TRUE(cli_->WaitForText("qel-cli: logged in as admin", kWaitMs));
    }

    static void TearDownTestSuite()
    {
        if (cli_ != nullptr) {
            cli_->WriteLine("quit");
            cli_->WaitExit(kWaitMs);
        }
        delete cli_;
        delete sim_;
        cli_ = nullptr;
        sim_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(cli_, nullptr);
        ASSERT_NE(sim_, nullptr);
    }

    // Runs one command line and returns what it printed.
    static Printed Run(const std::string& command)
    {
        Printed printed;
        const std::string name = command.substr(0, command.find(' '));
        EXPECT_TRUE(cli_->WriteLine(command));
        const bool ended = cli_->WaitFor(
            [&](const std::string& l) {
                if (l.rfind("qel-cli: ", 0) != 0) {
                    return false;
                }
                const std::string text = l.substr(9);
                if (text == "ok " + name) {
                    printed.ok = true;
                    return true;
                }
                if (text == "failed " + name || text.rfind("usage: " + name, 0) == 0) {
                    return true;
                }
                printed.lines.push_back(text);
                return false;
            },
            kWaitMs);
        EXPECT_TRUE(ended) << command;
        return printed;
    }

    // A control line of the simulated platform, taken before this returns.
    static void Control(const std::string& line) { ASSERT_TRUE(sim_->SimControl(line, kWaitMs)); }

    static std::string Time(int64_t t) { return std::to_string(t); }

    static inline ChildProcess* sim_ = nullptr;
    static inline ChildProcess* cli_ = nullptr;
    static inline int64_t now_ = 0;
    static inline int32_t linked_ = 0;
};

TEST_F(CmsSearchCli, TagsAreSavedFoundByEveryKeyUpdatedAndDeleted)
{
    // The CMS's tag types came with the login.
    const Printed types = Run("tagtypes");
    EXPECT_EQ(CountOf(types, "tag types"), 3);
    EXPECT_TRUE(types.Has("tag type 1: Important"));

    const int64_t door = now_ - 3000;
    const int64_t fence = now_ - 1000;
    EXPECT_TRUE(
        Run("tag add ch1_1_1 " + Time(door) + " \"door opened\" \"a man at 50% of the <gate> said \\\"hello\\\"\"")
            .Has("tag add: result 0 status 200 type 202 server result 0"));
    EXPECT_TRUE(Run("tag add ch1_1_2 " + Time(fence) + " fence").Has("server result 0"));

    struct Case {
        std::string query;
        std::vector<std::string> subjects;  // in id order
    };
    const std::vector<Case> cases = {
        {"tags - device=dev1_1", {"door opened", "fence"}},
        {"tags door device=dev1_1", {"door opened"}},
        {"tags man", {"door opened"}},                // in the content
        {"tags \"door man\"", {"door opened"}},       // every word, in either text
        {"tags \"door fence\"", {}},                  //
        {"tags 50%", {"door opened"}},                // "%" is a character like the others
        {"tags %", {"door opened"}},                  //
        {"tags <gate>", {"door opened"}},             //
        {"tags \"\\\"hello\\\"\"", {"door opened"}},  // quotes
        {"tags - camera=ch1_1_2", {"fence"}},         //
        {"tags - department=nowhere", {}},            //
        {"tags - device=dev1_1 from=" + Time(door + 1), {"fence"}},
        {"tags - device=dev1_1 to=" + Time(door), {"door opened"}},
        {"tags - device=dev1_1 created-from=" + Time(now_ + 86400), {}},
        {"tags - device=dev1_1 created-from=" + Time(now_ - 60) + " created-to=" + Time(now_ + 3600),
         {"door opened", "fence"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const Printed found = Run(c.query);
        ASSERT_TRUE(found.ok);
        const std::vector<std::string> tags = found.Starting("tag ");
        ASSERT_EQ(tags.size(), c.subjects.size());
        EXPECT_EQ(CountOf(found, "tags"), static_cast<int64_t>(c.subjects.size()));
        for (size_t i = 0; i < tags.size(); ++i) {
            EXPECT_NE(tags[i].find("\"" + c.subjects[i] + "\""), std::string::npos) << tags[i];
        }
    }

    // Updated by id: found under its new name only; then deleted.
    const std::vector<std::string> doors = Run("tags door device=dev1_1").Starting("tag ");
    ASSERT_EQ(doors.size(), 1u);
    const std::string id = WordAfter(doors[0], "tag ");
    EXPECT_NE(doors[0].find("ch1_1_1 video " + Time(door)), std::string::npos) << doors[0];
    EXPECT_TRUE(
        Run("tag update " + id + " ch1_1_1 " + Time(door) + " \"door closed\"").Has("type 203 server result 0"));
    EXPECT_EQ(CountOf(Run("tags opened device=dev1_1"), "tags"), 0);
    const Printed closed = Run("tags closed device=dev1_1");
    ASSERT_EQ(closed.Starting("tag ").size(), 1u);
    EXPECT_EQ(WordAfter(closed.Starting("tag ")[0], "tag "), id);
    EXPECT_TRUE(Run("tag delete " + id).Has("type 204 server result 0"));
    EXPECT_EQ(CountOf(Run("tags - device=dev1_1"), "tags"), 1);
    // An id the CMS does not keep.
    EXPECT_TRUE(Run("tag delete " + id).Has("type 204 server result 1"));
    EXPECT_TRUE(Run("tag update " + id + " ch1_1_1 " + Time(door) + " again").Has("type 203 server result 1"));
}

TEST_F(CmsSearchCli, TagTypesAreReplacedByTheControlLineAndSentAfterEachLogin)
{
    Control("tag-types 7:alpha 8:beta");
    // The push is not answered: ask until the driver's store holds the new list.
    Printed types;
    const int64_t until = NowMs() + kWaitMs;
    while (CountOf(types, "tag types") != 2 && NowMs() < until) {
        types = Run("tagtypes");
    }
    EXPECT_TRUE(types.Has("tag type 7: alpha"));
    EXPECT_TRUE(types.Has("tag type 8: beta"));

    // The list goes out again after each login: here the relogin after the CMS closed the
    // connection.
    Control("close");
    ASSERT_TRUE(sim_->WaitForText("sim-cms: recv cuLogin", kWaitMs));
    ASSERT_TRUE(sim_->WaitForText("sim-cms: pushed cuQueryVideoTagType to 1 client(s)", kWaitMs));
    ASSERT_TRUE(cli_->WaitForText("qel-cli: organisation of 1 device(s) and 2 channel(s)", kWaitMs));
    Control("tag-types 1:Important 2:Suspicious 3:Evidence");
}

TEST_F(CmsSearchCli, TheAlarmLogListsTheRecordedDaysAlarmsWithTheirRecordsAndTheDmssAlarms)
{
    // Two channels, each with 24 recordings of the day, of which 4 of alarm and 4 of motion.
    EXPECT_EQ(linked_, 16);
    const std::string day = Time(now_ - 2 * 86400) + " " + Time(now_ + 2 * 86400);
    struct Case {
        std::string query;
        int64_t count;
    };
    const std::vector<Case> cases = {
        {"alarms dev1_1 0 " + day + " -1", 8}, {"alarms dev1_1 0 " + day + " 3", 4},
        {"alarms dev1_1 1 " + day + " 2", 4},  {"alarms dev1_1 0 " + day + " 4", 0},
        {"alarms dev1_1 2 " + day + " -1", 0}, {"alarms nosuchdevice 0 " + day + " -1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const Printed found = Run(c.query);
        EXPECT_EQ(CountOf(found, "alarms"), c.count);
        EXPECT_EQ(static_cast<int64_t>(found.Starting("alarm ").size()), c.count);
    }

    // A motion alarm's plan names its recording, which the camera's record list holds too.
    const std::vector<std::string> motions = Run("alarms dev1_1 0 " + day + " 3").Starting("alarm ");
    ASSERT_FALSE(motions.empty());
    const std::string time = WordAfter(motions[0], " time ");
    const std::string plan = WordAfter(motions[0], " plan ");
    EXPECT_NE(motions[0].find("state 1"), std::string::npos) << motions[0];
    EXPECT_NE(plan, "0");
    const Printed linked = Run("alarmrecords " + time + " " + plan);
    EXPECT_TRUE(linked.Has("alarm records: result 0 status 200, 1 file(s)"));
    const std::vector<std::string> records = linked.Starting("record 1: ");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].find(" " + time + "-"), std::string::npos) << records[0];
    EXPECT_NE(records[0].find("type 3 camera dev1_1$0"), std::string::npos) << records[0];
    const std::string name = WordAfter(records[0], "record 1: ");
    EXPECT_TRUE(Run("records ch1_1_1 " + time + " " + Time(std::stoll(time) + 1)).Has(name));

    // An alarm of the DMS joins the log without a recording.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    Control("alarm dev1_1 4 2");
    const std::vector<std::string> covers =
        Run("alarms dev1_1 2 " + Time(before) + " " + Time(before + 3600) + " 4").Starting("alarm ");
    ASSERT_EQ(covers.size(), 1u);
    EXPECT_NE(covers[0].find("plan 0"), std::string::npos) << covers[0];
    EXPECT_TRUE(Run("alarmrecords " + Time(before) + " 0").Has("status 200, 0 file(s)"));

    // The CMS's statuses for records it could not fully search.
    for (const char* status : {"201", "202"}) {
        SCOPED_TRACE(status);
        Control(std::string("status cuRecQueryByAlarm ") + status + " 1");
        EXPECT_TRUE(Run("alarmrecords " + time + " " + plan).Has(std::string("status ") + status + ", 0 file(s)"));
    }
    EXPECT_TRUE(Run("alarmrecords " + time + " " + plan).Has("status 200, 1 file(s)"));
}

TEST_F(CmsSearchCli, RefusedSearchesAndSavesGiveTheirStatus)
{
    struct Case {
        const char* fault;
        std::string command;
        const char* printed;
    };
    const std::vector<Case> cases = {
        {"status cuQueryVideoTag 500 1", "tags -", "tags: refused with result 6 status 500"},
        {"status cuQueryAlarm 503 1", "alarms - 0 0 0 -1", "alarms: refused with result 6 status 503"},
        {"status cuSaveVideoTag 500 1", "tag add ch1_1_1 now refused", "tag add: result 6 status 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Control(c.fault);
        EXPECT_TRUE(Run(c.command).Has(c.printed));
    }
    EXPECT_EQ(CountOf(Run("tags refused"), "tags"), 0);  // the refused save kept nothing
}

TEST_F(CmsSearchCli, AnswersOfManyEntriesAndTextsThatFillTheirFields)
{
    Control("tag-fill 500 five$0");
    Control("tag-fill 2000 two$0");
    Control("alarm-fill 500 five 3 1");
    Control("alarm-fill 2000 two 3 1");
    const std::string span = Time(now_ - 86400) + " " + Time(now_ + 86400);
    for (const auto& [name, count] :
         std::vector<std::pair<std::string, int64_t>>{{"none", 0}, {"five", 500}, {"two", 2000}}) {
        SCOPED_TRACE(name);
        const Printed tags = Run("tags - camera=" + name + "$0");
        EXPECT_EQ(CountOf(tags, "tags"), count);
        EXPECT_EQ(static_cast<int64_t>(tags.Starting("tag ").size()), count);
        const Printed alarms = Run("alarms " + name + " 1 " + span + " 3");
        EXPECT_EQ(CountOf(alarms, "alarms"), count);
        EXPECT_EQ(static_cast<int64_t>(alarms.Starting("alarm ").size()), count);
    }

    // Texts to the last byte of their fields are read within them.
    Control("tag-fill 1 wide$0 wide");
    Control("alarm-fill 1 wide 3 1 wide");
    const std::vector<std::string> tags = Run("tags - camera=wide$0").Starting("tag ");
    ASSERT_EQ(tags.size(), 1u);
    const std::string subject = "filled 1" + std::string(128 - 8, 'w');
    const std::string content = "content of filled 1" + std::string(256 - 19, 'w');
    EXPECT_NE(tags[0].find("\"" + subject + "\" \"" + content + "\""), std::string::npos) << tags[0];
    // Ids negative as signed numbers come as they are (a client does not list them).
    Control("tag-fill 2 negative$0 negative");
    const std::vector<std::string> negatives = Run("tags - camera=negative$0").Starting("tag ");
    ASSERT_EQ(negatives.size(), 2u);
    for (const std::string& tag : negatives) {
        EXPECT_EQ(tag.rfind("tag -", 0), 0u) << tag;
    }
    const std::vector<std::string> alarms = Run("alarms wide 1 " + span + " 3").Starting("alarm ");
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_NE(alarms[0].find("(4360 bytes)"), std::string::npos) << alarms[0];

    // A search text as long as its field goes out cut to what the field holds with its zero, and
    // still finds the tag; ids as long as theirs match nothing.
    EXPECT_EQ(CountOf(Run("tags \"" + subject + "\" camera=wide$0"), "tags"), 1);
    EXPECT_EQ(CountOf(Run("tags - device=" + std::string(32, 'd')), "tags"), 0);
    EXPECT_EQ(CountOf(Run("tags - camera=" + std::string(40, 'c')), "tags"), 0);
    EXPECT_EQ(CountOf(Run("alarms " + std::string(32, 'd') + " 1 " + span + " -1"), "alarms"), 0);
}

}  // namespace
