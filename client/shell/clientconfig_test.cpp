/*
 * Writes small "Qel_Config.ini" files into temporary folders, loads them through CClientConfig and
 * checks what comes out. A table of cases covers single values of LoadSettings: one file text, one
 * getter, one expected number. The tests after it cover what a table row cannot show: keys written
 * back into the file, values passed on to a data store, repeated loads into one object, and
 * folders and tab order read by the static functions. Some values leave the object and land in
 * process-wide settings of the CMS, live view and PTZ logic, so these checks depend on the load
 * made just before them in the same process.
 */
#include "client/shell/clientconfig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <vector>

#include "base/ov_api/ov_string.h"
#include "logic/cms/cmssettings.h"
#include "logic/live/livesettings.h"
#include "logic/ptz/ptzsettings.h"
#include "model/datastore/datacenter.h"
#include "platform/testing/tempdir.h"
#include "platform/win/profile.h"
#include "platform/win/programfolder.h"

namespace {

using qel::testing::TempDir;

// One row of the table test. The getter returns int so that counts, flags and colours fit one
// type; a row may also ignore the config it is given and read a process-wide setting instead.
struct SettingCase {
    const char* name;
    const char* file;  // "Qel_Config.ini" as found
    std::function<int(const CClientConfig&)> field;
    int expected;
};

// The rows fix how LoadSettings treats missing and out-of-range values. MaxWindows is 1 when
// missing and at most 36. DivisionScreen is held to the MaxWindows already limited: 49 with
// MaxWindows=64 gives 36, and 25 with 16 gives 16. AlarmMaxWindows outside 0 to 9 becomes 9, while
// 0 stays. Colours are written red, green, blue but kept with red in the lowest byte, so "0,0,255"
// is 0xFF0000. A negative time-out reads as 0, and a Login_Process of 0 leaves the CMS session at
// 20000 although the config itself holds 0.
const SettingCase kSettingCases[] = {
    {"MaxWindows missing", "", [](auto& c) { return c.MaxWindows(); }, 1},
    {"MaxWindows 64", "[Function]\nMaxWindows=64\n", [](auto& c) { return c.MaxWindows(); }, 36},
    {"MaxWindows 16", "[Function]\nMaxWindows=16\n", [](auto& c) { return c.MaxWindows(); }, 16},
    {"DivisionScreen missing, MaxWindows 36", "[Function]\nMaxWindows=36\n", [](auto& c) { return c.DivisionScreen(); },
     16},
    {"DivisionScreen 25 over 16", "[Function]\nMaxWindows=16\n[LocalSet]\nDivisionScreen=25\n",
     [](auto& c) { return c.DivisionScreen(); }, 16},
    {"DivisionScreen over MaxWindows 64", "[Function]\nMaxWindows=64\n[LocalSet]\nDivisionScreen=49\n",
     [](auto& c) { return c.DivisionScreen(); }, 36},
    {"DivisionScreen without MaxWindows", "", [](auto& c) { return c.DivisionScreen(); }, 1},
    {"AlarmMaxWindows missing", "", [](auto& c) { return c.AlarmMaxWindows(); }, 9},
    {"AlarmMaxWindows -1", "[Function]\nAlarmMaxWindows=-1\n", [](auto& c) { return c.AlarmMaxWindows(); }, 9},
    {"AlarmMaxWindows 10", "[Function]\nAlarmMaxWindows=10\n", [](auto& c) { return c.AlarmMaxWindows(); }, 9},
    {"AlarmMaxWindows 0", "[Function]\nAlarmMaxWindows=0\n", [](auto& c) { return c.AlarmMaxWindows(); }, 0},
    {"AlarmMaxWindows 4", "[Function]\nAlarmMaxWindows=4\n", [](auto& c) { return c.AlarmMaxWindows(); }, 4},
    {"DefaultMonitorMode missing", "", [](auto& c) { return c.DefaultMonitorMode(); }, 2},
    {"DefaultMonitorMode 0", "[Function]\nDefaultMonitorMode=0\n", [](auto& c) { return c.DefaultMonitorMode(); }, 2},
    {"DefaultMonitorMode 3", "[Function]\nDefaultMonitorMode=3\n", [](auto& c) { return c.DefaultMonitorMode(); }, 2},
    {"DefaultMonitorMode 100", "[Function]\nDefaultMonitorMode=100\n", [](auto& c) { return c.DefaultMonitorMode(); },
     2},
    {"DefaultMonitorMode 1", "[Function]\nDefaultMonitorMode=1\n", [](auto& c) { return c.DefaultMonitorMode(); }, 1},
    {"DefaultMonitorMode 125", "[Function]\nDefaultMonitorMode=125\n", [](auto& c) { return c.DefaultMonitorMode(); },
     125},
    {"DefaultMonitorMode text", "[Function]\nDefaultMonitorMode=fast\n", [](auto& c) { return c.DefaultMonitorMode(); },
     2},
    {"GrantPerNum missing", "", [](auto& c) { return c.GrantPerNum(); }, 100000},
    {"GrantPerNum 50", "[Function]\nGrantPerNum=50\n", [](auto& c) { return c.GrantPerNum(); }, 50},
    {"ShowRate", "[Function]\nShowRate=1\n", [](auto& c) { return c.ShowRate(); }, 1},
    {"UseProxy", "[Function]\nUseProxy=1\n", [](auto& c) { return c.UseProxy(); }, 1},
    {"ProxyPTZ", "[Function]\nProxyPTZ=1\n", [](auto& c) { return c.ProxyPtz(); }, 1},
    {"EnableDirectMatrix", "[Function]\nEnableDirectMatrix=1\n", [](auto& c) { return c.EnableDirectMatrix(); }, 1},
    {"AutoZoomEmap", "[Function]\nAutoZoomEmap=1\n", [](auto& c) { return c.AutoZoomEmap(); }, 1},
    {"DebugString", "[Function]\nDebugString=1\n", [](auto& c) { return int{c.DebugString()}; }, 1},
    {"MediaTransProto missing", "", [](auto& c) { return c.MediaTransProto(); }, 0},
    {"MediaTransProto 2 is RTP over RTSP", "[LocalSet]\nMediaTransProto=2\n",
     [](auto& c) { return int{c.RtpOverRtsp()}; }, 1},
    {"MediaTransProto 1 is not", "[LocalSet]\nMediaTransProto=1\n", [](auto& c) { return int{c.RtpOverRtsp()}; }, 0},
    {"SyncTime", "[LocalSet]\nSyncTime=1\n", [](auto& c) { return c.SyncTime(); }, 1},
    {"AlarmColorLevel missing", "", [](auto& c) { return static_cast<int>(c.AlarmColorLevels()[1]); }, 255},
    {"AlarmColorLevel2", "[LocalSet]\nAlarmColorLevel2=65280\n",
     [](auto& c) { return static_cast<int>(c.AlarmColorLevels()[1]); }, 65280},
    {"Primary domain missing", "", [](auto& c) { return c.PrimaryDomain(); }, 1},
    {"Primary domain 2", "[Version_Info]\nVersion_Primary_Domain=2\n", [](auto& c) { return c.PrimaryDomain(); }, 0},
    {"Primary domain 3", "[Version_Info]\nVersion_Primary_Domain=3\n", [](auto& c) { return c.PrimaryDomain(); }, 1},
    {"AutoStreamWndRect missing", "", [](auto& c) { return c.AutoStreamWndRect(); }, 24552},
    {"AutoStreamWndRect 30000", "[Function]\nAutoStreamWndRect=30000\n", [](auto& c) { return c.AutoStreamWndRect(); },
     30000},
    {"WinTextColor missing is red", "", [](auto& c) { return static_cast<int>(c.WinTextColor()); }, 0x0000FF},
    {"WinTextColor empty keeps its default", "[Function]\nWinTextColor=\n",
     [](auto& c) { return static_cast<int>(c.WinTextColor()); }, 0x438F32},
    {"WinTextColor green", "[Function]\nWinTextColor=0,255,0\n",
     [](auto& c) { return static_cast<int>(c.WinTextColor()); }, 0x00FF00},
    {"WinTextDefaultColor blue", "[Function]\nWinTextDefaultColor=0,0,255\n",
     [](auto& c) { return static_cast<int>(c.WinTextDefaultColor()); }, 0xFF0000},
    {"Login_Process missing", "", [](auto& c) { return c.TimeOuts()[TO_Login_Process]; }, 20000},
    {"Login_Process 0", "[TimeOutSet]\nLogin_Process=0\n", [](auto& c) { return c.TimeOuts()[TO_Login_Process]; }, 0},
    {"Login_Process -5", "[TimeOutSet]\nLogin_Process=-5\n", [](auto& c) { return c.TimeOuts()[TO_Login_Process]; }, 0},
    // The CMS session's relogin steps wait the login-process time-out the settings give.
    {"Login_Process 7000 reaches the CMS session", "[TimeOutSet]\nLogin_Process=7000\n",
     [](auto&) { return GetCmsSettings().LoginProcessTimeoutMs(); }, 7000},
    {"Login_Process 0 leaves the CMS session its default", "[TimeOutSet]\nLogin_Process=0\n",
     [](auto&) { return GetCmsSettings().LoginProcessTimeoutMs(); }, 20000},
    {"Record_Search 9000", "[TimeOutSet]\nRecord_Search=9000\n", [](auto& c) { return c.TimeOuts()[TO_Record_Search]; },
     9000},
    {"Alarm_LinkTvWall_Check missing", "", [](auto& c) { return c.TimeOuts()[TO_Alarm_LinkTvWall_Check]; }, 1000},
};

// The fixture holds no state; the row comes in through GetParam().
class SettingsTable : public ::testing::TestWithParam<SettingCase> {};

// The getter must run after LoadSettings, because the Login_Process rows for the CMS session read
// a process-wide value that this load has just set. A new folder and a new config for the row keep
// values of earlier rows out of the file and the object.
TEST_P(SettingsTable, ReadsTheValue)
{
    TempDir dir;
    const std::string file = dir.Write("Qel_Config.ini", GetParam().file);
    CClientConfig config;
    // No data store is given here; the test with MediaTransProto 2 covers that path.
    config.LoadSettings(file);
    EXPECT_EQ(GetParam().field(config), GetParam().expected);
}

// Turns the row's name into a test name, which GoogleTest limits to letters, digits and
// underscores. "AlarmMaxWindows -1" becomes "AlarmMaxWindows__1" and stays apart from
// "AlarmMaxWindows_10". Names must still differ after the replacement, as GoogleTest refuses
// duplicates; keep that in mind when adding a row that differs from another in punctuation alone.
std::string CaseName(const ::testing::TestParamInfo<SettingCase>& info)
{
    std::string name = info.param.name;
    // The cast to unsigned char below matters: std::isalnum is undefined for negative values,
    // which a plain char can hold.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// The names come out as "QelConfig/SettingsTable.ReadsTheValue/MaxWindows_missing", which is the
// form to use in a test filter.
INSTANTIATE_TEST_SUITE_P(QelConfig, SettingsTable, ::testing::ValuesIn(kSettingCases), CaseName);

// The transport number reaches the store unchanged, while the TCP flag is derived from it: 2 sets
// it, 1 and 0 do not.
TEST(ClientConfig, MediaTransProtoTwoAsksTheDataStoreForLiveVideoOverTcp)
{
    struct Case {
        const char* file;
        int32_t transport;
        int32_t tcpFlag;
    };
    const Case cases[] = {
        {"[LocalSet]\nMediaTransProto=2\n", 2, 1},
        {"[LocalSet]\nMediaTransProto=1\n", 1, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        // A failed check then prints the file text of its case, which the line number alone would
        // not tell inside the loop.
        SCOPED_TRACE(c.file);
        TempDir dir;
        const std::string file = dir.Write("Qel_Config.ini", c.file);
        // Declared before the config, so the store is destroyed after it.
        CDataCenter store;
        CClientConfig config;
        config.LoadSettings(file, &store);
        EXPECT_EQ(store.MediaTransport(), c.transport);
        EXPECT_EQ(store.TcpTransportFlag(), c.tcpFlag);
    }
}

// A missing MaxWindows would read as 1, so the 36 expected here can only come from the seeded
// settings file. The test thus guards the installed defaults as well as the code.
TEST(ClientConfig, AProgramFolderSeededFromTheInstalledDefaultsOffersThirtySixWindows)
{
    TempDir dir;
    // The trailing slash is needed, since the file name is appended to the folder below without a
    // separator.
    const std::string folder = dir / "QelClient/";
    // ASSERT rather than EXPECT: without a seeded folder the checks below would say nothing about
    // the defaults.
    ASSERT_TRUE(qel::SeedProgramFolder(QEL_CLIENT_RESOURCES, folder));
    CClientConfig config;
    config.LoadSettings(folder + "Qel_Config.ini");
    EXPECT_EQ(config.MaxWindows(), 36);
    EXPECT_EQ(config.DivisionScreen(), 16);
}

// The state before any load, which differs from a load of an empty file: MaxWindows is 36 here but
// 1 after such a load, and WinTextColor is 0x438F32 here but red after it.
TEST(ClientConfig, ConstructedDefaults)
{
    const CClientConfig c;
    EXPECT_EQ(c.StreamType(), 1);
    EXPECT_EQ(c.PtzTimeout(), 30);
    EXPECT_EQ(c.Version(), "V1.0");
    EXPECT_EQ(c.MaxWindows(), 36);
    EXPECT_EQ(c.DivisionScreen(), 1);
    // -1 is neither 0 nor 1, so PictureType() still has to read the file.
    EXPECT_EQ(c.KeptPictureType(), -1);
    EXPECT_EQ(c.WinTextDefaultColor(), 0x0000FFu);
    EXPECT_EQ(c.WinTextColor(), 0x438F32u);
    // The time-outs start at 0; the defaults of kTimeOutKeys arrive with the first load.
    for (int value : c.TimeOuts())
        EXPECT_EQ(value, 0);
}

// Loading also edits the file. Two time-outs are given, one of them 0, to show that a value the
// file holds is neither replaced nor mistaken for a missing key; the other 18 must appear with
// their defaults.
TEST(ClientConfig, MissingKeysAreWrittenBackWithTheirDefaults)
{
    TempDir dir;
    const std::string file = dir.Write("Qel_Config.ini", "[TimeOutSet]\nGet_Emap_Inside=0\nRecord_Search=9000\n");
    CClientConfig config;
    config.LoadSettings(file);
    for (int i = 0; i < TO_Count; ++i) {
        const std::string key = kTimeOutKeys[i].key;
        // Get_Emap_Inside expects 0 and not its default of 500, Record_Search 9000 and not 15000.
        const int expected = key == "Get_Emap_Inside" ? 0 : key == "Record_Search" ? 9000 : kTimeOutKeys[i].defaultMs;
        EXPECT_EQ(config.TimeOuts()[i], expected) << key;
        // A key read as 0 or set to another value stays as written; the rest appear with the default.
        EXPECT_EQ(qel::profile::ReadString(file, "TimeOutSet", key, "absent"), std::to_string(expected)) << key;
    }
    // AutoStreamWndRect is the key outside [TimeOutSet] that gets written back, which is why a
    // [Function] section appears in a file that had none.
    EXPECT_EQ(qel::profile::ReadString(file, "Function", "AutoStreamWndRect"), "24552");
    // Nothing else is added.
    EXPECT_EQ(qel::profile::SectionNames(file), (std::vector<std::string>{"TimeOutSet", "Function"}));
    // The fallback text "absent" tells a key that is not in the file from one that is there with a
    // value. MaxWindows takes its default in memory without being written.
    EXPECT_EQ(qel::profile::ReadString(file, "Function", "MaxWindows", "absent"), "absent");
    // Login_Process was missing, so its default has to reach the CMS session too, replacing
    // whatever an earlier test left there.
    EXPECT_EQ(GetCmsSettings().LoginProcessTimeoutMs(), 20000);
}

// The TimeOutIndex value is the position in kTimeOutKeys, so both must keep the same order; a key
// inserted in one alone would shift the values after it to wrong names. The list is spelled out
// again here so that such a shift shows up.
TEST(ClientConfig, TimeOutKeysInFileOrderWithTheirDefaults)
{
    const char* const names[] = {
        "Login_Process",   "Get_Domain_Emap_Xml", "Save_UserFile_Xml",    "Modify_Password",
        "Get_Alarm_Cfg",   "Get_Emap_Inside",     "Get_Capture_Picture",  "Delete_Cruise_Set",
        "Add_Cruise",      "Add_Info_Deal",       "Add_Mulite_Confirm",   "Download_Check",
        "Record_Search",   "Alarm_Scheme_Check",  "Ctrl_Out_Check",       "Alarm_Timeout_Check",
        "Disk_Size_Check", "TagOperationTimeOut", "QueryTagVideoTimeOut", "Alarm_LinkTvWall_Check"};
    const int defaults[] = {20000, 15000, 20000, 10000, 10000, 500, 10000, 10000, 10000, 10000,
                            10000, 2000,  15000, 5000,  1000,  500, 5000,  1500,  1500,  1000};
    // The loop runs to TO_Count, so a new time-out needs an entry in both arrays above.
    for (int i = 0; i < TO_Count; ++i) {
        EXPECT_STREQ(kTimeOutKeys[i].key, names[i]);
        EXPECT_EQ(kTimeOutKeys[i].defaultMs, defaults[i]) << names[i];
    }
}

// A negative number shows that the sign is written as well.
TEST(ClientConfig, WriteIntSettingWritesDecimal)
{
    TempDir dir;
    // Just the path is formed and no file is written first, so the setting goes to a file that
    // does not exist yet.
    const std::string file = dir / "Qel_Config.ini";
    EXPECT_TRUE(CClientConfig::WriteIntSetting("LocalSet", "PTZTimeout", -42, file));
    EXPECT_EQ(qel::profile::ReadString(file, "LocalSet", "PTZTimeout"), "-42");
}

// One config takes three loads in a row, with the file replaced before each. Values a file does
// not give, or gives out of range, must leave the earlier or default value in place, and the last
// load shows that valid ones still get through.
TEST(ClientConfig, LocalSettingsApplyOnlyWhatTheFileGives)
{
    TempDir dir;
    CClientConfig config;
    config.LoadLocalSettings(dir.Write("Qel_Config.ini", "[LocalSet]\nShowDlgWhenAlarm=1\n"));
    EXPECT_EQ(config.StreamType(), 1);
    EXPECT_EQ(config.PtzTimeout(), 30);
    EXPECT_EQ(config.ShowDlgWhenAlarm(), 0);  // read only with Minimize on
    // With PicturePath missing, the folder becomes "Picture" beside the settings file.
    EXPECT_EQ(config.PicturePath(), dir.path() + "/Picture");

    config.LoadLocalSettings(dir.Write("Qel_Config.ini",
                                       "[LocalSet]\nStreamType=5\nPTZTimeout=0\nMinimize=1\n"
                                       "ShowDlgWhenAlarm=1\nAutoStreamByWnd=1\nHideNoDeviceOrg=1\n"
                                       "PicturePath=/srv/pictures\n"));
    // StreamType=5 is neither of the two streams and ends up as 2, the sub stream.
    EXPECT_EQ(config.StreamType(), 2);
    // PTZTimeout=0 is not taken over; the 30 from construction remains.
    EXPECT_EQ(config.PtzTimeout(), 30);
    EXPECT_EQ(config.Minimize(), 1);
    EXPECT_EQ(config.ShowDlgWhenAlarm(), 1);
    EXPECT_EQ(config.AutoStreamByWnd(), 1);
    EXPECT_EQ(config.HideNoDeviceOrg(), 1);
    EXPECT_EQ(config.PicturePath(), "/srv/pictures");

    // StreamType goes back from 2 to 1 and the time-out from 30 to 90, so both can change again
    // after an earlier load.
    config.LoadLocalSettings(dir.Write("Qel_Config.ini", "[LocalSet]\nStreamType=1\nPTZTimeout=90\n"));
    EXPECT_EQ(config.StreamType(), 1);
    EXPECT_EQ(config.PtzTimeout(), 90);
}

// These functions read the file they are given at each call, so the test can change the file
// between calls and see the new value at once.
TEST(ClientConfig, FoldersPictureTypeBroadcastLimitAndTabOrder)
{
    TempDir dir;
    // "2,0" has 3 characters where a full order of four ids has 7, so it counts as invalid and is
    // replaced, in the result and in the file.
    std::string file = dir.Write("Qel_Config.ini", "[LocalSet]\nDeviceTabOrder=2,0\n");
    // The folder name is appended directly, so the program folder passed in has to end with a
    // slash.
    EXPECT_EQ(CClientConfig::ReadRecordPath(file, "/home/op/QelClient/"), "/home/op/QelClient/Record");
    EXPECT_EQ(CClientConfig::ReadBroadcastLimit(file), 20);
    CClientConfig config;
    // A missing PictureType gives ".jpg" yet keeps -1, so the kept value still counts as not read.
    EXPECT_STREQ(config.ReadPictureType(file), ".jpg");
    EXPECT_EQ(config.KeptPictureType(), -1);
    EXPECT_EQ(CClientConfig::ReadDeviceTabOrder(file), "0,1,2,3");
    EXPECT_EQ(qel::profile::ReadString(file, "LocalSet", "DeviceTabOrder"), "0,1,2,3");

    file = dir.Write("Qel_Config.ini",
                     "[LocalSet]\nRecordPath=/data/rec\nBroadcastLimit=5\nPictureType=0\nDeviceTabOrder=2,0,1,3\n");
    EXPECT_EQ(CClientConfig::ReadRecordPath(file, "/x/"), "/data/rec");
    // A folder that does not fit 512 characters is no folder: the program's "Record" instead.
    const std::string longFolder = "/data/" + std::string(506, 'r');
    // "/data/" is 6 characters and with 506 more makes 512, the first length that is refused.
    EXPECT_EQ(
        CClientConfig::ReadRecordPath(dir.Write("Long.ini", "[LocalSet]\nRecordPath=" + longFolder + "\n"), "/x/"),
        "/x/Record");
    // Dropping the leading slash leaves 511 characters, the longest folder accepted. The path is
    // then relative, and it is returned as it stands.
    EXPECT_EQ(CClientConfig::ReadRecordPath(
                  dir.Write("Long.ini", "[LocalSet]\nRecordPath=" + longFolder.substr(1) + "\n"), "/x/"),
              longFolder.substr(1));
    EXPECT_EQ(CClientConfig::ReadBroadcastLimit(file), 5);
    EXPECT_STREQ(config.ReadPictureType(file), ".bmp");
    EXPECT_EQ(CClientConfig::ReadDeviceTabOrder(file), "2,0,1,3");
    // The ids are written as given, without a check for repeats: 0 appears twice in the result.
    EXPECT_TRUE(CClientConfig::WriteDeviceTabOrder({1, 2, 0, 0}, file));
    EXPECT_EQ(qel::profile::ReadString(file, "LocalSet", "DeviceTabOrder"), "1,2,0,0");
}

// The first load finds neither key and yields the same values as construction; the second replaces
// both. The doubled backslash is C++ escaping: the file holds a single one, and it must come back
// as a plain character.
TEST(ClientConfig, LogValues)
{
    TempDir dir;
    CClientConfig config;
    config.LoadLogValues(dir.Write("Qel_Config.ini", ""));
    EXPECT_EQ(config.LogLevel(), 6);
    EXPECT_EQ(config.LogFileName(), "log\\QelClient");
    config.LoadLogValues(dir.Write("Qel_Config.ini", "[ClientLog]\nlevel=3\nfilename=log\\Operator\n"));
    EXPECT_EQ(config.LogLevel(), 3);
    EXPECT_EQ(config.LogFileName(), "log\\Operator");
}

// Records the notices the main window would show.
struct ProcessValueCase {
    const char* name;
    const char* file;
    // Takes no config, since the value is read from the logic modules' process-wide settings.
    std::function<int()> value;
    int expected;
};

// LoadSettings has to pass these values on by itself; the test does not call ApplyProcessValues
// for them. The order of the rows matters: "ShowRate missing" follows "ShowRate on", so a load
// that skipped missing keys would leave the 1 behind and fail. The same holds for the ProxyPTZ
// pair.
TEST(ClientConfig, LoadedSettingsReachTheLogicModulesProcessValues)
{
    const ProcessValueCase cases[] = {
        {"ShowRate on", "[Function]\nShowRate=1\n", [] { return GetLiveViewSettings().showRate.load(); }, 1},
        {"ShowRate missing", "", [] { return GetLiveViewSettings().showRate.load(); }, 0},
        {"UseProxy on", "[Function]\nUseProxy=1\n", [] { return GetLiveViewSettings().useProxy.load(); }, 1},
        {"ProxyPTZ on", "[Function]\nProxyPTZ=1\n", [] { return GetPtzSettings().proxyPtz.load(); }, 1},
        {"ProxyPTZ missing", "", [] { return GetPtzSettings().proxyPtz.load(); }, 0},
        {"DefaultMonitorMode 125", "[Function]\nDefaultMonitorMode=125\n",
         [] { return GetLiveViewSettings().defaultMonitorMode.load(); }, 125},
        {"DefaultMonitorMode 1", "[Function]\nDefaultMonitorMode=1\n",
         [] { return GetLiveViewSettings().defaultMonitorMode.load(); }, 1},
    };
    for (const ProcessValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir.path() + "/Qel_Config.ini";
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before LoadSettings reads it.
        std::ofstream(file) << c.file;
        CClientConfig config;
        config.LoadSettings(file);
        EXPECT_EQ(c.value(), c.expected);
    }
    // Puts the process-wide values back to those of a fresh config (0, 0, 0 and monitor mode 2),
    // so that later tests in the same process do not start from the last row.
    CClientConfig defaults;
    defaults.ApplyProcessValues();
}

}  // namespace
