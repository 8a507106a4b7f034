/*
 * Builds a dialog that shows the skinned controls side by side in chosen states, and saves
 * pictures of it and of three pop-up windows. Each save function loads the skin first, because the
 * controls read the shared colours while they are being made. The two that show the gallery then
 * register its template, create it and let the message loop run before grabbing. The message box
 * and the notifier run a loop or thread of their own, so their functions have to catch the right
 * moment to take the picture.
 */
#include "ui/toolkit/gallery.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <atomic>

#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/taskbarnotifier.h"
#include "ui/toolkit/toolkitskin.h"

namespace {
// Appended to the root without a separator, so root has to end with one.
constexpr const char* kSet = "Interface\\Default";
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
}  // namespace

// Only stores the root. The controls are made in OnInitDialog, when the window exists.
CToolkitGallery::CToolkitGallery(const std::string& root)
    : CPopDlgFrame("Toolkit gallery", kTemplateId, nullptr, kFrameCloseButton | kFrameMaximizeButton, true), root_(root)
{
}

// Has to run before Create is called with this id. The size given here is provisional, since
// OnInitDialog moves the window to 1000 by 610.
void CToolkitGallery::RegisterTemplate()
{
    DialogTemplate t;
    t.id = kTemplateId;
    t.cx = 667;
    t.cy = 376;
    t.style = WS_POPUP;
    RegisterDialogTemplate(t);
}

// Loads a picture of the interface set and returns its handle. pictures_ keeps the bitmap for the
// life of the gallery, because the controls are given only the handle; it is read before the move,
// which empties the local pointer.
HBITMAP CToolkitGallery::Picture(const std::string& file)
{
    auto bitmap = std::make_unique<CBitmap>();
    LoadBitmapFile(root_ + kSet + "\\" + file, bitmap.get());
    HBITMAP handle = bitmap->m_hObject;
    pictures_.push_back(std::move(bitmap));
    return handle;
}

