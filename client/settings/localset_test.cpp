// The local settings sheet: its pages and steps, the values each page reads and writes with the
// exact texts of its checks, Resume from the defaults file, and the review pictures of every page.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "client/services/bartestsupport.h"
#include "client/settings/localsetdlg.h"
#include "client/shell/clientconfig.h"
#include "platform/win/profile.h"
#include "ui/toolkit/skinpalette.h"

namespace {

using qel::bars::testing::ProgramFolder;
using qel::bars::testing::ScreenshotPath;

// Opens a sheet on a program folder of its own, with hooks that record what the sheet asks for
// instead of doing it. The hooks capture this, so the fixture has to stay where it was built. The
// sheet is declared last and so destroyed first, while the folder and the vectors its hooks write
// to still exist.
struct SheetFixture {
    ProgramFolder folder;
    std::vector<bool> autostart;
    // What hasAutostart answers. The start page asks when the sheet is created, so setting this
    // afterwards does not move the tick box already shown.
    bool autostartNow = false;
    std::vector<int> syncTimes;
    std::vector<std::string> picturePaths;
    std::unique_ptr<CLocalSetDlgNew> sheet;

    // The configuration is set before the sheet is made, because the pages read it while they are
    // created: primary decides whether the visitor page is added, recordFolder is shown in
    // preference to the key, and divisionInForce is the layout shown when the file has none.
    explicit SheetFixture(const std::string& settings = "", bool primary = true, const std::string& recordFolder = "",
                          int divisionInForce = 1)
        : folder(settings)
    {
        folder.Context().Config().SetDivisionScreen(divisionInForce);
        folder.Context().Config().SetPrimaryDomain(primary ? 1 : 0);
        folder.Context().Config().SetRecordPath(recordFolder);
        // The two audio hooks stay empty, so the sheet supplies its own, which read and write the
        // key in the settings file.
        LocalSetHooks hooks;
        hooks.hasAutostart = [this] { return autostartNow; };
        hooks.setAutostart = [this](bool on) {
            autostart.push_back(on);
            autostartNow = on;
        };
        hooks.setSyncTime = [this](int v) { syncTimes.push_back(v); };
        hooks.setPicturePath = [this](const std::string& p) { picturePaths.push_back(p); };
        sheet = std::make_unique<CLocalSetDlgNew>(folder.Context(), nullptr, hooks);
        EXPECT_TRUE(sheet->Create(CStepDialog::kTemplateId, nullptr));
        qel::ui::ProcessPendingMessages(20);
    }
    // Reads the settings file and not the configuration, so a check through Key proves that a
    // value was written out, while checks on Config() prove that it also took effect.
    std::string Key(const char* key) const { return qel::profile::ReadString(folder.Settings(), "LocalSet", key); }
    // Stands for a click on one of the sheet's own buttons. Controls inside a page need the
    // message sent to that page, as the stream and path tests do.
    void Command(UINT id)
    {
        sheet->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        qel::ui::ProcessPendingMessages(20);
    }
    CWnd* Item(CWnd& page, UINT id) { return page.GetDlgItem(static_cast<int>(id)); }
};

// Without the primary domain the visitor page is left out, so six of the seven pages remain and
// "Other Parameter" moves up to index 5. Five steps forward reach it, where Next is disabled, and
// one step back gives 4.
TEST(LocalSettings, PagesAndStepsWithoutThePrimaryDomain)
{
    SheetFixture f("", false);
    ASSERT_EQ(f.sheet->Pages().size(), 6u);
    std::string sixth;
    f.sheet->PageList().GetText(5, sixth);
    EXPECT_EQ(sixth, "Other Parameter");
    EXPECT_EQ(f.sheet->CurrentPage(), 0);
    EXPECT_FALSE(f.sheet->GetDlgItem(IDC_STEP_LAST)->IsWindowEnabled());
    EXPECT_TRUE(f.sheet->GetDlgItem(IDC_STEP_NEXT)->IsWindowEnabled());
    EXPECT_EQ(f.sheet->GetDlgItem(IDC_STEP_TITLE)->GetWindowText(), "Start Parameter");
    for (int i = 0; i < 5; ++i)
        f.Command(IDC_STEP_NEXT);
    EXPECT_EQ(f.sheet->CurrentPage(), 5);
    EXPECT_FALSE(f.sheet->GetDlgItem(IDC_STEP_NEXT)->IsWindowEnabled());
    EXPECT_TRUE(f.sheet->GetDlgItem(IDC_STEP_LAST)->IsWindowEnabled());
    f.Command(IDC_STEP_LAST);
    EXPECT_EQ(f.sheet->CurrentPage(), 4);
    int visible = 0;
    for (CMyDlgFrame* page : f.sheet->Pages())
        visible += page->IsWindowVisible() ? 1 : 0;
    // At most one page and not exactly one: the fixture does not show the sheet itself, and under
    // Win32 rules a child counts as visible only when its parents are.
    EXPECT_LE(visible, 1);
    // The rows are 30 high: y 31 falls in the second row, index 1, while y 185 lies below the
    // sixth row, which ends at 180, and hits nothing.
    EXPECT_EQ(f.sheet->PageList().ItemFromPoint(POINT{10, 31}), 1);
    EXPECT_EQ(f.sheet->PageList().ItemFromPoint(POINT{10, 6 * 30 + 5}), -1);
}

// Takes one value below the range and one above it. The save is not refused: the page shows one
// message, puts 30 in the edit box and carries on, so the box, the key and the configuration have
// to agree afterwards.
TEST(LocalSettings, AnOutOfRangePtzTimeOutIsWrittenAsThirty)
{
    for (const char* typed : {"0", "5000"}) {
        SheetFixture f;
        CLocalSetOther& other = f.sheet->m_other;
        f.Item(other, 1509)->SetWindowText(typed);
        f.Command(IDC_STEP_SAVE);
        // Counts the boxes with this text instead of looking at the last one, so that a message
        // shown twice in one save fails the test.
        int shown = 0;
        for (const auto& q : f.folder.Boxes().questions)
            if (q.text == "The value is not valid,resume the default value!") {
                ++shown;
                EXPECT_EQ(q.type, MB_ICONEXCLAMATION);
                EXPECT_EQ(q.caption, "System Prompt");
            }
        EXPECT_EQ(shown, 1) << typed;
        EXPECT_EQ(f.Key("PTZTimeout"), "30");
        EXPECT_EQ(f.Item(other, 1509)->GetWindowText(), "30");
        EXPECT_EQ(f.folder.Context().Config().PtzTimeout(), 30);
    }
}

// The start layout shown is the one the grid starts with: the file's value, or when the file has
// none the configuration's (16 by default); Save then writes what was in force.
// The page titles read on the list's light blue whatever the skin: the default set's light font
// colour is darkened, a dark one kept.
TEST(LocalSettings, ThePageTitlesReadOnTheirLightBlue)
{
    const QColor back = qel::ui::ToQColor(CSelectListBox::kBackColor);
    const COLORREF light = RGB(230, 234, 240);
    // Shows first that this colour is too faint on the list's ground. Without that, the next check
    // could pass even if TextColor changed nothing.
    EXPECT_LT(qel::toolkit::ContrastRatio(qel::ui::ToQColor(light), back), 4.5);
    EXPECT_GE(qel::toolkit::ContrastRatio(qel::ui::ToQColor(CSelectListBox::TextColor(light)), back), 4.5);
    EXPECT_EQ(CSelectListBox::TextColor(RGB(0, 0, 0)), RGB(0, 0, 0));
    EXPECT_EQ(CSelectListBox::TextColor(RGB(20, 30, 60)), RGB(20, 30, 60));
}

// Each page title, selected in the bold font or not, is drawn whole and starts where the others
// start, as the list draws it: the ink of its row spans the title's full width.
TEST(LocalSettings, EveryPageTitleShowsWholeWhereTheOthersStart)
{
    SheetFixture f;
    f.sheet->ShowWindow(SW_SHOW);
    auto* list = qobject_cast<QListWidget*>(f.sheet->PageList().GetWidget());
    ASSERT_NE(list, nullptr);
    const QColor back = qel::ui::ToQColor(CSelectListBox::kBackColor);
    // A pixel counts as ink when its three channel differences from the ground add up to more than
    // 120. A difference of 40 in each channel gives exactly 120 and is left out, 41 gives 123 and
    // counts, so faint edge pixels do not widen the measured text.
    const auto ink = [&back](QRgb pixel) {
        const QColor c(pixel);
        return std::abs(c.red() - back.red()) + std::abs(c.green() - back.green()) + std::abs(c.blue() - back.blue()) >
               120;
    };
    // Each row is measured again for each selection, since selecting a row changes the font it is
    // drawn in and could cut or shift its title.
    for (int selected = 0; selected < list->count(); ++selected) {
        f.sheet->PageList().SelectItem(selected);
        qel::ui::ProcessPendingMessages(20);
        const QImage picture = list->grab().toImage();
        for (int row = 0; row < list->count(); ++row) {
            const QString title = list->item(row)->text();
            SCOPED_TRACE(title.toStdString() + (row == selected ? " selected" : ""));
            // The row's middle, inside its frame.
            const QRect band = list->visualItemRect(list->item(row)).adjusted(2, 6, -2, -6);
            // These start values form an empty range: a row without ink keeps right at -1, below
            // left, and stops at the ASSERT_GE instead of giving a meaningless width.
            int left = picture.width(), right = -1;
            for (int y = band.top(); y <= band.bottom(); ++y)
                for (int x = band.left(); x <= band.right(); ++x)
                    if (ink(picture.pixel(x, y))) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            ASSERT_GE(right, left);
            EXPECT_NEAR(left, CSelectListBox::kTextLeft, 4);
            // The width is taken in the row's own font, so a selected row is held to its wider
            // bold text. The advance includes blank space at the sides of the letters, hence the 4
            // pixels of slack: a title with an advance of 100 needs its ink to span at least 96.
            EXPECT_GE(right - left + 4, QFontMetrics(list->item(row)->font()).horizontalAdvance(title));
        }
    }
}

TEST(LocalSettings, TheStartScreenShowsTheLayoutInForce)
{
    // The first four rows have no DivisionScreen key, so the layout in force decides. A layout of
    // 2 is not in the list and shows the largest entry that does not exceed it, "1". In the last
    // row the key's 4 wins over the 16 in force.
    struct Case {
        const char* settings;
        int inForce;
        const char* shown;
    } cases[] = {
        {"[LocalSet]\nStreamType=2\n", 16, "16"},    {"[LocalSet]\nStreamType=2\n", 9, "9"},
        {"[LocalSet]\nStreamType=2\n", 1, "1"},      {"[LocalSet]\nStreamType=2\n", 2, "1"},
        {"[LocalSet]\nDivisionScreen=4\n", 16, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " in force " + std::to_string(c.inForce));
        SheetFixture f(c.settings, true, "", c.inForce);
        EXPECT_EQ(f.Item(f.sheet->m_startParam, 1098)->GetWindowText(), c.shown);
        f.Command(IDC_STEP_SAVE);
        EXPECT_EQ(f.Key("DivisionScreen"), c.shown);
    }
}

// Follows one save through the pages: some values are changed in the controls, the others are left
// as read, and both kinds must arrive in the file. The configuration and the hooks are checked
// too, since they carry what must work before the next start.
TEST(LocalSettings, SavingWritesEveryPageAndAppliesWhatTakesEffectAtOnce)
{
    SheetFixture f("[LocalSet]\nStreamType=2\nPictureType=0\nSyncTime=1\nMediaTransProto=2\n");
    // "DivisionScreen" is absent: the combo shows the layout in force, here 1.
    EXPECT_EQ(f.Item(f.sheet->m_startParam, 1098)->GetWindowText(), "1");
    // The key holds the list index plus one, so 2 is the second entry. The transport key on the
    // next line holds the index itself, where 2 is the third entry.
    EXPECT_EQ(f.Item(f.sheet->m_streamType, 1494)->GetWindowText(), "Accessory");
    EXPECT_EQ(f.Item(f.sheet->m_mediaTrans, 1418)->GetWindowText(), "TCP");
    dynamic_cast<CButton*>(f.Item(f.sheet->m_startParam, 1014))->SetCheck(1);
    dynamic_cast<CButton*>(f.Item(f.sheet->m_startParam, 1019))->SetCheck(1);
    dynamic_cast<CButton*>(f.Item(f.sheet->m_startParam, 1016))->SetCheck(0);
    f.Item(f.sheet->m_pathSet, 1101)->SetWindowText("/srv/pictures");
    f.Item(f.sheet->m_other, 1509)->SetWindowText("120");
    f.Command(IDC_STEP_SAVE);
    // 120 lies within 1 to 3600, so the save asks and reports nothing.
    EXPECT_TRUE(f.folder.Boxes().questions.empty());
    EXPECT_EQ(f.Key("DivisionScreen"), "1");
    EXPECT_EQ(f.Key("Minimize"), "1");
    EXPECT_EQ(f.Key("SyncTime"), "0");
    EXPECT_EQ(f.syncTimes, std::vector<int>{1});  // the store keeps the flag read at opening
    EXPECT_EQ(f.autostart, std::vector<bool>{true});
    EXPECT_EQ(f.Key("MediaTransProto"), "2");
    EXPECT_EQ(f.Key("StreamType"), "2");
    EXPECT_EQ(f.Key("AutoStreamByWnd"), "0");
    EXPECT_EQ(f.Key("PicturePath"), "/srv/pictures");
    // Neither the configuration nor the file named a record folder, so the page showed the program
    // folder's default and the save writes it out in full.
    EXPECT_EQ(f.Key("RecordPath"), f.folder.Root() + "Record");
    EXPECT_EQ(f.Key("PictureType"), "0");
    EXPECT_EQ(f.Key("PTZTimeout"), "120");
    // The key was absent, which reads as 1. The default hook writes when the key is missing, so
    // the value now stands in the file.
    EXPECT_EQ(f.Key("AutoAudioFormat"), "1");
    EXPECT_EQ(f.Key("Visitor"), "0");
    EXPECT_EQ(f.picturePaths, std::vector<std::string>{"/srv/pictures"});
    CClientConfig* config = &f.folder.Context().Config();
    EXPECT_EQ(config->StreamType(), 2);
    EXPECT_EQ(config->PicturePath(), "/srv/pictures");
    EXPECT_EQ(config->KeptPictureType(), 0);
    EXPECT_EQ(config->PtzTimeout(), 120);
    // Unchecking the start with the session removes it.
    SheetFixture g;
    // Set after the sheet was created, so the box is still empty. The save passes on the state of
    // the box without comparing it with the current one, and the hook receives false.
    g.autostartNow = true;
    g.Command(IDC_STEP_SAVE);
    EXPECT_EQ(g.autostart, std::vector<bool>{false});
}

// Uses the sheet without test hooks, so the real autostart entry is written, recognised and
// removed. Each sheet has its own block: a new one reads the entry afresh, which shows that the
// state lives in the entry and not in the sheet.
TEST(LocalSettings, TheStartWithTheSessionIsTheAutostartEntryOfThisProgram)
{
    ProgramFolder folder;
    const std::string config = folder.Root() + "xdg";
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because setenv may invalidate what getenv returned. Afterwards the old
    // pointer only tells whether the variable was set at all.
    const std::string saved = old ? old : "";
    // Moves the session's configuration folder into the test's own, so that the entries of the
    // user running the test are left alone.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string entry = config + "/autostart/QelClient.desktop";
    {
        CLocalSetDlgNew sheet(folder.Context());  // the hooks' defaults
        ASSERT_TRUE(sheet.Create(CStepDialog::kTemplateId, nullptr));
        auto* box = dynamic_cast<CButton*>(sheet.m_startParam.GetDlgItem(1014));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetCheck(), 0);
        box->SetCheck(1);
        sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STEP_SAVE, BN_CLICKED), 0);
    }
    EXPECT_TRUE(std::filesystem::exists(entry));
    {
        CLocalSetDlgNew sheet(folder.Context());
        ASSERT_TRUE(sheet.Create(CStepDialog::kTemplateId, nullptr));
        auto* box = dynamic_cast<CButton*>(sheet.m_startParam.GetDlgItem(1014));
        EXPECT_EQ(box->GetCheck(), 1);  // the entry starts this program
        box->SetCheck(0);
        sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_STEP_SAVE, BN_CLICKED), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(entry));
    // The entry has the same name but starts a program at another path. The page compares the
    // whole path in the Exec line, so the box must stay empty.
    folder.Dir().Write("xdg/autostart/QelClient.desktop", "[Desktop Entry]\nExec=/opt/other/QelClient\n");
    {
        CLocalSetDlgNew sheet(folder.Context());  // an entry of another program is not ours
        ASSERT_TRUE(sheet.Create(CStepDialog::kTemplateId, nullptr));
        EXPECT_EQ(dynamic_cast<CButton*>(sheet.m_startParam.GetDlgItem(1014))->GetCheck(), 0);
    }
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// The two boxes behave as one choice, and the stream list can be used only while the default
// stream is chosen.
TEST(LocalSettings, TheStreamChoicesAreAPairAndTheComboFollows)
{
    SheetFixture f;
    CLocalSetStreamType& page = f.sheet->m_streamType;
    auto* autoCheck = dynamic_cast<CButton*>(f.Item(page, 1514));
    auto* defaultCheck = dynamic_cast<CButton*>(f.Item(page, 1515));
    ASSERT_TRUE(autoCheck && defaultCheck);
    EXPECT_EQ(defaultCheck->GetCheck(), 1);
    EXPECT_TRUE(f.Item(page, 1494)->IsWindowEnabled());
    // SetCheck alone sends no notification. Ticking the box and then sending BN_CLICKED repeats
    // what a real click does, where an automatic check box changes its state before the page hears
    // of it.
    autoCheck->SetCheck(1);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(1514, BN_CLICKED), 0);
    EXPECT_EQ(defaultCheck->GetCheck(), 0);
    EXPECT_FALSE(f.Item(page, 1494)->IsWindowEnabled());
    autoCheck->SetCheck(0);  // a click that would uncheck it checks it again
    page.SendMessage(WM_COMMAND, MAKEWPARAM(1514, BN_CLICKED), 0);
    EXPECT_EQ(autoCheck->GetCheck(), 1);
    f.Command(IDC_STEP_SAVE);
    EXPECT_EQ(f.Key("AutoStreamByWnd"), "1");
    EXPECT_EQ(f.folder.Context().Config().AutoStreamByWnd(), 1);
}

