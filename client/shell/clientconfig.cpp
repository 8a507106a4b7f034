#include "client/shell/clientconfig.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "base/log/cfileloghandler.h"
#include "base/log/clogger.h"
#include "client/shell/initlanguage.h"
#include "client/shell/uidepfun.h"
#include "client/shell/uihelpers.h"
#include "logic/cms/cmscommmdl.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "model/documents/monitorproject.h"
#include "model/documents/monitortask.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "model/organization/tvwallorganization.h"
#include "platform/win/profile.h"

const TimeOutKey kTimeOutKeys[TO_Count] = {
    {"Login_Process", 20000},       {"Get_Domain_Emap_Xml", 15000},   {"Save_UserFile_Xml", 20000},
    {"Modify_Password", 10000},     {"Get_Alarm_Cfg", 10000},         {"Get_Emap_Inside", 500},
    {"Get_Capture_Picture", 10000}, {"Delete_Cruise_Set", 10000},     {"Add_Cruise", 10000},
    {"Add_Info_Deal", 10000},       {"Add_Mulite_Confirm", 10000},    {"Download_Check", 2000},
    {"Record_Search", 15000},       {"Alarm_Scheme_Check", 5000},     {"Ctrl_Out_Check", 1000},
    {"Alarm_Timeout_Check", 500},   {"Disk_Size_Check", 5000},        {"TagOperationTimeOut", 1500},
    {"QueryTagVideoTimeOut", 1500}, {"Alarm_LinkTvWall_Check", 1000},
};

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

// The text of a key, or none when the read gave no text (missing without a default, or empty).
std::optional<std::string> ReadText(const char* section, const char* key, const char* defaultValue,
                                    const std::string& fileName, uint32_t size = 256)
{
    std::string buffer(size, '\0');
    const uint32_t n = GetPrivateProfileString(section, key, defaultValue, buffer.data(), size, fileName.c_str());
    if (n == 0)
        return std::nullopt;
    buffer.resize(n);
    return buffer;
}

int ReadInt(const char* section, const char* key, int defaultValue, const std::string& fileName)
{
    return GetPrivateProfileInt(section, key, defaultValue, fileName.c_str());
}

// A "text as int" key applied only when it gave text.
void ReadTextInt(const char* section, const char* key, const std::string& fileName, int& target)
{
    if (auto text = ReadText(section, key, "", fileName))
        target = std::atoi(text->c_str());
}

COLORREF ParseColour(std::string text)
{
    return ParseColorText(text.data());
}

// Copies the record stored under key out and forgets it; -1 (out untouched) when none is.
int TakeStored(std::mutex& lock, std::map<int, LOGIC_COMMAND>& records, int key, LOGIC_COMMAND& out)
{
    std::lock_guard guard(lock);
    auto it = records.find(key);
    if (it == records.end())
        return -1;
    out = it->second;
    records.erase(it);
    return 0;
}

}  // namespace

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

CClientConfig::CClientConfig() : organizationCopy_(std::make_unique<RUDOrganization>()) {}

CClientConfig::~CClientConfig()
{
    logicModules_.clear();
    DropLogHandler();
}

CLogicMdl* CClientConfig::AddLogicModule(int serverKey)
{
    auto& slot = logicModules_[serverKey];
    if (slot)
        return nullptr;
    slot = std::make_unique<CLogicMdl>(serverKey);
    return slot.get();
}

CLogicMdl* CClientConfig::GetCurrentLogicMdl()
{
    auto it = logicModules_.find(currentServerKey_);
    return it == logicModules_.end() ? nullptr : it->second.get();
}

