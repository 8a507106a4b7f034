/*
 * Loads the client's settings from a settings file into one shared object and passes some on to
 * the modules that keep their own copy. LoadSettings bounds or replaces certain values, hands
 * others to the data center and the alarm list, fills the timeouts and ends by publishing to the
 * live view and PTZ settings. LoadLocalSettings and LoadLogValues fill further members. The
 * getters for the folders and the picture type read "Qel_Config.ini" themselves when their member
 * is not set yet. The mutex guards the creation and release of the instance, not its members.
 */
#include "client/shell/clientconfig.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "client/shell/settingsfile.h"
#include "logic/cms/cmssettings.h"
#include "logic/live/livesettings.h"
#include "logic/ptz/ptzsettings.h"
#include "model/datastore/datacenter.h"
#include "platform/win/programfolder.h"
#include "ui/toolkit/listctrlex.h"

// A row's place must match its TO_ constant, because LoadTimeOutSettings uses one index for this
// table and m_TimeOuts.
const TimeOutKey kTimeOutKeys[TO_Count] = {
    {"Login_Process", 20000},       {"Get_Domain_Emap_Xml", 15000},   {"Save_UserFile_Xml", 20000},
    {"Modify_Password", 10000},     {"Get_Alarm_Cfg", 10000},         {"Get_Emap_Inside", 500},
    {"Get_Capture_Picture", 10000}, {"Delete_Cruise_Set", 10000},     {"Add_Cruise", 10000},
    {"Add_Info_Deal", 10000},       {"Add_Mulite_Confirm", 10000},    {"Download_Check", 2000},
    {"Record_Search", 15000},       {"Alarm_Scheme_Check", 5000},     {"Ctrl_Out_Check", 1000},
    {"Alarm_Timeout_Check", 500},   {"Disk_Size_Check", 5000},        {"TagOperationTimeOut", 1500},
    {"QueryTagVideoTimeOut", 1500}, {"Alarm_LinkTvWall_Check", 1000},
};

// 101 passes, while 0, 3 and 100 fail and make LoadSettings take the fallback mode.
bool IsValidMonitorMode(int mode)
{
    return mode == 1 || mode == 2 || mode > 100;
}

namespace {

constexpr int kMaxLiveWindows = 36;
constexpr int kMaxAlarmWindows = 9;
constexpr int kDefaultAutoStreamWndRect = 24552;

std::unique_ptr<CClientConfig> g_instance;
std::mutex g_instanceLock;

}  // namespace

// The lock lets first calls from two threads share one object. The pointer holds until
// ReleaseInstance; a call after that builds a new object with nothing loaded.
CClientConfig* CClientConfig::GetInstance()
{
    std::lock_guard lock(g_instanceLock);
    if (!g_instance)
        g_instance = std::make_unique<CClientConfig>();
    return g_instance.get();
}

void CClientConfig::ReleaseInstance()
{
    std::lock_guard lock(g_instanceLock);
    g_instance.reset();
}

CClientConfig::CClientConfig() = default;

CClientConfig::~CClientConfig() = default;

bool CClientConfig::WriteIntSetting(const char* section, const char* key, int value, const std::string& fileName)
{
    return CSettingsFile(fileName).WriteInt(section, key, value);
}

void CClientConfig::LoadTimeOutSettings(std::string fileName)
{
    const CSettingsFile file(std::move(fileName));
    // Clearing first makes an entry configured as zero or less end as 0 instead of keeping the
    // value of an earlier load.
    m_TimeOuts.fill(0);
    for (int i = 0; i < TO_Count; ++i) {
        const TimeOutKey& entry = kTimeOutKeys[i];
        const int value = file.Int("TimeOutSet", entry.key, entry.defaultMs);
        if (value <= 0)
            continue;
        m_TimeOuts[i] = value;
        // Writing the default back puts a missing key into the file: without "Get_Emap_Inside",
        // 500 is read and then written. A value that differs from the default is not rewritten.
        if (value == entry.defaultMs)
            file.WriteInt("TimeOutSet", entry.key, value);
    }
    GetCmsSettings().loginProcessTimeoutMs.store(m_TimeOuts[TO_Login_Process]);
}