// Covers the three ways Resume can go: no defaults file gives one message, a refused question
// leaves the settings as they were, and an accepted one loads the defaults and saves them without
// a further click.
TEST(LocalSettings, ResumeTakesTheDefaultsFileAndWritesItAtOnce)
{
    SheetFixture missing;
    std::filesystem::remove(missing.folder.Root() + "Default_Config.ini");
    missing.Command(IDC_STEP_RESUME);
    ASSERT_EQ(missing.folder.Boxes().questions.size(), 1u);
    EXPECT_EQ(missing.folder.Boxes().questions[0].text, "The file is not exit!");
    EXPECT_EQ(missing.folder.Boxes().questions[0].type, MB_ICONEXCLAMATION);

    // The defaults file written next holds values that must be corrected and leaves out
    // StreamType, so the settings file's own StreamType=1 must not survive the resume.
    SheetFixture f("[LocalSet]\nStreamType=1\nPTZTimeout=45\n");
    f.folder.Dir().Write("Default_Config.ini",
                         "[LocalSet]\nDivisionScreen=16\nPTZTimeout=9999\nAutoRun=1\nPictureType=7\n");
    f.folder.Boxes().answers = {IDCANCEL};
    f.Command(IDC_STEP_RESUME);
    EXPECT_EQ(f.folder.Boxes().questions.back().text, "Are you sure to resume?");
    EXPECT_EQ(f.folder.Boxes().questions.back().type, MB_OKCANCEL | MB_ICONEXCLAMATION);
    EXPECT_EQ(f.Key("PTZTimeout"), "45");
    f.folder.Boxes().answers = {IDOK};
    f.Command(IDC_STEP_RESUME);
    // A StreamType missing from the defaults file is read as 0, which selects the second entry and
    // is saved as 2. In the settings file a missing key is read as 1 instead.
    EXPECT_EQ(f.Item(f.sheet->m_streamType, 1494)->GetWindowText(), "Accessory");
    EXPECT_EQ(f.Key("StreamType"), "2");
    EXPECT_EQ(f.Key("DivisionScreen"), "16");
    // 9999 lies outside 1 to 3600 and becomes 30, and the picture type 7 below becomes 1. The
    // corrected values are the ones written.
    EXPECT_EQ(f.Key("PTZTimeout"), "30");
    EXPECT_EQ(f.Key("PictureType"), "1");
    EXPECT_EQ(f.autostart, std::vector<bool>{true});
    f.Command(IDC_STEP_CANCEL);  // the defaults stay written
    EXPECT_EQ(f.Key("DivisionScreen"), "16");
}

