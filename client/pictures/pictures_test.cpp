// The picture windows over a real local database file in a temporary program folder, with the
// toolkit's scripted message boxes, menus and file dialogs: the picture query's walk over the
// organisation (with and without "Limit equipment"), its time checks, missing files, pictures
// that do not load and "Save As"; the picture library's filing by OK and Enter, its remark limit
// and the database's refusals.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QLabel>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "client/pictures/mydlgexportfile.h"
#include "client/pictures/picquerydlg.h"
#include "client/pictures/picturemanagerdlg.h"
#include "client/pictures/picturequery.h"
#include "client/pictures/picturesamples.h"
#include "client/services/bartestsupport.h"
#include "client/shell/clientconfig.h"
#include "platform/ui/localmoment.h"
#include "ui/toolkit/testorganization.h"

using qel::bars::testing::ProgramFolder;
using qel::bars::testing::ScreenshotPath;
using qel::pictures::testing::PictureRow;
using qel::pictures::testing::WriteSamplePicture;
using qel::toolkit::testing::CampusOrganization;
using qel::toolkit::testing::FixtureNode;

namespace {

// Reads in binary so that two files can be compared byte for byte. A file that cannot be opened
// reads as an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs one statement on the database file, as another program would.
bool RunSql(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // SQLite can hand out a handle even when opening fails, so the close does not depend on the
    // result; closing a null handle does nothing.
    sqlite3_close(db);
    return ok;
}

// Gives each test its own program folder, database and organisation, and collects what the query
// window reports. The services hold lambdas that capture the fixture, so a dialog must be
// destroyed before it; the tests keep their dialogs as locals for that. Members are built in the
// order of declaration, so the folder exists before the database that asks for its root.
class Pictures : public ::testing::Test {
protected:
    Pictures() : database_([this] { return CLocalDataBase::LoginPlace{folder_.Root(), "127.0.0.1", 7}; }) {}

    // The name is appended to the root directly, so Root() has to end with a separator.
    std::string Path(const std::string& name) const { return folder_.Root() + "Picture/" + name; }
    // A picture file and its row.
    void File(const std::string& name, const std::string& department, const std::string& device,
              const std::string& channel, const std::string& time = "2012-03-0509:07:03", bool write = true)
    {
        // With write set to false only the row is made, which is how the tests get a picture whose
        // file is missing. A failed ASSERT here leaves this helper only; the calling test goes on.
        std::filesystem::create_directories(folder_.Root() + "Picture");
        if (write) {
            ASSERT_TRUE(WriteSamplePicture(Path(name), name, QColor(90, 140, 200), 64, 48));
        }
        // The default time lies within the day that Query asks for, so a row made without a time
        // is found there.
        ASSERT_EQ(database_.InsertLocalFile(PictureRow(Path(name), department, device, channel, time)), 0);
    }

    CPicQueryDlg::Services QueryServices()
    {
        // Notices are collected instead of shown, and the translation returns its input, so
        // expected texts in the tests are the untranslated ones. The picture folder starts empty
        // and is written back through setPicturePath.
        CPicQueryDlg::Services s;
        s.database = &database_;
        s.notice = [this](const std::string& text) { notices_.push_back(text); };
        s.translate = [](const std::string& text) { return text; };
        s.context = &folder_.Context();
        s.picturePath = [this] { return picturePath_; };
        s.setPicturePath = [this](std::string folder) { picturePath_ = std::move(folder); };
        s.configFile = folder_.Settings();
        s.programFolder = folder_.Root();
        return s;
    }
    std::unique_ptr<CPicQueryDlg> MakeQuery()
    {
        // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value; a
        // failed Create is reported and the dialog is returned all the same.
        auto dialog = std::make_unique<CPicQueryDlg>(nullptr, QueryServices());
        EXPECT_TRUE(dialog->Create(nullptr, &org_.view));
        return dialog;
    }
    // The tree's item of a node.
    static HTREEITEM ItemOf(CMyTreeCtrl& tree, const FixtureNode* node, HTREEITEM from = nullptr)
    {
        // Searches depth first: an item is compared, then its children, then its next sibling.
        // Without a starting item the walk begins at the root. The tree keeps the node's address
        // as item data, so the match is by identity and not by name; null means the node is not in
        // the tree.
        for (HTREEITEM item = from ? tree.GetChildItem(from) : tree.GetRootItem(); item != nullptr;
             item = tree.GetNextSiblingItem(item)) {
            if (tree.GetItemData(item) == reinterpret_cast<uintptr_t>(node))
                return item;
            if (HTREEITEM found = ItemOf(tree, node, item))
                return found;
        }
        return nullptr;
    }
    // Queries the node over 5 March 2012.
    static void Query(CPicQueryDlg& dialog, const FixtureNode* node, bool limit)
    {
        // The node must be selected before OnQuery, which takes it from the tree and not from an
        // argument.
        dialog.Tree().SelectItem(ItemOf(dialog.Tree(), node));
        // The command carries no wanted state, so it is sent only when the box differs from the
        // one asked for.
        if (dialog.LimitEquipment() != limit)
            dialog.SendMessage(WM_COMMAND, IDC_PICQUERY_LIMIT, 0);
        // The same moment serves a date picker and a time picker, each of which uses its own half.
        // The range runs from 00:00:00 to 23:59:59, so a picture taken at 23:59:59 the day before
        // stays out.
        const SYSTEMTIME from = MakeSystemTime(2012, 3, 5, 0, 0, 0), to = MakeSystemTime(2012, 3, 5, 23, 59, 59);
        dialog.StartDate().SetTime(&from);
        dialog.StartTime().SetTime(&from);
        dialog.EndDate().SetTime(&to);
        dialog.EndTime().SetTime(&to);
        dialog.OnQuery();
    }
    static std::vector<std::string> Names(CPicQueryDlg& dialog)
    {
        // Joins the row number and the file name, so one comparison checks the order, the
        // numbering and the names.
        std::vector<std::string> names;
        for (int row = 0; row < dialog.List().GetItemCount(); ++row)
            names.push_back(dialog.List().GetItemText(row, 0) + " " + dialog.List().GetItemText(row, 1));
        return names;
    }
    // Counts the rows in the database itself, so a test can tell a row deleted there from one that
    // only left the list.
    int Rows(const std::string& path) { return database_.CountLocalFiles(path, ""); }