// Fills the dialog row by row from fixed pixel positions. The base class runs first to set up the
// frame, and the organisation is built before the tree loads it.
BOOL CToolkitGallery::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    MoveWindow(0, 0, 1000, 610);
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    const char* rowNames[] = {"Skinned buttons", "Message box buttons", "Slider", "Labels", "Combo boxes", "Edits"};
    // Labels take their height as the font size unless given a font: 16 pixels, in a box tall
    // enough for the descenders.
    captionFont_.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    // The first six rows lie 58 pixels apart, so the Slider caption, i = 2, starts at 48 + 116 =
    // 164. The seventh caption is made further down, beside the tabs.
    for (int i = 0; i < 6; ++i) {
        captions_[i].Create("", kChild, RECT{20, 48 + i * 58, 200, 70 + i * 58}, this, 0xFFFF);
        captions_[i].SetFont(&captionFont_);
        captions_[i].SetTextColor(skin.fontColor);
        captions_[i].SetText(rowNames[i]);
    }
    // Skinned buttons: normal, hover (forced), pressed (forced), disabled.
    HBITMAP up = Picture("button_up.bmp"), over = Picture("button_over.bmp"), down = Picture("button_down.bmp"),
            disabled = Picture("button_disable.bmp");
    const char* texts[] = {"Normal", "Hover", "Pressed", "Disabled"};
    for (int i = 0; i < 4; ++i) {
        CxSkinButton& b = skinButtons_[i];
        b.Create("", 0x5000000B, RECT{200 + i * 120, 42, 300 + i * 120, 70}, this, 2000 + i);
        // The order here is normal, pressed, hover, disabled, while the captions below run normal,
        // hover, pressed, disabled.
        b.SetSkin(up, down, over, disabled, 0, 1, 0, 156);
        b.SetText(texts[i]);
        b.SetTextColor(skin.fontColor);
    }
    // The state numbers do not follow the positions in the row: the second button shows hover,
    // which is state 2, and the third shows pressed, which is state 1. The disabled look comes
    // from really disabling the fourth button.
    skinButtons_[1].SetFixedState(2);
    skinButtons_[2].SetFixedState(1);
    skinButtons_[3].EnableWindow(FALSE);
    const char* xTexts[] = {"OK", "No", "Cancel"};
    for (int i = 0; i < 3; ++i)
        xButtons_[i].Create(xTexts[i], kChild | BS_PUSHBUTTON, RECT{200 + i * 95, 100, 275 + i * 95, 123}, this,
                            2100 + i);
    xButtons_[2].EnableWindow(FALSE);
    // Sliders: enabled at 30, disabled at 70.
    HBITMAP track = Picture("slider_track.bmp");
    HBITMAP t0 = Picture("slider_thumb.bmp"), t1 = Picture("slider_thumb_down.bmp"),
            t2 = Picture("slider_thumb_over.bmp"), t3 = Picture("slider_thumb_disable.bmp");
    for (int i = 0; i < 2; ++i) {
        sliders_[i].SetBitmaps(t0, t1, t2, t3, track);
        sliders_[i].Create("QelSkinSlider", "", 0x54000000, RECT{200 + i * 230, 160, 400 + i * 230, 178}, this,
                           2200 + i);
        sliders_[i].SetRange(0, 100);
        // Positions count on the 0 to 100 range set just before, so the thumbs stand at 30 and 70
        // percent of the track.
        sliders_[i].SetPos(i == 0 ? 30 : 70);
    }
    sliders_[1].EnableWindow(FALSE);
    labels_[0].Create("", kChild, RECT{200, 214, 400, 236}, this, 0xFFFF);
    labels_[0].SetFont(&captionFont_);
    labels_[0].SetText("Camera 01 online");
    labels_[0].SetTextColor(RGB(120, 220, 140));
    labels_[1].Create("", kChild, RECT{430, 214, 630, 236}, this, 0xFFFF);
    labels_[1].SetFont(&captionFont_);
    labels_[1].SetText("Alarm: north gate");
    labels_[1].SetTextColor(RGB(255, 255, 255));
    labels_[1].SetBkColor(RGB(192, 57, 43));
    // The background colour is switched on apart from being set. The first label gets neither, so
    // the two show the difference.
    labels_[1].SetBkColorValid(true);
    // Combo boxes: a drop-down list, a disabled one and an editable search box.
    HBITMAP c0 = Picture("combo_up.bmp"), c1 = Picture("combo_down.bmp"), c2 = Picture("combo_over.bmp"),
            c3 = Picture("combo_disable.bmp");
    const char* items[] = {"Camera 12", "Front gate", "Gate 2"};
    // Pointers let one loop set up all three boxes, though the search box is a member of its own.
    // Only the third gets CBS_DROPDOWN, which makes it editable.
    CSkinCbx* combos[] = {&combos_[0], &combos_[1], &autoCombo_};
    for (int i = 0; i < 3; ++i) {
        CSkinCbx& c = *combos[i];
        c.SetBitmaps(c0, c1, c2, c3);
        c.Create(WS_CHILD | WS_VISIBLE | (i == 2 ? CBS_DROPDOWN : CBS_DROPDOWNLIST),
                 RECT{200 + i * 160, 268, 350 + i * 160, 292}, this, 2300 + i);
        c.SetTextColor(skin.fontColor);
        for (const char* item : items)
            c.AddString(item);
        // Selects a different entry in each box: Camera 12, Front gate and Gate 2.
        c.SetCurSel(i);
    }
    combos_[1].EnableWindow(FALSE);
    HBITMAP editLook = Picture("edit.bmp");
    CEditEx* edits[] = {&edit_, &password_, &limited_};
    const char* editTexts[] = {"Lobby camera", "secret", "no <tags>"};
    for (int i = 0; i < 3; ++i) {
        CEditEx& e = *edits[i];
        e.Create(WS_CHILD | WS_VISIBLE | (i == 1 ? ES_PASSWORD : 0), RECT{202 + i * 160, 328, 348 + i * 160, 348}, this,
                 2400 + i);
        // The edit picture is given directly, so this row does not depend on the image kept for
        // all dialogs.
        e.SetBkBitmap(editLook);
        e.SetTextColor(skin.fontColor);
        e.SetWindowText(editTexts[i]);
    }
    BuildOrganization();
    captions_[6].Create("", kChild, RECT{20, 396, 200, 418}, this, 0xFFFF);
    captions_[6].SetFont(&captionFont_);
    captions_[6].SetTextColor(skin.fontColor);
    captions_[6].SetText("Tabs and lists");
    tabs_.Create(WS_CHILD | WS_VISIBLE, RECT{200, 392, 700, 588}, this, 2500);
    tabs_.SetColors(skin.fontColor, RGB(150, 160, 172), skin.tabSelColor, skin.tabUnselColor,
                    skin.dialogCtrlOverBkColor, skin.dialogBkColor, skin.tabBorderColor);
    // Both lists are made without WS_VISIBLE and with a token rectangle, because AddPage below
    // hands them to the tab control as its pages.
    alarms_.Create(WS_CHILD | LVS_REPORT, RECT{0, 0, 10, 10}, this, 2501);
    alarms_.SetExtendedStyle(LVS_EX_CHECKBOXES);
    alarms_.EnableOwnerDraw();
    alarms_.m_rowBkColor = skin.editBkColor;
    alarms_.m_gridColor = skin.tabBorderColor;
    downloads_.Create(WS_CHILD | LVS_REPORT, RECT{0, 0, 10, 10}, this, 2502);
    tabs_.AddPage("Alarms", 1, &alarms_);
    tabs_.AddPage("Downloads", 2, &downloads_);
    alarms_.InsertColumn(0, "Event", LVCFMT_LEFT, 260);
    alarms_.InsertColumn(1, "Time", LVCFMT_LEFT, 160);
    const char* events[][2] = {{"Motion at north gate", "21:04:12"},
                               {"Door forced: store room", "21:06:40"},
                               {"Camera 7 back online", "21:07:02"},
                               {"Disk full on recorder 2", "21:09:55"}};
    const ListRecordState states[] = {
        {false, 1, true, 3}, {false, 1, true, 2}, {false, 2, false, 0}, {true, 1, false, 0}};
    for (int i = 0; i < 4; ++i) {
        alarms_.InsertItem(i, events[i][0]);
        alarms_.SetItemText(i, 1, events[i][1]);
        // Each row stores its own index as item data. The record reader uses that number to pick
        // an entry of states, so it has to stay within 0 to 3.
        alarms_.SetItemData(i, static_cast<uintptr_t>(i));
    }
    // These colours are static and apply to every CMyList in the process, whereas m_textColor
    // below belongs to this list alone.
    CMyList::SetOccurColor(skin.listAlarmColor);
    CMyList::SetNormalColor(RGB(120, 220, 140));
    CMyList::SetLevelColors(RGB(255, 220, 90), RGB(255, 160, 60), RGB(255, 90, 80));
    alarms_.m_textColor = RGB(150, 160, 172);
    // Captures a copy of the array, since states is a local that ends with this method while the
    // list keeps the reader.
    alarms_.SetRecordReader([states](uintptr_t data, ListRecordState* state) {
        *state = states[data];
        return true;
    });
    // Comes after the colours, the rows and the reader are in place, because the row colours are
    // worked out from all three.
    alarms_.UpdateRowColors();
    alarmHeader_.SetImages(Picture("head_start.bmp"), Picture("head_span.bmp"), Picture("head_end.bmp"));
    CSkinHeaderCtrl::SetTextColor(skin.listHeaderTextColor);
    alarmHeader_.SubclassHeaderOf(&alarms_);
    alarms_.SetItemChecked(1, true);
    downloads_.InsertColumn(0, "File", LVCFMT_LEFT, 200);
    downloads_.InsertColumn(1, "Progress", LVCFMT_LEFT, 200);
    for (int i = 0; i < 2; ++i) {
        downloads_.InsertItem(i, i == 0 ? "gate-2105.mp4" : "lobby-2110.mp4");
        // The progress cell is added to column 1 before it gets a value, 70 for the first row and
        // 25 for the second.
        downloads_.AddProgress(i, 1);
        downloads_.SetProgress(i, 1, i == 0 ? 70 : 25);
    }
    // The view and the sink are set before the load, which takes the nodes from one and their
    // colours from the other.
    tree_.SetView(&view_);
    tree_.m_sink = &sink_;
    tree_.Create(WS_CHILD | WS_VISIBLE, RECT{730, 42, 980, 588}, this, 2600);
    tree_.LoadTree(kTreeDepartments | kTreeDevices | kTreeChannels, false, false);
    // Follows the first child at each level, from Harbour site through North gate and Gate
    // recorder to Gate entry, and opens the way to each. Branches beside that path are not
    // visited.
    for (HTREEITEM item = tree_.GetRootItem(); item; item = tree_.GetChildItem(item))
        tree_.ExpandToItem(item);
    tree_.ExpandToItem(tree_.FindChannelItem("ch-2"));
    return TRUE;
}