// Uses the defaults file that the fixture's folder already holds. The settings start with other
// values, for instance 45 against 30 and 16 against 1, so each of those checks sees a real change.
TEST(LocalSettings, TheInstalledDefaultsRestoreTheUsualValues)
{
    SheetFixture f("[LocalSet]\nStreamType=2\nPTZTimeout=45\nDivisionScreen=16\nAutoAudioFormat=0\n");
    f.folder.Boxes().answers = {IDOK};
    f.Command(IDC_STEP_RESUME);
    EXPECT_EQ(f.Key("StreamType"), "1");
    EXPECT_EQ(f.Key("PTZTimeout"), "30");
    EXPECT_EQ(f.Key("DivisionScreen"), "1");
    EXPECT_EQ(f.Key("AutoAudioFormat"), "1");
    EXPECT_EQ(f.Key("PictureType"), "1");
    EXPECT_EQ(f.Key("RecordPath"), f.folder.Root() + "Record");
    EXPECT_EQ(f.autostart, std::vector<bool>{false});
}

// The record folder takes effect with the sheet's save: the next recording goes into the folder
// typed, and a folder the key cannot hold (or none) gives the program folder's "Record".
TEST(LocalSettings, TheRecordFolderTakesEffectAtOnce)
{
    const struct {
        const char* kept;  // the configuration's folder before the sheet opens
        std::string typed;
        const char* shown;   // what the page shows first ("" = the key's default)
        const char* folder;  // the configuration's folder after the save ("" = the default)
    } cases[] = {
        {"", "/srv/records", "", "/srv/records"},
        {"/kept/records", "/srv/other", "/kept/records", "/srv/other"},
        {"/kept/records", "", "/kept/records", ""},
        {"/kept/records", std::string(600, 'r'), "/kept/records", ""},
    };
    for (const auto& c : cases) {
        SheetFixture f("", true, c.kept);
        const std::string root = f.folder.Root();
        CWnd* edit = f.Item(f.sheet->m_pathSet, 1099);
        EXPECT_EQ(edit->GetWindowText(), *c.shown != '\0' ? std::string(c.shown) : root + "Record") << c.typed;
        edit->SetWindowText(c.typed);
        f.Command(IDC_STEP_SAVE);
        // The key keeps the typed text as it is, even the 600 letters. Falling back to "Record"
        // happens where the configuration reads the key, so file and configuration differ in the
        // last two cases.
        EXPECT_EQ(f.Key("RecordPath"), c.typed);
        EXPECT_EQ(f.folder.Context().Config().RecordFolder(),
                  *c.folder != '\0' ? std::string(c.folder) : root + "Record")
            << c.typed;
    }
}