    ProgramFolder folder_;
    CLocalDataBase database_;
    CampusOrganization org_;
    std::vector<std::string> notices_;
    std::string picturePath_;
};

TEST_F(Pictures, EachNodeKindAsksTheDatabaseAsTheWalkSays)
{
    using Steps = std::vector<PictureQueryStep>;
    // In a step the first number says which kind of id follows: 0 a department, 1 a device, 2 a
    // channel. The campus lists its sub-department d2 before itself, d1. With the limit, recorders
    // are asked for channel by channel, while the IPC is still asked for by its device id.
    const struct {
        const FixtureNode* node;
        bool limit;
        Steps steps;
    } cases[] = {
        {org_.campus, false, Steps{{0, "d2"}, {0, "d1"}}},
        {org_.campus, true, Steps{{2, "nvr-2-0"}, {2, "nvr-2-1"}, {2, "nvr-1-0"}, {2, "nvr-1-1"}, {1, "ipc-1"}}},
        {org_.nvr1, false, Steps{{1, "nvr-1"}}},
        {org_.nvr1, true, Steps{{2, "nvr-1-0"}, {2, "nvr-1-1"}}},
        {org_.ipc1, true, Steps{{1, "ipc-1"}}},
        {org_.nvr1->channels[1], false, Steps{{2, "nvr-1-1"}}},
        {org_.nodes.front().get(), false, Steps{}},  // the root is no department
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureQuerySteps(org_.view, c.node, c.limit), c.steps) << c.node->id << " limit " << c.limit;
}

TEST_F(Pictures, ADepartmentFindsItsSubDepartmentsPicturesWithOrWithoutLimitEquipment)
{
    // The insertion order matches the order of the steps, d2 before d1, so the expected numbering
    // is the same with and without the limit.
    File("annex-1.jpg", "d2", "nvr-2", "nvr-2-0");
    File("annex-2.jpg", "d2", "nvr-2", "nvr-2-1");
    File("gate.jpg", "d1", "nvr-1", "nvr-1-1");
    // An IPC's picture filed under a channel id the tree does not list: only the device's id finds it.
    File("lobby.jpg", "d1", "ipc-1", "ipc-1-7");
    // One second before the queried day begins, so it must not appear although its department
    // matches.
    File("yesterday.jpg", "d1", "nvr-1", "nvr-1-0", "2012-03-0423:59:59");
    // Lies in the queried day but in a department that is not below the campus, so only the walk
    // over the organisation keeps it out.
    File("elsewhere.jpg", "d9", "nvr-9", "nvr-9-0");
    auto dialog = MakeQuery();
    const std::vector<std::string> found = {"1 annex-1.jpg", "2 annex-2.jpg", "3 gate.jpg", "4 lobby.jpg"};
    for (bool limit : {false, true}) {
        Query(*dialog, org_.campus, limit);
        EXPECT_EQ(Names(*dialog), found) << "limit " << limit;
        // After a query the first row becomes the current one without a click.
        EXPECT_EQ(dialog->CurrentRow(), 0);
    }
    // Asks for channels nvr-1-0 and nvr-1-1 only. The first has just the picture of the day
    // before, so the gate picture is the one result.
    Query(*dialog, org_.nvr1, true);
    EXPECT_EQ(Names(*dialog), std::vector<std::string>{"1 gate.jpg"});
    // Neither a message box nor a notice may appear when all the files are there.
    EXPECT_TRUE(folder_.Boxes().questions.empty());
    EXPECT_TRUE(notices_.empty());
    // The picture folder is read at the first query.
    EXPECT_EQ(picturePath_, folder_.Root() + "Picture");
}

TEST_F(Pictures, TheYearsAndTheOrderOfTheTimesAreChecked)
{
    // This picture lies inside the ranges of the two year cases, so an empty list there shows that
    // the refused query did not run.
    File("gate.jpg", "d1", "nvr-1", "nvr-1-1");
    auto dialog = MakeQuery();
    const char* year = "Year should be between 1970 and 2099!";
    const char* order = "Time start time be less than end time!";
    // One case for each way to fail: a start year below 1970, an end year above 2099, equal
    // moments, a start after the end, and two different hours that the early-year rule makes
    // equal.
    const struct {
        SYSTEMTIME startDate, startTime, endDate, endTime;
        const char* text;
    } cases[] = {
        {MakeSystemTime(1969, 12, 31), MakeSystemTime(1969, 12, 31), MakeSystemTime(2012, 3, 5),
         MakeSystemTime(2012, 3, 5, 23, 59, 59), year},
        {MakeSystemTime(2012, 3, 5), MakeSystemTime(2012, 3, 5), MakeSystemTime(2100, 1, 1), MakeSystemTime(2100, 1, 1),
         year},
        {MakeSystemTime(2012, 3, 5), MakeSystemTime(2012, 3, 5, 1), MakeSystemTime(2012, 3, 5),
         MakeSystemTime(2012, 3, 5, 1), order},
        {MakeSystemTime(2012, 3, 6), MakeSystemTime(2012, 3, 6), MakeSystemTime(2012, 3, 5),
         MakeSystemTime(2012, 3, 5, 23), order},
        {MakeSystemTime(1975, 6, 1), MakeSystemTime(1975, 6, 1, 3), MakeSystemTime(1975, 6, 1),
         MakeSystemTime(1975, 6, 1, 8), order},  // both from 08:00
    };
    dialog->Tree().SelectItem(ItemOf(dialog->Tree(), org_.campus));
    for (const auto& c : cases) {
        // The boxes add up over the loop, so they are cleared to make the count of one belong to
        // this case.
        folder_.Boxes().questions.clear();
        dialog->StartDate().SetTime(&c.startDate);
        dialog->StartTime().SetTime(&c.startTime);
        dialog->EndDate().SetTime(&c.endDate);
        dialog->EndTime().SetTime(&c.endTime);
        dialog->OnQuery();
        ASSERT_EQ(folder_.Boxes().questions.size(), 1u) << c.text;
        EXPECT_EQ(folder_.Boxes().questions[0].text, c.text);
        EXPECT_EQ(folder_.Boxes().questions[0].caption, "System Prompt");
        EXPECT_EQ(folder_.Boxes().questions[0].type, static_cast<UINT>(MB_ICONEXCLAMATION));
        // A refused range must leave no results in the list.
        EXPECT_EQ(dialog->List().GetItemCount(), 0);
    }
    // A day up to 1979 is queried from 08:00 whatever the time picker says.
    EXPECT_EQ(PictureQueryMoment(MakeSystemTime(1975, 6, 1), MakeSystemTime(1975, 6, 1, 3)),
              LocalMoment(1975, 6, 1, 8, 0, 0));
    // 1980 is the first year in which the picked hour counts, so 03:04:05 is kept as it is.
    EXPECT_EQ(PictureQueryMoment(MakeSystemTime(1980, 6, 1), MakeSystemTime(1980, 6, 1, 3, 4, 5)),
              LocalMoment(1980, 6, 1, 3, 4, 5));

    // No node: the tree is empty while the organisation changes.
    folder_.Boxes().questions.clear();
    // The pickers still hold the last refused range. A single box asking for a node therefore also
    // shows that the node is checked before the times.
    dialog->ClearTree();
    dialog->OnQuery();
    ASSERT_EQ(folder_.Boxes().questions.size(), 1u);
    EXPECT_EQ(folder_.Boxes().questions[0].text, "Please select a node!");
    dialog->ReloadTree();
    // Reloading selects an item by itself, so a query is possible again without a click.
    EXPECT_NE(dialog->Tree().GetSelectedItem(), nullptr);
}

TEST_F(Pictures, MissingFilesLeaveTheListAndTheDatabaseWithANotice)
{
    // The two rows without files come first by insertion and by time, so they take numbers 1 and 2
    // and the query has to pass both before it reaches a picture it can show.
    File("gone-1.jpg", "d1", "nvr-1", "nvr-1-0", "2012-03-0508:00:00", false);
    File("gone-2.jpg", "d1", "nvr-1", "nvr-1-0", "2012-03-0508:30:00", false);
    File("gate.jpg", "d1", "nvr-1", "nvr-1-1");
    File("yard.jpg", "d1", "nvr-1", "nvr-1-1", "2012-03-0510:00:00");
    folder_.Context().Config().LoadSkinSettings(folder_.Root(), "Interface\\Default");
    auto dialog = MakeQuery();
    Query(*dialog, org_.campus, false);
    // The rows left are numbered from 1 again.
    EXPECT_EQ(Names(*dialog), (std::vector<std::string>{"1 gate.jpg", "2 yard.jpg"}));
    ASSERT_NE(dialog->Shown(), nullptr);
    // The picture shown is the first whose file exists, which was row 3 before the two rows left.
    EXPECT_EQ(dialog->Shown()->strFilePath, Path("gate.jpg"));
    EXPECT_EQ(dialog->CurrentRow(), 0);
    // Both rows go into a single notice, with the numbers they had before renumbering. The wording
    // is compared letter for letter, spelling included.
    EXPECT_EQ(notices_,
              std::vector<std::string>{"the number about 1,2 of the Pic List is not Exsiting,automatism delete it"});
    EXPECT_EQ(Rows(Path("gone-1.jpg")), 0);
    EXPECT_EQ(Rows(Path("gone-2.jpg")), 0);
    EXPECT_EQ(Rows(Path("gate.jpg")), 1);
    // The records must leave along with the rows, or a row's number would no longer lead to its
    // picture.
    EXPECT_EQ(dialog->Results().size(), 2u);
    EXPECT_TRUE(dialog->Picture().HasPicture());
    EXPECT_EQ(dialog->BoxText(IDC_PICQUERY_TIME), "2012-03-05 09:07:03");
    EXPECT_EQ(dialog->BoxText(IDC_PICQUERY_DEVICE), "Device nvr-1");
    EXPECT_EQ(dialog->BoxText(IDC_PICQUERY_CHANNEL), "Camera nvr-1-1");
    EXPECT_EQ(dialog->BoxText(IDC_PICQUERY_REASON), "daily maintain");
    EXPECT_EQ(dialog->BoxText(IDC_PICQUERY_SIZE), "352*288");
    EXPECT_EQ(dialog->BoxText(IDC_PICQUERY_REMARK), "gate check");
    dialog->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    EXPECT_TRUE(qel::ui::SaveWindowImage(dialog.get(), ScreenshotPath("picture-query-missing-files")));

    // Clicking the current row again does nothing, even when its file has gone meanwhile.
    std::filesystem::remove(Path("gate.jpg"));
    // Cleared so that the check below sees only what the click causes.
    notices_.clear();
    dialog->OnListClick(0);
    EXPECT_EQ(dialog->CurrentRow(), 0);
    EXPECT_TRUE(notices_.empty());
    // Another row shows; then the gone row, clicked, leaves and nothing is shown.
    dialog->OnListClick(1);
    EXPECT_EQ(dialog->CurrentRow(), 1);
    EXPECT_EQ(dialog->BoxText(IDC_PICQUERY_TIME), "2012-03-05 10:00:00");
    dialog->OnListClick(0);
    EXPECT_EQ(Names(*dialog), std::vector<std::string>{"1 yard.jpg"});
    // The row that was current moves up to place 0, yet it is not shown again: the selection
    // becomes -1 and the boxes are emptied.
    EXPECT_EQ(dialog->CurrentRow(), -1);
    EXPECT_EQ(dialog->Shown(), nullptr);
    EXPECT_EQ(dialog->BoxText(IDC_PICQUERY_DEVICE), "");
    EXPECT_FALSE(dialog->Picture().HasPicture());
    // The number is the row's place at the time of the click, which is 1 after the earlier
    // renumbering, not its place in the first result.
    EXPECT_EQ(notices_,
              std::vector<std::string>{"the number about 1 of the Pic List is not Exsiting,automatism delete it"});
    EXPECT_EQ(Rows(Path("gate.jpg")), 0);
}

TEST_F(Pictures, TwoRowsOfOneGoneFileBothLeaveWithoutTouchingAFreedRecord)
{
    // Two rows share one missing path, with an existing picture inserted between them. The query
    // meets the first, removes it and stops at the gate picture, so the last row is not checked
    // yet.
    File("twice.jpg", "d1", "nvr-1", "nvr-1-0", "2012-03-0508:00:00", false);
    File("gate.jpg", "d1", "nvr-1", "nvr-1-1");
    File("twice.jpg", "d1", "nvr-1", "nvr-1-0", "2012-03-0509:30:00", false);
    auto dialog = MakeQuery();
    Query(*dialog, org_.campus, false);
    // Row 3 still points at a file that is gone; its record left the results with row 1's.
    EXPECT_EQ(Names(*dialog), (std::vector<std::string>{"1 gate.jpg", "2 twice.jpg"}));
    // Three records less the two with the missing path. The list still has two rows, so one row
    // stands there without a record of its own, and a click on it must cope with that.
    EXPECT_EQ(dialog->Results().size(), 1u);
    dialog->OnListClick(1);
    EXPECT_EQ(Names(*dialog), std::vector<std::string>{"1 gate.jpg"});
    EXPECT_EQ(dialog->CurrentRow(), -1);
    // The leftover row was third at first but has been renumbered to 2, and the notice uses the
    // new number.
    EXPECT_EQ(notices_.back(), "the number about 2 of the Pic List is not Exsiting,automatism delete it");
}

// A snapshot is stored as "<picture folder>\<name>", as the snapshot commands write it: the file
// in the picture folder is found, shown and saved, and its row stays; once the file is really gone
// the row leaves.
TEST_F(Pictures, APictureStoredWithABackslashIsShownSavedAndKeptWhileItsFileIsThere)
{
    std::filesystem::create_directories(folder_.Root() + "Picture");
    ASSERT_TRUE(WriteSamplePicture(Path("20120305090703.jpg"), "snap", QColor(90, 140, 200), 64, 48));
    // The file was written with a forward slash and is stored with a backslash. The dialog has to
    // find the file all the same, while the stored text stays the key of the row, as the counts of
    // it below show.
    const std::string stored = folder_.Root() + "Picture\\20120305090703.jpg";
    ASSERT_EQ(database_.InsertLocalFile(PictureRow(stored, "d1", "nvr-1", "nvr-1-0", "2012-03-0509:07:03")), 0);
    auto files = std::make_shared<qel::ui::ScriptedFileDialogHost>();
    const std::string copies = folder_.Root() + "copies";
    std::filesystem::create_directories(copies);
    // The scripted answer has no extension; the copy is expected as door.jpg, so the dialog has to
    // add it.
    files->paths = {copies + "/door"};
    qel::ui::Hosts::Set(files);
    auto dialog = MakeQuery();

    Query(*dialog, org_.campus, false);
    // The text after the check is evaluated only on failure, so the first notice is not read while
    // the list is empty.
    EXPECT_TRUE(notices_.empty()) << notices_[0];
    EXPECT_EQ(Names(*dialog), std::vector<std::string>{"1 20120305090703.jpg"});
    EXPECT_EQ(Rows(stored), 1);
    ASSERT_NE(dialog->Shown(), nullptr);
    EXPECT_TRUE(dialog->Picture().HasPicture());
    EXPECT_EQ(dialog->BoxText(IDC_PICQUERY_CHANNEL), "Camera nvr-1-0");
    dialog->SendMessage(WM_COMMAND, ID_PICQUERY_SAVE_AS, 0);
    EXPECT_EQ(ReadAll(copies + "/door.jpg"), ReadAll(Path("20120305090703.jpg")));
    // The host was set through a static call and not on the dialog, so it is taken out again
    // before the test ends.
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IFileDialogHost>());

