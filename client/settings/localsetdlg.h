// The local settings sheet (CLocalSetDlgNew): the client's own settings of section "LocalSet" of
// "Qel_Config.ini" and the start with the desktop session, on seven pages (the visitor page only
// for the primary domain). Every page reads its keys when the sheet opens, writes them on Save
// (each write replaces the file atomically) and takes "Default_Config.ini" on Resume. Some values
// also take effect at once: the stream type, the automatic stream choice, the folders, the
// picture type, the PTZ time-out and the audio format choice. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "client/settings/stepdialog.h"
#include "client/shell/changenotice.h"

// What the pages hand to the rest of the client; each has a default that does the plain thing.
struct LocalSetHooks {
    // The configuration the pages read and set and the language of their texts (the sheet's).
    const ClientContext* context = nullptr;
    std::function<void(int)> setSyncTime;                    // the data store's sync-time flag
    std::function<void(const std::string&)> setPicturePath;  // the data store's picture folder
    // The talk audio settings' automatic format choice (default: the key; absent or empty is 1)
    // and its setter (default: writes the key when the value changed).
    std::function<int()> isAutoAudioFormat;
    std::function<void(int)> setAutoAudioFormat;
    // The start with the desktop session (default: the autostart entry "QelClient").
    std::function<bool()> hasAutostart;
    std::function<void(bool)> setAutostart;
};

inline constexpr UINT IDD_LOCALSET_START = 325;
inline constexpr UINT IDD_LOCALSET_MEDIA = 326;
inline constexpr UINT IDD_LOCALSET_STREAM = 327;
inline constexpr UINT IDD_LOCALSET_PATH = 328;
inline constexpr UINT IDD_LOCALSET_VISITOR = 329;
inline constexpr UINT IDD_LOCALSET_AUDIO = 330;
inline constexpr UINT IDD_LOCALSET_OTHER = 331;

// Where the pages read and write: the context's program folder's "Qel_Config.ini" and
// "Default_Config.ini".
std::string LocalSettingsFile(const ClientContext& context);
std::string LocalDefaultsFile(const ClientContext& context);

class CLocalSetPage : public CMyDlgFrame {
public:
    CLocalSetPage(UINT templateId, LocalSetHooks& hooks)
        : CMyDlgFrame(templateId, Translator(hooks.context)), hooks_(hooks)
    {
    }

protected:
    // Fills the combo boxes, reads the values from the settings file and adds the tips.
    virtual void FillControls() {}
    virtual void ReadValues() = 0;
    virtual void AddTips() = 0;
    BOOL OnInitDialog() override;
    CClientConfig& Config() const { return hooks_.context->Config(); }
    LocalSetHooks& hooks_;
};

class CLocalSetStartParam : public CLocalSetPage {
public:
    explicit CLocalSetStartParam(LocalSetHooks& hooks) : CLocalSetPage(IDD_LOCALSET_START, hooks) {}
    void SaveSettings() override;
    void LoadDefaults() override;
    int division = 0;  // combo index of "1", "4", "9", "16", "25", "36"
    int resumeLastTask = 0, minimize = 0, autoRun = 0, hideNoDeviceOrg = 0, showDlgWhenAlarm = 0, syncTime = 0;
    int syncTimeRead = 0;  // the flag read when the sheet opened (or from the defaults)

protected:
    void FillControls() override;
    void ReadValues() override;
    void AddTips() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    void ReadFrom(const std::string& file, bool defaults);
    CComboBox combo_;
};

class CLocalSetMediaTrans : public CLocalSetPage {
public:
    explicit CLocalSetMediaTrans(LocalSetHooks& hooks) : CLocalSetPage(IDD_LOCALSET_MEDIA, hooks) {}
    void SaveSettings() override;
    void LoadDefaults() override;
    int transport = 0;

protected:
    void FillControls() override;
    void ReadValues() override;
    void AddTips() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    CComboBox combo_;
};

class CLocalSetStreamType : public CLocalSetPage {
public:
    explicit CLocalSetStreamType(LocalSetHooks& hooks) : CLocalSetPage(IDD_LOCALSET_STREAM, hooks) {}
    void SaveSettings() override;
    void LoadDefaults() override;
    int stream = 0;  // combo index: 0 "Major", 1 "Accessory"
    int autoByWindow = 0;

protected:
    void FillControls() override;
    void ReadValues() override;
    void AddTips() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowChoice();
    CComboBox combo_;
};

class CLocalSetPathSet : public CLocalSetPage {
public:
    explicit CLocalSetPathSet(LocalSetHooks& hooks) : CLocalSetPage(IDD_LOCALSET_PATH, hooks) {}
    void SaveSettings() override;
    void LoadDefaults() override;
    std::string recordPath, picturePath;

protected:
    void ReadValues() override;
    void AddTips() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    // The configuration's picture folder changed: shown unless the operator is typing another.
    void FollowPictureFolder(const std::string& folder);

    CWinXPButtonST browseRecord_, browsePicture_;
    CChangeNotice<std::string>::Listening pictureFolder_;
};

// A page of one check box: its value, its tip, and its key in "Default_Config.ini" (Resume).
class CLocalSetCheckPage : public CLocalSetPage {
public:
    void LoadDefaults() override;
    int checked = 0;

protected:
    CLocalSetCheckPage(UINT templateId, UINT checkId, const char* tip, const char* defaultsKey, LocalSetHooks& hooks)
        : CLocalSetPage(templateId, hooks), checkId_(checkId), tip_(tip), defaultsKey_(defaultsKey)
    {
    }
    void AddTips() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    UINT checkId_;
    const char* tip_;
    const char* defaultsKey_;
};

// The visitor mode (primary domain only).
class CLocalSetVisitorParam : public CLocalSetCheckPage {
public:
    explicit CLocalSetVisitorParam(LocalSetHooks& hooks);
    void SaveSettings() override;

protected:
    void ReadValues() override;
};

// The talk's automatic audio format choice.
class CLocalSetAudioSet : public CLocalSetCheckPage {
public:
    explicit CLocalSetAudioSet(LocalSetHooks& hooks);
    void SaveSettings() override;

protected:
    void ReadValues() override;
};

class CLocalSetOther : public CLocalSetPage {
public:
    explicit CLocalSetOther(LocalSetHooks& hooks) : CLocalSetPage(IDD_LOCALSET_OTHER, hooks) {}
    void SaveSettings() override;
    void LoadDefaults() override;
    int pictureType = 1;     // 0 BMP, 1 JPG
    std::string ptzTimeout;  // the edit's text, seconds

protected:
    void FillControls() override;
    void ReadValues() override;
    void AddTips() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    CComboBox combo_;
};

class CLocalSetDlgNew : public CStepDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CLocalSetDlgNew)
    // The context gives the configuration and the language; it outlives the sheet.
    explicit CLocalSetDlgNew(const ClientContext& context, CWnd* parent = nullptr, LocalSetHooks hooks = {});
    static void RegisterTemplates();
    BOOL OnInitDialog() override;

    LocalSetHooks m_hooks;
    CLocalSetStartParam m_startParam{m_hooks};
    CLocalSetMediaTrans m_mediaTrans{m_hooks};
    CLocalSetStreamType m_streamType{m_hooks};
    CLocalSetPathSet m_pathSet{m_hooks};
    CLocalSetVisitorParam m_visitor{m_hooks};
    CLocalSetAudioSet m_audioSet{m_hooks};
    CLocalSetOther m_other{m_hooks};
};
