// The linkage page over the fixture organisation in the real data store: the tree's colours from
// the document, entries made for an edit and pruned when empty (with the colours they leave), the
// marks after a linkage dialog's OK, the alarm input's single type, policies the operator may no
// longer watch removed with a line for the information centre, the early return of Load, an
// over-long sound path, and the save with its upload.
#include "client/alarmcfg/alarmlinkpage.h"

#include <memory>

#include "client/alarmcfg/alarmpagetestsupport.h"
#include "model/documents/xmlalarmlinkparser.h"

namespace {

constexpr COLORREF kMagenta = CAlarmLinkPage::kMagenta;
constexpr COLORREF kRed = CAlarmLinkPage::kRed;

AlarmLinkPolicy Policy(const char* camera, uint8_t window)
{
    AlarmLinkPolicy p;
    std::snprintf(p.cameraId, sizeof(p.cameraId), "%s", camera);
    p.window = window;
    p.stay = 30;
    return p;
}

class LinkPage : public qel::alarmcfg::testing::PageFixture {
protected:
    void Open(int schemeId = 0)
    {
        page_ = std::make_unique<CAlarmLinkPage>(Services());
        ASSERT_TRUE(page_->Create(IDD_ALARM_LINK_PAGE, &parent_));
        page_->ShowWindow(SW_SHOW);
        page_->runDialog = [this](CAlarmLinkDlgBase& dialog) { return dialogScript_(dialog); };
        page_->SetSchemeId(schemeId);
        page_->Load();
        qel::ui::ProcessPendingMessages(20);
    }
    void TearDown() override
    {
        page_.reset();
        PageFixture::TearDown();
    }
    HTREEITEM Item(const std::string& title) { return Find(page_->Tree(), title); }
    int Colour(const std::string& title) { return page_->Tree().GetItemColor(Item(title)); }
    void Select(const std::string& title)
    {
        HTREEITEM item = Item(title);
        ASSERT_NE(item, nullptr) << title;
        page_->Tree().SelectItem(item);
        page_->OnSourceChanged();
    }
    void SetCheckBox(UINT id, bool on)
    {
        dynamic_cast<CButton*>(page_->GetDlgItem(static_cast<int>(id)))->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
    }
    XMLAlarmLinkParser& Doc() { return store_.m_alarmLinkEdit; }