int CClientConfig::ChooseStreamType(const std::string& id, bool isDevice, int window)
{
    if (window < 0 || id.empty() || !dataStore_)
        return 1;
    bool known = false;
    bool noSubStream = false;
    bool found = false;
    dataStore_->WithResidentTree([&](RUDOrganization&) {
        DEVICE_INFO info{};
        if (dataStore_->GetDeviceInfoOf(id.c_str(), isDevice, &info) != 0)
            return;
        found = true;
        known = info.node != nullptr;
        noSubStream = known && info.node->assiststream == 0;
    });
    if (!found)
        return 1;
    int stream = 1;
    if (!noSubStream) {
        if (m_nAutoStreamByWnd) {
            const std::optional<int64_t> area = windowArea_ ? windowArea_(window) : std::nullopt;
            stream = area && *area <= m_nAutoStreamWndRect ? 2 : 1;
        } else {
            stream = m_nStreamType;
        }
    }
    if (m_nStreamType == 2 && noSubStream)
        CUIDepFun::GetInstance()->ShowNotice(
            CInitLanguage::GetInstance()->Translate("The StreamType of This Device Has Been changed to Major!"));
    return stream;
}

bool CClientConfig::IsProjectRunning(const std::string& name) const
{
    return m_RunningItem.project == 1 && m_RunningItem.name == name;
}

bool CClientConfig::IsTaskScheduled(const std::string& taskName) const
{
    if (m_RunningItem.name.empty())
        return false;
    if (m_RunningItem.project == 0)
        return m_RunningItem.name == taskName;
    if (!dataStore_)
        return false;
    bool scheduled = false;
    dataStore_->WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) {
        MonitorProject* project = scheme.FindProject(m_RunningItem.name.c_str());
        MonitorTask* task = scheme.FindTask(taskName.c_str());
        if (!project || !task)
            return;
        for (MonitorProjectTask* entry = project->GetFirstTask(); entry && !scheduled; entry = project->GetNextTask())
            scheduled = entry->taskId == task->id;
    });
    return scheduled;
}

int CClientConfig::CopyOrganization()
{
    if (!dataStore_)
        return 0;
    dataStore_->WithResidentTree([&](RUDOrganization& resident) {
        if (organizationCopy_->CopyFrom(&resident) != 0)
            organizationCopy_->Clear();
    });
    return 0;
}

int CClientConfig::ClearOrganizationCopy()
{
    organizationCopy_->Clear();
    return 0;
}

void CClientConfig::DropLogHandler()
{
    if (!logHandler_)
        return;
    CLoggerSingleton::GetInstance()->getLogger()->removeHandler(logHandler_.get());
    logHandler_.reset();
}

void CClientConfig::LoadLogSettings(const std::string& programFolder)
{
    constexpr int kLogFileSize = 1048576;
    LoadLogValues(programFolder + "Qel_Config.ini");
    std::string prefix = m_strLogFileName;
    if (prefix.empty() || prefix.front() != '/')
        prefix = programFolder + prefix;
    DropLogHandler();
    logHandler_ = std::make_unique<CFileLogHandler>(m_nLogLevel, prefix.c_str(), kLogFileSize, false, true);
    CLoggerSingleton::GetInstance()->getLogger()->addHandler(logHandler_.get());
}

bool CClientConfig::WriteIntSetting(const char* section, const char* key, int value, const std::string& fileName)
{
    char text[16];
    std::snprintf(text, sizeof text, "%i", value);
    return WritePrivateProfileString(section, key, text, fileName.c_str());
}

void CClientConfig::LoadTimeOutSettings(std::string fileName)
{
    m_TimeOuts.fill(0);
    for (int i = 0; i < TO_Count; ++i) {
        const TimeOutKey& entry = kTimeOutKeys[i];
        const int value = ReadInt("TimeOutSet", entry.key, entry.defaultMs, fileName);
        if (value <= 0)
            continue;
        m_TimeOuts[i] = value;
        if (value == entry.defaultMs)
            WriteIntSetting("TimeOutSet", entry.key, value, fileName);
    }
    CCMSCommMdl::SetLoginProcessTimeoutMs(m_TimeOuts[TO_Login_Process]);
}

