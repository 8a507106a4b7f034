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

// Builds skinned pop-up dialogs one after another and compares the caption each one paints with a
// fixed English string. A table of cases pairs a label and the expected words with a factory, and
// the factories go through one of two helpers that create the window and hand back the dialog with
// the outcome. One loop runs each factory, shows the window, pumps messages, reads the title
// label, checks the window name, saves an image and destroys the window. The factories capture the
// test's folder, translator and service objects by reference, so those must outlive the loop.
struct Made {
    std::unique_ptr<CPopDlgFrame> dialog;
    bool created = false;
};

// Made from its template, or (for the dialogs that know their own) with its own Create.
template <typename Dialog>
Made FromTemplate(std::unique_ptr<Dialog> dialog, UINT templateId)
{
    // Create runs before the pointer is moved into the result, since after the move the local
    // pointer is empty. The dialog is returned even when creation fails, leaving the caller to
    // test the flag.
    const bool created = dialog->Create(templateId, nullptr) != FALSE;
    return Made{std::move(dialog), created};
}

// For dialogs whose Create takes only a parent; Dialog must derive from CPopDlgFrame for the
// pointer to convert into the result.
template <typename Dialog>
Made OwnCreate(std::unique_ptr<Dialog> dialog)
{
    const bool created = dialog->Create(nullptr) != FALSE;
    return Made{std::move(dialog), created};
}

struct Case {
    // Serves as the failure trace and, with spaces replaced, as the image's file name, so it has
    // to be unique and usable in a path.
    const char* name;
    // Compared exactly, so case and punctuation count, as in "TV-Wall Device Status".
    const char* shown;  // the English set's words for the dialog's title
    // Construction waits until the loop calls this, so each dialog is made and gone before the
    // next one is built.
    std::function<Made()> make;
};