    std::filesystem::remove(Path("20120305090703.jpg"));
    // The same query now meets a file that is really gone, which shows that the row was kept
    // earlier because the file was found and not because the check was skipped.
    Query(*dialog, org_.campus, false);
    EXPECT_EQ(notices_,
              std::vector<std::string>{"the number about 1 of the Pic List is not Exsiting,automatism delete it"});
    EXPECT_EQ(dialog->List().GetItemCount(), 0);
    EXPECT_EQ(Rows(stored), 0);
}

TEST_F(Pictures, APictureThatDoesNotLoadShowsItsDetailsAndSaysSo)
{
    std::filesystem::create_directories(folder_.Root() + "Picture");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the dialog reads it.
    std::ofstream(Path("broken.jpg"), std::ios::binary) << "not a picture at all";
    ASSERT_EQ(database_.InsertLocalFile(PictureRow(Path("broken.jpg"), "d1", "nvr-1", "nvr-1-0", "2012-03-0509:07:03")),
              0);
    auto dialog = MakeQuery();
    Query(*dialog, org_.nvr1, false);
    EXPECT_EQ(dialog->CurrentRow(), 0);
    // A file that exists but cannot be read as a picture is not a missing one: its row stays and
    // no notice is given.
    EXPECT_FALSE(dialog->Picture().HasPicture());
    // The same text appears for bytes that are no picture at all, so it does not prove that the
    // picture is large.
    EXPECT_EQ(dialog->Picture().Text(), "Picture too big!");
    // The details come from the database row and so do not depend on the picture loading.
    EXPECT_EQ(dialog->BoxText(IDC_PICQUERY_TIME), "2012-03-05 09:07:03");
    EXPECT_EQ(dialog->BoxText(IDC_PICQUERY_CHANNEL), "Camera nvr-1-0");
    EXPECT_TRUE(notices_.empty());
}

