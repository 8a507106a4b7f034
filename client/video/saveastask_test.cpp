// Saving the grid's windows as a monitor task: the name dialog's refusals as a table (each keeps
// the dialog open with one message), and the task made from the shown windows (appended and
// uploaded only when a window shows video).
#include "client/video/saveastask.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QWidget>

#include "client/services/bartestsupport.h"
#include "client/video/monitorhandler.h"
#include "client/video/videodisplaydlg.h"
#include "model/datastore/datacenter.h"
#include "ui/toolkit/testlayout.h"
#include "ui/toolkit/testskin.h"

namespace {

using qel::bars::testing::ProgramFolder;
using qel::toolkit::testing::BoxRecorder;

// One task named "Tour" with id 1: it supplies the duplicate name for the dialog cases, and the
// next task appended gets id 2.
constexpr const char* kScheme =
    "<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"Tour\" windows=\"1\"/></Tasks></MonitorScheme>";

// Counts pieces, not bytes: the two-byte piece repeated 32 times gives 64 bytes.
std::string Repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Each case gets its own dialog and its own message recorder, so a count of one box belongs to
// that case alone.
TEST(SaveAsTaskDialog, RefusesEmptyLongAndExistingNamesAndKeepsTheDialogOpen)
{
    struct Case {
        std::string typed;
        const char* refusal;  // none: accepted
        std::string name;
    };
    // The table covers both sides of the length limit, 63 and 64 bytes, and shows that trimming
    // comes before the empty and the duplicate checks.
    const Case cases[] = {
        {"", kTextEmptyTaskName, ""},
        {"   \t ", kTextEmptyTaskName, ""},
        {"  Lobby  ", nullptr, "Lobby"},
        {Repeat("a", 63), nullptr, Repeat("a", 63)},
        {Repeat("a", 64), kTextTaskNameTooLong, ""},
        {Repeat("\xC3\xA9", 32), kTextTaskNameTooLong, ""},  // 32 characters of two bytes each
        {"Tour", kTextTaskExists, ""},
        {" Tour ", kTextTaskExists, ""},
    };
    // One store serves all cases. The dialog only looks names up, so an accepted "Lobby" does not
    // become a duplicate for a later case.
    CDataCenter store;
    ASSERT_EQ(store.ParseMonitorScheme(kScheme), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        BoxRecorder boxes;
        CSaveAsTaskDlg dialog(&store);
        ASSERT_TRUE(dialog.Create(IDD_SAVE_AS_TASK, nullptr));
        dialog.ShowWindow(SW_SHOW);
        dialog.NameEdit().SetWindowText(c.typed);
        // Takes the same route as the OK button and ends in OnOK, without running a modal loop.
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(boxes.boxes.empty());
            EXPECT_FALSE(dialog.IsWindowVisible());
            EXPECT_EQ(dialog.m_strName, c.name);
        } else {
            // An ASSERT, because the next lines index the first box.
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, c.refusal);
            EXPECT_EQ(boxes.boxes[0].caption, "System Prompt");
            EXPECT_TRUE(dialog.IsWindowVisible());
            EXPECT_EQ(dialog.NameEdit().GetWindowText(), c.typed) << "the text stays as typed";
        }
        // Accepted and refused dialogs are both destroyed here; an accepted one has only been
        // hidden until now.
        dialog.DestroyWindow();
    }
}

TEST(SaveAsTaskDialog, CancelEndsWithoutAName)
{
    BoxRecorder boxes;
    CSaveAsTaskDlg dialog(nullptr);
    ASSERT_TRUE(dialog.Create(IDD_SAVE_AS_TASK, nullptr));
    dialog.ShowWindow(SW_SHOW);
    EXPECT_EQ(dialog.GetWindowText(), "SaveAsTask");
    dialog.NameEdit().SetWindowText("Lobby");
    // OnOK is the one place that writes m_strName, so cancelling leaves it empty although "Lobby"
    // was typed. With no store and no OK, no name check runs either.
    dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_TRUE(dialog.m_strName.empty());
    EXPECT_TRUE(boxes.boxes.empty());
}

// In the English set the dialog is titled and labelled in words, the label whole beside the field.
TEST(SaveAsTaskDialog, TheTitleAndTheLabelReadAsWords)
{
    // The folder's context supplies the translator's texts. Without a translator the caption stays
    // "SaveAsTask", as the cancel test shows.
    ProgramFolder program;
    CSaveAsTaskDlg dialog(nullptr, nullptr, Translator(&program.Context()));
    ASSERT_TRUE(dialog.Create(IDD_SAVE_AS_TASK, nullptr));
    dialog.ShowWindow(SW_SHOW);
    // Lets the events queued by showing the dialog run before its labels are read and its picture
    // is taken.
    qel::ui::ProcessPendingMessages(20);
    EXPECT_EQ(dialog.GetWindowText(), "Save as Monitor Task");
    std::vector<std::string> labels;
    for (QLabel* label : dialog.GetWidget()->findChildren<QLabel*>())
        labels.push_back(label->text().toStdString());
    // Comparing the whole list also fails when a second label turns up, not just when the text is
    // wrong.
    EXPECT_EQ(labels, std::vector<std::string>{"Task Name"});
    EXPECT_EQ(qel::toolkit::testing::CutLabels(dialog), std::vector<std::string>{});
    EXPECT_TRUE(qel::ui::SaveWindowImage(&dialog, qel::bars::testing::ScreenshotPath("save-as-task-words")));
    dialog.DestroyWindow();
}

