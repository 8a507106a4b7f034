// The name entry dialog: refusals keep it open with their texts, an acceptor may refuse, the
// edit takes at most 23 characters, Cancel closes without asking.
#include "client/devtree/inputnamedlg.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "ui/toolkit/testskin.h"

namespace {

using qel::toolkit::testing::BoxRecorder;

// Refuses only "taken" and records each name it is asked about, so a test can also prove that it
// was not asked.
class Acceptor : public CInputNameDlg::ISink {
public:
    int Accept(std::string* name) override
    {
        asked.push_back(*name);
        return *name == "taken" ? 0 : 1;
    }
    std::vector<std::string> asked;
};

// Opens the dialog with Create instead of DoModal, so the test keeps control and sees closing as
// the window being hidden.
struct Dialog {
    explicit Dialog(CInputNameDlg::ISink* acceptor) : dlg("Group name", acceptor)
    {
        EXPECT_TRUE(dlg.Create(IDD_INPUT_NAME, nullptr));
    }
    // OK with the text typed; true when the dialog closed.
    bool Ok(const std::string& text)
    {
        dlg.Edit().SetWindowText(text);
        // The command is handled before SendMessage returns, so visibility can be read straight
        // away.
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        return !dlg.IsWindowVisible();
    }
    CInputNameDlg dlg;
};

TEST(InputNameDialog, RefusesEmptyAndRefusedNamesAndKeepsTheDialogOpen)
{
    // Has to exist before the first OK, since it records the refusal boxes that the test reads.
    BoxRecorder boxes;
    Acceptor acceptor;
    Dialog d(&acceptor);
    d.dlg.ShowWindow(SW_SHOW);
    EXPECT_EQ(d.dlg.GetWindowText(), "Group name");
    EXPECT_FALSE(d.Ok(""));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "The name can't be empty!");
    EXPECT_EQ(boxes.boxes[0].caption, "System Prompt");
    // The empty name is turned down by the dialog's own check, before the acceptor's turn.
    EXPECT_TRUE(acceptor.asked.empty());

    EXPECT_FALSE(d.Ok("taken"));
    EXPECT_EQ(acceptor.asked, std::vector<std::string>{"taken"});
    EXPECT_EQ(boxes.boxes.size(), 1u) << "the acceptor tells the operator itself";

    // The same dialog accepts a good name after two refusals, which shows that a refusal leaves it
    // usable.
    EXPECT_TRUE(d.Ok("Gate speakers"));
    EXPECT_EQ(d.dlg.m_strName, "Gate speakers");
}

TEST(InputNameDialog, CancelClosesWithoutAskingAndTheEditTakesTwentyThreeCharacters)
{
    Acceptor acceptor;
    Dialog d(&acceptor);
    d.dlg.ShowWindow(SW_SHOW);
    auto* line = qobject_cast<QLineEdit*>(d.dlg.Edit().GetWidget());
    ASSERT_NE(line, nullptr);
    // The keys go to the Qt line edit itself, so the limit is tested against typing: of 30
    // characters 23 remain.
    QTest::keyClicks(line, QString(30, QChar('a')));
    EXPECT_EQ(d.dlg.Edit().GetWindowText().size(), 23u);
    d.dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(d.dlg.IsWindowVisible());
    EXPECT_TRUE(acceptor.asked.empty());
}

}  // namespace
