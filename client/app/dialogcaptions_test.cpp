// Every skinned pop-up that paints its own caption, made offscreen in the program's English set:
// the caption it paints is the words the language set gives for its title, the same as its
// window's name where it has one.
#include <gtest/gtest.h>

#include <QDir>
#include <functional>
#include <memory>
#include <string>

#include "client/alarmcfg/alarmcfgservices.h"
#include "client/alarmcfg/alarmschemedlg.h"
#include "client/alarmwnd/alarmmatrixsetdlg.h"
#include "client/alarmwnd/alarmvideodlg.h"
#include "client/alarmwnd/alarmwndservices.h"
#include "client/emap/electricmapdlg.h"
#include "client/infobox/modifypassworddlg.h"
#include "client/monitor/monitorpageservices.h"
#include "client/monitor/monitorprojsetdlg.h"
#include "client/pictures/picquerydlg.h"
#include "client/pictures/picturemanagerdlg.h"
#include "client/playback/playbackreclistdlg.h"
#include "client/playback/playbacktaggingvideodlg.h"
#include "client/ptz/auxdlgs.h"
#include "client/ptz/cruisesetdlg.h"
#include "client/ptz/menucontroldlg.h"
#include "client/ptz/prepointsetdlg.h"
#include "client/serial/serialportsetdlg.h"
#include "client/services/bartestsupport.h"
#include "client/settings/localsetdlg.h"
#include "client/talk/audiosetdlg.h"
#include "client/tvwall/matrixalarmlinkservices.h"
#include "client/tvwall/matrixalarmlinktasksetdlg.h"
#include "client/tvwall/matrixdevstatusdlg.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/uiqueue.h"
#include "ui/toolkit/popdlgframe.h"

