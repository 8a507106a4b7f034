// The client's global settings: the values of "Qel_Config.ini" in the program folder; some keys
// are written back with their defaults so that an operator finds them in the file. CSettingsFile
// reads the file; the skin of the interface set is CClientSkin; the file log is CClientLogFile. The
// client's other state (records, copies, documents, the local database, the logic modules, the
// login, the running monitor item, the stream choice, ...) is ClientState's (clientstate.h).
//
// Threads: the settings are read and changed on the UI thread only, unless noted.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "client/shell/changenotice.h"
#include "client/shell/clientskin.h"
#include "platform/ui/wintypes.h"

class CDataCenter;

// The [TimeOutSet] keys, in file order, with their defaults in milliseconds.
enum TimeOutIndex : int {
    TO_Login_Process,
    TO_Get_Domain_Emap_Xml,
    TO_Save_UserFile_Xml,
    TO_Modify_Password,
    TO_Get_Alarm_Cfg,
    TO_Get_Emap_Inside,
    TO_Get_Capture_Picture,
    TO_Delete_Cruise_Set,
    TO_Add_Cruise,
    TO_Add_Info_Deal,
    TO_Add_Mulite_Confirm,
    TO_Download_Check,
    TO_Record_Search,
    TO_Alarm_Scheme_Check,
    TO_Ctrl_Out_Check,
    TO_Alarm_Timeout_Check,
    TO_Disk_Size_Check,
    TO_TagOperationTimeOut,
    TO_QueryTagVideoTimeOut,
    TO_Alarm_LinkTvWall_Check,
    TO_Count
};

struct TimeOutKey {
    const char* key;
    int defaultMs;
};
extern const TimeOutKey kTimeOutKeys[TO_Count];

// Player models a live player can use: 1 and 2 keep 15 and 8 frames, 100 + n keeps n.
constexpr int kDefaultMonitorModeFallback = 2;
bool IsValidMonitorMode(int mode);

class CClientConfig {
public:
    static CClientConfig* GetInstance();
    static void ReleaseInstance();

    CClientConfig();
    ~CClientConfig();
    CClientConfig(const CClientConfig&) = delete;
    CClientConfig& operator=(const CClientConfig&) = delete;

    // Reads [LocalSet], [Function], [Version_Info] and [TimeOutSet] of the file; the data store
    // given receives SyncTime, MediaTransProto and GrantPerNum (none: no store is told).
    void LoadSettings(std::string fileName, CDataCenter* store = nullptr);
    // Reads the 20 [TimeOutSet] keys; a key that reads as its default is written back.
    void LoadTimeOutSettings(std::string fileName);
    // Writes the value as decimal text.
    static bool WriteIntSetting(const char* section, const char* key, int value, const std::string& fileName);
    // The [LocalSet] keys the main window applies at start: HideNoDeviceOrg, StreamType,
    // PTZTimeout, AutoStreamByWnd, Minimize (and ShowDlgWhenAlarm when it is on) and PicturePath.
    void LoadLocalSettings(const std::string& fileName);
    // [ClientLog] level and filename (the file log's threshold and base name, CClientLogFile).
    void LoadLogValues(const std::string& fileName);

    // [LocalSet] PicturePath or RecordPath; when empty, the program folder and "Picture" / "Record".
    static std::string ReadPicturePath(const std::string& fileName, const std::string& programFolder);
    static std::string ReadRecordPath(const std::string& fileName, const std::string& programFolder);
    // [LocalSet] PictureType into the picture type; returns ".bmp" for 0, else ".jpg".
    const char* ReadPictureType(const std::string& fileName);
    // The folders of local recordings and of snapshots, kept once read: [LocalSet] RecordPath or
    // PicturePath of the program's settings; missing, empty or 512 characters or longer, the
    // program folder and "Record" / "Picture".
    const std::string& RecordFolder();
    const std::string& PictureFolder();
    // The snapshot's picture type (0 BMP, else JPEG), read from the program's settings while the
    // kept value is neither 0 nor 1.
    int PictureType();
    // [LocalSet] BroadcastLimit (20 when missing).
    static int ReadBroadcastLimit(const std::string& fileName);
    // [LocalSet] DeviceTabOrder; a value that is not 7 characters long becomes "0,1,2,3", written back.
    static std::string ReadDeviceTabOrder(const std::string& fileName);
    static bool WriteDeviceTabOrder(const std::array<int, 4>& tabIds, const std::string& fileName);

    // The process-wide values of the settings that the logic module reads, handed to it.
    void ApplyProcessValues() const;