// With a null store the members are still loaded; only the calls that pass values on to the store
// are skipped.
void CClientConfig::LoadSettings(std::string fileName, CDataCenter* store)
{
    const CSettingsFile file(fileName);
    if (auto text = file.Text("LocalSet", "SyncTime", "")) {
        m_nSyncTime = std::atoi(text->c_str());
        if (store)
            store->SetSyncTime(m_nSyncTime);
    }
    if (auto text = file.Text("Version_Info", "Version", ""))
        m_strVersion = *text;
    m_nMediaTransProto = std::atoi(file.Text("LocalSet", "MediaTransProto", "0").value_or("0").c_str());
    if (store) {
        store->SetMediaTransport(m_nMediaTransProto);
        // Request 1009 asks for live video over TCP only when this flag is set.
        if (RtpOverRtsp())
            store->SetTcpTransportFlag(1);
    }

    m_bDebugString = static_cast<uint8_t>(file.Int("Function", "DebugString", 0));
    m_nShowRate = file.Int("Function", "ShowRate", 0);
    m_nUseProxy = file.Int("Function", "UseProxy", 0);
    m_nMaxWindows = file.Int("Function", "MaxWindows", 1);
    m_nAutoZoomEmap = file.Int("Function", "AutoZoomEmap", 0);
    m_nAlarmMaxWindows = file.Int("Function", "AlarmMaxWindows", kMaxAlarmWindows);
    // Both ends go to the maximum: -1 and 12 each give 9.
    if (m_nAlarmMaxWindows < 0 || m_nAlarmMaxWindows > kMaxAlarmWindows)
        m_nAlarmMaxWindows = kMaxAlarmWindows;
    if (m_nMaxWindows > kMaxLiveWindows)
        m_nMaxWindows = kMaxLiveWindows;
    m_nDivisionScreen = file.Int("LocalSet", "DivisionScreen", 16);
    // Needs m_nMaxWindows already bounded: with 100 in the file that is 36, and a division of 64
    // then becomes 36. With both keys missing, 16 drops to 1.
    if (m_nDivisionScreen > m_nMaxWindows)
        m_nDivisionScreen = m_nMaxWindows;
    m_nEnableDirectMatrix = file.Int("Function", "EnableDirectMatrix", 0);
    m_nProxyPTZ = file.Int("Function", "ProxyPTZ", 0);
    // A player without a model keeps no frames and never shows a picture: a missing or unknown
    // model takes the 8-frame one.
    m_nDefaultMonitorMode = file.Int("Function", "DefaultMonitorMode", kDefaultMonitorModeFallback);
    if (!IsValidMonitorMode(m_nDefaultMonitorMode))
        m_nDefaultMonitorMode = kDefaultMonitorModeFallback;
    m_nGrantPerNum = file.Int("Function", "GrantPerNum", 100000);
    if (store)
        store->SetGrantPerNum(m_nGrantPerNum);
    static const char* const kColourKeys[] = {"AlarmColorLevel1", "AlarmColorLevel2", "AlarmColorLevel3"};
    // The member's present value is the default, so a missing key leaves that colour as it was.
    for (size_t i = 0; i < m_AlarmColorLevel.size(); ++i)
        m_AlarmColorLevel[i] =
            static_cast<COLORREF>(file.Int("LocalSet", kColourKeys[i], static_cast<int>(m_AlarmColorLevel[i])));
    // The list rows of the three alarm grades take these colours.
    CMyList::SetLevelColors(m_AlarmColorLevel[0], m_AlarmColorLevel[1], m_AlarmColorLevel[2]);
    // The file's 1 and 2 become 1 and 0; any other number leaves the member unchanged.
    const int domain = file.Int("Version_Info", "Version_Primary_Domain", 1);
    if (domain == 1)
        m_nPrimaryDomain = 1;
    else if (domain == 2)
        m_nPrimaryDomain = 0;

    LoadTimeOutSettings(file.Name());

    m_nAutoStreamWndRect = file.Int("Function", "AutoStreamWndRect", kDefaultAutoStreamWndRect);
    if (m_nAutoStreamWndRect == kDefaultAutoStreamWndRect)
        file.WriteInt("Function", "AutoStreamWndRect", m_nAutoStreamWndRect);
    file.Colour("Function", "WinTextDefaultColor", "255,0,0", m_WinTextDefaultColor);
    file.Colour("Function", "WinTextColor", "255,0,0", m_WinTextColor);
    // Comes last because it copies members read above, among them the monitor mode after its
    // fallback.
    ApplyProcessValues();
}

void CClientConfig::LoadLocalSettings(const std::string& fileName)
{
    const CSettingsFile file(fileName);
    file.TextInt("LocalSet", "HideNoDeviceOrg", m_nHideNoDeviceOrg);
    if (auto text = file.Text("LocalSet", "StreamType", ""))
        m_nStreamType = std::atoi(text->c_str()) == 1 ? 1 : 2;
    if (auto text = file.Text("LocalSet", "PTZTimeout", "")) {
        const int value = std::atoi(text->c_str());
        // Zero, a negative number or a text without a number keeps the timeout already set.
        if (value > 0)
            m_nPTZTimeout = value;
    }
    file.TextInt("LocalSet", "AutoStreamByWnd", m_nAutoStreamByWnd);
    file.TextInt("LocalSet", "Minimize", m_nMinimize);
    if (m_nMinimize)
        file.TextInt("LocalSet", "ShowDlgWhenAlarm", m_nShowDlgWhenAlarm);
    // Keeps the trailing separator that ReadPicturePath relies on. For a bare file name
    // find_last_of gives npos, npos + 1 wraps to 0 and the folder is empty.
    const std::string folder = fileName.substr(0, fileName.find_last_of("/\\") + 1);
    SetPicturePath(ReadPicturePath(fileName, folder));
}

