// The favourites page over an in-memory organisation and recording services: folders and their
// names, rename checks, the menus, check boxes, deleting, moving by drag and drop, opening into
// video windows, adding windows' cameras, icons following camera states, and bad documents.
#include "client/favorites/userfavoritedlg.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <map>

#include "ui/toolkit/skincommon.h"

namespace {

// The document's shape as text: folders as name{...}, favourites as name(id:favtype).
std::string Shape(XMLDirectory* folder);
// A folder recurses through Shape and adds braces even when it is empty, so an empty folder F
// reads "F{}". Any other node must be an XMLFavorite, since the result of the cast is used
// straight away: a favourite named a with id cam-1 and type 4 reads "a(cam-1:4)".
std::string ShapeOf(XMLHistoryBase* node)
{
    if (node->xmltype == kHistoryFolder)
        return std::string(node->name) + "{" + Shape(dynamic_cast<XMLDirectory*>(node)) + "}";
    auto* f = dynamic_cast<XMLFavorite*>(node);
    return std::string(node->name) + "(" + f->id + ":" + std::to_string(f->favtype) + ")";
}
// Children come in document order, so a comparison of shapes checks order as well as content.
// GetNextItem takes no argument, so the folder itself holds the place in the walk; the recursion
// is sound because each nested folder walks with its own place.
std::string Shape(XMLDirectory* folder)
{
    std::string out;
    for (XMLHistoryBase* n = folder->GetFirstItem(); n != nullptr; n = folder->GetNextItem())
        out += (out.empty() ? "" : ",") + ShapeOf(n);
    return out;
}
// The top level gets no braces around it, so a document without entries reads as an empty text.
std::string Shape(XMLHistoryParser& doc)
{
    std::string out;
    for (XMLHistoryBase* n = doc.GetFirstItem(); n != nullptr; n = doc.GetNextItem())
        out += (out.empty() ? "" : ",") + ShapeOf(n);
    return out;
}

// Favourite and folder elements of a document.
std::string Fav(const std::string& name, const std::string& id, int favtype = 4)
{
    // Name and id go into the XML as they stand, so callers must pass texts without &, <, > or
    // quotes. The xmltype is what tells a favourite (2) from a folder (1).
    return "<favorite name=\"" + name + "\" xmltype=\"2\" favtype=\"" + std::to_string(favtype) + "\" id=\"" + id +
           "\" chlnum=\"0\"/>";
}
// Children are ready-made elements from Fav or Folder, put one after another, so nesting the calls
// nests the folders.
std::string Folder(const std::string& name, const std::string& children)
{
    return "<favorite name=\"" + name + "\" xmltype=\"1\">" + children + "</favorite>";
}
std::string Doc(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><history>" + body + "</history>";
}

// One recorded openCamera call. The defaulted comparison lets a test compare the whole list, so
// the order of opening and the window numbers are checked together.
struct Opened {
    std::string id;
    bool isDevice;
    std::string name;
    int window;
    bool operator==(const Opened&) const = default;
};

// The page under test runs against lambdas that read the members below at the moment of each call.
// A test can therefore change a status, the selected window or the answer to a message box after
// Open, and the page meets the new value on its next call. What the page does outwards is
// collected in boxes_, styles_, texts_ and opened_, which gather for the whole test unless it
// clears them.
class FavoritesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The organisation: IPC cameras cam-0 .. cam-9, a recorder with three kinds of channel,
        // and a camera whose title holds the characters XML escapes.
        for (int i = 0; i < 10; ++i)
            AddDevice("cam-" + std::to_string(i), "Camera " + std::to_string(i), "IPC", {});
        // AddingWindows relies on these three channels and their order: adding the recorder there
        // must give Hall type 7, Dome type 10 and Bullet type 12.
        AddDevice("nvr-1", "Recorder", "NVR",
                  {{"nvr-1-0", "Hall", "1", 0}, {"nvr-1-1", "Dome", "2", 1}, {"nvr-1-2", "Bullet", "3", 2}});
        AddDevice("odd-1", "Gate & <Yard> \"east\"", "IPC", {});
        // Every device made so far starts with status 1. The deviceStatus service answers 2 for an
        // id missing from this map, so erasing an entry is how a test makes a device unknown.
        for (const auto& [id, device] : devices_)
            status_[id] = 1;

        // The handler is set for the whole toolkit and captures this fixture, so TearDown has to
        // take it away again before the fixture is gone. Each box is answered at once with
        // answer_, which keeps a test from waiting for a user.
        qel::toolkit::SetMessageBoxHandler([this](const std::string& text, const std::string& caption, UINT style) {
            boxes_.push_back(text);
            EXPECT_EQ(caption, "System Prompt");
            styles_.push_back(style);
            return answer_;
        });
        // The parent is made visible because a child window counts as visible only when its
        // parents are, and the page asks IsWindowVisible of itself. Its size matches the rectangle
        // that Open gives the page.
        parent_.Create("QelPanel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 500}, nullptr, 0);
    }
    void TearDown() override
    {
        // The page goes first: it is a child of parent_ and holds a pointer to doc_ and services
        // that capture the fixture.
        page_.reset();
        parent_.DestroyWindow();
        qel::toolkit::SetMessageBoxHandler(nullptr);
    }

    // Fills both directions at once: the device with its channels, and for each channel id the
    // device that owns it, which deviceOf, channelOf and channelDevice look up.
    void AddDevice(const std::string& id, const std::string& title, const std::string& type,
                   std::vector<FavoriteChannel> channels)
    {
        FavoriteDevice d{id, title, type, std::move(channels)};
        // The loop must read d.channels, because the parameter has been moved from by now.
        for (const FavoriteChannel& c : d.channels)
            channelDevice_[c.id] = id;
        devices_[id] = d;
    }