// Gives online devices green and offline ones grey. Other nodes return 0 and leave color unset, so
// they keep the tree's own text colour.
int CToolkitGallery::TreeSink::ItemColor(IOrganizationView::Node node, COLORREF* color, CMyTreeCtrl*, int)
{
    auto* n = static_cast<const qel::toolkit::testing::FixtureNode*>(node);
    if (n->type != IOrganizationView::kDevice)
        return 0;
    *color = n->online ? RGB(120, 220, 140) : RGB(150, 160, 172);
    return 1;
}

// Builds the small site that the tree shows. nodes_ owns the nodes and the links between them are
// raw pointers, so both have to live as long as the tree uses the view.
void CToolkitGallery::BuildOrganization()
{
    using qel::toolkit::testing::FixtureNode;
    auto make = [this](int type, const std::string& title, const std::string& id) {
        nodes_.push_back(std::make_unique<FixtureNode>());
        nodes_.back()->type = type;
        nodes_.back()->title = title;
        nodes_.back()->id = id;
        return nodes_.back().get();
    };
    FixtureNode* root = make(IOrganizationView::kRoot, "Root", "0");
    FixtureNode* site = make(IOrganizationView::kDepartment, "Harbour site", "d1");
    FixtureNode* gate = make(IOrganizationView::kDepartment, "North gate", "d2");
    FixtureNode* yard = make(IOrganizationView::kDepartment, "Container yard", "d3");
    root->departments = {site};
    site->departments = {gate, yard};
    const char* names[] = {"Gate entry", "Gate exit", "Barrier PTZ"};
    FixtureNode* nvr = make(IOrganizationView::kDevice, "Gate recorder", "nvr-1");
    nvr->typeText = "NVR";
    for (int i = 0; i < 3; ++i) {
        FixtureNode* c = make(IOrganizationView::kChannel, names[i], "ch-" + std::to_string(i));
        c->number = i;
        c->kind = i == 2 ? 2 : 0;
        c->device = nvr;
        nvr->channels.push_back(c);
        // Grants live view on each of the three numbers, so that no camera of this recorder is
        // left out of the channel list.
        nvr->rights.insert({RIGHT_LIVE_VIEW, i});
    }
    FixtureNode* ipc = make(IOrganizationView::kDevice, "Crane camera", "ipc-1");
    ipc->typeText = "IPC";
    ipc->rights = {{RIGHT_LIVE_VIEW, 0}};
    FixtureNode* old = make(IOrganizationView::kDevice, "Yard recorder (offline)", "nvr-2");
    old->typeText = "NVR";
    // The one offline device, there so that the picture also shows the offline look and the sink's
    // grey.
    old->online = false;
    FixtureNode* yc = make(IOrganizationView::kChannel, "Yard east", "ch-9");
    yc->device = old;
    old->channels = {yc};
    old->rights = {{RIGHT_LIVE_VIEW, 0}};
    gate->devices = {nvr, ipc};
    yard->devices = {old};
    view_.root = root;
}