TEST_F(Pictures, SaveAsCopiesTheShownPictureThroughTheRelabelledDialog)
{
    File("gate.jpg", "d1", "nvr-1", "nvr-1-1");
    auto files = std::make_shared<qel::ui::ScriptedFileDialogHost>();
    const std::string copies = folder_.Root() + "copies";
    std::filesystem::create_directories(copies);
    // The older copy has to be there beforehand, so that the second save can be seen to replace
    // it.
    std::ofstream(copies + "/old.jpg") << "an older copy";
    // One answer for each of the three saves: a new name without extension, an existing file, and
    // an empty path that stands for Cancel.
    files->paths = {copies + "/door", copies + "/old.jpg", ""};
    qel::ui::Hosts::Set(files);
    auto dialog = MakeQuery();
    Query(*dialog, org_.campus, false);
    ASSERT_NE(dialog->Shown(), nullptr);

    // The list's menu offers "Save As" on the shown row.
    dialog->List().SetItemSelected(0, TRUE);
    // The scripted menu picks this command as soon as it is opened, so the choice must be set
    // before the right click.
    folder_.Menus().choices = {ID_PICQUERY_SAVE_AS};
    dialog->OnListRightClick(0);
    // The chosen command is posted to the window.
    for (int i = 0; i < 200 && !std::filesystem::exists(copies + "/door.jpg"); ++i)
        qel::ui::ProcessPendingMessages(50);
    // Besides the number of menus, the entry's text and command number are checked, as a menu is
    // recorded with both.
    ASSERT_EQ(folder_.Menus().shown.size(), 1u);
    EXPECT_EQ(folder_.Menus().shown[0], std::vector<std::string>{"[ ] Save As (32828)"});
    EXPECT_EQ(ReadAll(copies + "/door.jpg"), ReadAll(Path("gate.jpg")));
    // An existing file is replaced; a cancelled dialog copies nothing.
    dialog->SendMessage(WM_COMMAND, ID_PICQUERY_SAVE_AS, 0);
    EXPECT_EQ(ReadAll(copies + "/old.jpg"), ReadAll(Path("gate.jpg")));
    dialog->SendMessage(WM_COMMAND, ID_PICQUERY_SAVE_AS, 0);
    // Only door.jpg and old.jpg may be in the folder; a third file would mean that the cancelled
    // dialog had copied something.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(copies), {}), 2);

    // The cancelled dialog counts as well, because the labels are recorded when a dialog is opened
    // and not when it succeeds.
    ASSERT_EQ(files->labels.size(), 3u);
    const qel::ui::FileDialogLabels labels{"Save(&S)", "Cancel", "Save Type(&T):", "Filename(&N):", "Save AT(&I):"};
    EXPECT_EQ(files->labels[0], labels);
    EXPECT_EQ(files->titles[0], "Save");
    EXPECT_EQ(files->filters[0], "JPG Files (*.jpg) | *.jpg|");
    // The suggestion is the bare file name, without the picture folder's path.
    EXPECT_EQ(files->suggested[0], "gate.jpg");
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IFileDialogHost>());
}