namespace {

using qel::bars::testing::ProgramFolder;
using qel::bars::testing::RecordingHost;

struct Made {
    std::unique_ptr<CPopDlgFrame> dialog;
    bool created = false;
};

template <typename Dialog>
Made Keep(std::unique_ptr<Dialog> dialog, bool created)
{
    return Made{std::move(dialog), created};
}

struct Case {
    const char* name;
    const char* shown;  // the English set's words for the dialog's title
    std::function<Made()> make;
};

TEST(DialogCaptions, EachPaintsTheLanguageSetsWordsForItsTitle)
{
    ProgramFolder folder;
    const ClientContext& context = folder.Context();
    const Translator translate(context);
    RecordingHost host;
    // The dialogs that keep a reference to their services have them for the whole test.
    PtzDialogServices ptz;
    ptz.translate = translate;
    const MatrixAlarmLinkServices alarmLinks = MatrixAlarmLinkServices::Defaults(context);

    const Case cases[] = {
        {"local settings", "Local Set",
         [&] {
             auto d = std::make_unique<CLocalSetDlgNew>(context);
             const bool made = d->Create(CStepDialog::kTemplateId, nullptr);
             return Keep(std::move(d), made);
         }},
        {"record list", "File List",
         [&] {
             RecordListHost h;
             h.translate = translate;
             auto d = std::make_unique<CPlaybackRecListDlg>(h);
             const bool made = d->Create(nullptr);
             return Keep(std::move(d), made);
         }},
        {"video tagging", "Video Tagging",
         [&] {
             TaggingHost h;
             h.translate = translate;
             h.context = &context;
             auto d = std::make_unique<CPlaybackTaggingVideoDlg>(h, nullptr, 0, -1, 0);
             const bool made = d->Create(IDD_PLAYBACK_TAGGING, nullptr);
             return Keep(std::move(d), made);
         }},
        {"e-map", "Electronic Map",
         [&] {
             EMapServices s;
             s.translate = translate;
             auto d = std::make_unique<CElectricMapDlg>(nullptr, std::move(s));
             const bool made = d->Create(nullptr);
             return Keep(std::move(d), made);
         }},
        {"picture query", "Picture Query",
         [&] {
             auto d = std::make_unique<CPicQueryDlg>(nullptr, CPicQueryDlg::DefaultServices(context, nullptr));
             const bool made = d->Create(nullptr);
             return Keep(std::move(d), made);
         }},
        {"picture manager", "Picture Manager",
         [&] {
             auto d = std::make_unique<CPictureManagerDlg>(nullptr, CPictureManagerDlg::DefaultServices(context));
             const bool made = d->Create(IDD_PICTURE_MANAGER, nullptr);
             return Keep(std::move(d), made);
         }},
        {"change password", "Change Password",
         [&] {
             auto d = std::make_unique<CModifyPasswordDlg>(host, translate);
             const bool made = d->Create(IDD_MODIFY_PASSWORD, nullptr);
             return Keep(std::move(d), made);
         }},
        {"audio settings", "Audio Parameter Setting",
         [&] {
             auto d = std::make_unique<CAudioSetDlg>(context);
             const bool made = d->Create(IDD_AUDIO_SET, nullptr);
             return Keep(std::move(d), made);
         }},
        {"serial port", "Serial Port Settings",
         [&] {
             auto d = std::make_unique<CSerialPortSetDlg>(context, nullptr, folder.Settings());
             const bool made = d->Create(IDD_SERIAL_PORT_SET, nullptr);
             return Keep(std::move(d), made);
         }},
        {"cruise list", "Cruise Set",
         [&] {
             auto d = std::make_unique<CCruiseSetDlg>(ptz);
             const bool made = d->Create(IDD_CRUISE_SET, nullptr);
             return Keep(std::move(d), made);
         }},
        {"preset points", "Preset Points",
         [&] {
             auto d = std::make_unique<CPrePointSetDlg>(ptz);
             const bool made = d->Create(nullptr);
             return Keep(std::move(d), made);
         }},
        {"camera menu", "Menu Control",
         [&] {
             auto d = std::make_unique<CMenuControlDlg>(ptz);
             const bool made = d->Create(IDD_MENU_CONTROL, nullptr);
             return Keep(std::move(d), made);
         }},
        {"aux control", "AUX Control",
         [&] {
             auto d = std::make_unique<COtherOneDlg>(ptz);
             const bool made = d->Create(nullptr);
             return Keep(std::move(d), made);
         }},
        {"decoder states", "TV-Wall Device Status",
         [&] {
             auto d = std::make_unique<CMatrixDevStatusDlg>(nullptr, &context);
             const bool made = d->Create(nullptr);
             return Keep(std::move(d), made);
         }},
        {"alarm video matrix", "Alarm Video on the TV Wall",
         [&] {
             CAlarmMatrixSetDlg::Services s;
             s.translate = translate;
             auto d = std::make_unique<CAlarmMatrixSetDlg>(s);
             const bool made = d->Create(nullptr);
             return Keep(std::move(d), made);
         }},
        {"alarm video", "Alarm Video",
         [&] {
             auto d = std::make_unique<CAlarmVideoDlg>(nullptr, DefaultAlarmWindowServices(context, nullptr));
             const bool made = d->Create(nullptr);
             return Keep(std::move(d), made);
         }},
        {"alarm scheme", "Alarm Scheme",
         [&] {
             auto d = std::make_unique<CAlarmSchemeDlg>(DefaultAlarmConfigServices(context));
             const bool made = d->Create(nullptr);
             return Keep(std::move(d), made);
         }},
        {"monitor configuration", "Monitor Project",
         [&] {
             auto d = std::make_unique<CMonitorProjSetDlg>(nullptr, MonitorPageServices::Defaults(context));
             const bool made = d->Create(IDD_MONITOR_PROJ_SET, nullptr);
             return Keep(std::move(d), made);
         }},
        {"alarm link editor", "Alarm Link Task",
         [&] {
             auto d = std::make_unique<CMatrixAlarmLinkTaskSetDlg>(alarmLinks);
             const bool made = d->Create(IDD_MATRIX_ALARMLINK_EDITOR, nullptr);
             return Keep(std::move(d), made);
         }},
    };
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Made made = c.make();
        ASSERT_TRUE(made.created);
        CPopDlgFrame& dialog = *made.dialog;
        dialog.ShowWindow(SW_SHOW);
        qel::ui::ProcessPendingMessages(20);
        const std::string painted = dialog.TitleLabel().GetText();
        EXPECT_EQ(painted, c.shown);
        // A window with a name of its own is named as its frame reads, in the same language.
        const std::string name = dialog.GetWindowText();
        if (!name.empty())
            EXPECT_EQ(painted, translate(name)) << "window name " << name;
        std::string file = c.name;
        for (char& ch : file)
            ch = ch == ' ' ? '-' : ch;
        EXPECT_TRUE(qel::ui::SaveWindowImage(&dialog, std::string(QEL_SCREENSHOT_DIR) + "/caption-" + file + ".png"));
        dialog.DestroyWindow();
    }
}

}  // namespace