bool SaveToolkitGallery(const std::string& root, const std::string& file)
{
    qel::toolkit::LoadToolkitSkin(root, kSet);
    CToolkitGallery::RegisterTemplate();
    CToolkitGallery gallery(root);
    if (!gallery.Create(CToolkitGallery::kTemplateId))
        return false;
    gallery.ShowWindow(SW_SHOW);
    // Gives the controls time to paint before the window is grabbed.
    qel::ui::ProcessPendingMessages(50);
    bool ok = qel::ui::SaveWindowImage(&gallery, file);
    gallery.DestroyWindow();
    return ok;
}

// Opens the list of the first combo box and composes one picture from two windows, since a grab of
// the gallery alone would not contain the popup.
bool SaveToolkitComboDropDown(const std::string& root, const std::string& file)
{
    qel::toolkit::LoadToolkitSkin(root, kSet);
    CToolkitGallery::RegisterTemplate();
    CToolkitGallery gallery(root);
    if (!gallery.Create(CToolkitGallery::kTemplateId))
        return false;
    gallery.ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    // 2300 is the id OnInitDialog gives to the first combo box, the enabled drop-down list. The
    // two have to be changed together.
    CWnd* item = gallery.GetDlgItem(2300);
    auto* combo = item != nullptr ? qobject_cast<QComboBox*>(item->GetWidget()) : nullptr;
    if (combo == nullptr) {
        gallery.DestroyWindow();
        return false;
    }
    combo->showPopup();
    qel::ui::ProcessPendingMessages(50);
    // The list is a window of its own: drawn over the gallery where it stands, the picture grown
    // to hold it.
    QWidget* frame = gallery.GetWidget();
    QWidget* popup = combo->view()->window();
    // The popup's corner relative to the gallery's, worked out in screen coordinates because the
    // two windows share no parent.
    const QPoint at = popup->mapToGlobal(QPoint(0, 0)) - frame->mapToGlobal(QPoint(0, 0));
    const QPixmap back = frame->grab();
    const QPixmap list = popup->grab();
    // Takes the larger extent on each axis. With a gallery 1000 wide and a list 150 wide at x =
    // 900 the picture would be 1050 wide; at x = 200 it stays 1000.
    QPixmap picture(std::max(back.width(), at.x() + list.width()), std::max(back.height(), at.y() + list.height()));
    // A new pixmap has undefined contents, so the part that neither window covers is filled first.
    picture.fill(Qt::black);
    {
        // The inner block ends the painter before the picture is saved, since a pixmap should not
        // be used elsewhere while it is being painted on.
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, back);
        painter.drawPixmap(at, list);
    }
    combo->hidePopup();
    const bool ok = picture.save(QString::fromStdString(file), "PNG");
    gallery.DestroyWindow();
    return ok;
}