// Each fact's label ends clear of its box: the label's text in its own font and a few pixels of
// room stay left of the box beside it.
TEST_F(Pictures, TheFactLabelsKeepClearOfTheirBoxes)
{
    folder_.Context().Config().LoadSkinSettings(folder_.Root(), "Interface\\Default");
    auto dialog = MakeQuery();
    dialog->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    constexpr int kRoom = 4;
    // The labels as the program's English set gives them.
    const std::pair<const char*, UINT> rows[] = {
        {"Device Name", IDC_PICQUERY_DEVICE},          {"Channel Name", IDC_PICQUERY_CHANNEL},
        {"Capture Time", IDC_PICQUERY_TIME},           {"Capture Reason", IDC_PICQUERY_REASON},
        {"Picture Size", IDC_PICQUERY_SIZE},           {"Remark", IDC_PICQUERY_REMARK},
        {"Operation Time", IDC_PICQUERY_OPERATOR_TIME}};
    // Qt searches all levels below the window here, so labels inside nested widgets are found as
    // well.
    const QList<QLabel*> labels = dialog->GetWidget()->findChildren<QLabel*>();
    for (const auto& row : rows) {
        const QString text = QString::fromLatin1(row.first);
        SCOPED_TRACE(row.first);
        CWnd* box = dialog->GetDlgItem(row.second);
        ASSERT_NE(box, nullptr);
        const QRect field = box->GetWidget()->geometry();
        // The text alone might match a label elsewhere in the window, so the label's vertical
        // centre must also lie within the height of the box.
        const auto label = std::find_if(labels.begin(), labels.end(), [&](QLabel* l) {
            return l->text() == text && l->geometry().center().y() >= field.top() &&
                   l->geometry().center().y() <= field.bottom();
        });
        ASSERT_NE(label, labels.end());
        // The end of the text is computed from the font because the label widget may be wider or
        // narrower than its text. The two checks below cover both: the text with its room, and the
        // widget's own edge.
        const int textRight = (*label)->x() + (*label)->fontMetrics().horizontalAdvance((*label)->text());
        EXPECT_LE(textRight + kRoom, field.left()) << "text ends at " << textRight << ", box at " << field.left();
        EXPECT_LE((*label)->geometry().right(), field.left());
    }
}

