// The arming page over the fixture organisation in the real data store: pages of 16 rows, the IPC
// counted as one channel, tree checks arming whole departments and the type switches following,
// the last flag removed taking the record and its red mark, the grid locked while a device is
// armed as a whole, counts above 256, and the save with its upload.
#include "client/alarmcfg/alarmenablepage.h"

#include <memory>
#include <string>
#include <vector>

#include "client/alarmcfg/alarmpagetestsupport.h"
#include "model/documents/xmlalarmenableparser.h"
#include "ui/toolkit/testlayout.h"

namespace {

class ArmingPage : public qel::alarmcfg::testing::PageFixture {
protected:
    void Open(int schemeId = 0)
    {
        page_ = std::make_unique<CAlarmEnablePage>(Services());
        ASSERT_TRUE(page_->Create(IDD_ALARM_ENABLE_PAGE, &parent_));
        page_->ShowWindow(SW_SHOW);
        page_->SetSchemeId(schemeId);
        page_->LoadArming();
        qel::ui::ProcessPendingMessages(20);
    }
    void TearDown() override
    {
        page_.reset();
        PageFixture::TearDown();
    }
    HTREEITEM Item(const std::string& title) { return Find(page_->Tree(), title); }
    void Select(const std::string& title)
    {
        HTREEITEM item = Item(title);
        ASSERT_NE(item, nullptr) << title;
        page_->Tree().SelectItem(item);
        page_->ShowDevicePage(-1);
    }
    // A click on a tree box: the box turns over, then the page hears of it.
    void ClickTree(const std::string& title)
    {
        HTREEITEM item = Item(title);
        ASSERT_NE(item, nullptr) << title;
        page_->Tree().SetCheck(item, !page_->Tree().GetCheck(item));
        page_->OnTreeCheck(item, page_->Tree().GetCheck(item));
    }
    // A click on a grid or select-all box: the box turns over, then the page hears of it.
    void ClickBox(UINT id, int type)
    {
        auto* box = dynamic_cast<CButton*>(page_->GetDlgItem(static_cast<int>(id)));
        ASSERT_NE(box, nullptr);
        box->SetCheck(box->GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        const bool selectAll = id == IDC_ENABLE_ALL_MOTION || id == IDC_ENABLE_ALL_LOST || id == IDC_ENABLE_ALL_COVER ||
                               id == IDC_ENABLE_ALL_INTEL || id == IDC_ENABLE_ALL_INPUT;
        page_->ToggleColumn(type, selectAll ? -1 : static_cast<int>(id));
    }
    bool Enabled(UINT id) { return page_->GetDlgItem(static_cast<int>(id))->IsWindowEnabled() != FALSE; }
    bool Red(const std::string& title)
    {
        HTREEITEM item = Item(title);
        return page_->Tree().GetItemColor(item) == 255 && page_->Tree().IsItemBold(item);
    }
    AlarmEnableDevice* Record(const char* id) { return store_.m_alarmEnableEdit.FindDevice(id); }

    std::unique_ptr<CAlarmEnablePage> page_;
};

TEST_F(ArmingPage, PagesOfSixteenRowsAndTheIpcAsOneChannel)
{
    Open();
    const struct {
        const char* device;
        int pages;             // 0: the page box stays hidden
        int channelRowsShown;  // on the first page
        int inputRowsShown;
    } cases[] = {
        {"Sixteen", 0, 16, 2},
        {"Seventeen", 2, 16, 0},
        {"Porch", 0, 4, 1},  // every channel row shows, though one channel counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        Select(c.device);
        EXPECT_EQ(page_->PageBox().IsWindowVisible() != FALSE, c.pages > 0);
        EXPECT_EQ(page_->PageBox().GetCount(), c.pages);
        int channels = 0, inputs = 0;
        for (int r = 0; r < CAlarmEnablePage::kRows; ++r) {
            channels += page_->ChannelRowShown(r);
            inputs += page_->InputRowShown(r);
        }
        EXPECT_EQ(channels, c.channelRowsShown);
        EXPECT_EQ(inputs, c.inputRowsShown);
    }
    // Channel 17 is on the second page, alone; its label counts from 1.
    Select("Seventeen");
    EXPECT_EQ(page_->PageBox().GetCurSel(), 0);
    page_->PageBox().SetCurSel(1);
    page_->ShowDevicePage(1);
    EXPECT_EQ(page_->PageOffset(), 16);
    EXPECT_TRUE(page_->ChannelRowShown(0));
    EXPECT_FALSE(page_->ChannelRowShown(1));
    EXPECT_EQ(page_->GetDlgItem(IDC_ENABLE_CAM_LABEL_FIRST)->GetWindowText(), "CAM17");

    // The IPC: its first channel alone decides the select-all state and the emptiness.
    Select("Porch");
    ClickBox(IDC_ENABLE_MOTION_FIRST, CAlarmEnablePage::kMotion);
    EXPECT_EQ(page_->SelectAllState(CAlarmEnablePage::kMotion), 1);
    ClickBox(IDC_ENABLE_LOST_FIRST + 2, CAlarmEnablePage::kLost);  // channel 3 has lost now
    ClickBox(IDC_ENABLE_MOTION_FIRST, CAlarmEnablePage::kMotion);  // channel 1 empty again
    EXPECT_EQ(page_->SelectAllState(CAlarmEnablePage::kMotion), 0);
    EXPECT_EQ(Record("ipc"), nullptr) << "an IPC whose first channel is empty has no record";
    EXPECT_FALSE(Red("Porch"));
}

TEST_F(ArmingPage, ADepartmentCheckedArmsEveryDeviceBelowAndTheSwitchesFollow)
{
    Open();
    // After loading, every device of the tree has a record, empty ones included.
    for (const char* id : {"d16", "d17", "ipc", "d2"})
        EXPECT_NE(Record(id), nullptr) << id;
    EXPECT_EQ(page_->ArmedDeviceCount(), 0);

    ClickTree("Gate");
    EXPECT_TRUE(page_->Tree().GetCheck(Item("Sixteen")));
    EXPECT_TRUE(page_->Tree().GetCheck(Item("Seventeen")));
    EXPECT_FALSE(page_->Tree().GetCheck(Item("Porch")));
    EXPECT_EQ(page_->ArmedDeviceCount(), 2);
    EXPECT_TRUE(Red("Gate"));
    EXPECT_TRUE(Red("Sixteen"));
    AlarmEnableDevice* d17 = Record("d17");
    ASSERT_NE(d17, nullptr);
    for (int c = 0; c < 17; ++c)
        EXPECT_TRUE(d17->channels[c].motion && d17->channels[c].lost && d17->channels[c].cover &&
                    d17->channels[c].intelalarm)
            << c;
    EXPECT_EQ(d17->channels[17].motion, 0);
    EXPECT_EQ(Record("d16")->outside[1], 1);
    const XMLAlarmEnableParser& doc = store_.m_alarmEnableEdit;
    for (uint8_t type : {3, 1, 4, 2, 101})
        EXPECT_EQ(doc.GetTypeEnable(type), 1) << int(type);
    EXPECT_EQ(doc.GetTypeEnable(6), 0) << "the fiber switch is left as it is";
    // The clicked department is selected; a device armed as a whole cannot be edited by channel.
    Select("Sixteen");
    EXPECT_FALSE(Enabled(IDC_ENABLE_MOTION_FIRST));
    EXPECT_FALSE(Enabled(IDC_ENABLE_ALL_INPUT));
    EXPECT_EQ(page_->RowValue(0, CAlarmEnablePage::kInput), 1);

    ClickTree("Gate");
    EXPECT_EQ(page_->ArmedDeviceCount(), 0);
    EXPECT_EQ(Record("d16"), nullptr);
    EXPECT_EQ(Record("d17"), nullptr);
    EXPECT_FALSE(Red("Sixteen"));
    for (uint8_t type : {3, 1, 4, 2, 101})
        EXPECT_EQ(doc.GetTypeEnable(type), 0) << int(type);
    EXPECT_EQ(page_->TypeSwitch(0), 0);
    Select("Sixteen");
    EXPECT_TRUE(Enabled(IDC_ENABLE_MOTION_FIRST));
}

TEST_F(ArmingPage, TheLastFlagRemovedTakesTheRecordAndItsMark)
{
    Open();
    Select("Lobby");
    EXPECT_EQ(Record("d2"), nullptr) << "showing an empty device prunes its record";
    ClickBox(IDC_ENABLE_COVER_FIRST + 1, CAlarmEnablePage::kCover);
    ASSERT_NE(Record("d2"), nullptr);
    EXPECT_EQ(Record("d2")->channels[1].cover, 1);
    EXPECT_TRUE(Red("Lobby"));
    EXPECT_TRUE(Red("HQ")) << "the ancestors are marked with the device";
    EXPECT_EQ(page_->SelectAllState(CAlarmEnablePage::kCover), 0) << "channel 1 has no cover";
    ClickBox(IDC_ENABLE_COVER_FIRST, CAlarmEnablePage::kCover);
    EXPECT_EQ(page_->SelectAllState(CAlarmEnablePage::kCover), 1);

    // Select-all off clears the column; the record is empty then and goes with its mark.
    ClickBox(IDC_ENABLE_ALL_COVER, CAlarmEnablePage::kCover);
    EXPECT_EQ(Record("d2"), nullptr);
    EXPECT_FALSE(Red("Lobby"));
    EXPECT_EQ(page_->RowValue(1, CAlarmEnablePage::kCover), 0);

    // Select-all on for the alarm inputs of the recorder of 16 channels.
    Select("Sixteen");
    ClickBox(IDC_ENABLE_ALL_INPUT, CAlarmEnablePage::kInput);
    ASSERT_NE(Record("d16"), nullptr);
    EXPECT_EQ(Record("d16")->outside[0], 1);
    EXPECT_EQ(Record("d16")->outside[1], 1);
    EXPECT_EQ(Record("d16")->outside[2], 0) << "only the inputs that exist";
    ClickBox(IDC_ENABLE_INPUT_FIRST + 1, CAlarmEnablePage::kInput);
    EXPECT_EQ(page_->SelectAllState(CAlarmEnablePage::kInput), 0);
    ClickBox(IDC_ENABLE_INPUT_FIRST, CAlarmEnablePage::kInput);
    EXPECT_EQ(Record("d16"), nullptr);
}

TEST_F(ArmingPage, AFullyArmedDeviceIsCheckedOnLoadAndTheSaveKeepsTheUpload)
{
    // The scheme's document: the IPC fully armed, the recorder of 16 with one flag.
    auto* kept = new XMLAlarmEnableParser();
    AlarmEnableDevice* ipc = kept->AddDevice("ipc");
    for (int c = 0; c < 4; ++c)
        ipc->channels[c].motion = ipc->channels[c].lost = ipc->channels[c].cover = 1;
    ipc->outside[0] = 1;
    kept->AddDevice("d16")->channels[3].motion = 1;
    kept->typeEnables[3] = 1;
    ASSERT_EQ(store_.SetSchemeAlarmEnable(12, kept), 0);
    Open(12);
    EXPECT_TRUE(page_->Tree().GetCheck(Item("Porch")));
    EXPECT_EQ(page_->ArmedDeviceCount(), 1);
    EXPECT_TRUE(Red("Porch"));
    EXPECT_TRUE(Red("Sixteen"));
    EXPECT_TRUE(Red("Gate"));
    EXPECT_FALSE(Red("Seventeen"));
    EXPECT_EQ(page_->TypeSwitch(0), 1);

    // Refused: the kept copy stays. Taken: the kept copy follows the working document.
    Select("Sixteen");
    ClickBox(IDC_ENABLE_MOTION_FIRST + 4, CAlarmEnablePage::kMotion);
    uploadResult_ = 0;
    EXPECT_EQ(page_->SaveArming(), 0);
    EXPECT_EQ(store_.GetSchemeAlarmEnable(12)->FindDevice("d16")->channels[4].motion, 0);
    uploadResult_ = 1;
    EXPECT_EQ(page_->SaveArming(), 1);
    EXPECT_EQ(store_.GetSchemeAlarmEnable(12)->FindDevice("d16")->channels[4].motion, 1);
    EXPECT_NE(store_.GetSchemeAlarmEnable(12)->FindDevice("d17"), nullptr) << "empty records are uploaded too";
    ASSERT_EQ(uploads_.size(), 2u);
    EXPECT_EQ(uploads_[1], (std::pair<int, uint32_t>{2, 12}));

    // The organisation changed: the tree is rebuilt and checked again, the count with it.
    page_->ReloadTree();
    page_->InitDeviceChecks(TVI_ROOT);
    EXPECT_EQ(page_->ArmedDeviceCount(), 1);
    EXPECT_TRUE(page_->Tree().GetCheck(Item("Porch")));

    // A scheme without an arming document in the store leaves the page as it is.
    page_->SetSchemeId(99);
    page_->LoadArming();
    EXPECT_NE(Item("Porch"), nullptr);
    page_->ClearPage();
    EXPECT_EQ(page_->Tree().GetRootItem(), nullptr);

    // A saved scheme without a kept document gets one.
    page_->SetSchemeId(13);
    EXPECT_EQ(page_->SaveArming(), 1);
    EXPECT_NE(store_.GetSchemeAlarmEnable(13), nullptr);
}

TEST_F(ArmingPage, CountsAboveTwoHundredAndFiftySixAreCut)
{
    LoadOrganization(
        "<?xml version=\"1.0\"?><Organization grade=\"1\" modifiedTime=\"0\">"
        "<Department id=\"1\" type=\"1\" name=\"Big\">" +
        qel::alarmcfg::testing::DeviceXml("big", "NVS", "Huge", 300, 0, 0, "1") + "</Department></Organization>");
    Open();
    Select("Huge");
    EXPECT_EQ(page_->PageBox().GetCount(), 16) << "256 channels at most";
    page_->ShowDevicePage(15);
    EXPECT_TRUE(page_->ChannelRowShown(15));
    ClickTree("Huge");
    AlarmEnableDevice* big = Record("big");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->channels[255].motion, 1);
}

// The column heads over the switches and the rows' labels show their texts whole, a device's
// rows shown.
TEST_F(ArmingPage, EveryLabelShowsItsTextInFull)
{
    Open();
    ClickTree("Gate");
    Select("Seventeen");
    qel::ui::ProcessPendingMessages(50);
    EXPECT_EQ(qel::toolkit::testing::CutLabels(*page_), std::vector<std::string>{});
}

// Every tick column has its head above its first row: the alarm inputs' column too ("Outer
// Alarm", the type its inputs raise), over the inputs' labels and boxes, and clear of the page
// box that a device of more than 16 channels shows at the right.
TEST_F(ArmingPage, EveryTickColumnHasItsHeadClearOfThePageBox)
{
    Open();
    const auto rectOf = [this](UINT id) {
        CWnd* control = page_->GetDlgItem(static_cast<int>(id));
        return control != nullptr && control->GetWidget() != nullptr ? control->GetWidget()->geometry() : QRect();
    };
    const auto heads = [this] {
        std::vector<QLabel*> shown;
        for (QLabel* label : page_->GetWidget()->findChildren<QLabel*>())
            if (label->isVisibleTo(page_->GetWidget()))
                shown.push_back(label);
        return shown;
    };
    const auto headOver = [&](UINT box) -> QLabel* {
        const QRect column = rectOf(box);
        for (QLabel* label : heads())
            if (label->geometry().left() <= column.center().x() && column.center().x() <= label->geometry().right() &&
                label->geometry().bottom() < column.top())
                return label;
        return nullptr;
    };
    Select("Sixteen");
    qel::ui::ProcessPendingMessages(50);
    const struct {
        UINT firstBox;
        const char* head;
    } columns[] = {{IDC_ENABLE_MOTION_FIRST, "Motion Detection"}, {IDC_ENABLE_LOST_FIRST, "Video Loss"},
                   {IDC_ENABLE_COVER_FIRST, "Video Cover"},       {IDC_ENABLE_INTEL_FIRST, "Intelligent Alarm"},
                   {IDC_ENABLE_INPUT_FIRST, "External Alarm"},    {IDC_ENABLE_INPUT_LABEL_FIRST, "External Alarm"}};
    for (const auto& c : columns) {
        SCOPED_TRACE(c.head);
        ASSERT_TRUE(page_->GetDlgItem(static_cast<int>(c.firstBox))->IsWindowVisible());
        QLabel* head = headOver(c.firstBox);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->text().toStdString(), c.head);
    }
    EXPECT_EQ(qel::toolkit::testing::CutLabels(*page_), std::vector<std::string>{});
    EXPECT_TRUE(
        qel::ui::SaveWindowImage(page_.get(), std::string(QEL_SCREENSHOT_DIR) + "/alarm-config-arming-inputs.png"));

    Select("Seventeen");
    qel::ui::ProcessPendingMessages(50);
    ASSERT_TRUE(page_->PageBox().IsWindowVisible());
    const QRect pageBox = rectOf(IDC_ENABLE_PAGE_BOX);
    for (QLabel* label : heads())
        EXPECT_FALSE(label->geometry().intersects(pageBox)) << label->text().toStdString();
}

TEST_F(ArmingPage, Screenshots)
{
    Open();
    ClickTree("Gate");
    Select("Seventeen");
    qel::ui::ProcessPendingMessages(50);
    EXPECT_TRUE(qel::ui::SaveWindowImage(page_.get(), std::string(QEL_SCREENSHOT_DIR) + "/alarm-config-arming.png"));
    ClickTree("Gate");
    Select("Seventeen");
    ClickBox(IDC_ENABLE_MOTION_FIRST + 2, CAlarmEnablePage::kMotion);
    page_->PageBox().SetCurSel(1);
    page_->ShowDevicePage(1);
    qel::ui::ProcessPendingMessages(50);
    EXPECT_TRUE(
        qel::ui::SaveWindowImage(page_.get(), std::string(QEL_SCREENSHOT_DIR) + "/alarm-config-arming-page2.png"));
}

}  // namespace
