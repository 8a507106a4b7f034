// The alarm configuration dialog and its global page offscreen, opened from the alarm scheme
// dialog over a real data store with scripted message boxes and file dialogs: the page's checks,
// the defaults of a new scheme, the sounds, what a failed new scheme leaves, Apply and Cancel,
// the documents in force and the 2003 record.
#include "client/alarmcfg/alarmconfigdlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QRect>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <utility>

#include "client/alarmcfg/alarmcfgtestsupport.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "ui/toolkit/testlayout.h"

namespace {

using qel::alarmcfg::testing::AlarmConfigFixture;

// A record's number and its kind are packed into one int, number times ten plus kind, so a
// comparison with records_ checks both at once: here 20030 plus LK_NOTIFY.
constexpr int kNotice2003 = 2003 * 10 + LK_NOTIFY;
// The room a button or a frame's title keeps around its words.
constexpr int kButtonMargins = 6;

// The helpers reach the configuration dialog through dlg_, the scheme dialog that owns the New and
// Modify commands, so a test enters it the way an operator does. Each test that uses them calls
// Open() first.
class AlarmConfigDialog : public AlarmConfigFixture {
protected:
    CAlarmConfigDlg& Config() { return dlg_->ConfigDialog(); }
    CAlarmGlobalPage& Page() { return Config().GlobalPage(); }
    // Starts a new scheme through the scheme dialog's own handler and then overwrites the name and
    // the stay time. The default stay of 5 passes the page's check, so a test that gives only a
    // name is about something else. Nothing is uploaded until the test saves or applies.
    void New(const std::string& name, const std::string& stay = "5")
    {
        dlg_->OnNewScheme();
        SetText(Page(), IDC_GLOBAL_NAME, name);
        SetText(Page(), IDC_GLOBAL_CURSOR_STAY, stay);
    }
    // OnModifyScheme() takes no argument, so the tree selection is what names the scheme to open
    // and has to be made first.
    void Modify(const std::string& name)
    {
        dlg_->Tree().SelectItem(TreeItem(name));
        dlg_->OnModifyScheme();
    }
    // Looks at the Qt line edit beneath the dialog control, because read-only is a property of
    // that widget. A control of another kind gives false.
    bool NameReadOnly()
    {
        auto* edit = qobject_cast<QLineEdit*>(Page().GetDlgItem(IDC_GLOBAL_NAME)->GetWidget());
        return edit != nullptr && edit->isReadOnly();
    }
    // Reads the sound path from the working document, not from the text field on the page. A
    // missing notice and a notice without a file both give the empty string.
    std::string FileOf(uint8_t type)
    {
        const AlarmNoticeEntry* entry = store_.m_alarmGlobalEdit.notices.Find(type);
        return entry != nullptr ? entry->file : "";
    }
};

TEST_F(AlarmConfigDialog, ANewSchemeGetsTheDefaultSoundsUnderTheProgramFolder)
{
    Open();
    New("Evening");
    EXPECT_EQ(Config().Tabs().GetItemCount(), 3);
    EXPECT_EQ(Config().Tabs().TabText(0), "Global Settings");  // "GlobalConfig" in the English set
    for (const GlobalSoundRow& row : GlobalSoundRows()) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(FileOf(row.type), folder_.Root() + row.defaultFile);
        // The path is checked on disk as well as by its text, since a default that names no
        // existing file would not play and, for motion detection, would stop the save.
        EXPECT_TRUE(std::filesystem::is_regular_file(FileOf(row.type)));
    }
    // A new scheme's name can be typed; the name of an existing scheme is locked, which the test
    // of the scheme in force checks.
    EXPECT_FALSE(NameReadOnly());
    EXPECT_EQ(Page().GetDlgItem(1252)->IsWindowVisible(), FALSE);  // the fiber row stays hidden
    EXPECT_EQ(Page().GetDlgItem(IDC_GLOBAL_MATRIX_SET)->IsWindowVisible(), FALSE);
}