    CUserFavoriteDlg::Services Services()
    {
        CUserFavoriteDlg::Services s;
        s.document = &doc_;
        s.projectRunning = [this] { return projectRunning_; };
        s.showWindowText = [this](int window, const std::string& text) { texts_.emplace_back(window, text); };
        // The last argument is not recorded, so no test here can check it.
        s.openCamera = [this](const std::string& id, bool isDevice, const std::string& name, int window, int) {
            opened_.push_back({id, isDevice, name, window});
        };
        s.chooseStreamType = [](const std::string&, bool, int) { return 0; };
        s.selectedWindow = [this] { return selected_; };
        s.firstWindow = [this] { return first_; };
        s.lastWindow = [this] { return last_; };
        s.windowAtPoint = [this](POINT) { return windowAtPoint_; };
        // A window without an entry in windows_ is idle: the answer is false and the outputs stay
        // as they were.
        s.windowCamera = [this](int window, std::string* id, bool* isDevice) {
            auto found = windows_.find(window);
            if (found == windows_.end())
                return false;
            *id = found->second.first;
            *isDevice = found->second.second;
            return true;
        };
        s.deviceOf = [this](const std::string& id, bool isDevice, FavoriteDevice* out) {
            // A device id is used directly, a channel id is first turned into its owner. The count
            // comes before the index because operator[] would add an entry for an unknown id, and
            // later lookups would then take that id for a known one.
            std::string device = isDevice ? id : (channelDevice_.count(id) ? channelDevice_[id] : "");
            auto found = devices_.find(device);
            if (found == devices_.end())
                return false;
            *out = found->second;
            return true;
        };
        s.channelOf = [this](const std::string& id, FavoriteChannel* out) {
            auto owner = channelDevice_.find(id);
            if (owner == channelDevice_.end())
                return false;
            // The owner is looked up first so that only one device's channels need searching. Both
            // maps are filled by AddDevice, so a channel with an owner is also in that owner's
            // list.
            for (const FavoriteChannel& c : devices_[owner->second].channels)
                if (c.id == id)
                    *out = c;
            return true;
        };
        s.channelDevice = [this](const std::string& id) { return channelDevice_.count(id) ? channelDevice_[id] : ""; };
        s.deviceStatus = [this](const std::string& id) { return status_.count(id) ? status_[id] : 2; };
        // Without an entry the live state is 1, which together with status 1 gives the inactive
        // icon; FillsOnceFromTheDocumentWithTheRootAndIcons sets 3 to get the active one.
        s.liveState = [this](const std::string& id) { return live_.count(id) ? live_[id] : 1; };
        return s;
    }

    // The document is parsed before the page is filled because FillTree reads it only once. An
    // ASSERT in here ends this helper but not the test that called it. A test that opens a second
    // page resets the old one first, while the nodes it refers to still exist.
    void Open(const std::string& document = Doc(""))
    {
        ASSERT_EQ(doc_.ParseString(document.c_str()), 0);
        page_ = std::make_unique<CUserFavoriteDlg>(&parent_, Services());
        ASSERT_TRUE(page_->Create(&parent_, RECT{0, 0, 300, 500}));
        page_->ShowWindow(SW_SHOW);
        page_->FillTree();
    }

    CTreeCtrlEx& Tree() { return page_->Tree(); }
    // The item whose text is name (the first in tree order).
    HTREEITEM Item(const std::string& name)
    {
        // The search goes level by level, so a shallower item wins over a deeper one that stands
        // higher in the tree. With a folder Sub inside F and another Sub at the top level, the
        // top-level one is returned; MoveItemCases needs its own lookup for the inner one.
        std::vector<HTREEITEM> pending{Tree().GetRootItem()};
        while (!pending.empty()) {
            HTREEITEM item = pending.front();
            pending.erase(pending.begin());
            if (Tree().GetItemText(item) == name)
                return item;
            for (HTREEITEM c = Tree().GetChildItem(item); c != nullptr; c = Tree().GetNextSiblingItem(c))
                pending.push_back(c);
        }
        return nullptr;
    }
    int Icon(HTREEITEM item)
    {
        // Starting at -1 keeps a call that fills in nothing from passing for icon 0. Only the
        // normal image is returned, not the one for the selected state.
        int image = -1, selected = -1;
        Tree().GetItemImage(item, image, selected);
        return image;
    }
    // Without x the point is the middle of the item's label, as TRUE asks for the text's rectangle
    // alone. A given x is a client coordinate on the item's row: 5 lies left of the label and so
    // stands for the margin. The result is in screen coordinates, which the page's drag methods
    // take.
    POINT ScreenPointOf(HTREEITEM item, int x = -1)
    {
        RECT r{};
        EXPECT_TRUE(Tree().GetItemRect(item, &r, TRUE));
        POINT p{x >= 0 ? x : (r.left + r.right) / 2, (r.top + r.bottom) / 2};
        Tree().ClientToScreen(&p);
        return p;
    }
    // Sends a whole drag in the order a mouse would: begin on the label, move, release. The move
    // goes to the same point as the release, so the page has seen the target before the button
    // comes up.
    void Drag(HTREEITEM item, POINT to)
    {
        page_->OnBeginDrag(item, ScreenPointOf(item));
        page_->OnDragMove(to);
        page_->OnDragRelease(to);
    }
    // The page is 300 wide, so x = 1000 is well clear of the tree. Which video window lies there
    // is decided by windowAtPoint_ alone, since that service ignores the point.
    POINT Outside()
    {
        POINT p{1000, 10};
        Tree().ClientToScreen(&p);
        return p;
    }
    // Every item but the root is in the item map, and nothing else.
    void ExpectMapMatchesTree() { EXPECT_EQ(page_->ItemMapSize() + 1, Tree().GetCount()); }