// The picture folder changed elsewhere while the sheet is open (the picture query fills an empty one,
// another sheet saves): the page shows the new folder unless the operator is typing one of their own.
TEST(LocalSettings, ThePictureFolderShownFollowsAChangeMadeElsewhere)
{
    SheetFixture f;
    CWnd* edit = f.Item(f.sheet->m_pathSet, 1101);
    EXPECT_EQ(edit->GetWindowText(), f.folder.Root() + "Picture");
    f.folder.Context().Config().SetPicturePath("/srv/elsewhere");
    // The box still held the folder the page had last put there, which the page takes as
    // untouched, so the new folder replaces it and is also what the save writes.
    EXPECT_EQ(edit->GetWindowText(), "/srv/elsewhere");
    f.Command(IDC_STEP_SAVE);
    EXPECT_EQ(f.Key("PicturePath"), "/srv/elsewhere");

    // The box now differs from the folder the page remembers, which marks it as being edited. The
    // change to "/srv/third" is then ignored, and the save puts the typed folder over it.
    edit->SetWindowText("/srv/typed");
    f.folder.Context().Config().SetPicturePath("/srv/third");
    EXPECT_EQ(edit->GetWindowText(), "/srv/typed") << "what the operator types stays";
    f.Command(IDC_STEP_SAVE);
    EXPECT_EQ(f.folder.Context().Config().PicturePath(), "/srv/typed");

    // The sheet gone, a change reaches nobody.
    f.sheet.reset();
    f.folder.Context().Config().SetPicturePath("/srv/after");
    EXPECT_EQ(f.folder.Context().Config().PicturePath(), "/srv/after");
}