// A skinned edit has no frame of its own: without the set's edit image under it the name field is
// not seen on the dialog.
TEST(SaveAsTaskDialog, TheNameFieldIsDrawnWithTheSetsEditImage)
{
    ProgramFolder program;
    const QImage editImage(QString::fromStdString(program.Root() + "Interface/Default/edit.bmp"));
    // A null image has no valid pixels, so the comparison below would say nothing about the field.
    ASSERT_FALSE(editImage.isNull());
    CSaveAsTaskDlg dialog(nullptr);
    ASSERT_TRUE(dialog.Create(IDD_SAVE_AS_TASK, nullptr));
    dialog.ShowWindow(SW_SHOW);
    QWidget* edit = dialog.NameEdit().GetWidget();
    ASSERT_NE(edit, nullptr);
    const QImage shot = dialog.GetWidget()->grab().toImage();
    // The screenshot is of the whole dialog, so the field's centre is mapped into the dialog's
    // coordinates before the pixel is read.
    const QPoint inside = edit->mapTo(dialog.GetWidget(), edit->rect().center());
    // The field is still empty, so no text covers its centre and the pixel there comes from the
    // background.
    EXPECT_EQ(shot.pixelColor(inside), editImage.pixelColor(editImage.rect().center()));
    // The point (2, 2) lies in the dialog's corner, outside the name field.
    EXPECT_NE(shot.pixelColor(inside), shot.pixelColor(2, 2)) << "the field stands out from the dialog";
    dialog.DestroyWindow();
}

// Member order matters: the grid's destructor calls into the handler, so handler_ is declared
// before grid_ and destroyed after it. records_ comes first and so outlives both.
class SaveShownWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler reads the fixture's own records, so what Show writes is what the grid finds
        // when it fills a task.
        handler_.SetRecords(&records_);
        ASSERT_TRUE(parent_.Create("Main", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0));
        CVideoDisplayDlg::Settings settings;
        // A page of four makes windows 0 to 3 the shown ones.
        settings.divisionScreen = 4;
        ASSERT_TRUE(grid_.Create(&parent_, RECT{0, 0, 800, 600}, settings));
        ASSERT_EQ(store_.ParseMonitorScheme(kScheme), 0);
    }
    // Makes a window look live without a player: busy 1 is the state the grid accepts when it
    // fills a task, and kind 1 is not the alarm-linked kind 2.
    void Show(int window, const std::string& camera, int streamType)
    {
        WND_VIDEO_INFO* r = records_.GetWindowInfo(window);
        r->busy = 1;
        r->kind = 1;
        r->cameraId = camera;
        r->streamType = streamType;
    }

    CVideoWindowRecords records_;
    CMonitorHandler handler_;
    CWnd parent_;
    CVideoDisplayDlg grid_{&handler_};
    CDataCenter store_;
    int uploads_ = 0;
};

TEST_F(SaveShownWindowsTest, TheShownWindowsWithVideoBecomeTheTaskAndTheSchemeIsUploaded)
{
    Show(0, "ch1_1_1", 1);
    Show(2, "ch1_1_3", 2);
    Show(6, "ch1_1_7", 1);  // not on the shown page of four
    // Windows 0 and 2 have video on the page, 1 and 3 are idle, so the task must keep four windows
    // with two of them filled.
    ASSERT_EQ(SaveShownWindowsAsTask("Entrance", grid_, store_, [&] { ++uploads_; }), 1);
    EXPECT_EQ(uploads_, 1);
    // A failing ASSERT in here leaves the lambda, not the test body.
    store_.WithMonitorScheme([](XMLMonitorSchemeParser& scheme) {
        MonitorTask* task = scheme.FindTask("Entrance");
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->id, 2) << "the scheme's next id";
        EXPECT_EQ(task->windowCount, 4);
        const struct {
            int window;
            const char* camera;
            int streamType;
        } expected[] = {{0, "ch1_1_1", 1}, {2, "ch1_1_3", 2}};
        for (const auto& e : expected) {
            // The window is looked up by its grid number, which proves that the gap at window 1
            // did not move window 2's camera forward.
            MonitorTaskWindow* window = task->GetWindow(e.window);
            ASSERT_NE(window, nullptr);
            ASSERT_EQ(window->GetItemCount(), 1);
            const MonitorTaskItem* item = window->GetFirstItem();
            EXPECT_STREQ(item->channelId, e.camera);
            EXPECT_EQ(item->streamType, e.streamType);
            EXPECT_EQ(item->stayTime, 10);
            EXPECT_EQ(item->preset, -1);
        }
        // Idle windows exist in the task but hold no item.
        EXPECT_EQ(task->GetWindow(1)->GetItemCount(), 0);
        EXPECT_EQ(task->GetWindow(3)->GetItemCount(), 0);
    });
}

TEST_F(SaveShownWindowsTest, WithoutVideoNothingIsSavedOrUploaded)
{
    // No record is marked busy here, so the grid reports nothing filled and the function returns
    // before it makes a task.
    EXPECT_EQ(SaveShownWindowsAsTask("Empty", grid_, store_, [&] { ++uploads_; }), 0);
    EXPECT_EQ(uploads_, 0);
    store_.WithMonitorScheme([](XMLMonitorSchemeParser& scheme) { EXPECT_EQ(scheme.FindTask("Empty"), nullptr); });
}

}  // namespace