    // Declared before parent_ and page_ on purpose to keep: members are destroyed in reverse
    // order, so the document outlasts the page that points into it.
    XMLHistoryParser doc_;
    CWnd parent_;
    std::unique_ptr<CUserFavoriteDlg> page_;
    std::map<std::string, FavoriteDevice> devices_;
    std::map<std::string, std::string> channelDevice_;
    std::map<std::string, int> status_, live_;
    // Window number to camera id and whether that id is a device (true) or a channel (false).
    std::map<int, std::pair<std::string, bool>> windows_;
    std::vector<std::string> boxes_;
    std::vector<UINT> styles_;
    std::vector<std::pair<int, std::string>> texts_;
    std::vector<Opened> opened_;
    int answer_ = IDYES;
    bool projectRunning_ = false;
    // Here -1 means no selected window and no window under the pointer. The page of windows runs
    // from first_ to last_ inclusive, so 0 to 15 is sixteen windows.
    int selected_ = -1, first_ = 0, last_ = 15, windowAtPoint_ = -1;
};

TEST_F(FavoritesTest, FillsOnceFromTheDocumentWithTheRootAndIcons)
{
    // Set before Open, because the icons checked below are chosen while the tree is being filled.
    live_["cam-1"] = 3;
    Open(Doc(Fav("One", "cam-1") + Folder("F", Fav("Two", "cam-2") + Folder("G", Fav("Hall", "nvr-1-0", 7)))));
    HTREEITEM root = page_->RootItem();
    EXPECT_EQ(Tree().GetItemText(root), "Favorite");
    EXPECT_EQ(Icon(root), kFavoriteRootIcon);
    EXPECT_EQ(Icon(Item("One")), 5);  // online and live: active
    EXPECT_EQ(Icon(Item("Two")), 4);
    EXPECT_EQ(Icon(Item("F")), kFavoriteFolderIcon);
    EXPECT_EQ(Icon(Item("Hall")), 7);
    // GetItemState returns the bits asked for, hence the mask on both sides. G lies inside F, so
    // this covers a nested folder.
    EXPECT_TRUE(Tree().GetItemState(Item("G"), TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_EQ(page_->Images().GetImageCount(), kFavoriteIconCount);
    ExpectMapMatchesTree();
    // This goes into the document behind the page's back, so tree and document differ from here
    // on. It has to stay after the check that the map matches the tree.
    doc_.AddFavorite("Later", kHistoryFavorite, "cam-3", 4, 0);
    page_->FillTree();  // once only
    EXPECT_EQ(Item("Later"), nullptr);
}

// The cases build on one document, so each expected text holds the folders made by the earlier
// ones and their order matters. Free names are counted per folder: the top level already has three
// new folders when Keep gets its first, and that one is again called NewFolder. With a favourite
// selected, the new folder goes beside it.
TEST_F(FavoritesTest, NewFoldersTakeTheFirstFreeName)
{
    Open(Doc(Folder("Keep", Fav("In", "cam-1")) + Fav("Top", "cam-2")));
    struct Case {
        std::string selected;  // "" nothing, "Favorite" the root
        std::string expected;
    } cases[] = {
        {"", "Keep{In(cam-1:4)},Top(cam-2:4),NewFolder{}"},
        {"Favorite", "Keep{In(cam-1:4)},Top(cam-2:4),NewFolder{},NewFolder1{}"},
        {"Top", "Keep{In(cam-1:4)},Top(cam-2:4),NewFolder{},NewFolder1{},NewFolder2{}"},
        {"Keep", "Keep{In(cam-1:4),NewFolder{}},Top(cam-2:4),NewFolder{},NewFolder1{},NewFolder2{}"},
        {"In", "Keep{In(cam-1:4),NewFolder{},NewFolder1{}},Top(cam-2:4),NewFolder{},NewFolder1{},NewFolder2{}"},
    };
    for (const Case& c : cases) {
        // A null item clears the selection, which is the case of nothing being selected.
        Tree().SelectItem(c.selected.empty() ? nullptr : Item(c.selected));
        page_->OnNewFolder();
        EXPECT_EQ(Shape(doc_), c.expected) << c.selected;
    }
    ExpectMapMatchesTree();
}

// The first text of each pair of forbidden characters shows which check comes first: "x&y'z" holds
// both & and ', and only & is reported. Accepted names stay for the following rows, so Inner is
// called B and A is called Garden afterwards, and the row that empties Cam's name must follow the
// other Cam row.
TEST_F(FavoritesTest, RenameChecksTheNameInOrder)
{
    Open(Doc(Folder("A", Folder("Inner", "")) + Folder("B", "") + Fav("Cam", "cam-1")));
    struct Case {
        std::string item, text, message, label;
    } cases[] = {
        {"A", "x&y'z", "The name can't include char of '&'!", "A"},
        {"A", "x'y\"z", "The name can't include char of '''!", "A"},
        {"A", "x\"y<z", "The name can't include char of '\"'!", "A"},
        {"A", "x<y", "The name can't include char of < or >!", "A"},
        {"Cam", "x>y", "The name can't include char of < or >!", "Cam"},
        {"A", "", "The name can't be empty!", "A"},
        {"A", "B", "The same name is exist!", "A"},
        {"Inner", "B", "", "B"},  // the same name in another folder
        {"A", "A", "", "A"},      // its own name
        {"A", "Garden", "", "Garden"},
        {"Cam", "", "", ""},  // a favourite may be nameless
        {"Favorite", "Top", "", "Favorite"},
    };
    for (const Case& c : cases) {
        // Only the texts are cleared; styles_ keeps gathering, so its first entry after the loop
        // belongs to the first refusal.
        boxes_.clear();
        HTREEITEM item = Item(c.item);
        ASSERT_NE(item, nullptr) << c.item;
        page_->OnEndLabelEdit(item, c.text.c_str());
        EXPECT_EQ(boxes_.empty() ? "" : boxes_.front(), c.message) << c.item << " -> " << c.text;
        EXPECT_EQ(Tree().GetItemText(item), c.label) << c.item << " -> " << c.text;
        XMLHistoryBase* node = page_->NodeOf(item);
        // The root item stands for no node in the document, so for it only the unchanged label can
        // be checked.
        if (node != nullptr) {
            EXPECT_EQ(std::string(node->name), c.label);
        }
    }
    EXPECT_EQ(styles_.front(), MB_ICONEXCLAMATION);

    // The edit takes 40 characters; the root is not renamed.
    Tree().SelectItem(page_->RootItem());
    page_->OnRename();
    EXPECT_FALSE(Tree().IsEditingLabel());
    Tree().SelectItem(Item("Garden"));
    page_->OnRename();
    ASSERT_TRUE(Tree().IsEditingLabel());
    // The editor exists as a child of the tree's widget only while a label is being edited, so it
    // has to be looked up after OnRename.
    auto* edit = Tree().GetWidget()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->maxLength(), 40);
    // TRUE cancels the edit, so the label stays and no editor is left open when the page is
    // destroyed.
    Tree().EndEditLabelNow(TRUE);
}

TEST_F(FavoritesTest, ContextMenuByItemKind)
{
    Open(Doc(Folder("F", Fav("Cam", "cam-1"))));
    using Menu = std::vector<UINT>;
    // Keeps the commands in menu order and drops their texts, so the comparisons below check which
    // commands are offered and in what sequence.
    auto commands = [&](const std::string& name) {
        Menu out;
        for (const auto& [command, text] : page_->MenuFor(Item(name)))
            out.push_back(command);
        return out;
    };
    EXPECT_EQ(commands("Favorite"), (Menu{ID_FAVORITE_NEW_FOLDER, ID_FAVORITE_DELETE_ALL, ID_FAVORITE_DELETE_TICKED}));
    EXPECT_EQ(commands("F"), (Menu{ID_FAVORITE_NEW_FOLDER, ID_FAVORITE_DELETE, ID_FAVORITE_RENAME}));
    EXPECT_EQ(commands("Cam"), (Menu{ID_FAVORITE_DELETE, ID_FAVORITE_RENAME}));
    EXPECT_EQ(page_->MenuFor(Item("Favorite")).front().second, "NewFolder");
}

// Ticking spreads downwards only: the click on G ticks c but leaves a, which is G's sibling.
// Deletion then takes G with c, b, and e, while H stays as an empty folder because it was not
// ticked itself.
TEST_F(FavoritesTest, TickingAFolderTicksItsContentAndDeleteTickedRemovesIt)
{
    Open(Doc(Folder("F", Fav("a", "cam-1") + Fav("b", "cam-2") + Folder("G", Fav("c", "cam-3"))) + Fav("d", "cam-4") +
             Folder("H", Fav("e", "cam-5"))));
    // A real click on the folder's check box.
    HTREEITEM folder = Item("G");
    RECT r{};
    ASSERT_TRUE(Tree().GetItemRect(folder, &r, FALSE));
    auto* view = qobject_cast<QTreeWidget*>(Tree().GetWidget());
    POINT box{-1, -1};
    // The box's place depends on indent and style, so it is searched for pixel by pixel along the
    // middle of the row. Two pixels are added to the first hit to click inside the box and not on
    // its edge.
    for (int x = 0; x < r.right && box.x < 0; ++x) {
        UINT flags = 0;
        if (Tree().HitTest(POINT{x, (r.top + r.bottom) / 2}, &flags) == folder && flags == TVHT_ONITEMSTATEICON)
            box = POINT{x + 2, (r.top + r.bottom) / 2};
    }
    ASSERT_GE(box.x, 0);
    // HitTest works in the tree's own coordinates, but the click is sent to the viewport inside
    // it, so the point has to be converted.
    const QPoint at = view->viewport()->mapFrom(view, QPoint(box.x, box.y));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(Tree().GetCheck(folder));
    EXPECT_TRUE(Tree().GetCheck(Item("c")));
    EXPECT_FALSE(Tree().GetCheck(Item("a")));
    Tree().SetCheck(Item("b"));
    Tree().SetCheck(Item("e"));

    page_->OnDeleteTicked();
    EXPECT_EQ(Shape(doc_), "F{a(cam-1:4)},d(cam-4:4),H{}");
    ExpectMapMatchesTree();
}

TEST_F(FavoritesTest, DeleteAndDeleteAll)
{
    Open(Doc(Folder("F", Fav("a", "cam-1") + Folder("G", Fav("c", "cam-3"))) + Fav("d", "cam-4")));
    Tree().SelectItem(page_->RootItem());
    // The root is selected and must survive; the shape checked after the next deletion would show
    // any loss.
    page_->OnDeleteItem();  // never the root
    Tree().SelectItem(Item("G"));
    page_->OnDeleteItem();
    EXPECT_EQ(Shape(doc_), "F{a(cam-1:4)},d(cam-4:4)");
    ExpectMapMatchesTree();

    answer_ = IDNO;
    page_->OnDeleteAll();
    // A count of one also shows that the single deletions above asked nothing, since boxes_ has
    // not been cleared since the test began.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Sure to delete all?");
    // 0x34 is MB_YESNO (0x04) together with MB_ICONEXCLAMATION (0x30).
    EXPECT_EQ(styles_[0], 0x34u);
    EXPECT_EQ(Shape(doc_), "F{a(cam-1:4)},d(cam-4:4)");
    answer_ = IDYES;
    // The root outlives the deletion, so its tick has to be cleared separately; without ticking it
    // here the check below would prove nothing.
    Tree().SetCheck(page_->RootItem());
    page_->OnDeleteAll();
    EXPECT_EQ(Shape(doc_), "");
    EXPECT_EQ(Tree().GetCount(), 1u);
    EXPECT_FALSE(Tree().GetCheck(page_->RootItem()));
    EXPECT_EQ(page_->ItemMapSize(), 0u);
}

TEST_F(FavoritesTest, DeletingOneOfTwoLookAlikeEntriesRemovesTheOneShown)
{
    // A document from the server may repeat an id in one folder; the item deleted is the one whose
    // node goes, and the other stays shown and in the document.
    Open(Doc(Fav("first", "cam-1") + Fav("second", "cam-1")));
    // The second entry is chosen because a removal that searched by id would find the first one
    // and leave the wrong entry in the document.
    Tree().SelectItem(Item("second"));
    page_->OnDeleteItem();
    EXPECT_EQ(Shape(doc_), "first(cam-1:4)");
    ASSERT_NE(Item("first"), nullptr);
    EXPECT_EQ(page_->NodeOf(Item("first")), doc_.GetFirstItem());
    ExpectMapMatchesTree();
}

// Each case starts from a fresh document. A drop on a folder appends to it, a drop on a favourite
// of another folder goes right behind that favourite, and a drop on the margin appends to the top
// level. Refused are a folder into its own content, a favourite whose id the destination already
// holds, and a folder whose name it already holds. For example, a (cam-1) cannot go to the top
// level because top is cam-1 too.
TEST_F(FavoritesTest, MoveItemCases)
{
    const std::string start =
        Doc(Folder("F", Fav("a", "cam-1") + Fav("b", "cam-2") + Folder("Sub", Fav("s", "cam-3"))) +
            Fav("top", "cam-1") + Fav("t2", "cam-9") + Folder("Sub", "") + Folder("G", Fav("g", "cam-2")));
    struct Case {
        std::string what;
        std::string dragged;
        std::string target;  // "<margin>", or an item's text
        // Left empty when the drop must change nothing; the loop then compares with the shape from
        // before the drag.
        std::string expected;
    } cases[] = {
        {"a folder onto its own sub-folder", "F", "F/Sub", ""},
        {"onto itself", "b", "b", ""},
        {"to the margin with a duplicate id at the top", "a", "<margin>", ""},
        {"to the margin", "b", "<margin>",
         "F{a(cam-1:4),Sub{s(cam-3:4)}},top(cam-1:4),t2(cam-9:4),Sub{},G{g(cam-2:4)},b(cam-2:4)"},
        {"a top-level item to the margin stays", "t2", "<margin>", ""},
        {"a folder to the margin with a duplicate name", "F/Sub", "<margin>", ""},
        {"onto the favourite above in the same folder", "b", "a", ""},
        {"into a folder holding its id", "b", "G", ""},
        {"into its own folder", "a", "F", ""},
        {"into a folder", "t2", "F",
         "F{a(cam-1:4),b(cam-2:4),Sub{s(cam-3:4)},t2(cam-9:4)},top(cam-1:4),Sub{},G{g(cam-2:4)}"},
        {"after a favourite of another folder", "t2", "g",
         "F{a(cam-1:4),b(cam-2:4),Sub{s(cam-3:4)}},top(cam-1:4),Sub{},G{g(cam-2:4),t2(cam-9:4)}"},
        {"after a favourite of another folder holding its id", "b", "g", ""},
        {"a folder into a folder", "G", "F",
         "F{a(cam-1:4),b(cam-2:4),Sub{s(cam-3:4)},G{g(cam-2:4)}},top(cam-1:4),t2(cam-9:4),Sub{}"},
        {"up before the one above", "b", "top",
         "F{a(cam-1:4),Sub{s(cam-3:4)}},top(cam-1:4),b(cam-2:4),t2(cam-9:4),Sub{},G{g(cam-2:4)}"},
    };
    for (const Case& c : cases) {
        // The page goes before the document is cleared, because its item map is keyed by pointers
        // to the document's nodes.
        page_.reset();
        doc_.Clear();
        Open(start);
        const std::string before = Shape(doc_);
        auto find = [&](const std::string& name) {
            if (name != "F/Sub")
                return Item(name);
            // The inner Sub is looked for among F's children, since Item would return the
            // top-level one.
            HTREEITEM item = Tree().GetChildItem(Item("F"));
            while (item != nullptr && Tree().GetItemText(item) != "Sub")
                item = Tree().GetNextSiblingItem(item);
            return item;
        };
        HTREEITEM dragged = find(c.dragged);
        ASSERT_NE(dragged, nullptr) << c.what;
        HTREEITEM target = c.target == "<margin>" ? nullptr : find(c.target);
        // For the margin the drop is on the dragged item's own row, left of its label, so it is
        // the horizontal position that makes it a move to the top level.
        POINT to = c.target == "<margin>" ? ScreenPointOf(dragged, 5) : ScreenPointOf(target);
        Drag(dragged, to);
        EXPECT_EQ(Shape(doc_), c.expected.empty() ? before : c.expected) << c.what;
        EXPECT_FALSE(page_->IsDragging());
        // A drag image still attached to a window here would mean that the release did not finish
        // the drag.
        EXPECT_EQ(CImageList::DragWindow(), nullptr);
        ExpectMapMatchesTree();
        // The tree shows the document: each item's node sits under its parent item's node.
        for (const auto& name : {"a", "b", "t2", "g", "G", "s"}) {
            HTREEITEM item = Item(name);
            if (item == nullptr)
                continue;
            XMLHistoryBase* node = page_->NodeOf(item);
            // This holds for top-level items too: their parent item is the root, which has no
            // node, and their own node has no parent.
            EXPECT_EQ(page_->NodeOf(Tree().GetParentItem(item)), node->GetParent()) << c.what << " " << name;
        }
    }
}

TEST_F(FavoritesTest, AFolderDroppedOnWindow14Of16OpensIn14And15Only)
{
    // Five cameras for two windows: counting from 14 with 15 as the last, Camera 0 and Camera 1
    // are opened and the other three are dropped without wrapping round to window 0.
    std::string five;
    for (int i = 0; i < 5; ++i)
        five += Fav("Camera " + std::to_string(i), "cam-" + std::to_string(i));
    Open(Doc(Folder("Five", five) + Fav("Lone", "cam-7") + Fav("Gone", "no-such-camera")));
    windowAtPoint_ = 14;
    last_ = 15;
    Drag(Item("Five"), Outside());
    EXPECT_EQ(opened_, (std::vector<Opened>{{"cam-0", true, "Camera 0", 14}, {"cam-1", true, "Camera 1", 15}}));

    // A favourite opens in the window under the pointer; the root fills windows from there on.
    opened_.clear();
    windowAtPoint_ = 3;
    Drag(Item("Lone"), Outside());
    EXPECT_EQ(opened_, (std::vector<Opened>{{"cam-7", true, "Lone", 3}}));
    EXPECT_EQ(Tree().GetSelectedItem(), Item("Lone"));
    opened_.clear();
    windowAtPoint_ = 10;
    Drag(page_->RootItem(), Outside());
    // From window 10 on, the five cameras of the folder take 10 to 14 and Lone takes 15, the last
    // window.
    ASSERT_EQ(opened_.size(), 6u);  // five, the lone one; the unknown camera opens nothing
    EXPECT_EQ(opened_.back(), (Opened{"cam-7", true, "Lone", 15}));
    EXPECT_TRUE(texts_.empty());
    // Outside any window nothing opens.
    opened_.clear();
    windowAtPoint_ = -1;
    Drag(Item("Five"), Outside());
    EXPECT_TRUE(opened_.empty());
}

// Three items must open nothing: Odd names a known camera but has type 99, Gone has a usable type
// but an unknown camera, and the root is no favourite. The count therefore stays at the one
// opening of Dome, which is passed on as a channel and not as a device.
TEST_F(FavoritesTest, DoubleClickOpensInTheSelectedWindowUnlessAProjectRuns)
{
    Open(Doc(Fav("Dome", "nvr-1-1", 10) + Fav("Odd", "cam-1", 99) + Fav("Gone", "nowhere", 7)));
    selected_ = 5;
    Tree().SelectItem(Item("Dome"));
    page_->OnTreeDblClk();
    EXPECT_EQ(opened_, (std::vector<Opened>{{"nvr-1-1", false, "Dome", 5}}));
    for (const char* name : {"Odd", "Gone", "Favorite"}) {
        Tree().SelectItem(Item(name));
        page_->OnTreeDblClk();
    }
    EXPECT_EQ(opened_.size(), 1u);
    EXPECT_TRUE(texts_.empty());
    // With a project running, the double click puts a message in the selected window instead of
    // opening the camera, so opened_ must not grow.
    projectRunning_ = true;
    Tree().SelectItem(Item("Dome"));
    page_->OnTreeDblClk();
    EXPECT_EQ(opened_.size(), 1u);
    ASSERT_EQ(texts_.size(), 1u);
    EXPECT_EQ(texts_[0], (std::pair<int, std::string>{5, "Monitor project is running"}));
}

// The document grows from case to case. An id is refused only where the same folder already has
// it, which is why Dome can stand both in F and at the top level once the recorder is added.
TEST_F(FavoritesTest, AddingWindows)
{
    Open(Doc(Folder("F", Fav("x", "cam-9"))));
    windows_[3] = {"nvr-1-1", false};
    windows_[4] = {"nvr-1", true};
    windows_[5] = {"cam-2", true};
    windows_[6] = {"unknown", true};
    struct Case {
        std::string what;
        std::string selectedItem;
        int window;
        std::string expected;
    } cases[] = {
        {"a channel into the selected folder", "F", 3, "F{x(cam-9:4),Dome(nvr-1-1:10)}"},
        {"the same again keeps one", "F", 3, "F{x(cam-9:4),Dome(nvr-1-1:10)}"},
        {"beside a selected favourite", "x", 5, "F{x(cam-9:4),Dome(nvr-1-1:10),Camera 2(cam-2:4)}"},
        {"a recorder: one per channel at the top", "Favorite", 4,
         "F{x(cam-9:4),Dome(nvr-1-1:10),Camera 2(cam-2:4)},Hall(nvr-1-0:7),Dome(nvr-1-1:10),Bullet(nvr-1-2:12)"},
        {"an unknown camera adds nothing", "Favorite", 6, ""},
        {"an idle window adds nothing", "Favorite", 7, ""},
        {"a window outside the grid adds nothing", "Favorite", 36, ""},
    };
    for (const Case& c : cases) {
        const std::string before = Shape(doc_);
        Tree().SelectItem(Item(c.selectedItem));
        page_->AddWindowToFavorites(c.window);
        EXPECT_EQ(Shape(doc_), c.expected.empty() ? before : c.expected) << c.what;
        ExpectMapMatchesTree();
    }
    // The recorder's channels keep their numbers, named after the channel.
    auto* bullet = dynamic_cast<XMLFavorite*>(page_->NodeOf(Item("Bullet")));
    ASSERT_NE(bullet, nullptr);
    // The number must come from the channel itself: the three favourites of the recorder would
    // otherwise be told apart only by id.
    EXPECT_EQ(bullet->chlnum, 2);
}

// A selected window wins: with 2 selected only cam-2 is added. With none selected the windows 0 to
// 3 are gone through: 0 and 3 are idle, 2 is already in the document, so only cam-1 is new, and
// window 9 lies past last_.
TEST_F(FavoritesTest, TheAddCommandTakesTheSelectedWindowOrTheWholePage)
{
    Open();
    windows_[1] = {"cam-1", true};
    windows_[2] = {"cam-2", true};
    windows_[9] = {"cam-3", true};  // off the page
    first_ = 0;
    last_ = 3;
    selected_ = 2;
    page_->AddWindowsToFavorites();
    EXPECT_EQ(Shape(doc_), "Camera 2(cam-2:4)");
    selected_ = -1;
    page_->AddWindowsToFavorites();
    EXPECT_EQ(Shape(doc_), "Camera 2(cam-2:4),Camera 1(cam-1:4)");
    // The page's hidden button runs it too.
    windows_[0] = {"cam-0", true};
    // No window is selected at this point, so the command takes the whole page again, and of its
    // cameras only the one in window 0 is not there yet.
    page_->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FAVORITE_ADD, BN_CLICKED), 0);
    EXPECT_EQ(Shape(doc_), "Camera 2(cam-2:4),Camera 1(cam-1:4),Camera 0(cam-0:4)");
}