// Saves the box as soon as it is up and running modally (polled through its own loop, for at most
// a minute: a busy machine may take long to show it), then ends it.
static void SaveMessageBoxWhenUp(const std::string& file, bool* ok, int triesLeft)
{
    // Each timer fires once and arms the next, so the polling goes on inside the message box's own
    // modal loop. Visibility alone is not enough: EndDialog is held back until the modal loop that
    // it is to end is running.
    QTimer::singleShot(10, [file, ok, triesLeft] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = dynamic_cast<CMessageDlg*>(CWnd::FromWidget(w));
                box && w->isVisible() && box->IsModalRunning()) {
                *ok = qel::ui::SaveWindowImage(box, file);
                box->EndDialog(IDCANCEL);
                return;
            }
        // Counts the tries down to 0. Starting from 6000 at 10 ms each, this gives about 60
        // seconds.
        if (triesLeft > 0)
            SaveMessageBoxWhenUp(file, ok, triesLeft - 1);
    });
}

bool SaveToolkitMessageBox(const std::string& root, const std::string& file)
{
    qel::toolkit::LoadToolkitSkin(root, kSet);
    bool ok = false;
    // Has to be armed before ShowMessageBox, which returns only when the box has closed. ok stays
    // false if the box closes before a picture was taken.
    SaveMessageBoxWhenUp(file, &ok, 6000);
    ShowMessageBox("The recorder at the north gate does not answer. Save the layout before closing?", "System Prompt",
                   MB_YESNOCANCEL | MB_ICONQUESTION);
    return ok;
}

