// The alarm video to matrix dialog over an organisation of three decoders in the real data store:
// the window counts offered, the tick propagation, the four refusals, a document shown, and the
// save with its upload, with the server taking the document or not.
#include "client/alarmwnd/alarmmatrixsetdlg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "base/test/source_path.h"
#include "client/services/bartestsupport.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmmatrixparser.h"
#include "model/organization/rudorganization.h"
#include "platform/ui/hosts.h"

namespace {

using qel::bars::testing::ProgramFolder;

// Runs the dialog modeless on a store with a parsed organisation, with recorders in place of the
// upload and the alarm video window. Tests call Open, change the box and the ticks through Select
// and Click, save, and read the outcome from the message boxes, the recorders and the store. The
// store lives through the whole test, while Open rewrites the live document. A failed ASSERT in a
// helper leaves only that helper, not the test.
class AlarmMatrixDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ifstream in(SourcePath("client/alarmwnd/testdata/decoders.xml"), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        auto* organization = new RUDOrganization();
        ASSERT_EQ(organization->Parse(text.str().c_str(), text.str().size()), 0);
        const int32_t groups[] = {7};
        // The organisation is stored under the number of the user's group, 7, and the index is
        // built after both are set.
        store_.SetUserGroups(groups, 1);
        store_.SetOrganization(7, organization);
        ASSERT_EQ(store_.RebuildOrganizationIndex(), 0);
    }
    void TearDown() override { dlg_.reset(); }

    // Shows the dialog over the live document (enable, window count, decoder and its outputs).
    void Open(int maxWindows, int enable = 0, int windows = 4, const std::string& decoder = "",
              std::initializer_list<int> outputs = {}, bool hideEmpty = false)
    {
        // Written before the dialog exists, because the dialog copies the live document while it
        // opens. Old entries are cleared since a test may call Open more than once.
        store_.WithAlarmMatrix([&](XMLAlarmMatrixParser& live) {
            live.ClearMatrices();
            live.enable = enable;
            live.wndCount = windows;
            if (!decoder.empty())
                for (int n : outputs)
                    live.AddMatrix(decoder.c_str())->SetChannel(n, 1);
        });
        CAlarmMatrixSetDlg::Services s;
        s.store = &store_;
        s.translate = &folder_.Context();
        s.maxWindows = [maxWindows] { return maxWindows; };
        s.hideEmptyDepartments = [hideEmpty] { return hideEmpty; };
        // uploadOk_ is read when the save runs, and a refused upload is counted as well.
        s.upload = [this] {
            ++uploads_;
            return uploadOk_;
        };
        s.applyMatrixSettings = [this](int disabled, int count) { applied_.push_back({disabled, count}); };
        // Replaces the dialog of an earlier Open, whose ticks, flag and result go with it.
        dlg_ = std::make_unique<CAlarmMatrixSetDlg>(s);
        ASSERT_TRUE(dlg_->Create(nullptr));
        dlg_->ShowWindow(SW_SHOW);
        qel::ui::ProcessPendingMessages(20);
    }

    HTREEITEM Find(const std::string& title) { return qel::bars::testing::FindTreeItemByText(dlg_->Tree(), title); }
    // A click on the item's check box: the tree turns it over, then tells the dialog.
    void Click(const std::string& title)
    {
        HTREEITEM item = Find(title);
        ASSERT_NE(item, nullptr) << title;
        CMyTreeCtrl& tree = dlg_->Tree();
        // The box turns first, since OnTreeCheck expects the new state. The hit test in OnNotify
        // is passed over.
        tree.SetCheck(item, !tree.GetCheck(item));
        dlg_->OnTreeCheck(item, tree.GetCheck(item));
    }
    // Titles of the ticked items at any depth; two ticked items with one title would show once.
    std::set<std::string> Ticked()
    {
        std::set<std::string> out;
        CMyTreeCtrl& tree = dlg_->Tree();
        std::function<void(HTREEITEM)> walk = [&](HTREEITEM item) {
            for (; item != nullptr; item = tree.GetNextSiblingItem(item)) {
                if (tree.GetCheck(item))
                    out.insert(tree.GetItemText(item));
                walk(tree.GetChildItem(item));
            }
        };
        walk(tree.GetRootItem());
        return out;
    }
    // Taking also empties the list, so each call gives the texts since the last one.
    std::vector<std::string> Boxes() { return folder_.TakeBoxTexts(); }
    void Select(const std::string& count)
    {
        CSkinCbx& box = dlg_->WindowCountBox();
        // A count that is not offered is not found, which leaves the box without a selection.
        box.SetCurSel(box.FindStringExact(-1, count));
    }