void CClientConfig::LoadLogValues(const std::string& fileName)
{
    const CSettingsFile file(fileName);
    m_nLogLevel = file.Int("ClientLog", "level", 6);
    m_strLogFileName = file.Text("ClientLog", "filename", "log\\QelClient", 512).value_or("");
}

// The programFolder must end with a separator, since the default name is appended directly.
std::string CClientConfig::ReadPicturePath(const std::string& fileName, const std::string& programFolder)
{
    const CSettingsFile file(fileName);
    std::string path = file.Text("LocalSet", "PicturePath", "", 512).value_or("");
    return path.empty() ? programFolder + "Picture" : path;
}

std::string CClientConfig::ReadRecordPath(const std::string& fileName, const std::string& programFolder)
{
    // A value that does not fit the 512-character field counts as none.
    const CSettingsFile file(fileName);
    // The larger limit lets the size check below see an overlong path: 600 characters fall back to
    // the default folder, 511 are kept.
    std::string path = file.Text("LocalSet", "RecordPath", "", 4096).value_or("");
    return path.empty() || path.size() >= 512 ? programFolder + "Record" : path;
}

// An unchanged path notifies nobody, so loading the same file again is silent. The member is set
// before the notice, so a listener that reads it back sees the new path.
void CClientConfig::SetPicturePath(std::string value)
{
    if (value == m_strPicturePath)
        return;
    m_strPicturePath = std::move(value);
    picturePathChanged_.Notify(m_strPicturePath);
}

const std::string& CClientConfig::RecordFolder()
{
    // ReadRecordPath falls back to a default and never returns an empty path, so the file is read
    // once and the member answers from then on.
    if (m_strRecordPath.empty())
        m_strRecordPath = ReadRecordPath(qel::ProgramFile("Qel_Config.ini"), qel::ProgramFolder());
    return m_strRecordPath;
}

const std::string& CClientConfig::PictureFolder()
{
    // Goes through SetPicturePath, so the first call of this getter can notify the listeners.
    if (m_strPicturePath.empty())
        SetPicturePath(ReadPicturePath(qel::ProgramFile("Qel_Config.ini"), qel::ProgramFolder()));
    return m_strPicturePath;
}

int CClientConfig::PictureType()
{
    // Any value but 0 or 1 counts as not read yet, so a file without a valid type is read again on
    // each call.
    if (m_nPictureType != 0 && m_nPictureType != 1)
        ReadPictureType(qel::ProgramFile("Qel_Config.ini"));
    return m_nPictureType;
}

const char* CClientConfig::ReadPictureType(const std::string& fileName)
{
    const CSettingsFile file(fileName);
    auto text = file.Text("LocalSet", "PictureType", "");
    // Sets the member as well as choosing the extension: a missing text stores -1 and gives
    // ".jpg", as does any type but 0.
    m_nPictureType = text ? std::atoi(text->c_str()) : -1;
    return m_nPictureType == 0 ? ".bmp" : ".jpg";
}

int CClientConfig::ReadBroadcastLimit(const std::string& fileName)
{
    return CSettingsFile(fileName).Int("LocalSet", "BroadcastLimit", 20);
}

std::string CClientConfig::ReadDeviceTabOrder(const std::string& fileName)
{
    const CSettingsFile file(fileName);
    std::string order = file.Text("LocalSet", "DeviceTabOrder", "0,1,2,3", 512).value_or("");
    // Four one-digit ids and three commas make 7 characters; a text of another length is replaced
    // by the default, in the file too.
    if (order.size() != 7) {
        order = "0,1,2,3";
        file.WriteText("LocalSet", "DeviceTabOrder", order);
    }
    return order;
}

bool CClientConfig::WriteDeviceTabOrder(const std::array<int, 4>& tabIds, const std::string& fileName)
{
    char text[64];
    // Ids need to be single digits for ReadDeviceTabOrder to keep them: "3,0,1,2" has 7
    // characters, but an id of 10 makes 8 and the order is reset when read.
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", tabIds[0], tabIds[1], tabIds[2], tabIds[3]);
    return CSettingsFile(fileName).WriteText("LocalSet", "DeviceTabOrder", text);
}

// These are copies, so a member changed later reaches the live view and PTZ settings only through
// another call.
void CClientConfig::ApplyProcessValues() const
{
    LiveViewSettings& live = GetLiveViewSettings();
    live.showRate.store(m_nShowRate);
    live.useProxy.store(m_nUseProxy);
    live.defaultMonitorMode.store(m_nDefaultMonitorMode);
    GetPtzSettings().proxyPtz.store(m_nProxyPTZ);
}