TEST_F(FavoritesTest, AVideoWindowDraggedOverThePageGoesIntoTheFolderUnderIt)
{
    Open(Doc(Folder("Yard", "") + Folder("Gate", "")));
    windows_[7] = {"odd-1", true};
    EXPECT_FALSE(page_->TrackDragOver(Outside()));
    // Tracking also selects the item under the pointer, which shows the user where the window
    // would go.
    EXPECT_TRUE(page_->TrackDragOver(ScreenPointOf(Item("Gate"))));
    EXPECT_EQ(Tree().GetSelectedItem(), Item("Gate"));
    page_->OnDropWindow(7, ScreenPointOf(Item("Gate")));
    EXPECT_EQ(Shape(doc_), "Yard{},Gate{Gate & <Yard> \"east\"(odd-1:4)}");
    // The title the XML escapes survives the document.
    char text[4096];
    int length = 0;
    ASSERT_EQ(doc_.ToString(text, sizeof text, &length), 0);
    // A second parser reads the text back, so the comparison covers both the escaping on writing
    // and the unescaping on reading.
    XMLHistoryParser again;
    ASSERT_EQ(again.ParseString(text), 0);
    EXPECT_EQ(Shape(again), Shape(doc_));
    // Once hidden, the page must refuse a point that would otherwise lie on one of its items.
    page_->ShowWindow(SW_HIDE);
    EXPECT_FALSE(page_->TrackDragOver(ScreenPointOf(Item("Yard"))));
}