TEST_F(Pictures, AQueryThatFoundThreePicturesShowsOneWithItsDetails)
{
    folder_.Context().Config().LoadSkinSettings(folder_.Root(), "Interface\\Default");
    std::filesystem::create_directories(folder_.Root() + "Picture");
    const struct {
        const char* name;
        QColor sky;
        const char* channel;
        const char* time;
    } shots[] = {{"gate-0907.jpg", QColor(90, 140, 200), "nvr-1-0", "2012-03-0509:07:03"},
                 {"yard-1012.jpg", QColor(200, 150, 90), "nvr-1-1", "2012-03-0510:12:45"},
                 {"lobby-1530.jpg", QColor(120, 180, 120), "ipc-1-0", "2012-03-0515:30:00"}};
    for (const auto& s : shots) {
        ASSERT_TRUE(WriteSamplePicture(Path(s.name), s.name, s.sky));
        // The first five characters of the channel id are the device id: "nvr-1-0" gives "nvr-1"
        // and "ipc-1-0" gives "ipc-1".
        LOCAL_FILE_INFO row = PictureRow(Path(s.name), "d1", std::string(s.channel).substr(0, 5), s.channel, s.time);
        ASSERT_EQ(database_.InsertLocalFile(row), 0);
    }
    auto dialog = MakeQuery();
    Query(*dialog, org_.campus, false);
    ASSERT_EQ(dialog->List().GetItemCount(), 3);
    // Picks the middle picture, so the window shows a row other than the one a query selects by
    // itself.
    dialog->OnListClick(1);
    dialog->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    EXPECT_TRUE(qel::ui::SaveWindowImage(dialog.get(), ScreenshotPath("picture-query")));
    // "Limit equipment"'s empty tick box stands out from the dark ground.
    ASSERT_NE(dialog->GetDlgItem(IDC_PICQUERY_LIMIT), nullptr);
    EXPECT_GE(qel::bars::testing::CheckBoxContrast(*dialog->GetDlgItem(IDC_PICQUERY_LIMIT)), 128);
    // The close button empties the window and hides it.
    dialog->SendMessage(WM_COMMAND, IDC_FRAME_CLOSE, 0);
    EXPECT_EQ(dialog->List().GetItemCount(), 0);
    EXPECT_EQ(dialog->BoxText(IDC_PICQUERY_DEVICE), "");
    EXPECT_FALSE(dialog->IsWindowVisible());
}

// --- the picture library ------------------------------------------------------------------------

class PictureLibrary : public Pictures {
protected:
    PICTURE_ITEM Item(const std::string& name)
    {
        // The item refers to a real picture file, because the dialog takes the size from the
        // loaded picture. The ids place it under channel nvr-1-0, where Filed looks for it.
        std::filesystem::create_directories(folder_.Root() + "Picture");
        EXPECT_TRUE(WriteSamplePicture(Path(name), name, QColor(90, 140, 200)));
        PICTURE_ITEM item;
        item.strFilePath = Path(name);
        item.strDeviceName = "Recorder";
        item.strChannelName = "Gate";
        item.strOperator = "admin";
        item.strCaptureDate = "2012-03-05";
        item.strCaptureTime = "09:07:03";
        item.strRemark = "";
        item.strDepartmentId = "d1";
        item.strDeviceId = "nvr-1";
        item.strChannelId = "nvr-1-0";
        return item;
    }
    // translate: the texts as they are, unless a language is given.
    std::unique_ptr<CPictureManagerDlg> MakeLibrary(const PICTURE_ITEM& item, Translator translate = {})
    {
        CPictureManagerDlg::Services s;
        // The database's result code goes straight back to the dialog, which decides from it
        // whether to show an error.
        s.saveRecord = [this](const LOCAL_FILE_INFO& record) { return database_.InsertLocalFile(record); };
        s.translate = translate ? translate : Translator([](const std::string& text) { return text; });
        s.context = &folder_.Context();
        auto dialog = std::make_unique<CPictureManagerDlg>(nullptr, s);
        // The item goes in before Create, so that the dialog already has it when it sets itself
        // up; the tests read the filled boxes right afterwards.
        dialog->AddPictureItem(item);
        EXPECT_TRUE(dialog->Create(IDD_PICTURE_MANAGER, nullptr));
        return dialog;
    }
    std::list<LOCAL_FILE_INFO> Filed()
    {
        // Asks by channel id, the last argument 2, over the whole day of the capture. Rows of
        // other channels do not appear, so a test may file such pictures without changing the
        // count.
        std::list<LOCAL_FILE_INFO> rows;
        database_.QueryPictures(rows, LocalMoment(2012, 3, 5, 0, 0, 0), LocalMoment(2012, 3, 5, 23, 59, 59), "", "",
                                "nvr-1-0", 2);
        return rows;
    }
};

