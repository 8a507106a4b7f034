#include "client/shell/initlanguage.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/ownedcontext.h"
#include "client/shell/uidepfun.h"
#include "platform/testing/tempdir.h"
#include "platform/ui/controls.h"
#include "platform/win/profile.h"

namespace {

using qel::testing::TempDir;

// A program folder with the project's own sets and a settings file.
class ProgramFolder {
public:
    ProgramFolder(const std::string& language, const std::string& solution)
    {
        std::filesystem::copy(QEL_CLIENT_RESOURCES, dir_.path(), std::filesystem::copy_options::recursive);
        dir_.Write("Qel_Config.ini", "[Interface]\nLanguage=" + language + "\nSolution=" + solution + "\n");
    }
    std::string Root() const { return dir_.path() + "/"; }
    const TempDir& Dir() const { return dir_; }

private:
    TempDir dir_;
};

CInitLanguage* Fresh(const std::string& root)
{
    CInitLanguage::ReleaseInstance();
    CInitLanguage* l = CInitLanguage::GetInstance();
    EXPECT_EQ(l->Init(root), 1);
    return l;
}

TEST(InitLanguage, ProjectSetsAreFoundAndSelected)
{
    ProgramFolder folder("English", "Default");
    CInitLanguage* l = Fresh(folder.Root());
    ASSERT_EQ(l->Languages().size(), 1u);
    EXPECT_STREQ(l->Languages()[0]->file, "Language\\English.ini");
    EXPECT_STREQ(l->Languages()[0]->name, "English");
    EXPECT_STREQ(l->Languages()[0]->author, "QelClient");
    ASSERT_TRUE(l->SelectFromConfig());
    EXPECT_EQ(l->GetInterfacePath(), "Interface\\Default");
    EXPECT_EQ(l->GetRootPath(), folder.Root());
    // A text written as English words stays as it is.
    EXPECT_EQ(l->Translate("System Prompt"), "System Prompt");
    CInitLanguage::ReleaseInstance();
}

// The English set gives words an operator reads for the texts the program passes as joined words
// or program names, and for the notices whose format joins a name to the word before it or whose
// key is misspelt.
TEST(InitLanguage, TheEnglishSetGivesWordsForJoinedTexts)
{
    ProgramFolder folder("English", "Default");
    CInitLanguage* l = Fresh(folder.Root());
    ASSERT_TRUE(l->SelectFromConfig());
    const struct {
        const char* key;
        const char* shown;
    } cases[] = {
        {"PlaybackTaggingVideo", "Video Tagging"},
        {"MutiPlay Channel List", "Multi-Play Channel List"},
        {"Include subItem", "Included Items"},
        {"Include SubItem", "Included Items"},
        {"Device%s channel%s Begin Record!", "Device %s, channel %s: recording started"},
        {"Device%s channel%s Stop Record!", "Device %s, channel %s: recording stopped"},
        {"Client is running!", "Client is running!"},
        // The time-span labels, the local settings' tick boxes, the TV-wall sheet's titles and the
        // favourites' root menu.
        {"StartTime", "Start Time"},
        {"begintime", "Start Time"},
        {"endtime", "End Time"},
        {"EndTime", "End Time"},
        {"ResumeLastTask", "Resume the last monitor task"},
        {"HideNoDeviceOrg", "Hide departments without devices"},
        {"ShowDlgWhenAlarm", "Show the main window on an alarm"},
        {"SyncTime", "Synchronize time automatically"},
        {"MatrixTask", "TV-Wall Task"},
        {"MatrixProject", "TV-Wall Project"},
        {"MatrixAlarmLink", "TV-Wall Alarm Link"},
        {"VideoLink", "Alarm Link"},
        {"delete All", "Delete All"},
        {"delete Select", "Delete Selected"},
        // The texts the operator reads on the monitor configuration, playback, alarm search,
        // picture, e-map, favourites, TV-wall and alarm-line screens: words apart, spelt right,
        // and the notices worded as sentences.
        // Monitor > Config: the sheet's title and tabs, the editors' titles and frames.
        {"MonitorProject", "Monitor Project"},
        {"MonitorTask", "Monitor Task"},
        {"NewMonitorMission", "New Monitor Task"},
        {"ModifyMonitorMission", "Modify Monitor Task"},
        {"ModifyMonitorProject", "Modify Monitor Project"},
        {"ProjectList", "Project List"},
        {"SubItem", "Items"},
        {"MissionName", "Task Name"},
        {"SerialNum", "No."},
        {"CameraID", "Camera ID"},
        {"CameraName", "Camera Name"},
        {"StreamType", "Stream Type"},
        {"StayTime(s)", "Stay Time (s)"},
        {"WindowNum", "Window No."},
        {"PresetPoint", "Preset Point"},
        {"DropChannel from rigth devicetree to this list",
         "Drag channels from the device tree on the right into this list"},
        // Playback: the busy window's question, the download list's toggle, the pages and lists.
        {"This window is busy now,continue?", "This window is busy now, continue?"},
        {"RecordPlayback", "Record Playback"},
        {"LocalPlayback", "Local Playback"},
        {"FileList", "File List"},
        {"filelength(KB)", "File Length (KB)"},
        {"AlarmList", "Alarm List"},
        {"Display tags created within the last 24 hours", "Last 24 hours"},
        {"FileNameTooLong", "The file name is too long."},
        // Alarm Search's types, and the alarm line's words ("..., motion detection occurred").
        {"AlarmType", "Alarm Type"},
        {"move", "Motion Detection"},
        {"Video Lose", "Video Loss"},
        {"OutAlarm", "External Alarm"},
        {"All Alarm", "All Alarms"},
        {"motion detect", "motion detection"},
        {"video lost", "video loss"},
        {"outer alarm", "External Alarm"},
        {"occured", "occurred"},
        // The picture query and the picture manager.
        {"DeviceName", "Device Name"},
        {"ChannelName", "Channel Name"},
        {"CaptureDate", "Capture Date"},
        {"CaptureTime", "Capture Time"},
        {"CaptureReason", "Capture Reason"},
        {"PictureSize", "Picture Size"},
        {"OperatorTime", "Operation Time"},
        {"PictureList", "Picture List"},
        {"PictureInfo", "Picture Details"},
        {"PictureQuery", "Picture Query"},
        {"PictureManager", "Picture Manager"},
        {"QueryCondition", "Query Conditions"},
        // The e-map, the favourites, the local settings and the frames' titles.
        {"ElectricMap", "Electronic Map"},
        {"NewFolder", "New Folder"},
        {"CreatFolder", "New Folder"},
        {"AddToFav", "Add to Favourites"},
        {"LocalSet", "Local Set"},
        {"PresetPoint Set", "Preset Points"},
        {"MatrixDevStatus", "TV-Wall Device Status"},
        {"AlarmVideoMatrix", "Alarm Video on the TV Wall"},
        {"Select Matrixs", "Select TV Walls"},
        {"AudioTalk/Broadcast", "Audio Talk / Broadcast"},
        // The TV wall: the screen controller's notices and the alarm-link editor.
        {"Open all screen sucess!", "All screens are open."},
        {"Close all screen sucess!", "All screens are closed."},
        {"AlarmLinkTaskSet", "Alarm Link Task"},
        {"NewMatrixAlarmLinkMission", "New Alarm Link Task"},
        {"ModifyMatrixAlarmLinkMission", "Modify Alarm Link Task"},
        {"AlarmLinkName", "Alarm Link Name"},
        {"AlarmLinkConfig", "Alarm Link Settings"},
        {"AlarmSrc", "Alarm Source"},
        {"VideoSrc", "Video Source"},
        {"VideoLose", "Video Loss"},
        {"VideoCover", "Video Cover"},
        {"Intel Alarm", "Intelligent Alarm"},
        {"TVWall Name", "TV-Wall Name"},
        {"AlarmSrcID", "Alarm Source ID"},
        {"LinkCameraID", "Linked Camera ID"},
        {"新建联动上墙", "New Alarm Link to the TV Wall"},
        // The alarm scheme editor: the title after "New_" or the scheme's name, the tabs and the
        // arming frame, the global page's types, buttons and options (the label "Outer Alarm"
        // takes the alarm line's words, "External Alarm").
        {"AlarmConfig", "Alarm Configuration"},
        {"GlobalConfig", "Global Settings"},
        {"Add&RemoveDefend", "Arming"},
        {"LinkageStrategy", "Linkage"},
        {"Moving Detect", "Motion Detection"},
        {"Outer Alarm", "External Alarm"},
        {"Browser", "Browse"},
        {"Cover Previous alarm when has new alarm",
         "A new alarm's video replaces an earlier one instead of waiting its turn"},
        {"Cursor stay in the information window for", "Mark an alarm selected in the information window as read after"},
        {"second change for read", "seconds"},
        // The record list's heads, record types and buttons; the record search's busy window.
        {"source", "Source"},
        {"type", "Type"},
        {"timeManual", "Scheduled/Manual"},
        {"normal", "Normal"},
        {"play", "Play"},
        {"download", "Download"},
        {"this window is playing,Please select other window!", "This window is playing. Please select another window."},
        // The PTZ panel's title and its box positioning button.
        {"PTZControl", "PTZ Control"},
        {"Sit", "Box Zoom"},
        // The notices of the password change, the login and the exit, and the alarm video
        // window's question at its Exit, asked while an alarm video is shown or waiting.
        {"Success to modify password!", "The password has been changed."},
        {"Can't connect the server,check the ip address and port!",
         "Can't connect to the server. Check its IP address and port."},
        {"Are you sure to exit system?", "Are you sure you want to exit?"},
        {"All pending alarms will be ignored. Are you sure to exit?",
         "The alarm videos shown here and those waiting will be closed. Exit anyway?"},
        // Playback: the conversion tools, the time download, closing, the snapshot, tags, the
        // lists, the tagging dialog and the picture manager's capture reasons.
        {"ConvertTool1", "Conversion Tool 1"},
        {"ConvertTool2", "Conversion Tool 2"},
        {"ToolNotExist", "Conversion tool not found"},
        {"Time start time be less than end time!", "The start time must be earlier than the end time."},
        {"All playbacks will be canceled, continue?", "All playbacks will be stopped. Continue?"},
        {"Snap picture failed!", "Snapshot failed."},
        {"No tag record found", "No tags found."},
        {"Sel All", "Select All"},
        {"finishTime", "Finish Time"},
        {"FileName", "File Name"},
        {"Tag Note.1:", "Note 1:"},
        {"Tag Note.3:", "Note 3:"},
        {"daily maintain", "Daily Maintenance"},
        {"detect alarm", "Detection Alarm"},
        {"unknown alarm", "Unknown Alarm"},
        // The video window's menu and the save-as-task dialog.
        {"SaveAsTask", "Save as Monitor Task"},
        {"TaskName", "Task Name"},
        // The alarm scheme editor: "Motion Detection" on every page, as the global page says.
        {"Other option", "Other Options"},
        {"SelectAll", "Select All"},
        {"Dynamic Detect", "Motion Detection"},
        {"Existed Video", "Linked Video"},
        {"Existed Action", "Linked Actions"},
        {"AlarmOutID", "Alarm Output ID"},
        {"AlarmOutName", "Alarm Output Name"},
        {"Wnd", "Window"},
        {"Staytime", "Stay Time"},
        {"Owner soundPath", "Sound File"},
        // The login window and the information lines of the relogin, the update address and the
        // alarm scheme fetch.
        {"ServerIP:", "Server IP:"},
        {"UserName:", "User Name:"},
        {"SavePassword", "Save Password"},
        {"ReLogin successfully", "Logged in again."},
        {"ReLogin failed! Step[%d] failed.Please check the server!",
         "Logging in again failed at step %d. Please check the server."},
        {"ReLogin failed! Step[%d] timeout.Please check the server!",
         "Logging in again timed out at step %d. Please check the server."},
        {"Success to get the URL for update", "The update address was received."},
        {"Failed to get the URL for update, reason: %s", "The update address could not be received: %s"},
        {"alarm scheme:%s fetch success", "Alarm scheme %s received."},
        // Local Set's buttons keep a mnemonic each.
        {"Last(&P)", "&Previous"},
        {"Next(&N)", "&Next"},
        {"Save(&F)", "&Save"},
        {"Cancel(&C)", "&Cancel"},
        // The lock screen, the TV-wall task editor, the alarm video window, the information centre.
        {"Frame Lock", "Screen Locked"},
        {"Input Password Exit", "Password to Exit"},
        {"UnLock", "Unlock"},
        {"Input Login Password", "Enter your login password"},
        {"NewMatrixMission", "New TV-Wall Task"},
        {"ModifyMatrixMission", "Modify TV-Wall Task"},
        {"Attention: In the sync modle, the system only open the last camera vido!",
         "Note: in In Time Mode only the camera dropped last is opened."},
        {"CloseSound", "Stop Sound"},
        {"StartTalk", "Start Talk"},
        {"StopTalk", "Stop Talk"},
        {"ScreenDivision", "Split Screen"},
        {"AlarmOut", "Alarm Out"},
        {"AllInfo", "All"},
        {"OtherAlarm", "Other Alarms"},
        // The PTZ panel's camera menu, AUX switch, scan and pattern dialog and preset points.
        {"MENU_OPEN", "Open Menu"},
        {"MENU_CLOSE", "Close Menu"},
        {"MENU_ENTER", "Enter"},
        {"MENU_UP", "Up"},
        {"MENU_DOWN", "Down"},
        {"MENU_LEFT", "Left"},
        {"MENU_RIGHT", "Right"},
        {"MENU_CANCEL", "Cancel"},
        {"AUX ORDER:", "AUX No.:"},
        {"OPEN_AUX", "Open"},
        {"CLOSE_AUX", "Close"},
        {"CANCEL", "Cancel"},
        {"SCAN", "Scan"},
        {"LEFTRANGE", "Left Limit"},
        {"RIGHTRANGE", "Right Limit"},
        {"PATTERN", "Pattern"},
        {"This preset point has already been existed, do you want to cover it?",
         "This preset point already exists. Replace it?"},
        // A key given words keeps the others as they are.
        {"Cancel", "Cancel"},
        {"Start", "Start"},
        {"Run", "Run"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(l->Translate(c.key), c.shown) << c.key;
    CInitLanguage::ReleaseInstance();
}

TEST(InitLanguage, LanguageNameInAnyCaseAndTranslationsCut)
{
    ProgramFolder folder("chinese", "default");
    folder.Dir().Write("Language/Chinese.Simplified.ini",
                       "[Info]\nAuthor=Team\n[String]\nSystem Prompt=系统提示\nLong=" + std::string(400, 'x') + "\n");
    CInitLanguage* l = Fresh(folder.Root());
    ASSERT_TRUE(l->SelectFromConfig());
    EXPECT_EQ(l->GetLanguageName(), "chinese");     // as written in the settings
    EXPECT_EQ(l->GetLanguageIndex(), 0);            // exact comparison finds none: 0
    EXPECT_EQ(l->GetLanguageNameAt(0), "Chinese");  // up to the first dot
    EXPECT_EQ(l->GetLanguageNameAt(2), "");
    EXPECT_EQ(l->Translate("System Prompt"), "系统提示");
    EXPECT_EQ(l->Translate("Long"), std::string(299, 'x'));
    EXPECT_EQ(l->Translate("Not in the file"), "Not in the file");
    CInitLanguage::ReleaseInstance();
}

TEST(InitLanguage, SelectionFailsWithoutTheSetOrTheLanguage)
{
    {
        ProgramFolder folder("English", "");
        EXPECT_FALSE(Fresh(folder.Root())->SelectFromConfig());
    }
    {
        ProgramFolder folder("English", "Blue");
        folder.Dir().Write("Interface/Blue/readme.txt", "no login skin: not a set");
        EXPECT_FALSE(Fresh(folder.Root())->SelectFromConfig());
    }
    {
        ProgramFolder folder("Klingon", "Default");
        CInitLanguage* l = Fresh(folder.Root());
        EXPECT_FALSE(l->SelectFromConfig());
        EXPECT_EQ(l->Translate("OK"), "OK");
    }
    {
        TempDir empty;
        empty.Write("Qel_Config.ini", "[Interface]\nSolution=Default\n");
        CInitLanguage* l = Fresh(empty.path() + "/");
        EXPECT_TRUE(l->Languages().empty());
        EXPECT_FALSE(l->SelectFromConfig());
        EXPECT_EQ(l->GetLanguageName(), "English");  // the default
    }
    CInitLanguage::ReleaseInstance();
}

TEST(InitLanguage, SetFoldersDifferingInCaseTakeTheFirstAndTheLoginFileInAnyCase)
{
    ProgramFolder folder("English", "NIGHT");
    folder.Dir().Write("Interface/Night/login_config.INI", "[x]\n");
    folder.Dir().Write("Interface/night/Login_Config.ini", "[x]\n");
    CInitLanguage* l = Fresh(folder.Root());
    ASSERT_TRUE(l->SelectFromConfig());
    EXPECT_EQ(l->GetInterfacePath(), "Interface\\Night");  // "Night" lists before "night"
    EXPECT_EQ(l->Interfaces().size(), 3u);
    CInitLanguage::ReleaseInstance();
}

// A skinned edit of the program's own: another runtime class, so its text is translated.
class CEditEx : public CEdit {
public:
    QEL_DECLARE_RUNTIME_CLASS(CEditEx)
};

TEST(InitLanguage, TranslateDialogLeavesPlainEditsAlone)
{
    ProgramFolder folder("German", "Default");
    folder.Dir().Write("Language/German.ini",
                       "[String]\nLogin=Anmelden\nUser=Benutzer\nadmin=Verwalter\nCancel=Abbrechen\n");
    CInitLanguage* l = Fresh(folder.Root());
    ASSERT_TRUE(l->SelectFromConfig());
    CWnd dialog;
    ASSERT_TRUE(dialog.Create("#32770", "Login", WS_POPUP, RECT{0, 0, 200, 100}, nullptr, 0));
    CStatic label;
    label.Create("User", WS_VISIBLE, RECT{0, 0, 50, 20}, &dialog, 1);
    CEdit plain;
    plain.Create(WS_VISIBLE, RECT{0, 30, 50, 50}, &dialog, 2);
    plain.SetWindowText("admin");
    CEditEx skinned;
    skinned.Create(WS_VISIBLE, RECT{60, 30, 110, 50}, &dialog, 3);
    skinned.SetWindowText("admin");
    CButton cancel;
    cancel.Create("Cancel", WS_VISIBLE, RECT{0, 60, 50, 80}, &dialog, 4);
    CStatic grandchildOwner;
    grandchildOwner.Create("", WS_VISIBLE, RECT{120, 0, 200, 100}, &dialog, 5);
    CStatic grandchild;
    grandchild.Create("User", WS_VISIBLE, RECT{0, 0, 50, 20}, &grandchildOwner, 6);

    l->TranslateDialog(&dialog);
    EXPECT_EQ(dialog.GetWindowText(), "Anmelden");
    EXPECT_EQ(label.GetWindowText(), "Benutzer");
    EXPECT_EQ(plain.GetWindowText(), "admin");
    EXPECT_EQ(skinned.GetWindowText(), "Verwalter");
    EXPECT_EQ(cancel.GetWindowText(), "Abbrechen");
    EXPECT_EQ(grandchild.GetWindowText(), "User");
    CInitLanguage::ReleaseInstance();
}

// A translator gives a text the way it was made: through a context's language (the dialog's
// texts too), through a function of its own (texts only), or not at all (empty, a null context).
TEST(InitLanguage, ATranslatorTranslatesAsItWasMade)
{
    ProgramFolder folder("German", "Default");
    folder.Dir().Write("Language/German.ini", "[String]\nLogin=Anmelden\nCancel=Abbrechen\n");
    CInitLanguage* l = Fresh(folder.Root());
    ASSERT_TRUE(l->SelectFromConfig());
    ClientContext::Providers providers;
    providers.language = [l]() -> const CInitLanguage& { return *l; };
    const ClientContext context(providers);
    const ClientContext* none = nullptr;
    struct Case {
        const char* name;
        Translator translate;
        const char* cancel;   // "Cancel" translated
        const char* caption;  // the dialog's caption "Login" after Dialog()
        bool any;
    };
    const Case cases[] = {
        {"the context", Translator(&context), "Abbrechen", "Anmelden", true},
        {"the context by reference", Translator(context), "Abbrechen", "Anmelden", true},
        {"a function", Translator([](const std::string& text) { return "<" + text + ">"; }), "<Cancel>", "Login", true},
        {"an empty function", Translator(std::function<std::string(const std::string&)>()), "Cancel", "Login", false},
        {"a null context", Translator(none), "Cancel", "Login", false},
        {"nothing", Translator(), "Cancel", "Login", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.translate("Cancel"), c.cancel);
        EXPECT_EQ(static_cast<bool>(c.translate), c.any);
        CWnd dialog;
        ASSERT_TRUE(dialog.Create("#32770", "Login", WS_POPUP, RECT{0, 0, 200, 100}, nullptr, 0));
        c.translate.Dialog(&dialog);
        EXPECT_EQ(dialog.GetWindowText(), c.caption);
    }
    CInitLanguage::ReleaseInstance();
}

// A context made in memory owns its configuration and language: nothing of the program's is
// touched, texts stay as they are until its language finds a folder, and only the handlers handed
// in are there. The program's shell providers give the program's own singletons.
TEST(InitLanguage, AnOwnedContextKeepsToItsOwnConfigurationAndLanguage)
{
    ReleaseProgramShell();
    CInitLanguage::ReleaseInstance();
    {
        OwnedClientContext owned;
        const ClientContext& context = owned;
        EXPECT_EQ(&context.Config(), &owned.Config());
        EXPECT_EQ(&context.Language(), &owned.Language());
        owned.Config().SetMaxWindows(9);
        EXPECT_EQ(context.Config().MaxWindows(), 9);
        EXPECT_EQ(context.Tr("Cancel"), "Cancel");
        EXPECT_EQ(context.ConfigHandler(), nullptr);
        EXPECT_EQ(context.Ui(), nullptr);

        ProgramFolder folder("German", "Default");
        folder.Dir().Write("Language/German.ini", "[String]\nCancel=Abbrechen\n");
        ASSERT_EQ(owned.Language().Init(folder.Root()), 1);
        ASSERT_TRUE(owned.Language().SelectFromConfig());
        EXPECT_EQ(context.Tr("Cancel"), "Abbrechen");
        EXPECT_EQ(context.RootPath(), folder.Root());
        EXPECT_EQ(context.ConfigFile(), folder.Root() + "Qel_Config.ini");
        // The program's own language was never made to answer.
        EXPECT_EQ(CInitLanguage::GetInstance()->Translate("Cancel"), "Cancel");
        EXPECT_NE(CClientConfig::GetInstance()->MaxWindows(), 9);

        ClientContext::Providers handlers;
        handlers.ui = [] { return CUIDepFun::GetInstance(); };
        OwnedClientContext withUi(handlers);
        EXPECT_EQ(withUi.Context().Ui(), CUIDepFun::GetInstance());
        EXPECT_EQ(&withUi.Context().Config(), &withUi.Config());
    }
    const ClientContext program(ProgramShellProviders());
    EXPECT_EQ(&program.Config(), CClientConfig::GetInstance());
    EXPECT_EQ(&program.Language(), CInitLanguage::GetInstance());
    EXPECT_EQ(program.Ui(), CUIDepFun::GetInstance());
    EXPECT_EQ(program.ConfigHandler(), nullptr);
    ReleaseProgramShell();
    CInitLanguage::ReleaseInstance();
}

}  // namespace