// The active icon is the one after the inactive: 4 and 5 for cam-1, 10 and 11 for Dome. One update
// reaches every favourite of the camera, whatever folder it is in, so Cam and Again change
// together.
TEST_F(FavoritesTest, IconsFollowCameraStates)
{
    Open(Doc(Fav("Cam", "cam-1") + Folder("F", Fav("Again", "cam-1") + Fav("Dome", "nvr-1-1", 10))));
    EXPECT_EQ(Icon(Item("Cam")), 4);
    page_->UpdateDeviceIcons("cam-1", 1);
    EXPECT_EQ(Icon(Item("Cam")), 5);
    EXPECT_EQ(Icon(Item("Again")), 5);
    page_->UpdateChannelIcons("nvr-1-1", 1);
    EXPECT_EQ(Icon(Item("Dome")), 11);
    page_->UpdateChannelIcons("nvr-1-1", 0);
    EXPECT_EQ(Icon(Item("Dome")), 10);
    // An update through the channel call also reaches favourites that name a device: Again goes
    // back from 5 to 4.
    page_->UpdateChannelIcons("cam-1", 0);
    EXPECT_EQ(Icon(Item("Again")), 4);
    // A device the data store does not know changes nothing; channel updates never touch it.
    status_.erase("cam-1");
    page_->UpdateDeviceIcons("cam-1", 1);
    EXPECT_EQ(Icon(Item("Cam")), 4);

    // The id alone is not enough to select: nvr-1-1 is a channel, so asking for it as a device
    // finds nothing.
    page_->SelectFavorite("nvr-1-1", true);
    EXPECT_NE(Tree().GetSelectedItem(), Item("Dome"));
    page_->SelectFavorite("nvr-1-1", false);
    EXPECT_EQ(Tree().GetSelectedItem(), Item("Dome"));
    // cam-1 is in the document twice, and the first one, at the top level, is selected.
    page_->SelectFavorite("cam-1", true);
    EXPECT_EQ(Tree().GetSelectedItem(), Item("Cam"));
}