// Lets the notifier run its show thread until the notice is fully up, then stops the thread and
// takes the picture in a fixed place.
bool SaveToolkitNotifier(const std::string& root, const std::string& file)
{
    qel::toolkit::LoadToolkitSkin(root, kSet);
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    CWnd owner;
    owner.Create("QelGalleryOwner", "", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0);
    CTaskbarNotifier notifier;
    if (!notifier.Create(&owner))
        return false;
    CBitmap card;
    const std::string publicConfig = root + kSet + "\\public_config.ini";
    // The picture's name comes from the set's configuration. The order of the conditions matters,
    // as SetBitmap is tried only after the file has loaded.
    if (!LoadBitmapFile(
            root + kSet + "\\" + qel::toolkit::ReadSkinValue(publicConfig, "MainSettings", "Notifier_Image"), &card) ||
        !notifier.SetBitmap(card, 0, 0, 0))
        return false;
    RECT client;
    notifier.GetClientRect(&client);
    notifier.SetCaptionFont("Arial", 110, 1);
    notifier.SetCaptionColor(skin.fontColor);
    notifier.SetCaptionRect(RECT{10, 10, 225, 50});
    notifier.SetTextFont("Arial", 90, 0, 0);
    notifier.SetTextColor(skin.fontColor, skin.tabSelColor);
    // The card is 159 pixels high, so the text ends at 134 and leaves 25 pixels free at the
    // bottom.
    notifier.SetTextRect(RECT{10, 60, 225, 159 - 25});
    // A made-up desktop, 1920 by 1080 with 40 pixels taken off the height, keeps the position
    // independent of the machine's real screen.
    notifier.SetDesktop(RECT{0, 0, 1920, 1040}, SIZE{1920, 1080});
    // Atomic because the show thread sets it through the sleeper while this thread polls it.
    std::atomic<bool> staying{false};
    // Takes the place of real waiting and returns at once. Of the notice's times 500, 2000 and 500
    // only the middle one reaches 2000, so that request marks the moment when the card stays up.
    notifier.SetSleeper([&staying](int ms) {
        if (ms >= 2000)
            staying = true;
    });
    notifier.AddNotice("System Prompt", "Camera 7 at the north gate is back online.", 2, 500, 2000, 500, 2);
    notifier.StartShowThread();
    // Keeps the message loop going while the thread works, for at most 12000 rounds of 5 ms, about
    // a minute.
    for (int i = 0; i < 12000 && !staying; ++i)
        qel::ui::ProcessPendingMessages(5);
    // The thread is stopped before the function returns, because the sleeper refers to the local
    // staying.
    notifier.StopShowThread();
    qel::ui::ProcessPendingMessages(20);
    // Since the sleeper never waits, the notice may already have moved on by now. The window is
    // shown again and set to its full 235 by 159 before the grab.
    notifier.ShowWindow(SW_SHOWNA);
    notifier.MoveWindow(0, 0, 235, 159);
    // A picture counts only if the staying phase was reached; otherwise nothing is saved and the
    // result is false.
    return staying && qel::ui::SaveWindowImage(&notifier, file);
}