TEST_F(AlarmConfigDialog, SwitchingASoundOnFillsAnEmptyFileWithItsDefault)
{
    Open();
    Modify("Day");
    ASSERT_TRUE(Config().IsWindowVisible());
    // Day starts with no file for this type, which is the condition for the default to be filled
    // in by the click below.
    EXPECT_EQ(FileOf(kAlarmVideoLost), "");
    EXPECT_FALSE(Checked(Page(), IDC_GLOBAL_SOUND_ALL));
    // The path field follows its switch: disabled while the sound is off, enabled once the click
    // on 1234 turns it on.
    EXPECT_EQ(Page().GetDlgItem(1243)->IsWindowEnabled(), FALSE);
    Click(Page(), 1234);
    EXPECT_EQ(FileOf(kAlarmVideoLost), folder_.Root() + "sound/lost.wav");
    EXPECT_EQ(Page().GetDlgItem(1243)->GetWindowText(), folder_.Root() + "sound/lost.wav");
    EXPECT_NE(Page().GetDlgItem(1243)->IsWindowEnabled(), FALSE);
    // "Sel All" switches the other four on and fills their files too.
    Click(Page(), IDC_GLOBAL_SOUND_ALL);
    // Video loss is left out of this list because the single click above already switched it on.
    // Fiber is checked separately below, as "Sel All" must leave it off.
    for (uint8_t type : {kAlarmMotionDetect, kAlarmExternal, kAlarmVideoShelter, kAlarmIntelligent})
        EXPECT_EQ(store_.m_alarmGlobalEdit.notices.Find(type)->sound, 1) << int(type);
    EXPECT_EQ(FileOf(kAlarmIntelligent), folder_.Root() + "sound/intel.wav");
    EXPECT_EQ(store_.m_alarmGlobalEdit.notices.Find(kAlarmFiber)->sound, 0);
    Click(Page(), 1233);  // one view box on: not all of them
    EXPECT_FALSE(Checked(Page(), IDC_GLOBAL_VIEW_ALL));
    // With one view box on and the rest off, the click has to turn the remaining ones on instead
    // of turning the one off. The intelligent notice stands for those not clicked singly.
    Click(Page(), IDC_GLOBAL_VIEW_ALL);
    EXPECT_EQ(store_.m_alarmGlobalEdit.notices.Find(kAlarmIntelligent)->view, 1);
    Click(Page(), IDC_GLOBAL_ALWAYS_FLASH);
    EXPECT_EQ(store_.m_alarmGlobalEdit.alarmAlwaysFlash, 1);
}

TEST_F(AlarmConfigDialog, ThePageChecksItsValuesBeforeAnUpload)
{
    // The stay time is in seconds and its limit is inclusive: 600, exactly ten minutes, is
    // uploaded and 601 is refused. The name cases separate an empty name from one made of spaces,
    // and the last one repeats the name of an existing scheme.
    const struct {
        const char* name;
        const char* stay;
        const char* message;  // nullptr: uploaded
    } cases[] = {
        {"Evening", "600", nullptr},
        {"Evening", "601", "In global config, alarm cursor stay time should be less than 10 minutes!"},
        {"Evening", "", "In global config, alarm cursor stay time can't be empty!"},
        {"", "5", "In global config, alarm scheme name can't be empty!"},
        {"   ", "5", "In global config, alarm scheme name can't be blank!"},
        {"Day", "5", "In global config, this alarm scheme name has exist!"},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.stay);
        // Every case is judged by its own uploads, so what the case before it sent has to go
        // first.
        uploads_.clear();
        New(c.name, c.stay);
        const int saved = Config().SaveScheme();
        EXPECT_EQ(saved, c.message == nullptr ? 1 : 0);
        EXPECT_EQ(Boxes(), c.message == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        // An upload entry reads "part:scheme". The id is 3 because Day and Night are already in
        // the list, and the order of the three entries matters because the vectors are compared in
        // sequence.
        if (c.message == nullptr) {
            // The global part first, then arming and linkage.
            EXPECT_EQ(uploads_, (std::vector<std::string>{"1:3", "2:3", "3:3"}));
            EXPECT_EQ(store_.GetSchemeAlarmGlobal(3)->alarmStay, 600);
            // The accepted scheme is taken out of the working list again, so that the next case,
            // which has the same name, meets the stay check and not the duplicate name check, and
            // the list below is Day and Night for every case.
            store_.m_alarmSchemeEdit.DeleteScheme(3);
        } else {
            EXPECT_TRUE(uploads_.empty());
            // Scheme id 0 means that the scheme has not been saved yet. A refused save must not
            // leave an id behind, or the next attempt would pass for a change to an existing
            // scheme.
            EXPECT_EQ(Config().SchemeId(), 0u);
        }
        // A refused new scheme leaves nothing in the working list.
        std::vector<std::string> names;
        // GetNextScheme() takes no position, so the walk's place is kept in the document itself.
        // Another walk started inside this loop would disturb it.
        for (AlarmSchemeInfo* s = store_.m_alarmSchemeEdit.GetFirstScheme(); s != nullptr;
             s = store_.m_alarmSchemeEdit.GetNextScheme())
            names.push_back(s->name);
        EXPECT_EQ(names, (std::vector<std::string>{"Day", "Night"}));
    }
}