TEST_F(FavoritesTest, BadDocumentsFillWithoutHarm)
{
    // Deeply nested: a document nested past the parser's bound is refused and the page shows only
    // its root; one within it shows every level.
    // Built from the outermost folder "L<depth-1>" in, in one pass (wrapping the text again at
    // each level copies it depth times).
    auto nested = [](int depth) {
        std::string text;
        // The opening tags run from the highest number down, so L0 is the innermost folder and
        // holds the favourite.
        for (int i = depth - 1; i >= 0; --i)
            text += "<favorite name=\"L" + std::to_string(i) + "\" xmltype=\"1\">";
        text += Fav("deep", "cam-1");
        for (int i = 0; i < depth; ++i)
            text += "</favorite>";
        return Doc(text);
    };
    // The page is built by hand here, since Open would fail its own check on a document that is
    // meant to be refused.
    EXPECT_NE(doc_.ParseString(nested(5000).c_str()), 0);
    page_ = std::make_unique<CUserFavoriteDlg>(&parent_, Services());
    ASSERT_TRUE(page_->Create(&parent_, RECT{0, 0, 300, 500}));
    page_->FillTree();
    EXPECT_EQ(Tree().GetCount(), 1u);
    page_.reset();
    Open(nested(200));
    // 200 folders, the favourite in the innermost one and the root make 202 items.
    EXPECT_EQ(Tree().GetCount(), 202u);
    ExpectMapMatchesTree();
    Tree().SelectItem(Item("deep"));
    page_->OnDeleteItem();
    EXPECT_EQ(Tree().GetCount(), 201u);
    page_.reset();

    // 10,000 entries, most naming cameras the organisation does not have.
    std::string many;
    // None of these ids belongs to a device or channel of the fixture, so dropping the folder
    // later must open nothing.
    for (int i = 0; i < 10000; ++i)
        many += Fav("n" + std::to_string(i), "gone-" + std::to_string(i), 7);
    doc_.Clear();
    Open(Doc(Folder("Many", many)));
    // 10,000 favourites, their folder and the root.
    EXPECT_EQ(Tree().GetCount(), 10002u);
    ExpectMapMatchesTree();
    windowAtPoint_ = 0;
    Drag(Item("Many"), Outside());
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(texts_.empty());
    // Only the folder is ticked directly; deleting it has to take its 10,000 entries out of the
    // document and the item map too.
    Tree().SetCheck(Item("Many"));
    page_->OnDeleteTicked();
    EXPECT_EQ(Shape(doc_), "");
    EXPECT_EQ(page_->ItemMapSize(), 0u);
}