    std::unique_ptr<CAlarmLinkPage> page_;
    std::function<int(CAlarmLinkDlgBase&)> dialogScript_ = [](CAlarmLinkDlgBase&) { return IDCANCEL; };
};

TEST_F(LinkPage, TheTreeIsColouredFromTheDocument)
{
    auto* kept = new XMLAlarmLinkParser();
    kept->AddDevice("d16-c3")->AddType(3)->notice = 1;
    kept->AddDevice("d16A1")->AddType(2)->view = 1;  // the second alarm input
    kept->AddDevice("ipc")->AddType(1)->notice = 1;
    kept->AddDevice("d17")->AddType(3)->notice = 1;  // a recorder is no alarm source: no colour
    ASSERT_EQ(store_.SetSchemeAlarmLink(5, kept), 0);
    Open(5);
    const struct {
        const char* title;
        int colour;
    } cases[] = {
        {"Sixteen cam 3", static_cast<int>(kMagenta)},
        {"Sixteen in 2", static_cast<int>(kMagenta)},
        {"Sixteen", static_cast<int>(kRed)},
        {"Porch", static_cast<int>(kRed)},
        {"Sixteen cam 4", -1},
        {"Sixteen in 1", -1},
        {"Seventeen", -1},
        {"Lobby", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Colour(c.title), c.colour) << c.title;
    for (const char* title : {"Gate", "Sixteen", "Porch"})
        page_->Tree().Expand(Item(title), TVE_EXPAND);
    Select("Sixteen cam 3");
    qel::ui::ProcessPendingMessages(50);
    EXPECT_TRUE(qel::ui::SaveWindowImage(page_.get(), std::string(QEL_SCREENSHOT_DIR) + "/alarm-config-linkage.png"));
}

TEST_F(LinkPage, AnEntryIsMadeForAnEditAndPrunedWhenEmpty)
{
    Open();
    // A recorder is no source: its entry controls are cleared and nothing can be edited.
    Select("Sixteen");
    EXPECT_EQ(page_->SourceKind(), -1);
    page_->OnBrowseSound();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Please select an alarm channel!"});

    // "Disable sound" on a channel without linkage makes the source and the entry, uncoloured.
    Select("Sixteen cam 2");
    EXPECT_EQ(page_->SourceKind(), 3);
    SetCheckBox(IDC_LINKPAGE_DISABLE_SOUND, true);
    page_->OnDisableSound();
    ASSERT_NE(Doc().FindDevice("d16-c2"), nullptr);
    ASSERT_NE(Doc().FindDevice("d16-c2")->FindType(3), nullptr);
    EXPECT_EQ(Doc().FindDevice("d16-c2")->FindType(3)->notice, 1);
    EXPECT_EQ(Colour("Sixteen cam 2"), -1);
    EXPECT_FALSE(page_->GetDlgItem(IDC_LINKPAGE_BROWSE)->IsWindowEnabled());

    // A video linkage confirmed: the channel magenta and its device red.
    dialogScript_ = [](CAlarmLinkDlgBase& dialog) {
        dialog.Entry()->AddPolicy(Policy("d16-c5", 0));
        return IDOK;
    };
    page_->OnModifyVideo();
    EXPECT_EQ(Colour("Sixteen cam 2"), static_cast<int>(kMagenta));
    EXPECT_EQ(Colour("Sixteen"), static_cast<int>(kRed));
    EXPECT_EQ(page_->VideoList().GetItemCount(), 1);
    EXPECT_EQ(page_->VideoList().GetItemText(0, 2), "Sixteen cam 5");
    EXPECT_EQ(page_->VideoList().GetItemText(0, 3), "1");
    EXPECT_EQ(page_->VideoList().GetItemText(0, 4), "") << "no preset";

    // Cancel leaves the entry as it was.
    dialogScript_ = [](CAlarmLinkDlgBase& dialog) {
        dialog.Entry()->DeletePolicy("d16-c5");
        return IDCANCEL;
    };
    page_->OnModifyVideo();
    EXPECT_TRUE(Doc().FindDevice("d16-c2")->FindType(3)->HasPolicy("d16-c5"));

    // The other type of the same source has no entry: empty lists, cleared boxes.
    page_->TypeBox().SetCurSel(1);
    page_->OnTypeChanged();
    EXPECT_EQ(page_->AlarmType(), 1);
    EXPECT_EQ(page_->CurrentEntry(), nullptr);
    EXPECT_EQ(page_->VideoList().GetItemCount(), 0);
    EXPECT_EQ(page_->DisableSound(), 0);
    page_->TypeBox().SetCurSel(0);
    page_->OnTypeChanged();
    EXPECT_EQ(page_->DisableSound(), 1);

    // Everything taken away again: the entry and the source go, and both items lose their colour.
    dialogScript_ = [](CAlarmLinkDlgBase& dialog) {
        dialog.Entry()->DeletePolicy("d16-c5");
        return IDOK;
    };
    page_->OnModifyVideo();
    SetCheckBox(IDC_LINKPAGE_DISABLE_SOUND, false);
    page_->OnDisableSound();
    EXPECT_EQ(Doc().FindDevice("d16-c2"), nullptr);
    EXPECT_EQ(page_->CurrentSource(), nullptr);
    EXPECT_EQ(Colour("Sixteen cam 2"), -1);
    EXPECT_EQ(Colour("Sixteen"), -1);

    // Cancelling the file dialog on a fresh entry removes it again.
    auto files = std::make_shared<qel::ui::ScriptedFileDialogHost>();
    qel::ui::Hosts::Set(files);
    page_->OnBrowseSound();
    EXPECT_EQ(Doc().FindDevice("d16-c2"), nullptr);
    // A chosen file is kept; one whose path is longer than 255 bytes is taken as not chosen.
    files->paths.push_back("/sounds/door.wav");
    page_->OnBrowseSound();
    EXPECT_STREQ(Doc().FindDevice("d16-c2")->FindType(3)->GetSoundFile(), "/sounds/door.wav");
    EXPECT_EQ(page_->SoundPath(), "/sounds/door.wav");
    page_->OnClearSound();
    EXPECT_EQ(Doc().FindDevice("d16-c2"), nullptr);
    files->paths.push_back("/" + std::string(300, 'x') + ".wav");
    page_->OnBrowseSound();
    EXPECT_EQ(Doc().FindDevice("d16-c2"), nullptr);
    EXPECT_EQ(page_->SoundPath(), "");
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IFileDialogHost>());
}

TEST_F(LinkPage, AnAlarmInputEditsTheOuterAlarmTypeOnly)
{
    Open();
    Select("Sixteen in 1");
    EXPECT_EQ(page_->SourceKind(), 4);
    EXPECT_EQ(page_->AlarmType(), 2);
    EXPECT_EQ(page_->TypeBox().GetCount(), 1);
    EXPECT_FALSE(page_->TypeBox().IsWindowEnabled());
    dialogScript_ = [](CAlarmLinkDlgBase& dialog) {
        AlarmLinkAction action;
        std::snprintf(action.outputId, sizeof(action.outputId), "d16O1");
        action.action = 1;
        action.autoCtrl = 1;
        action.stay = 60;
        dialog.Entry()->AddAction(action);
        return IDOK;
    };
    page_->OnModifyAction();
    ASSERT_NE(Doc().FindDevice("d16A0"), nullptr);
    EXPECT_TRUE(Doc().FindDevice("d16A0")->FindType(2)->HasAction("d16O1"));
    EXPECT_EQ(Colour("Sixteen in 1"), static_cast<int>(kMagenta));
    ASSERT_EQ(page_->ActionList().GetItemCount(), 1);
    EXPECT_EQ(page_->ActionList().GetItemText(0, 2), "Sixteen out 2");
    EXPECT_EQ(page_->ActionList().GetItemText(0, 3), "Open");
    EXPECT_EQ(page_->ActionList().GetItemText(0, 4), "Auto");
    // Back on a channel, the four types again, enabled.
    Select("Porch");
    EXPECT_EQ(page_->SourceKind(), 2);
    EXPECT_EQ(page_->TypeBox().GetCount(), 4);
    EXPECT_TRUE(page_->TypeBox().IsWindowEnabled());
    EXPECT_EQ(page_->AlarmType(), 3);
}

TEST_F(LinkPage, APolicyThatMayNoLongerBeWatchedIsRemovedAndReported)
{
    auto* kept = new XMLAlarmLinkParser();
    AlarmLinkTypeEntry* entry = kept->AddDevice("ipc")->AddType(3);
    entry->AddPolicy(Policy("d2-c1", 0));
    entry->AddPolicy(Policy("d2-c2", 1));  // no live-view right for this channel
    entry->AddPolicy(Policy("gone", 2));   // not in the organisation
    AlarmLinkAction hidden;
    std::snprintf(hidden.outputId, sizeof(hidden.outputId), "d17O0");  // the recorder has no output
    entry->AddAction(hidden);
    ASSERT_EQ(store_.SetSchemeAlarmLink(6, kept), 0);
    Open(6);
    Select("Porch");
    EXPECT_EQ(page_->VideoList().GetItemCount(), 1);
    AlarmLinkTypeEntry* working = Doc().FindDevice("ipc")->FindType(3);
    EXPECT_TRUE(working->HasPolicy("d2-c1"));
    EXPECT_FALSE(working->HasPolicy("d2-c2"));
    EXPECT_FALSE(working->HasPolicy("gone"));
    EXPECT_TRUE(working->HasAction("d17O0")) << "an action without a row stays";
    EXPECT_EQ(page_->ActionList().GetItemCount(), 0);
    ASSERT_EQ(information_.size(), 2u);
    EXPECT_NE(information_[0].find("Porch"), std::string::npos);
    EXPECT_NE(information_[0].find("Motion Detection"), std::string::npos);
    EXPECT_NE(information_[0].find("d2-c2"), std::string::npos);
    EXPECT_NE(information_[1].find("gone"), std::string::npos);

    // The save uploads the document without them and keeps it as the scheme's.
    EXPECT_EQ(page_->Save(), 1);
    EXPECT_EQ(uploads_, (std::vector<std::pair<int, uint32_t>>{{3, 6}}));
    EXPECT_FALSE(store_.GetSchemeAlarmLink(6)->FindDevice("ipc")->FindType(3)->HasPolicy("d2-c2"));
    uploadResult_ = 0;
    working->DeletePolicy("d2-c1");
    EXPECT_EQ(page_->Save(), 0);
    EXPECT_TRUE(store_.GetSchemeAlarmLink(6)->FindDevice("ipc")->FindType(3)->HasPolicy("d2-c1"));
}

TEST_F(LinkPage, LoadWithoutTheSchemesDocumentClearsTheSelection)
{
    Open();
    Select("Sixteen cam 1");
    SetCheckBox(IDC_LINKPAGE_DONT_SHOW, true);
    page_->OnDontShow();
    ASSERT_NE(page_->CurrentEntry(), nullptr);
    // The configuration dialog empties the working document before it loads another scheme.
    Doc().ClearDevices();
    page_->SetSchemeId(77);
    page_->Load();
    EXPECT_EQ(page_->CurrentSource(), nullptr);
    EXPECT_EQ(page_->CurrentEntry(), nullptr);
    EXPECT_EQ(page_->DontShow(), 0);
    EXPECT_NE(Item("Sixteen cam 1"), nullptr) << "the tree stays";
    // An edit now makes a new entry instead of writing through a freed one.
    SetCheckBox(IDC_LINKPAGE_DONT_SHOW, true);
    page_->OnDontShow();
    EXPECT_NE(Doc().FindDevice("d16-c1"), nullptr);

    // A rebuilt tree forgets the selection: an edit then makes nothing.
    page_->ReloadTree();
    EXPECT_EQ(page_->SourceKind(), -1);
    EXPECT_EQ(page_->CurrentEntry(), nullptr);
    const size_t sources = Doc().Devices().size();
    SetCheckBox(IDC_LINKPAGE_DONT_SHOW, true);
    page_->OnDontShow();
    EXPECT_EQ(Doc().Devices().size(), sources);

    // CloseSubDialogs empties the tree; no dialog was open.
    EXPECT_EQ(page_->CloseSubDialogs(), 0);
    EXPECT_EQ(page_->Tree().GetRootItem(), nullptr);
}

}  // namespace