TEST(DialogCaptions, EachPaintsTheLanguageSetsWordsForItsTitle)
{
    // Declared first and so destroyed last, after the translator, the services and the case table
    // built from its context.
    ProgramFolder folder;
    const ClientContext& context = folder.Context();
    const Translator translate(context);
    // Lives outside the table because the change password dialog is given it after its factory has
    // been entered, and uses it beyond the factory's return.
    RecordingHost host;
    // The dialogs that keep a reference to their services have them for the whole test.
    PtzDialogServices ptz;
    ptz.translate = translate;
    const MatrixAlarmLinkServices alarmLinks = MatrixAlarmLinkServices::Defaults(context);

    const Case cases[] = {
        {"local settings", "Local Set",
         [&] { return FromTemplate(std::make_unique<CLocalSetDlgNew>(context), CStepDialog::kTemplateId); }},
        {"record list", "File List",
         [&] {
             RecordListHost h;
             h.translate = translate;
             return OwnCreate(std::make_unique<CPlaybackRecListDlg>(h));
         }},
        {"video tagging", "Video Tagging",
         [&] {
             TaggingHost h;
             h.translate = translate;
             // The pointer stays good after this factory returns, because the context belongs to
             // the test and not to the lambda.
             h.context = &context;
             return FromTemplate(std::make_unique<CPlaybackTaggingVideoDlg>(h, nullptr, 0, -1, 0),
                                 IDD_PLAYBACK_TAGGING);
         }},
        {"e-map", "Electronic Map",
         [&] {
             EMapServices s;
             s.translate = translate;
             return OwnCreate(std::make_unique<CElectricMapDlg>(nullptr, std::move(s)));
         }},
        {"picture query", "Picture Query",
         [&] {
             return OwnCreate(std::make_unique<CPicQueryDlg>(nullptr, CPicQueryDlg::DefaultServices(context, nullptr)));
         }},
        {"picture manager", "Picture Manager",
         [&] {
             return FromTemplate(
                 std::make_unique<CPictureManagerDlg>(nullptr, CPictureManagerDlg::DefaultServices(context)),
                 IDD_PICTURE_MANAGER);
         }},
        {"change password", "Change Password",
         [&] { return FromTemplate(std::make_unique<CModifyPasswordDlg>(host, translate), IDD_MODIFY_PASSWORD); }},
        {"audio settings", "Audio Parameter Setting",
         [&] { return FromTemplate(std::make_unique<CAudioSetDlg>(context), IDD_AUDIO_SET); }},
        {"serial port", "Serial Port Settings",
         [&] {
             return FromTemplate(std::make_unique<CSerialPortSetDlg>(context, nullptr, folder.Settings()),
                                 IDD_SERIAL_PORT_SET);
         }},
        {"cruise list", "Cruise Set",
         [&] { return FromTemplate(std::make_unique<CCruiseSetDlg>(ptz), IDD_CRUISE_SET); }},
        {"preset points", "Preset Points", [&] { return OwnCreate(std::make_unique<CPrePointSetDlg>(ptz)); }},
        {"camera menu", "Menu Control",
         [&] { return FromTemplate(std::make_unique<CMenuControlDlg>(ptz), IDD_MENU_CONTROL); }},
        {"aux control", "AUX Control", [&] { return OwnCreate(std::make_unique<COtherOneDlg>(ptz)); }},
        {"decoder states", "TV-Wall Device Status",
         [&] { return OwnCreate(std::make_unique<CMatrixDevStatusDlg>(nullptr, &context)); }},
        {"alarm video matrix", "Alarm Video on the TV Wall",
         [&] {
             CAlarmMatrixSetDlg::Services s;
             s.translate = translate;
             return OwnCreate(std::make_unique<CAlarmMatrixSetDlg>(s));
         }},
        {"alarm video", "Alarm Video",
         [&] {
             return OwnCreate(std::make_unique<CAlarmVideoDlg>(nullptr, DefaultAlarmWindowServices(context, nullptr)));
         }},
        {"alarm scheme", "Alarm Scheme",
         [&] { return OwnCreate(std::make_unique<CAlarmSchemeDlg>(DefaultAlarmConfigServices(context))); }},
        {"monitor configuration", "Monitor Project",
         [&] {
             return FromTemplate(std::make_unique<CMonitorProjSetDlg>(nullptr, MonitorPageServices::Defaults(context)),
                                 IDD_MONITOR_PROJ_SET);
         }},
        {"alarm link editor", "Alarm Link Task",
         [&] {
             return FromTemplate(std::make_unique<CMatrixAlarmLinkTaskSetDlg>(alarmLinks), IDD_MATRIX_ALARMLINK_EDITOR);
         }},
    };
    // Creates missing parent folders too and succeeds if the folder exists. The result is not
    // checked here; a folder that cannot be made shows up as a failed image save.
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Made made = c.make();
        // A failed creation ends the whole test, so later cases do not run; the checks below are
        // mostly EXPECTs, which let the remaining dialogs be tried.
        ASSERT_TRUE(made.created);
        CPopDlgFrame& dialog = *made.dialog;
        dialog.ShowWindow(SW_SHOW);
        // Lets queued window messages, painting among them, be handled before the caption is read
        // and the image taken.
        qel::ui::ProcessPendingMessages(20);
        const std::string painted = dialog.TitleLabel().GetText();
        EXPECT_EQ(painted, c.shown);
        // A window with a name of its own is named as its frame reads, in the same language.
        const std::string name = dialog.GetWindowText();
        // A dialog without a window name is checked on its label alone.
        if (!name.empty())
            EXPECT_EQ(painted, translate(name)) << "window name " << name;
        std::string file = c.name;
        // Spaces become hyphens: "alarm video matrix" is saved as caption-alarm-video-matrix.png,
        // while "e-map" stays as it is.
        for (char& ch : file)
            ch = ch == ' ' ? '-' : ch;
        EXPECT_TRUE(qel::ui::SaveWindowImage(&dialog, std::string(QEL_SCREENSHOT_DIR) + "/caption-" + file + ".png"));
        // The window goes first, while its dialog object is still alive; the object itself is
        // freed when made leaves scope at the end of the pass.
        dialog.DestroyWindow();
    }
}

}  // namespace