// Three favourites and the root fit into a height of 500, eighty do not, so the two cases give a
// page without and with a vertical bar.
TEST_F(FavoritesTest, TheTreeSitsInTheSkinnedScrollFrameWhoseBarFollowsItsLength)
{
    struct Case {
        int favourites;
        bool bar;
    } cases[] = {{3, false}, {80, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.favourites);
        std::string body;
        // Ids repeat after ten, so the longer list holds each camera eight times; entries repeated
        // in a document are still shown one by one.
        for (int i = 0; i < c.favourites; ++i)
            body += Fav("Camera " + std::to_string(i), "cam-" + std::to_string(i % 10));
        Open(Doc(body));
        CSkinScrollWnd& frame = page_->ScrollFrame();
        ASSERT_EQ(frame.GetChild(), &Tree());
        RECT rect{};
        frame.GetClientRect(&rect);
        EXPECT_EQ(rect.right, 300) << "the frame fills the page";
        EXPECT_EQ(rect.bottom, 500);
        auto* view = qobject_cast<QTreeWidget*>(Tree().GetWidget());
        view->doItemsLayout();
        // The bar may follow the new layout only once events have been handled, so the test runs
        // the event loop until the state is right, for ten seconds at the longest.
        const bool settled =
            QTest::qWaitFor([&] { return frame.IsBarShown(CSkinScrollWnd::kVertical) == c.bar; }, 10000);
        EXPECT_TRUE(settled);
        Tree().GetClientRect(&rect);
        // The bar takes its width from the tree, not from the frame, which keeps the full 300.
        EXPECT_EQ(rect.right, c.bar ? 300 - frame.Thickness() : 300);
        if (c.bar) {
            // A click on the lower arrow shows the next favourite at the top.
            RECT arrow = frame.PartRect(CSkinScrollWnd::kVertical, CSkinScrollWnd::kArrowEnd);
            // The part's rectangle is used as it comes, because the mouse messages go to the frame
            // itself.
            const LPARAM at = MAKELPARAM((arrow.left + arrow.right) / 2, (arrow.top + arrow.bottom) / 2);
            const int top = view->verticalScrollBar()->value();
            frame.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
            frame.SendMessage(WM_LBUTTONUP, 0, at);
            // The bar counts in items, so one step of the arrow raises its value by exactly one.
            EXPECT_EQ(view->verticalScrollBar()->value(), top + 1);
        }
        // Hiding the page's tree hides its bars with it.
        Tree().ShowWindow(SW_HIDE);
        EXPECT_FALSE(frame.IsWindowVisible());
        // Page first, then document, so that the next round's Open starts clean while no page
        // still points at the old nodes.
        page_.reset();
        doc_.Clear();
    }
}

}  // namespace