void CClientConfig::LoadSettings(std::string fileName)
{
    if (auto text = ReadText("LocalSet", "SyncTime", "", fileName)) {
        m_nSyncTime = std::atoi(text->c_str());
        if (dataStore_)
            dataStore_->SetSyncTime(m_nSyncTime);
    }
    if (auto text = ReadText("Version_Info", "Version", "", fileName))
        m_strVersion = *text;
    m_nMediaTransProto = std::atoi(ReadText("LocalSet", "MediaTransProto", "0", fileName).value_or("0").c_str());
    if (dataStore_) {
        dataStore_->SetMediaTransport(m_nMediaTransProto);
        // Request 1009 asks for live video over TCP only when this flag is set.
        if (RtpOverRtsp())
            dataStore_->SetTcpTransportFlag(1);
    }

    m_bDebugString = static_cast<uint8_t>(ReadInt("Function", "DebugString", 0, fileName));
    m_nShowRate = ReadInt("Function", "ShowRate", 0, fileName);
    m_nUseProxy = ReadInt("Function", "UseProxy", 0, fileName);
    m_nMaxWindows = ReadInt("Function", "MaxWindows", 1, fileName);
    m_nAutoZoomEmap = ReadInt("Function", "AutoZoomEmap", 0, fileName);
    m_nAlarmMaxWindows = ReadInt("Function", "AlarmMaxWindows", kMaxAlarmWindows, fileName);
    if (m_nAlarmMaxWindows < 0 || m_nAlarmMaxWindows > kMaxAlarmWindows)
        m_nAlarmMaxWindows = kMaxAlarmWindows;
    if (m_nMaxWindows > kMaxLiveWindows)
        m_nMaxWindows = kMaxLiveWindows;
    m_nDivisionScreen = ReadInt("LocalSet", "DivisionScreen", 16, fileName);
    if (m_nDivisionScreen > m_nMaxWindows)
        m_nDivisionScreen = m_nMaxWindows;
    m_nEnableDirectMatrix = ReadInt("Function", "EnableDirectMatrix", 0, fileName);
    m_nProxyPTZ = ReadInt("Function", "ProxyPTZ", 0, fileName);
    // A player without a model keeps no frames and never shows a picture: a missing or unknown
    // model takes the 8-frame one.
    m_nDefaultMonitorMode = ReadInt("Function", "DefaultMonitorMode", kDefaultMonitorModeFallback, fileName);
    if (!IsValidMonitorMode(m_nDefaultMonitorMode))
        m_nDefaultMonitorMode = kDefaultMonitorModeFallback;
    m_nGrantPerNum = ReadInt("Function", "GrantPerNum", 100000, fileName);
    if (dataStore_)
        dataStore_->SetGrantPerNum(m_nGrantPerNum);
    static const char* const kColourKeys[] = {"AlarmColorLevel1", "AlarmColorLevel2", "AlarmColorLevel3"};
    for (size_t i = 0; i < m_AlarmColorLevel.size(); ++i)
        m_AlarmColorLevel[i] = static_cast<COLORREF>(
            ReadInt("LocalSet", kColourKeys[i], static_cast<int>(m_AlarmColorLevel[i]), fileName));
    const int domain = ReadInt("Version_Info", "Version_Primary_Domain", 1, fileName);
    if (domain == 1)
        m_nPrimaryDomain = 1;
    else if (domain == 2)
        m_nPrimaryDomain = 0;

    LoadTimeOutSettings(fileName);

    m_nAutoStreamWndRect = ReadInt("Function", "AutoStreamWndRect", kDefaultAutoStreamWndRect, fileName);
    if (m_nAutoStreamWndRect == kDefaultAutoStreamWndRect)
        WriteIntSetting("Function", "AutoStreamWndRect", m_nAutoStreamWndRect, fileName);
    if (auto text = ReadText("Function", "WinTextDefaultColor", "255,0,0", fileName))
        m_WinTextDefaultColor = ParseColour(*text);
    if (auto text = ReadText("Function", "WinTextColor", "255,0,0", fileName))
        m_WinTextColor = ParseColour(*text);
    ApplyProcessValues();
}