    // Settings (defaults as constructed), each read and written through its accessor.
    int AutoStreamByWnd() const { return m_nAutoStreamByWnd; }
    void SetAutoStreamByWnd(int value) { m_nAutoStreamByWnd = value; }
    // The stream to open: 1 main stream, 2 sub stream.
    int StreamType() const { return m_nStreamType; }
    void SetStreamType(int value) { m_nStreamType = value; }
    int PtzTimeout() const { return m_nPTZTimeout; }
    void SetPtzTimeout(int value) { m_nPTZTimeout = value; }
    const std::string& Version() const { return m_strVersion; }
    // The snapshot folder; those who show it listen for its changes.
    const std::string& PicturePath() const { return m_strPicturePath; }
    void SetPicturePath(std::string value);
    [[nodiscard]] CChangeNotice<std::string>::Listening ListenPicturePath(
        std::function<void(const std::string& folder)> listener)
    {
        return picturePathChanged_.Listen(std::move(listener));
    }
    const std::string& RecordPath() const { return m_strRecordPath; }
    void SetRecordPath(std::string value) { m_strRecordPath = std::move(value); }
    // The kept picture type (PictureType() reads it from the file while it is neither 0 nor 1).
    int KeptPictureType() const { return m_nPictureType; }
    void SetKeptPictureType(int value) { m_nPictureType = value; }
    int Minimize() const { return m_nMinimize; }
    int ShowDlgWhenAlarm() const { return m_nShowDlgWhenAlarm; }
    int DivisionScreen() const { return m_nDivisionScreen; }
    void SetDivisionScreen(int value) { m_nDivisionScreen = value; }
    int AutoZoomEmap() const { return m_nAutoZoomEmap; }
    int MaxWindows() const { return m_nMaxWindows; }
    void SetMaxWindows(int value) { m_nMaxWindows = value; }
    int HideNoDeviceOrg() const { return m_nHideNoDeviceOrg; }
    void SetHideNoDeviceOrg(int value) { m_nHideNoDeviceOrg = value; }
    int AlarmMaxWindows() const { return m_nAlarmMaxWindows; }
    void SetAlarmMaxWindows(int value) { m_nAlarmMaxWindows = value; }
    int EnableDirectMatrix() const { return m_nEnableDirectMatrix; }
    int PrimaryDomain() const { return m_nPrimaryDomain; }
    void SetPrimaryDomain(int value) { m_nPrimaryDomain = value; }
    int AutoStreamWndRect() const { return m_nAutoStreamWndRect; }
    uint8_t DebugString() const { return m_bDebugString; }
    COLORREF WinTextDefaultColor() const { return m_WinTextDefaultColor; }
    COLORREF WinTextColor() const { return m_WinTextColor; }
    int ShowRate() const { return m_nShowRate; }
    int UseProxy() const { return m_nUseProxy; }
    void SetUseProxy(int value) { m_nUseProxy = value; }
    int ProxyPtz() const { return m_nProxyPTZ; }
    int DefaultMonitorMode() const { return m_nDefaultMonitorMode; }
    // The media transport; 2: RTP runs over the RTSP connection.
    int MediaTransProto() const { return m_nMediaTransProto; }
    int GrantPerNum() const { return m_nGrantPerNum; }
    void SetGrantPerNum(int value) { m_nGrantPerNum = value; }
    int SyncTime() const { return m_nSyncTime; }
    void SetSyncTime(int value) { m_nSyncTime = value; }
    int LogLevel() const { return m_nLogLevel; }
    const std::string& LogFileName() const { return m_strLogFileName; }

    // The shared skin of the interface set ("public_config.ini" [MainSettings]).
    // Reads the skin of the selected set below programFolder; false when the file gives no colour.
    bool LoadSkinSettings(const std::string& programFolder, const std::string& interfaceFolder)
    {
        return m_Skin.Load(programFolder, interfaceFolder);
    }
    CClientSkin& Skin() { return m_Skin; }
    const CClientSkin& Skin() const { return m_Skin; }
    // The [TimeOutSet] values in milliseconds, by TimeOutIndex.
    std::array<int, TO_Count>& TimeOuts() { return m_TimeOuts; }
    const std::array<int, TO_Count>& TimeOuts() const { return m_TimeOuts; }
    // The colours of the three alarm levels.
    std::array<COLORREF, 3>& AlarmColorLevels() { return m_AlarmColorLevel; }
    const std::array<COLORREF, 3>& AlarmColorLevels() const { return m_AlarmColorLevel; }

    bool RtpOverRtsp() const { return m_nMediaTransProto == 2; }

private:
    // The settings (defaults as constructed).
    int m_nAutoStreamByWnd = 0;
    int m_nStreamType = 1;  // 1 main stream, 2 sub stream
    int m_nPTZTimeout = 30;
    std::string m_strVersion = "V1.0";
    std::string m_strPicturePath;
    CChangeNotice<std::string> picturePathChanged_;
    std::string m_strRecordPath;
    int m_nPictureType = -1;
    int m_nMinimize = 0;
    int m_nShowDlgWhenAlarm = 0;
    int m_nDivisionScreen = 1;
    int m_nAutoZoomEmap = 0;
    int m_nMaxWindows = 36;
    int m_nHideNoDeviceOrg = 0;
    int m_nAlarmMaxWindows = 9;
    int m_nEnableDirectMatrix = 0;
    int m_nPrimaryDomain = 1;
    int m_nAutoStreamWndRect = 24552;
    uint8_t m_bDebugString = 0;
    COLORREF m_WinTextDefaultColor = 0x0000FF;
    COLORREF m_WinTextColor = 0x438F32;

    // The shared skin of the interface set ("public_config.ini" [MainSettings]).
    CClientSkin m_Skin;
    std::array<int, TO_Count> m_TimeOuts{};

    // Values other parts of the process read.
    int m_nShowRate = 0;
    int m_nUseProxy = 0;
    int m_nProxyPTZ = 0;
    int m_nDefaultMonitorMode = kDefaultMonitorModeFallback;
    int m_nMediaTransProto = 0;  // 2: RTP runs over the RTSP connection
    int m_nGrantPerNum = 100000;
    int m_nSyncTime = 0;
    std::array<COLORREF, 3> m_AlarmColorLevel{255, 255, 255};
    int m_nLogLevel = 6;
    std::string m_strLogFileName = "log\\QelClient";
};
