// CClientConfig: the records it keeps for the windows, the skin of the interface set and the
// process-wide values it hands the logic module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "client/shell/clientconfig.h"
#include "logic/live/livesettings.h"
#include "logic/ptz/ptzsettings.h"
#include "platform/testing/tempdir.h"

namespace {

using qel::testing::TempDir;

// Two records are released in the order first, second, and must come back in that order with their
// old ids. With the free list empty again, the third request gets the next unused number, firstId
// + 2.
TEST(ClientConfigRecords, AReleasedInformationRecordComesBackFirstWithItsIdAndEmpty)
{
    CClientConfig config;
    INFO_RECORD* first = config.NewInfoRecord();
    INFO_RECORD* second = config.NewInfoRecord();
    EXPECT_EQ(second->id, first->id + 1);
    const int firstId = first->id;
    // Marks the record, so that the checks after reuse can tell a cleared record from one merely
    // handed back.
    first->text = "old text";
    first->handled = 1;
    EXPECT_EQ(config.ReleaseInfoRecord(firstId), 0);
    // A second release must fail; otherwise the same record would be queued for reuse twice.
    EXPECT_EQ(config.ReleaseInfoRecord(firstId), -1);
    EXPECT_EQ(config.FindInfoRecord(firstId), nullptr);
    EXPECT_EQ(config.ReleaseInfoRecord(second->id), 0);

    INFO_RECORD* again = config.NewInfoRecord();
    EXPECT_EQ(again->id, firstId);  // oldest released first
    EXPECT_TRUE(again->text.empty());
    EXPECT_EQ(again->handled, 0);
    EXPECT_EQ(again->kind, 1);
    EXPECT_EQ(config.FindInfoRecord(firstId), again);
    EXPECT_EQ(config.NewInfoRecord()->id, firstId + 1);
    EXPECT_EQ(config.NewInfoRecord()->id, firstId + 2);  // a new id only when none is free
}

// Storing the same record twice makes two entries with consecutive ids, each numbered at storing.
// Taking one removes it, so a second take of that id fails.
TEST(ClientConfigRecords, AlarmVideoRecordsAreNumberedAndTakenOnce)
{
    CClientConfig config;
    ALARM_VIDEO_RECORD record;
    record.alarm.id = 14;
    const int id = config.StoreAlarmVideoRecord(record);
    EXPECT_EQ(record.id, id);
    EXPECT_EQ(config.StoreAlarmVideoRecord(record), id + 1);
    ALARM_VIDEO_RECORD out;
    EXPECT_EQ(config.TakeAlarmVideoRecord(id, out), 0);
    EXPECT_EQ(out.id, id);
    // The content travels with the record, not just its number.
    EXPECT_EQ(out.alarm.id, 14);
    // A value that no stored record carries, to show that the failed take writes nothing into out.
    out.id = -5;
    EXPECT_EQ(config.TakeAlarmVideoRecord(id, out), -1);
    EXPECT_EQ(out.id, -5);  // untouched
}

struct ProcessValueCase {
    const char* name;
    const char* file;
    std::function<int()> value;
    int expected;
};

// Rows run in order within one process, so a "missing" row also proves that the 1 set by the row
// before it is overwritten with 0.
TEST(ClientConfigRecords, LoadedSettingsReachTheLogicModulesProcessValues)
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
        std::ofstream(file) << c.file;
        CClientConfig config;
        config.LoadSettings(file);
        EXPECT_EQ(c.value(), c.expected);
    }
    // A config that loaded nothing hands over the constructed values, which clears monitor mode 1
    // left by the last row back to 2.
    CClientConfig defaults;
    defaults.ApplyProcessValues();
}

// Loads the skin from the client's own resources, so the expected numbers must follow any change
// to that skin. The second half covers a set that does not exist.
TEST(ClientConfigRecords, TheSkinOfTheInterfaceSetGivesColoursFontAndPictures)
{
    // The slash is added because the interface folder is joined to the root without a separator.
    const std::string root = std::string(QEL_CLIENT_RESOURCES) + "/";
    CClientConfig config;
    ASSERT_TRUE(config.LoadSkinSettings(root, "Interface\\Default"));
    EXPECT_EQ(config.m_DialogBkColor, RGB(30, 35, 43));
    EXPECT_EQ(config.m_FontColor, RGB(230, 234, 240));
    EXPECT_EQ(config.m_DrelmarBkColor, RGB(12, 14, 18));
    EXPECT_EQ(config.m_DrelmarPlayColor, RGB(18, 22, 28));
    EXPECT_EQ(config.m_nSkinFontSize, 90);
    EXPECT_EQ(config.m_strSkinFontType, "DejaVu Sans");
    // A picture is kept as a full path: root, interface folder, backslash, file name. The
    // backslashes stay as written and are not turned into slashes at this point.
    EXPECT_EQ(config.m_SkinImages["BackImage_Up"], root + "Interface\\Default\\frame.bmp");

    TempDir empty;
    CClientConfig missing;
    // The result is false, yet the object stays usable: font size and face have fallback values,
    // and the play colour is 0, which is black.
    EXPECT_FALSE(missing.LoadSkinSettings(empty.path() + "/", "Interface\\None"));
    EXPECT_EQ(missing.m_nSkinFontSize, 80);
    EXPECT_EQ(missing.m_strSkinFontType, "Ms Shell Dlg");
    EXPECT_EQ(missing.m_DrelmarPlayColor, 0u);
}

}  // namespace