TEST_F(PictureLibrary, OkFilesThePictureWithTheChosenReasonAndTheStoredTimeText)
{
    auto dialog = MakeLibrary(Item("gate.jpg"));
    EXPECT_EQ(dialog->BoxText(IDC_PICMGR_SIZE), "352*288");
    EXPECT_EQ(dialog->BoxText(IDC_PICMGR_DATE), "2012-03-05");
    EXPECT_EQ(dialog->BoxText(IDC_PICMGR_TIME), "09:07:03");
    EXPECT_EQ(dialog->BoxText(IDC_PICMGR_OPERATOR), "admin");
    ASSERT_EQ(dialog->ReasonCombo().GetCount(), 4);
    // The first reason is chosen beforehand, so a picture can be filed without touching the list.
    EXPECT_EQ(dialog->ReasonCombo().GetCurSel(), 0);
    dialog->ReasonCombo().SetCurSel(2);
    // The quote and the percent sign would damage the text if it were pasted into a statement or
    // used as a format string; it has to come back unchanged.
    dialog->RemarkEdit().SetWindowText("it's 50% done");
    dialog->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    EXPECT_TRUE(qel::ui::SaveWindowImage(dialog.get(), ScreenshotPath("picture-manager")));
    // SendMessage returns after the command has been handled, so the row can be checked at once.
    dialog->SendMessage(WM_COMMAND, IDC_PICMGR_OK, 0);
    EXPECT_FALSE(dialog->IsWindowVisible());
    EXPECT_TRUE(folder_.Boxes().questions.empty());
    const std::list<LOCAL_FILE_INFO> rows = Filed();
    ASSERT_EQ(rows.size(), 1u);
    const LOCAL_FILE_INFO& row = rows.front();
    EXPECT_EQ(row.nType, 1);
    // The date and time of the item are joined without a separator, which is the form
    // PictureCaptureTimeText takes apart again.
    EXPECT_EQ(row.strStartTime, "2012-03-0509:07:03");
    EXPECT_EQ(row.strCatchReason, "detect alarm");
    EXPECT_EQ(row.strLength, "352*288");
    EXPECT_EQ(row.strRemark, "it's 50% done");
    EXPECT_EQ(row.strEquipmentName, "Recorder");
    EXPECT_EQ(row.strChannelName, "Gate");
    EXPECT_EQ(row.strFilePath, Path("gate.jpg"));
    EXPECT_EQ(Rows(Path("gate.jpg")), 1);
}

TEST_F(PictureLibrary, EnterInTheRemarkFilesLikeOkAndCancelFilesNothing)
{
    auto cancelled = MakeLibrary(Item("gate.jpg"));
    // The first dialog files nothing; the second uses the same item, so the single row found at
    // the end must come from Enter.
    cancelled->SendMessage(WM_COMMAND, IDC_PICMGR_CANCEL, 0);
    EXPECT_TRUE(Filed().empty());

    auto dialog = MakeLibrary(Item("gate.jpg"));
    dialog->ShowWindow(SW_SHOW);
    QWidget* remark = dialog->RemarkEdit().GetWidget();
    ASSERT_NE(remark, nullptr);
    // At most 20 characters can be typed.
    QTest::keyClicks(remark, "abcdefghijklmnopqrstuvwxy");
    // Of the 25 letters typed, a to y, the first 20 remain, a to t, which matches kMaxRemarkChars.
    EXPECT_EQ(dialog->RemarkEdit().GetWindowText(), "abcdefghijklmnopqrst");
    QTest::keyClick(remark, Qt::Key_Return);
    const std::list<LOCAL_FILE_INFO> rows = Filed();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().strRemark, "abcdefghijklmnopqrst");
    // The reason was not touched, so the preselected first entry is filed.
    EXPECT_EQ(rows.front().strCatchReason, "daily maintain");
    EXPECT_FALSE(dialog->IsWindowVisible());
}

// In the English set the capture reasons read as words: the library offers and files them so, and
// the picture query shows a row filed before they had words (its reason the key itself) in them.
TEST_F(PictureLibrary, TheCaptureReasonsReadAsWordsWhenFiledAndWhenFoundAgain)
{
    const Translator english(&folder_.Context());
    File("yard.jpg", "d1", "nvr-1", "nvr-1-1", "2012-03-0510:00:00");  // filed as "daily maintain"
    CPicQueryDlg::Services services = QueryServices();
    // Replaces the fixture's pass-through translation, so this query shows its texts in English.
    services.translate = english;
    CPicQueryDlg query(nullptr, services);
    ASSERT_TRUE(query.Create(nullptr, &org_.view));
    Query(query, org_.campus, false);
    ASSERT_NE(query.Shown(), nullptr);
    // The record keeps the key as it was stored; only the text in the box is translated.
    EXPECT_EQ(query.Shown()->strCatchReason, "daily maintain");
    EXPECT_EQ(query.BoxText(IDC_PICQUERY_REASON), "Daily Maintenance");

    auto dialog = MakeLibrary(Item("gate.jpg"), english);
    std::vector<std::string> offered;
    for (int i = 0; i < dialog->ReasonCombo().GetCount(); ++i) {
        std::string text;
        dialog->ReasonCombo().GetLBText(i, text);
        offered.push_back(text);
    }
    EXPECT_EQ(offered,
              (std::vector<std::string>{"Daily Maintenance", "External Alarm", "Detection Alarm", "Unknown Alarm"}));
    dialog->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    EXPECT_TRUE(qel::ui::SaveWindowImage(dialog.get(), ScreenshotPath("picture-manager-words")));
    dialog->SendMessage(WM_COMMAND, IDC_PICMGR_OK, 0);
    ASSERT_EQ(Filed().size(), 1u);
    // The library files the words themselves and not the key, so the database can hold both forms
    // and the query must be able to show either.
    EXPECT_EQ(Filed().front().strCatchReason, "Daily Maintenance");
}