// The same new scheme is saved three times: refused by the page, refused by the server, then
// accepted. A leftover from either failure would make the third attempt fail on a duplicate name.
TEST_F(AlarmConfigDialog, AFailedNewSchemeLeavesNoTraceSoItsNameCanBeSavedAgain)
{
    Open();
    New("Evening", "601");
    EXPECT_EQ(Config().SaveScheme(), 0);
    // From here the scripted upload answers 0, which the dialog takes as a refusal; the page's own
    // checks pass once the stay is set to 5.
    uploadResult_ = 0;
    SetText(Page(), IDC_GLOBAL_CURSOR_STAY, "5");
    EXPECT_EQ(Config().SaveScheme(), 0);  // the server refused it
    EXPECT_EQ(Config().SchemeId(), 0u);
    uploadResult_ = 1;
    // Boxes() hands over the messages gathered so far and empties the list. Dropping the ones from
    // the two refusals here lets the check after the last save see only that save's messages.
    Boxes();
    EXPECT_EQ(Config().SaveScheme(), 1);
    EXPECT_TRUE(Boxes().empty());
    ASSERT_NE(store_.m_alarmSchemeEdit.FindScheme(Config().SchemeId()), nullptr);
    EXPECT_EQ(store_.m_alarmSchemeEdit.FindScheme(Config().SchemeId())->name, "Evening");
    // FindScheme() returns one entry, so a second scheme with the same name would go unnoticed
    // there. Counting through the whole list catches it.
    int evenings = 0;
    for (AlarmSchemeInfo* s = store_.m_alarmSchemeEdit.GetFirstScheme(); s != nullptr;
         s = store_.m_alarmSchemeEdit.GetNextScheme())
        evenings += s->name == "Evening" ? 1 : 0;
    EXPECT_EQ(evenings, 1);
    // One record for three attempts: the two refused saves must not have written any.
    EXPECT_EQ(records_, std::vector<int>{kNotice2003});
}

TEST_F(AlarmConfigDialog, AMissingMotionSoundBlocksAndAMissingIntelligentOneDoesNot)
{
    Open();
    Modify("Day");
    // The program folder exists but this file does not, so what is tested is the lookup of the
    // file and not the form of the path.
    const std::string missing = folder_.Root() + "sound/none.wav";
    // The notice is changed in the working document directly, since the page's own controls would
    // fill in an existing default file when the sound is switched on.
    store_.m_alarmGlobalEdit.notices.Find(kAlarmIntelligent)->sound = 1;
    store_.m_alarmGlobalEdit.notices.Find(kAlarmIntelligent)->SetFile(missing.c_str());
    SetText(Page(), IDC_GLOBAL_CURSOR_STAY, "5");
    EXPECT_EQ(Config().SaveScheme(), 1);
    EXPECT_TRUE(Boxes().empty());
    store_.m_alarmGlobalEdit.notices.Find(kAlarmMotionDetect)->sound = 1;
    store_.m_alarmGlobalEdit.notices.Find(kAlarmMotionDetect)->SetFile(missing.c_str());
    // The first save was accepted and has left its uploads; without this the check that the
    // refused one sent nothing would fail.
    uploads_.clear();
    EXPECT_EQ(Config().SaveScheme(), 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"The sound file can not be found!"});
    // The sound check has to run before the first part is sent, or the server would hold half of a
    // refused scheme.
    EXPECT_TRUE(uploads_.empty());
    // An existing scheme stays in the list after a refusal.
    EXPECT_NE(store_.m_alarmSchemeEdit.FindScheme(1), nullptr);
}