// Every tick box of the sheet, empty or ticked, stands out from the pages' dark ground.
// The start page's tick boxes read as words in the program's language, not as the names of the
// settings they write.
TEST(LocalSettings, TheStartPagesTickBoxesReadAsWords)
{
    SheetFixture f;
    // The page's template gives these boxes the names of their keys, such as "ResumeLastTask" for
    // 1018 and "SyncTime" for 1016, so the test fails if that raw text reaches the screen.
    const struct {
        UINT box;
        const char* shown;
    } boxes[] = {{1018, "Resume the last monitor task"},
                 {1015, "Hide departments without devices"},
                 {1021, "Show the main window on an alarm"},
                 {1016, "Synchronize time automatically"}};
    for (const auto& b : boxes)
        EXPECT_EQ(f.Item(f.sheet->m_startParam, b.box)->GetWindowText(), b.shown) << b.box;
    f.sheet->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(20);
    EXPECT_TRUE(qel::ui::SaveWindowImage(f.sheet.get(), ScreenshotPath("localset-start-words")));
}

TEST(LocalSettings, TheTickBoxesStandOutFromTheDarkGround)
{
    SheetFixture f;
    // Lists the ten boxes the templates create on four pages, so a tick box added to a template
    // belongs here too. The visitor box exists because the fixture sets the primary domain by
    // default.
    const struct {
        CWnd* page;
        UINT box;
    } boxes[] = {{&f.sheet->m_startParam, 1018}, {&f.sheet->m_startParam, 1019}, {&f.sheet->m_startParam, 1014},
                 {&f.sheet->m_startParam, 1015}, {&f.sheet->m_startParam, 1021}, {&f.sheet->m_startParam, 1016},
                 {&f.sheet->m_streamType, 1514}, {&f.sheet->m_streamType, 1515}, {&f.sheet->m_visitor, 1020},
                 {&f.sheet->m_audioSet, 1516}};
    for (const auto& b : boxes) {
        auto* button = dynamic_cast<CButton*>(f.Item(*b.page, b.box));
        ASSERT_NE(button, nullptr) << b.box;
        for (int state : {0, 1}) {
            button->SetCheck(state);
            EXPECT_GE(qel::bars::testing::CheckBoxContrast(*button), 128) << b.box << " ticked " << state;
        }
    }
}