TEST_F(PictureLibrary, ADatabaseThatRefusesIsReportedAndTheDialogStillCloses)
{
    const struct {
        const char* setUp;  // "corrupt": random bytes for the file; else a statement run first
        const char* text;
    } cases[] = {
        {"corrupt", "DataBase Check Err!"},
        {"CREATE TABLE RecordPicTable7 (nID BIGINT, strRemark varchar(20))", "Insert Data Err!"},
    };
    for (const auto& c : cases) {
        // Each case has its own folder and database in place of the fixture's, so the damaged file
        // of the first case cannot affect the second.
        ProgramFolder folder;
        CLocalDataBase database([&folder] { return CLocalDataBase::LoginPlace{folder.Root(), "127.0.0.1", 7}; });
        // This is the database file for the login place above: its address without the dots. It is
        // prepared before the first insert, so the database meets it as it is.
        const std::string file = folder.Root() + "127001.db";
        if (std::string(c.setUp) == "corrupt") {
            std::ofstream out(file, std::ios::binary);
            // The bytes follow a fixed formula, starting with 13 and 151, so every run is the
            // same. They do not begin with SQLite's file header, so the file is not accepted as a
            // database.
            for (int i = 0; i < 4096; ++i)
                out.put(static_cast<char>((i * 7919 + 13) % 251));
        } else {
            // The table exists under the expected name but has only two columns, so the file opens
            // properly and the failure comes at the insert.
            ASSERT_TRUE(RunSql(file, c.setUp));
        }
        CPictureManagerDlg::Services s;
        s.saveRecord = [&database](const LOCAL_FILE_INFO& record) { return database.InsertLocalFile(record); };
        s.translate = [](const std::string& text) { return text; };
        s.context = &folder.Context();
        // Declared after the database that its saveRecord refers to, and so destroyed before it.
        CPictureManagerDlg dialog(nullptr, s);
        PICTURE_ITEM item;
        item.strFilePath = folder.Root() + "none.jpg";  // a picture that does not load is still filed
        item.strCaptureDate = "2012-03-05";
        item.strCaptureTime = "09:07:03";
        dialog.AddPictureItem(item);
        ASSERT_TRUE(dialog.Create(IDD_PICTURE_MANAGER, nullptr));
        EXPECT_EQ(dialog.Picture().Text(), "Picture too big!");
        // The size comes from the loaded picture, so it stays empty here while the date and time
        // are still filed.
        EXPECT_EQ(dialog.BoxText(IDC_PICMGR_SIZE), "");
        dialog.ShowWindow(SW_SHOW);
        // Saves without going through the button, so the error is seen to come from OnSave itself.
        dialog.OnSave();
        ASSERT_EQ(folder.Boxes().questions.size(), 1u) << c.text;
        EXPECT_EQ(folder.Boxes().questions[0].text, c.text);
        EXPECT_EQ(folder.Boxes().questions[0].caption, "System Prompt");
        EXPECT_EQ(folder.Boxes().questions[0].type, static_cast<UINT>(MB_ICONEXCLAMATION));
        // The dialog closes even though nothing was stored; the operator gets one message and no
        // second try in the same window.
        EXPECT_FALSE(dialog.IsWindowVisible());
    }
}

TEST(ExportFileDialog, CancelKeepsTheSuggestedNameAndOpenAsksForAFile)
{
    auto files = std::make_shared<qel::ui::ScriptedFileDialogHost>();
    // An empty path makes the first dialog end as cancelled; the second dialog gets a file.
    files->paths = {"", "/srv/in.jpg"};
    qel::ui::Hosts::Set(files);
    CmydlgExportFile save("Save(&S)", "Cancel", "Save Type(&T):", "Filename(&N):", "Save AT(&I):", false, "jpg",
                          "gate.jpg", OFN_OVERWRITEPROMPT, "JPG Files (*.jpg) | *.jpg|", nullptr);
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    // After Cancel the name is the one passed in, so a caller has to look at DoModal's result and
    // not at the path.
    EXPECT_EQ(save.GetPathName(), "gate.jpg");
    // The sixth argument is true for opening and false for saving.
    CmydlgExportFile open("Open", "Cancel", "", "", "", true, "jpg", "", OFN_FILEMUSTEXIST,
                          "JPG Files (*.jpg) | *.jpg|", nullptr);
    EXPECT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.GetPathName(), "/srv/in.jpg");
    // Two dialogs ran but only one set of labels was recorded: the save dialog is relabelled, the
    // open dialog is not.
    EXPECT_EQ(files->labels.size(), 1u);
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IFileDialogHost>());
}

}  // namespace