// The documents name their sounds relative to the program folder ("sound/alarm.wav"): such a file
// is found there, not in the folder the program was started from.
TEST_F(AlarmConfigDialog, ARelativeSoundIsFoundInTheProgramFolder)
{
    Open();
    Modify("Day");
    std::filesystem::create_directories(folder_.Root() + "sound");
    // Four bytes are enough here, because the save asks whether the file can be found and does not
    // need a playable sound.
    std::ofstream(folder_.Root() + "sound/relative.wav") << "RIFF";
    store_.m_alarmGlobalEdit.notices.Find(kAlarmMotionDetect)->sound = 1;
    // The path is given with a backslash, so the lookup has to accept that separator as well as
    // put the program folder in front.
    store_.m_alarmGlobalEdit.notices.Find(kAlarmMotionDetect)->SetFile("sound\\relative.wav");
    SetText(Page(), IDC_GLOBAL_CURSOR_STAY, "5");
    EXPECT_EQ(Config().SaveScheme(), 1);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AlarmConfigDialog, ABrowsedSoundPathTooLongToKeepIsNotTaken)
{
    Open();
    Modify("Day");
    // Switches the motion sound on, which fills in its default file, so there is a known path for
    // the refused choice to leave in place.
    Click(Page(), 1232);
    const std::string kept = FileOf(kAlarmMotionDetect);
    // The scripted file dialog answers with these in turn, one for each click on 1247. The first
    // is 305 characters long, 1 + 300 + 4, and must be dropped whole instead of being cut to fit;
    // the second is an ordinary path and is taken.
    files_->paths = {"/" + std::string(300, 'a') + ".wav", folder_.Root() + "sound/cover.wav"};
    Click(Page(), 1247);
    EXPECT_EQ(FileOf(kAlarmMotionDetect), kept);
    Click(Page(), 1247);
    EXPECT_EQ(FileOf(kAlarmMotionDetect), folder_.Root() + "sound/cover.wav");
    EXPECT_EQ(Page().GetDlgItem(1242)->GetWindowText(), folder_.Root() + "sound/cover.wav");
}

TEST_F(AlarmConfigDialog, SavingTheSchemeInForceRefreshesTheDocumentsInForce)
{
    // Scheme 1, Day, is put in force before the dialogs open, so saving it has to reach the
    // documents in force, while saving Night later must not.
    inForce_.Set(1);
    Open();
    Modify("Day");
    EXPECT_EQ(Page().GetDlgItem(IDC_GLOBAL_CURSOR_STAY)->GetWindowText(), "10");
    EXPECT_TRUE(NameReadOnly());
    SetText(Page(), IDC_GLOBAL_CURSOR_STAY, "42");
    // This value is written behind the page's back into the working document. The save must not
    // carry it into the stored copy, where 0 is expected below.
    store_.m_alarmGlobalEdit.videoStay = 9;
    Config().OnApply();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Upload successfully!"});
    // Lets the messages queued by the save run before their effects, the map stop and the record,
    // are looked at.
    qel::ui::ProcessPendingMessages(20);
    EXPECT_EQ(mapStops_, 1);
    EXPECT_EQ(records_, std::vector<int>{kNotice2003});
    EXPECT_EQ(store_.GetSchemeAlarmGlobal(1)->videoStay, 0);
    store_.WithAlarmDocuments(
        [](const CDataCenter::AlarmDocuments& documents) { EXPECT_EQ(documents.global.alarmStay, 42); });
    // Another scheme: 2003 again, the documents in force stay.
    Config().SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    Modify("Night");
    SetText(Page(), IDC_GLOBAL_CURSOR_STAY, "7");
    // OK saves like Apply and then closes the dialog. Night is not in force, so the map stop count
    // stays at 1 and the stay in force remains 42, while a second 2003 record is written.
    Config().SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    qel::ui::ProcessPendingMessages(20);
    EXPECT_FALSE(Config().IsWindowVisible());
    EXPECT_EQ(mapStops_, 1);
    EXPECT_EQ(records_, (std::vector<int>{kNotice2003, kNotice2003}));
    store_.WithAlarmDocuments(
        [](const CDataCenter::AlarmDocuments& documents) { EXPECT_EQ(documents.global.alarmStay, 42); });
}

TEST_F(AlarmConfigDialog, CancelAfterApplyKeepsTheNewScheme)
{
    Open();
    New("Evening");
    Config().OnApply();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Upload successfully!"});
    // Drops what Apply sent, so that the list checked below holds just what closing the dialog
    // causes.
    uploads_.clear();
    Config().SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(TreeNames(), (std::vector<std::string>{"Day", "Night", "Evening"}));
    // Three schemes and one further entry: the period boxes have to be refilled with the new
    // scheme although the dialog was closed with Cancel.
    EXPECT_EQ(dlg_->PeriodBox(0).GetCount(), 4);
    EXPECT_TRUE(dlg_->Modified());
    // The new scheme's own parts went up with Apply. Closing sends one more entry, part 4, which
    // goes with scheme id 0.
    EXPECT_EQ(uploads_, std::vector<std::string>{"4:0"});
    // A new scheme closed without a save leaves nothing.
    New("Late");
    Config().SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(TreeNames(), (std::vector<std::string>{"Day", "Night", "Evening"}));
}