TEST(LocalSettings, TheBrowseButtonsReplaceTheFoldersAndEveryPageIsPictured)
{
    SheetFixture f;
    auto dialogs = std::make_shared<qel::ui::ScriptedFileDialogHost>();
    // Each browse takes the next path. The empty one stands for a cancelled dialog, which must
    // leave the picture folder as it was.
    dialogs->paths = {"/data/records", ""};
    qel::ui::Hosts::Set(dialogs);
    CLocalSetPathSet& page = f.sheet->m_pathSet;
    page.SendMessage(WM_COMMAND, MAKEWPARAM(1100, BN_CLICKED), 0);
    EXPECT_EQ(f.Item(page, 1099)->GetWindowText(), "/data/records");
    const std::string picture = f.Item(page, 1101)->GetWindowText();
    page.SendMessage(WM_COMMAND, MAKEWPARAM(1102, BN_CLICKED), 0);  // cancelled
    EXPECT_EQ(f.Item(page, 1101)->GetWindowText(), picture);
    // The host is shared by the whole process, so the scripted one is taken out again before other
    // tests run.
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IFileDialogHost>());
    EXPECT_EQ(f.sheet->m_other.TipOf(1509), "PTZ Locked Timeout Time Set,Between 1 and 3600");

    f.sheet->ShowWindow(SW_SHOW);
    // The names follow the order of the pages and match it only with the primary domain set.
    // Without the visitor page, the later pictures would be saved under the wrong names.
    const char* names[] = {"start", "media", "stream", "path", "visitor", "audio", "other"};
    for (int i = 0; i < static_cast<int>(f.sheet->Pages().size()); ++i) {
        f.sheet->PageList().SelectItem(i);
        qel::ui::ProcessPendingMessages(20);
        EXPECT_TRUE(
            qel::ui::SaveWindowImage(f.sheet.get(), ScreenshotPath(std::string("client-localset-") + names[i])));
    }
}

}  // namespace