    ProgramFolder folder_;
    CDataCenter store_;
    std::unique_ptr<CAlarmMatrixSetDlg> dlg_;
    int uploads_ = 0;
    bool uploadOk_ = true;
    std::vector<std::pair<int, int>> applied_;
};

TEST_F(AlarmMatrixDialog, TheWindowCountsFollowTheLimitAndTheDocumentsCountIsSelected)
{
    const struct {
        int maxWindows;
        int documentCount;
        std::vector<std::string> offered;
        int selected;
    } cases[] = {
        // The other limits and counts are in the rules' table (alarmmatrixrules_test.cpp).
        {9, 4, {"1", "4", "9"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxWindows * 100 + c.documentCount);
        Open(c.maxWindows, 0, c.documentCount);
        CSkinCbx& box = dlg_->WindowCountBox();
        std::vector<std::string> offered;
        for (int i = 0; i < box.GetCount(); ++i) {
            std::string text;
            box.GetLBText(i, text);
            offered.push_back(text);
        }
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(box.GetCurSel(), c.selected);
    }
}

TEST_F(AlarmMatrixDialog, TheTreeLeavesOutDepartmentsWithoutDecodersOnlyWhenTheSettingSaysSo)
{
    Open(9);
    EXPECT_NE(Find("Store room"), nullptr);
    Open(9, 0, 4, "", {}, true);
    EXPECT_EQ(Find("Store room"), nullptr);
    EXPECT_NE(Find("Annex decoder"), nullptr);
}

TEST_F(AlarmMatrixDialog, TicksSpreadDownToOutputsAndUpToEveryTickedAncestor)
{
    Open(9);
    EXPECT_TRUE(Ticked().empty());
    Click("Annex decoder");
    // The tick goes down to both outputs and up to Annex, which has no unticked child left.
    EXPECT_EQ(Ticked(), (std::set<std::string>{"Annex", "Annex decoder", "Annex 1", "Annex 2"}));
    EXPECT_EQ(dlg_->TickedOutputCount(), 2);
    EXPECT_TRUE(dlg_->DecoderTouched());
    Click("Annex 2");
    // One cleared output takes the ticks off its decoder and off Annex but leaves its sibling: 2 -
    // 1 = 1.
    EXPECT_EQ(Ticked(), (std::set<std::string>{"Annex 1"}));
    EXPECT_EQ(dlg_->TickedOutputCount(), 1);
    // A department ticks every decoder and output below it.
    Click("Control room");
    // Annex 1 from before, four outputs of Wall decoder and two of Desk decoder: 1 + 4 + 2 = 7.
    EXPECT_EQ(dlg_->TickedOutputCount(), 7);
    EXPECT_EQ(Ticked().count("Desk decoder"), 1u);
    Click("Output 3");
    EXPECT_EQ(Ticked().count("Control room"), 0u);
    EXPECT_EQ(Ticked().count("Wall decoder"), 0u);
    EXPECT_EQ(Ticked().count("Desk decoder"), 1u);
    EXPECT_EQ(dlg_->TickedOutputCount(), 6);
}

TEST_F(AlarmMatrixDialog, ASaveThatBreaksARuleSaysWhyAndStaysOpen)
{
    // The rows follow the order of the checks, and each passes those before its own. Five outputs
    // from two decoders break two rules, but the number of outputs is tested first. One output on
    // each of two decoders is 2 for 9 windows and gets as far as the decoder count.
    const struct {
        const char* name;
        const char* count;  // "" for none
        std::vector<std::string> clicks;
        const char* message;
    } cases[] = {
        {"no count", "", {"Output 1"}, "Please select a window count!"},
        {"no decoder", "4", {}, "There is no useful decoder!"},
        {"five outputs for four windows",
         "4",
         {"Wall decoder", "Desk 1"},
         "The count of matrix output should not be greater than the count of window!"},
        {"two decoders", "9", {"Output 1", "Desk 1"}, "You can only select one decoder!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A document count of 0 preselects the limit, 9, so the row without a count has to clear
        // the box itself.
        Open(9, 0, 0);
        // Drops the texts shown so far, so that the comparison below sees only those of this save.
        Boxes();
        if (*c.count == '\0')
            dlg_->WindowCountBox().SetCurSel(-1);
        else
            Select(c.count);
        for (const std::string& title : c.clicks)
            Click(title);
        dlg_->OnSave();
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
        EXPECT_EQ(folder_.Boxes().questions.size(), 0u);
        EXPECT_EQ(dlg_->LastResult(), 0);
        EXPECT_EQ(uploads_, 0);
    }
}

TEST_F(AlarmMatrixDialog, ADocumentShowsItsOutputsAndADecoderWithAllOfThemTicked)
{
    Open(9, 1, 4, "dec-2", {0, 1});
    // Output numbers start at 0, so 0 and 1 are Desk 1 and Desk 2, all that this decoder has.
    // Control room stays unticked because Wall decoder below it is.
    EXPECT_EQ(Ticked(), (std::set<std::string>{"Desk decoder", "Desk 1", "Desk 2"}));
    EXPECT_EQ(dlg_->TickedOutputCount(), 2);
    EXPECT_TRUE(dlg_->DecoderTouched());
    EXPECT_TRUE(dlg_->Tree().GetItemState(Find("Desk decoder"), TVIS_EXPANDED) & TVIS_EXPANDED);
    // Part of a decoder: its outputs only.
    Open(9, 1, 4, "dec-1", {1, 3});
    EXPECT_EQ(Ticked(), (std::set<std::string>{"Output 2", "Output 4"}));
    EXPECT_EQ(dlg_->TickedOutputCount(), 2);
    // The folder must exist before the image is written, and the window gets time to paint.
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    qel::ui::ProcessPendingMessages(100);
    EXPECT_TRUE(qel::ui::SaveWindowImage(dlg_.get(), std::string(QEL_SCREENSHOT_DIR) + "/alarm-matrix-dialog.png"));
}

TEST_F(AlarmMatrixDialog, SaveUploadsTheChoiceAndPutsItInForceOnlyWhenTheServerTookIt)
{
    Open(9, 0, 4);
    Click("Output 1");
    Click("Output 3");
    dlg_->OnSave();
    EXPECT_EQ(uploads_, 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Upload successfully!"});
    EXPECT_EQ(dlg_->LastResult(), IDOK);
    // Alarm video to the matrix is off in the document: the window is told it is disabled.
    EXPECT_EQ(applied_, (std::vector<std::pair<int, int>>{{1, 4}}));
    store_.WithAlarmMatrix([](XMLAlarmMatrixParser& live) {
        EXPECT_EQ(live.wndCount, 4);
        ASSERT_EQ(live.GetMatrixCount(), 1);
        AlarmMatrixEntry* entry = live.FindMatrix("dec-1");
        ASSERT_NE(entry, nullptr);
        // Output 1 and Output 3 have the numbers 0 and 2.
        EXPECT_EQ(entry->FormatChannels(), "0,2,");
    });

    // Refused by the server: the live document and the alarm video window stay as they were.
    uploadOk_ = false;
    // The dialog opens with Annex 1 ticked. The click below clears it and Desk 2 takes its place,
    // so one output of one decoder meets one window and the save gets as far as the upload.
    Open(9, 1, 4, "dec-3", {0});
    Select("1");
    Click("Annex 1");
    Click("Desk 2");
    dlg_->OnSave();
    EXPECT_EQ(uploads_, 2);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(dlg_->LastResult(), IDOK);
    EXPECT_EQ(applied_.size(), 1u);
    store_.WithAlarmMatrix([](XMLAlarmMatrixParser& live) {
        // Still the entry Open wrote, as the copy into the live document follows only a successful
        // upload.
        EXPECT_NE(live.FindMatrix("dec-3"), nullptr);
        EXPECT_EQ(live.FindMatrix("dec-2"), nullptr);
    });
    // The working document keeps the new choice.
    EXPECT_NE(store_.m_alarmMatrixEdit.FindMatrix("dec-2"), nullptr);
    EXPECT_EQ(store_.m_alarmMatrixEdit.wndCount, 1);
}

}  // namespace