TEST_F(AlarmConfigDialog, AReconnectionReloadsThePagesAndClosesTheMatrixDialog)
{
    Open();
    Modify("Day");
    // No matrix dialog has been opened here, and closing must cope with that and return 0.
    EXPECT_EQ(Config().GlobalPage().CloseMatrixDialog(), 0);
    // An edit that was never saved: the reload after the notification has to put the stored 10
    // back in its place, without asking the operator.
    SetText(Page(), IDC_GLOBAL_CURSOR_STAY, "99");
    EXPECT_EQ(dlg_->OnLogicNotify(2), 0);
    EXPECT_EQ(Page().GetDlgItem(IDC_GLOBAL_CURSOR_STAY)->GetWindowText(), "10");
    EXPECT_TRUE(Boxes().empty());
    const AlarmConfigServices services = Services();
    // This dialog has no window yet. A notification that reaches it must be turned down with -1
    // before any page is touched.
    CAlarmConfigDlg unmade(services, nullptr);
    EXPECT_EQ(unmade.OnLogicNotify(2), -1);
}

// Every control a page shows lies inside the tab control and the dialog, so a person reaches the
// linkage page's Modify buttons and the arming page's right-hand columns.
TEST_F(AlarmConfigDialog, EveryPageFitsInsideTheTabControl)
{
    Open();
    New("Evening");
    QWidget* dialog = Config().GetWidget();
    QWidget* tabs = Config().Tabs().GetWidget();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(tabs, nullptr);
    // The tab control's rectangle is converted to the dialog's coordinates, and so is each
    // control's below, because positions relative to different parents can't be compared.
    const QRect tabArea(tabs->mapTo(dialog, QPoint(0, 0)), tabs->size());
    EXPECT_TRUE(dialog->rect().contains(tabArea));
    CDialog* const pages[] = {&Config().GlobalPage(), &Config().EnablePage(), &Config().LinkPage()};
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        // The page has to be the selected one before it is measured, as its controls are laid out
        // and shown for that tab.
        Config().SelectTab(index);
        QWidget* page = pages[index]->GetWidget();
        ASSERT_NE(page, nullptr);
        // Direct children only: the inner widgets of a combo box or a tree belong to their control
        // and are covered by its rectangle.
        for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // isHidden() tells whether the control itself was hidden, whatever its parents are, so
            // the controls a template holds without showing are passed over.
            if (control->isHidden())
                continue;
            const QRect place(control->mapTo(dialog, QPoint(0, 0)), control->size());
            EXPECT_TRUE(tabArea.contains(place))
                << control->metaObject()->className() << " " << control->objectName().toStdString() << " at "
                << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
        }
    }
    for (UINT id : {UINT(IDC_CONFIG_APPLY), UINT(IDOK), UINT(IDCANCEL)}) {
        QWidget* button = Config().GetDlgItem(static_cast<int>(id))->GetWidget();
        const QRect place(button->mapTo(dialog, QPoint(0, 0)), button->size());
        EXPECT_TRUE(dialog->rect().contains(place));
        // The three buttons are shared by the tabs, so no page may cover them: they lie inside the
        // dialog but outside the tab area.
        EXPECT_FALSE(place.intersects(tabArea));
    }
}