void CClientConfig::LoadLocalSettings(const std::string& fileName)
{
    ReadTextInt("LocalSet", "HideNoDeviceOrg", fileName, m_nHideNoDeviceOrg);
    if (auto text = ReadText("LocalSet", "StreamType", "", fileName))
        m_nStreamType = std::atoi(text->c_str()) == 1 ? 1 : 2;
    if (auto text = ReadText("LocalSet", "PTZTimeout", "", fileName)) {
        const int value = std::atoi(text->c_str());
        if (value > 0)
            m_nPTZTimeout = value;
    }
    ReadTextInt("LocalSet", "AutoStreamByWnd", fileName, m_nAutoStreamByWnd);
    ReadTextInt("LocalSet", "Minimize", fileName, m_nMinimize);
    if (m_nMinimize)
        ReadTextInt("LocalSet", "ShowDlgWhenAlarm", fileName, m_nShowDlgWhenAlarm);
    const std::string folder = fileName.substr(0, fileName.find_last_of("/\\") + 1);
    m_strPicturePath = ReadPicturePath(fileName, folder);
}

void CClientConfig::LoadLogValues(const std::string& fileName)
{
    m_nLogLevel = ReadInt("ClientLog", "level", 6, fileName);
    m_strLogFileName = ReadText("ClientLog", "filename", "log\\QelClient", fileName, 512).value_or("");
}

std::string CClientConfig::ReadPicturePath(const std::string& fileName, const std::string& programFolder)
{
    std::string path = ReadText("LocalSet", "PicturePath", "", fileName, 512).value_or("");
    return path.empty() ? programFolder + "Picture" : path;
}

std::string CClientConfig::ReadRecordPath(const std::string& fileName, const std::string& programFolder)
{
    std::string path = ReadText("LocalSet", "RecordPath", "", fileName, 512).value_or("");
    return path.empty() ? programFolder + "Record" : path;
}

const char* CClientConfig::ReadPictureType(const std::string& fileName)
{
    auto text = ReadText("LocalSet", "PictureType", "", fileName);
    m_nPictureType = text ? std::atoi(text->c_str()) : -1;
    return m_nPictureType == 0 ? ".bmp" : ".jpg";
}

int CClientConfig::ReadBroadcastLimit(const std::string& fileName)
{
    return ReadInt("LocalSet", "BroadcastLimit", 20, fileName);
}

std::string CClientConfig::ReadDeviceTabOrder(const std::string& fileName)
{
    std::string order = ReadText("LocalSet", "DeviceTabOrder", "0,1,2,3", fileName, 512).value_or("");
    if (order.size() != 7) {
        order = "0,1,2,3";
        WritePrivateProfileString("LocalSet", "DeviceTabOrder", order.c_str(), fileName.c_str());
    }
    return order;
}

bool CClientConfig::WriteDeviceTabOrder(const std::array<int, 4>& tabIds, const std::string& fileName)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", tabIds[0], tabIds[1], tabIds[2], tabIds[3]);
    return WritePrivateProfileString("LocalSet", "DeviceTabOrder", text, fileName.c_str());
}

void CClientConfig::StoreRequest(LOGIC_COMMAND& record)
{
    std::lock_guard lock(requestLock_);
    record.seq = ++requestSeq_;
    requests_[record.seq] = record;
}

int CClientConfig::TakeRequest(int seq, LOGIC_COMMAND& out)
{
    return TakeStored(requestLock_, requests_, seq, out);
}

int CClientConfig::StoreEvent(const LOGIC_COMMAND& record)
{
    const int key = ++eventKey_;
    std::lock_guard lock(eventLock_);
    events_[key] = record;
    return key;
}

int CClientConfig::TakeEvent(int key, LOGIC_COMMAND& out)
{
    return TakeStored(eventLock_, events_, key, out);
}