// What the operator reads on each page in the English set: every box, button, label and frame
// shows its words whole (a tick box as wide as its box and words take), no frame wears a stray
// mnemonic, and every tick box stands out from the dark ground, ticked or not.
TEST_F(AlarmConfigDialog, EveryPageReadsWholeAndItsTickBoxesStandOut)
{
    Open();
    New("Evening");
    CDialog* const pages[] = {&Config().GlobalPage(), &Config().EnablePage(), &Config().LinkPage()};
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        Config().SelectTab(index);
        qel::ui::ProcessPendingMessages(20);
        QWidget* page = pages[index]->GetWidget();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(qel::toolkit::testing::CutLabels(*pages[index]), std::vector<std::string>{});
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(page))
                continue;
            const QString text = button->text();
            SCOPED_TRACE(text.toStdString());
            EXPECT_FALSE(text.contains('&'));
            auto* box = qobject_cast<QCheckBox*>(button);
            // A tick box also needs room for its box and the gap beside it, which its size hint
            // includes. For other buttons the width of the words plus kButtonMargins is the
            // measure.
            const int needed = box != nullptr ? box->sizeHint().width()
                                              : button->fontMetrics().horizontalAdvance(text) + kButtonMargins;
            EXPECT_LE(needed, button->width());
            if (box == nullptr)
                continue;
            CWnd* tick = CWnd::FromWidget(box);
            ASSERT_NE(tick, nullptr);
            // Both states are tried on the live box, so its own state is kept and put back, and
            // the checks that follow see the page as it was opened.
            const Qt::CheckState was = box->checkState();
            for (Qt::CheckState state : {Qt::Unchecked, Qt::Checked}) {
                box->setCheckState(state);
                EXPECT_GE(qel::bars::testing::CheckBoxContrast(*tick), 128) << "ticked " << (state == Qt::Checked);
            }
            box->setCheckState(was);
        }
        for (QGroupBox* frame : page->findChildren<QGroupBox*>()) {
            if (!frame->isVisibleTo(page))
                continue;
            SCOPED_TRACE(frame->title().toStdString());
            EXPECT_FALSE(frame->title().contains('&'));
            EXPECT_LE(frame->fontMetrics().horizontalAdvance(frame->title()) + kButtonMargins, frame->width());
        }
    }
}

// Review pictures of the scheme list with its periods and of the global page.
TEST_F(AlarmConfigDialog, ScreenshotsOfTheSchemeDialogAndTheGlobalPage)
{
    // The periods are written into the documents in force before Open(), so the dialog shows them
    // from the start. Together they cover the day: 8:00 to 17:59 with scheme 1, 18:00 to 23:59 and
    // 0:00 to 7:59 with scheme 2.
    store_.WithAlarmDocuments([](const CDataCenter::AlarmDocuments& inForce) {
        *inForce.scheme.GetPeriod(0) = AlarmSchemePeriod{8, 0, 17, 59, 1};
        *inForce.scheme.GetPeriod(1) = AlarmSchemePeriod{18, 0, 23, 59, 2};
        *inForce.scheme.GetPeriod(2) = AlarmSchemePeriod{0, 0, 7, 59, 2};
    });
    Open();
    // Creates the folder with any missing parents; the image files can't be written without it.
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    qel::ui::ProcessPendingMessages(100);
    EXPECT_TRUE(qel::ui::SaveWindowImage(dlg_.get(), std::string(QEL_SCREENSHOT_DIR) + "/alarm-scheme-dialog.png"));
    New("Evening");
    Click(Page(), 1232);
    Click(Page(), 1257);
    Click(Page(), 1233);
    Click(Page(), IDC_GLOBAL_AUTO_WINDOW);
    qel::ui::ProcessPendingMessages(100);
    EXPECT_TRUE(qel::ui::SaveWindowImage(&Config(), std::string(QEL_SCREENSHOT_DIR) + "/alarm-config-global.png"));
}

}  // namespace

namespace {

// The program's services carry AlarmMaxWindows and HideNoDeviceOrg from the context's
// configuration to the pages and the matrix dialog, as the configuration says at the time.
TEST_F(AlarmConfigDialog, TheProgramsServicesReadTheWindowLimitAndTheEmptyDepartmentsSetting)
{
    CClientConfig& config = folder_.Context().Config();
    const AlarmConfigServices program = DefaultAlarmConfigServices(folder_.Context());
    const AlarmPageServices pages = program.Pages();
    // The services are made once, before the loop, and the configuration changes twice after that.
    // Values copied when they were made would fail here. The first pair, 4 and 1, also differs
    // from the defaults, so defaults can't pass for the configuration.
    for (const auto& [limit, hide] : {std::pair{4, 1}, std::pair{9, 0}}) {
        config.SetAlarmMaxWindows(limit);
        config.SetHideNoDeviceOrg(hide);
        EXPECT_EQ(pages.MaxWindows(), limit);
        EXPECT_EQ(program.matrix.MaxWindows(), limit);
        EXPECT_EQ(pages.HideEmptyDepartments(), hide != 0);
        EXPECT_EQ(program.matrix.HideEmptyDepartments(), hide != 0);
    }
    // Services made without a context (a test's) keep the setting's defaults.
    EXPECT_EQ(AlarmPageServices{}.MaxWindows(), 9);
    EXPECT_FALSE(AlarmPageServices{}.HideEmptyDepartments());
}

}  // namespace
