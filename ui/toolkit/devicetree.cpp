/*
 * Builds the device tree from an IOrganizationView: AddOrganization walks the departments
 * recursively, and the Insert methods add devices, matrices, decoders and their channels as far as
 * flags and rights allow. The sink may supply images and colours; default images are icons painted
 * here and addressed by row and column. Items carry their Node as item data, and maps from id to
 * item serve the Find methods until Clear empties them. A drag runs from BeginDrag through
 * MoveDrag to EndDrag, where Drop turns the window under the pointer into a message for its owner
 * or the main window.
 */
#include "ui/toolkit/devicetree.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>
#include <cstdlib>

namespace {

using Node = IOrganizationView::Node;

enum Shape { kFolder, kBox, kCamera, kDecoderShape, kOutput, kBell, kSiren };

struct IconLook {
    int resource;
    Shape shape;
    QColor color;
    bool marked;  // a red dot: being viewed
};

// The program's icon resources by look.
const IconLook kLooks[] = {
    {194, kFolder, QColor(232, 176, 64), false},        {195, kFolder, QColor(214, 160, 60), false},
    {196, kFolder, QColor(196, 146, 56), false},        {197, kFolder, QColor(178, 132, 52), false},
    {184, kBox, QColor(110, 116, 124), false},          {183, kBox, QColor(90, 190, 120), false},
    {222, kCamera, QColor(110, 116, 124), false},       {204, kCamera, QColor(90, 190, 120), false},
    {205, kCamera, QColor(90, 190, 120), true},         {185, kCamera, QColor(100, 170, 235), false},
    {248, kCamera, QColor(100, 170, 235), true},        {187, kCamera, QColor(110, 116, 124), false},
    {198, kCamera, QColor(150, 130, 235), false},       {200, kCamera, QColor(150, 130, 235), true},
    {202, kCamera, QColor(80, 200, 200), false},        {203, kCamera, QColor(80, 200, 200), true},
    {285, kCamera, QColor(110, 116, 124), false},       {236, kDecoderShape, QColor(110, 116, 124), false},
    {235, kDecoderShape, QColor(180, 120, 220), false}, {237, kOutput, QColor(120, 130, 140), false},
    {238, kOutput, QColor(180, 120, 220), false},       {239, kOutput, QColor(180, 120, 220), true},
    {214, kBell, QColor(240, 160, 70), false},          {207, kBell, QColor(235, 90, 80), false},
    {286, kBell, QColor(110, 116, 124), false},         {240, kSiren, QColor(235, 90, 80), false},
    {311, kBox, QColor(110, 116, 124), false},          {310, kBox, QColor(70, 150, 230), false},
    {323, kBox, QColor(230, 200, 90), false},
};

// Paints a 16 by 16 icon from the look listed for the resource number. A number without an entry
// in kLooks gets the first one, the folder of 194. The pixmap starts transparent, so only the
// shape covers what lies behind.
QIcon Draw(int resource)
{
    const IconLook* look = &kLooks[0];
    for (const IconLook& l : kLooks)
        if (l.resource == resource)
            look = &l;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(look->color.darker(150));
    p.setBrush(look->color);
    switch (look->shape) {
        case kFolder:
            p.drawRect(1, 5, 14, 9);
            p.drawRect(1, 3, 6, 2);
            break;
        case kBox:
            p.drawRoundedRect(1, 4, 14, 9, 2, 2);
            p.setPen(Qt::NoPen);
            p.setBrush(look->color.lighter(160));
            p.drawRect(3, 7, 2, 2);
            break;
        case kCamera:
            p.drawRoundedRect(1, 5, 10, 7, 2, 2);
            p.drawPolygon(QPolygon({QPoint(11, 7), QPoint(15, 5), QPoint(15, 12), QPoint(11, 10)}));
            break;
        case kDecoderShape:
            p.drawRect(1, 2, 14, 10);
            p.drawRect(5, 12, 6, 2);
            break;
        case kOutput:
            p.drawRect(2, 3, 12, 9);
            break;
        case kBell:
            p.drawEllipse(3, 2, 10, 11);
            p.drawRect(6, 12, 4, 2);
            break;
        case kSiren:
            // Qt counts angles in sixteenths of a degree, so 180 * 16 is a half circle, starting
            // at the right and running over the top.
            p.drawPie(2, 3, 12, 14, 0, 180 * 16);
            break;
    }
    if (look->marked) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(235, 60, 60));
        p.drawEllipse(10, 0, 6, 6);
    }
    p.end();
    return QIcon(pixmap);
}

// The icon resource of each cell (0: none), in the order the icons are added to the list.
const int kTable[TreeImages::kRows][TreeImages::kColumns] = {
    {194, 195, 196, 197}, {184, 183},      {222, 204, 205}, {185, 248, 187}, {198, 200}, {202, 203, 285},
    {236, 235},           {237, 238, 239}, {214, 207, 286}, {240},           {184, 183}, {214, 214, 214},
    {184, 183},           {214, 214},      {214, 214},      {184, 183},      {214, 207}, {214, 207},
    {311, 310},           {0, 323},        {0, 184, 183},
};

// Draws the icon of each used cell and numbers the icons in table order. Row 0 fills indexes 0 to
// 3, so cell (1, 0) gets 4 and (1, 1) gets 5. A resource that occurs in several cells is drawn
// again for each and has a different index in each.
struct ImageList {
    int index[TreeImages::kRows][TreeImages::kColumns] = {};
    std::vector<QIcon> icons;
    ImageList()
    {
        for (int r = 0; r < TreeImages::kRows; ++r)
            for (int c = 0; c < TreeImages::kColumns; ++c)
                if (kTable[r][c] != 0) {
                    index[r][c] = static_cast<int>(icons.size());
                    icons.push_back(Draw(kTable[r][c]));
                }
    }
};

// Built on the first call and not at program start, because a QPixmap needs the application object
// to exist.
const ImageList& Images()
{
    static const ImageList list;
    return list;
}

QTreeWidgetItem* WidgetItem(HTREEITEM item)
{
    // Tree items of the window layer are its Qt items.
    return reinterpret_cast<QTreeWidgetItem*>(item);
}

int DeviceTypeCode(const std::string& type)
{
    if (type == "IPC")
        return 1;
    if (type == "MCD")
        return 3;
    if (type == "SVR")
        return 4;
    if (type == "7")
        return 7;
    return 0;
}

}  // namespace

int TreeImages::Index(int row, int column)
{
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns)
        return 0;
    return Images().index[row][column];
}

const QIcon& TreeImages::Icon(int index)
{
    static const QIcon none;
    const auto& icons = Images().icons;
    return index >= 0 && index < static_cast<int>(icons.size()) ? icons[index] : none;
}

int TreeImages::Count()
{
    return static_cast<int>(Images().icons.size());
}

// Common path of the insert methods. Cuts the text to 1024 bytes, treats a null parent as the top
// level and appends behind the last sibling, so the order of calls is the order shown. The node
// pointer is stored as item data and read back by the tooltip and the drop code, so it has to
// remain valid while the item exists.
HTREEITEM CMyTreeCtrl::Insert(const std::string& text, int image, HTREEITEM parent, Node node)
{
    HTREEITEM item = InsertItem(text.substr(0, 1024), image, image, parent ? parent : TVI_ROOT, TVI_LAST);
    if (item == nullptr)
        return nullptr;
    SetItemData(item, reinterpret_cast<uintptr_t>(node));
    CTreeCtrl::SetItemImage(item, image, image);
    WidgetItem(item)->setIcon(0, TreeImages::Icon(image));
    return item;
}

int CMyTreeCtrl::GetItemImage(HTREEITEM item) const
{
    int image = -1, selected = -1;
    if (item == nullptr || !HasItemImage(item) || !CTreeCtrl::GetItemImage(item, image, selected))
        return -1;
    return image;
}

int CMyTreeCtrl::SinkImage(Node node)
{
    return m_sink ? m_sink->ItemImage(node, this, 0) : -1;
}

// Bold comes only along with a colour: when the sink supplies none, the item stays as it is. A
// null item is accepted, so callers can pass on the result of a failed Insert.
void CMyTreeCtrl::ApplySinkColor(HTREEITEM item, Node node, bool bold)
{
    COLORREF color = 0;
    if (m_sink == nullptr || item == nullptr || !m_sink->ItemColor(node, &color, this, 0))
        return;
    SetItemColor(item, color);
    if (bold)
        SetItemBold(item, true);
}

int CMyTreeCtrl::LoadTree(unsigned flags, bool hideEmpty, bool useIp)
{
    Clear();
    if (view_ == nullptr)
        return 0;
    int result = AddOrganization(view_->Root(), TVI_ROOT, flags, hideEmpty, useIp);
    if (GetWidget())
        Invalidate();
    return result;
}

// Counts the parent and its ancestors, at most 3, to choose among the four folder icons: at the
// top level the depth is 0, below one department 1, and from the fourth level on it stays 3.
// TVI_ROOT is a marker and no item, so it must not be asked for its parent.
int CMyTreeCtrl::GetDepartmentImage(HTREEITEM parent) const
{
    int depth = 0;
    for (HTREEITEM p = (parent == TVI_ROOT ? nullptr : parent); p != nullptr && depth < 3; p = GetParentItem(p))
        ++depth;
    return TreeImages::Index(0, depth);
}

// Adds one department and what lies below it: child departments first, then devices, matrices,
// decoders and at the end the devices of type 7. Returns 0 for a missing node or one that is
// neither root nor department, otherwise 1.
int CMyTreeCtrl::AddOrganization(Node node, HTREEITEM parent, unsigned flags, bool hideEmpty, bool useIp)
{
    if (node == nullptr || view_ == nullptr)
        return 0;
    int type = view_->Type(node);
    HTREEITEM under = parent;
    HTREEITEM department = nullptr;
    if (type == IOrganizationView::kRoot) {
        under = TVI_ROOT;
    } else if (type == IOrganizationView::kDepartment) {
        if (flags & kTreeDepartments) {
            department = Insert(view_->Title(node), GetDepartmentImage(parent), parent, node);
            ApplySinkColor(department, node, false);
            under = department;
        } else {
            under = TVI_ROOT;
        }
    } else {
        return 0;
    }
    for (Node child : view_->ChildDepartments(node))
        AddOrganization(child, under, flags, hideEmpty, useIp);
    std::vector<Node> devices = view_->ChildDevices(node);
    if (flags & kTreeDevices)
        for (Node device : devices)
            if (view_->HasRights(device) && DeviceTypeCode(view_->TypeText(device)) != 7)
                InsertDevice(device, under, flags, useIp);
    if (flags & kTreeMatrices)
        for (Node matrix : view_->ChildMatrices(node))
            if (view_->HasRights(matrix))
                InsertMatrix(matrix, under, flags, useIp);
    if (flags & kTreeDecoders)
        for (Node decoder : view_->ChildDecoders(node))
            InsertDecoder(decoder, under);
    if (flags & kTreeType7) {
        // Devices with a negative id are inserted at once in the view's order; the others wait and
        // follow in ascending order. Ids 5, -2, 3 are shown as -2, 3, 5. An id that is no number
        // counts as 0, and equal values keep their order through the stable sort.
        std::vector<std::pair<int, Node>> later;
        for (Node device : devices) {
            if (DeviceTypeCode(view_->TypeText(device)) != 7 || !view_->CarriesRight(device, RIGHT_9023))
                continue;
            int value = std::atoi(view_->Id(device).c_str());
            if (value < 0)
                InsertDevice(device, under, flags, useIp);
            else
                later.emplace_back(value, device);
        }
        std::stable_sort(later.begin(), later.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [value, device] : later)
            InsertDevice(device, under, flags, useIp);
    }
    // The children have been handled by now, so a department whose sub-departments were all
    // removed as empty is itself empty and goes too. Its colour entry is erased first, because the
    // key is the item's address and a later item could get the same one.
    if (hideEmpty && department != nullptr && !ItemHasChildren(department)) {
        colors_.erase(department);
        DeleteItem(department);
    }
    return 1;
}

// Adds the device and, depending on flags, its channels and alarm points. The device item may be
// created at several stages: at once for channels, with the first alarm point the rights allow, or
// at the end as a plain entry. item stays null until one of them applies, so a device gets a
// single item.
int CMyTreeCtrl::InsertDevice(Node device, HTREEITEM parent, unsigned flags, bool useIp)
{
    if (device == nullptr || view_ == nullptr)
        return 0;
    const std::string typeText = view_->TypeText(device);
    const int type = DeviceTypeCode(typeText);
    // An MCD device appears only for alarm points, or in a device list that asks for no channels.
    if (typeText == "MCD") {
        bool listed =
            (flags & (kTreeAlarmInputs | kTreeAlarmOutputs)) || ((flags & kTreeDevices) && !(flags & kTreeChannels));
        if (!listed)
            return 0;
    }
    int image = SinkImage(device);
    if (image == -1)
        image = type == 1   ? TreeImages::Index(2, 1)
                : type == 4 ? TreeImages::Index(18, 1)
                : type == 7 ? TreeImages::Index(19, 1)
                            : TreeImages::Index(1, 1);
    const std::string text = useIp ? view_->Ip(device) : view_->Title(device);
    HTREEITEM item = nullptr;
    // Type 1 skips this and gets a single entry without channel items further down. With
    // kTreeNoChannels the device item is still made, but only an SVR gets its channels.
    if (type != 1 && (flags & (kTreeChannels | kTreeNoChannels))) {
        item = Insert(text, image, parent, device);
        if (!(flags & kTreeNoChannels) || typeText == "SVR")
            for (Node channel : view_->Channels(device))
                InsertDeviceChannel(device, view_->ChannelNumber(channel), item);
    }
    if (flags & kTreeAlarmInputs)
        for (int i = 0; i < view_->AlarmInCount(device); ++i) {
            Node alarm = view_->AlarmIn(device, i);
            if (alarm == nullptr || !view_->CarriesRight(device, RIGHT_ALARM) || !view_->Grants(device, RIGHT_ALARM, i))
                continue;
            if (item == nullptr)
                item = Insert(text, image, parent, device);
            HTREEITEM a = Insert(view_->Title(alarm), TreeImages::Index(8, 0), item, alarm);
            ApplySinkColor(a, alarm, false);
        }
    if (flags & kTreeAlarmOutputs)
        for (int i = 0; i < view_->AlarmOutCount(device); ++i) {
            Node output = view_->AlarmOut(device, i);
            if (output == nullptr || !view_->Grants(device, RIGHT_9010, i))
                continue;
            if (item == nullptr)
                item = Insert(text, image, parent, device);
            HTREEITEM a = Insert(view_->Title(output), TreeImages::Index(9, 0), item, output);
            ApplySinkColor(a, output, false);
        }
    // Still no item: a type 1 device is added when channels are wanted, and a device of any type
    // when the list is of devices alone. Otherwise the device is left out and the call still
    // returns 1.
    if (item == nullptr) {
        bool plainList = (flags & kTreeDevices) && !(flags & (kTreeChannels | kTreeAlarmInputs | kTreeAlarmOutputs));
        if ((type == 1 && (flags & kTreeChannels)) || plainList)
            item = Insert(text, image, parent, device);
        else
            return 1;
    }
    devices_.Set(view_->Id(device), item);
    // In a tree with alarm outputs the sink's colour goes to the outputs and not to the device.
    if (!(flags & kTreeAlarmOutputs))
        ApplySinkColor(item, device, true);
    Expand(item, TVE_COLLAPSE);
    return 1;
}

// The number serves both to find the channel and to check rights; one of live view, playback or
// RIGHT_9003 is enough. Uses m_offline as the caller has set it.
int CMyTreeCtrl::InsertDeviceChannel(Node device, int number, HTREEITEM parent)
{
    if (view_ == nullptr || device == nullptr)
        return 0;
    Node channel = view_->Channel(device, number);
    if (channel == nullptr)
        return 0;
    if (!view_->Grants(device, RIGHT_LIVE_VIEW, number) && !view_->Grants(device, RIGHT_PLAYBACK, number) &&
        !view_->Grants(device, RIGHT_9003, number))
        return 0;
    int image = SinkImage(channel);
    if (image == -1) {
        int kind = view_->CameraKind(channel);
        int row = kind == 1 ? 4 : kind == 2 ? 5 : 3;
        // A kind-1 camera has no offline icon: it keeps its normal one.
        int column = m_offline && row != 4 ? 2 : 0;
        // For an offline camera of kind 2 this is cell (5, 2). Cell (4, 2) is unused and would
        // give index 0, the folder, which is why row 4 stays in column 0.
        image = TreeImages::Index(row, column);
    }
    HTREEITEM item = Insert(view_->Title(channel), image, parent, channel);
    channels_.Set(view_->Id(channel), item);
    ApplySinkColor(item, channel, true);
    return 1;
}

// With withState the offline flag follows the channel's own device for this one insert. The old
// value is put back afterwards, so the setting for the rest of the tree does not change.
int CMyTreeCtrl::InsertChannel(Node channel, HTREEITEM parent, bool withState)
{
    if (view_ == nullptr || channel == nullptr)
        return 0;
    Node device = view_->DeviceOf(channel);
    bool saved = m_offline;
    if (withState)
        m_offline = device != nullptr && !view_->IsOnline(device);
    int result = InsertDeviceChannel(device, view_->ChannelNumber(channel), parent);
    m_offline = saved;
    return result;
}

int CMyTreeCtrl::InsertAlarmOutItem(Node output)
{
    if (view_ == nullptr || output == nullptr)
        return 1;
    Node device = view_->DeviceOf(output);
    if (device != nullptr && view_->Grants(device, RIGHT_9010, view_->ChannelNumber(output))) {
        HTREEITEM item = Insert(view_->Title(output), TreeImages::Index(9, 0), TVI_ROOT, output);
        ApplySinkColor(item, output, false);
    }
    return 1;
}

// Channels are tried whatever the flags say, and the matrix is entered in the same map as devices,
// so FindDeviceItem finds it by id.
int CMyTreeCtrl::InsertMatrix(Node matrix, HTREEITEM parent, unsigned flags, bool useIp)
{
    if (view_ == nullptr || matrix == nullptr)
        return 0;
    int image = SinkImage(matrix);
    if (image == -1)
        image = TreeImages::Index(1, 1);
    HTREEITEM item = Insert(useIp ? view_->Ip(matrix) : view_->Title(matrix), image, parent, matrix);
    for (Node channel : view_->Channels(matrix))
        InsertMatrixChannel(matrix, view_->ChannelNumber(channel), item);
    devices_.Set(view_->Id(matrix), item);
    if (!(flags & kTreeAlarmOutputs))
        ApplySinkColor(item, matrix, true);
    Expand(item, TVE_COLLAPSE);
    return 1;
}

int CMyTreeCtrl::InsertMatrixChannel(Node matrix, int number, HTREEITEM parent)
{
    Node channel = view_ && matrix ? view_->Channel(matrix, number) : nullptr;
    if (channel == nullptr)
        return 0;
    if (!view_->Grants(matrix, RIGHT_LIVE_VIEW, number) && !view_->Grants(matrix, RIGHT_PLAYBACK, number) &&
        !view_->Grants(matrix, RIGHT_9003, number))
        return 0;
    int image = SinkImage(channel);
    HTREEITEM item = Insert(view_->Title(channel), image == -1 ? TreeImages::Index(3, 0) : image, parent, channel);
    channels_.Set(view_->Id(channel), item);
    ApplySinkColor(item, channel, false);
    return 1;
}

// The decoder itself is shown without a rights check; its channels are checked one by one, with
// the loop index as their number.
int CMyTreeCtrl::InsertDecoder(Node decoder, HTREEITEM parent)
{
    if (view_ == nullptr || decoder == nullptr)
        return 0;
    int image = SinkImage(decoder);
    HTREEITEM item = Insert(view_->Title(decoder), image == -1 ? TreeImages::Index(6, 1) : image, parent, decoder);
    decoders_.Set(view_->Id(decoder), item);
    ApplySinkColor(item, decoder, false);
    for (int i = 0; i < view_->DecoderChannelCount(decoder); ++i)
        InsertDecoderChannel(decoder, i, item);
    Expand(item, TVE_COLLAPSE);
    return 1;
}

int CMyTreeCtrl::InsertDecoderChannel(Node decoder, int number, HTREEITEM parent)
{
    Node channel = view_ && decoder ? view_->DecoderChannel(decoder, number) : nullptr;
    if (channel == nullptr || !view_->Grants(decoder, RIGHT_9008, number))
        return 0;
    HTREEITEM item = Insert(view_->Title(channel), TreeImages::Index(7, 0), parent, channel);
    ApplySinkColor(item, channel, false);
    return 1;
}

std::string CMyTreeCtrl::TooltipText(Node node) const
{
    if (view_ == nullptr || node == nullptr)
        return {};
    int type = view_->Type(node);
    if (type != IOrganizationView::kDevice && type != IOrganizationView::kMatrix)
        return {};
    return view_->Ip(node) + " " + view_->Manufacturer(node) + " " + view_->TypeText(node) + " " + view_->Model(node) +
           "\n" + view_->Description(node);
}

HTREEITEM CMyTreeCtrl::FindDeviceItem(const std::string& id) const
{
    return devices_.Find(id);
}

HTREEITEM CMyTreeCtrl::FindChannelItem(const std::string& id) const
{
    return channels_.Find(id);
}

HTREEITEM CMyTreeCtrl::FindDecoderItem(const std::string& id) const
{
    return decoders_.Find(id);
}

// A running drag is ended first, while the highlighted item still exists: TearDownDrag resets that
// item's state and must not run after DeleteAllItems. The maps and colours hold item addresses and
// have to go together with the items.
void CMyTreeCtrl::Clear()
{
    if (dragging_) {
        TearDownDrag();
        if (GetCapture() == this)
            ReleaseCapture();
    }
    dragging_ = false;
    dragItem_ = dropTarget_ = nullptr;
    devices_.Clear();
    decoders_.Clear();
    channels_.Clear();
    colors_.clear();
    if (GetSafeHwnd()) {
        DeleteAllItems();
        RemoveItemTooltips();
        Invalidate();
    }
}

void CMyTreeCtrl::RemoveItemTooltips()
{
    if (GetWidget() == nullptr)
        return;
    GetWidget()->setToolTip(QString());
    QToolTip::hideText();
}

// Expanding, collapsing and scrolling move the rows under a resting pointer, so a tip on show
// could describe the wrong item. The tree is the context of the connections, so they end with it.
void CMyTreeCtrl::OnWidgetAttached()
{
    CTreeCtrl::OnWidgetAttached();
    auto* tree = qobject_cast<QTreeWidget*>(GetWidget());
    if (tree == nullptr)
        return;
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [this] { RemoveItemTooltips(); });
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, [this] { RemoveItemTooltips(); });
    QObject::connect(tree->verticalScrollBar(), &QScrollBar::valueChanged, tree, [this] { RemoveItemTooltips(); });
}

BOOL CMyTreeCtrl::OnMouseWheel(UINT flags, short delta, POINT point)
{
    RemoveItemTooltips();
    return CTreeCtrl::OnMouseWheel(flags, delta, point);
}

void CMyTreeCtrl::SetItemBold(HTREEITEM item, bool on)
{
    SetItemState(item, on ? TVIS_BOLD : 0, TVIS_BOLD);
}

void CMyTreeCtrl::SetItemColor(HTREEITEM item, COLORREF color)
{
    colors_[item] = static_cast<int>(color);
    CTreeCtrl::SetItemColor(item, color);
}

void CMyTreeCtrl::ClearItemColor(HTREEITEM item)
{
    if (item == nullptr || colors_.erase(item) == 0)
        return;
    WidgetItem(item)->setData(0, Qt::ForegroundRole, QVariant());
}

void CMyTreeCtrl::SetItemImage(HTREEITEM item, int image)
{
    if (item == nullptr || image < 0)
        return;
    CTreeCtrl::SetItemImage(item, image, image);
    WidgetItem(item)->setIcon(0, TreeImages::Icon(image));
}

int CMyTreeCtrl::GetItemColor(HTREEITEM item) const
{
    auto it = colors_.find(item);
    return it == colors_.end() ? -1 : it->second;
}

void CMyTreeCtrl::ExpandToItem(HTREEITEM item)
{
    std::vector<HTREEITEM> chain;
    for (HTREEITEM p = GetParentItem(item); p != nullptr; p = GetParentItem(p))
        chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        Expand(*it, TVE_EXPAND);
    Expand(item, TVE_EXPAND);
}

// Compares image indexes, not pictures: cells (1, 1) and (10, 1) both show 183 but have different
// indexes, so only items given exactly this cell match. Goes through devices_, which holds devices
// and matrices.
void CMyTreeCtrl::CollapseItemsWithImage(int row, int column)
{
    int image = TreeImages::Index(row, column);
    for (const auto& [id, item] : devices_.Entries())
        if (GetItemImage(item) == image)
            Expand(item, TVE_COLLAPSE);
}

// --- dragging --------------------------------------------------------------------------------------

namespace {
CWnd*& MainWindow()
{
    static CWnd* wnd = nullptr;
    return wnd;
}
constexpr int kEdgeMargin = 20;
// The drag image hangs just below and right of the pointer's tip, so that the window under the
// pointer is still the one a drop would land on.
constexpr int kDragImageOffset = 1;
}  // namespace

void CMyTreeCtrl::SetMainWindow(CWnd* wnd)
{
    MainWindow() = wnd;
}

bool CMyTreeCtrl::BeginDrag(HTREEITEM item, POINT screenPoint)
{
    auto* tree = qobject_cast<QTreeWidget*>(GetWidget());
    if (!m_dragEnabled || item == nullptr || tree == nullptr || dragging_)
        return false;
    // The drag image: the item's icon and text as the tree shows them.
    auto* widgetItem = reinterpret_cast<QTreeWidgetItem*>(item);
    QFontMetrics metrics(widgetItem->font(0));
    // Icon 16, gap 4, text and 2 spare pixels: a text 60 wide gives 16 + 4 + 60 + 2 = 82. The
    // height is never below the icon's 16.
    QSize size(16 + 4 + metrics.horizontalAdvance(widgetItem->text(0)) + 2, std::max(16, metrics.height()));
    QPixmap picture(size);
    picture.fill(tree->palette().color(QPalette::Base));
    {
        QPainter p(&picture);
        widgetItem->icon(0).paint(&p, 0, (size.height() - 16) / 2, 16, 16);
        QBrush foreground = widgetItem->foreground(0);
        p.setPen(foreground.style() != Qt::NoBrush ? foreground.color() : tree->palette().color(QPalette::Text));
        p.setFont(widgetItem->font(0));
        p.drawText(QRect(20, 0, size.width() - 20, size.height()), Qt::AlignVCenter, widgetItem->text(0));
    }
    if (picture.isNull())
        return false;  // no image, no drag
    auto* image = new QLabel(tree);
    // The picture is a window of its own and must let mouse input through, or it would get in the
    // way of finding the window below.
    image->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                          Qt::WindowDoesNotAcceptFocus);
    image->setAttribute(Qt::WA_ShowWithoutActivating);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    image->setWindowOpacity(0.7);
    image->setPixmap(picture);
    image->resize(picture.size());
    image->move(screenPoint.x + kDragImageOffset, screenPoint.y + kDragImageOffset);
    image->show();
    dragImage_ = image;
    dragItem_ = item;
    dropTarget_ = nullptr;
    dragging_ = true;
    // With the capture, moves and the release come here even when the pointer is outside the tree.
    SetCapture();
    return true;
}

void CMyTreeCtrl::HighlightDropItem(HTREEITEM item)
{
    if (item == dropHighlight_)
        return;
    if (dropHighlight_ != nullptr)
        SetItemState(dropHighlight_, 0, TVIS_DROPHILITED);
    dropHighlight_ = item;
    if (item != nullptr)
        SetItemState(item, TVIS_DROPHILITED, TVIS_DROPHILITED);
}

// Moves the row highlight within or between lists. The old row is cleared before the new one is
// painted, and a null list or a negative row leaves nothing marked.
void CMyTreeCtrl::HighlightListRow(CListCtrl* list, int row)
{
    if (list == dropList_ && row == dropListRow_)
        return;
    auto paintRow = [](CListCtrl* owner, int index, bool on) {
        auto* view = owner ? qobject_cast<QTreeWidget*>(owner->GetWidget()) : nullptr;
        QTreeWidgetItem* rowItem = view && index >= 0 ? view->topLevelItem(index) : nullptr;
        if (rowItem == nullptr)
            return;
        QBrush brush = on ? view->palette().brush(QPalette::Highlight) : QBrush();
        for (int column = 0; column < std::max(1, view->columnCount()); ++column)
            rowItem->setBackground(column, brush);
        view->viewport()->update();
    };
    paintRow(dropList_, dropListRow_, false);
    dropList_ = row >= 0 ? list : nullptr;
    dropListRow_ = row >= 0 ? row : -1;
    paintRow(dropList_, dropListRow_, true);
}

// Leaves dragItem_ and dropTarget_ alone, since EndDrag still reads them after this call.
void CMyTreeCtrl::TearDownDrag()
{
    if (dragImage_ != nullptr) {
        dragImage_->hide();
        dragImage_->deleteLater();
        dragImage_ = nullptr;
    }
    HighlightDropItem(nullptr);
    HighlightListRow(nullptr, -1);
}

void CMyTreeCtrl::MoveDrag(POINT screenPoint)
{
    if (!dragging_)
        return;
    if (dragImage_ != nullptr)
        dragImage_->move(screenPoint.x + kDragImageOffset, screenPoint.y + kDragImageOffset);
    POINT point = screenPoint;
    ScreenToClient(&point);
    RECT client;
    GetClientRect(&client);
    // In a client area 300 wide, x below 20 or from 280 on is near the edge. Points outside the
    // tree meet the test as well, so lists are looked for there too.
    bool nearEdge = point.x < client.left + kEdgeMargin || point.y < client.top + kEdgeMargin ||
                    point.x >= client.right - kEdgeMargin || point.y >= client.bottom - kEdgeMargin;
    HTREEITEM under = HitTest(point);
    HighlightDropItem(under);
    // Near the edge the item is still highlighted but is no target, so that a release there goes
    // to Drop.
    dropTarget_ = nearEdge ? nullptr : under;
    if (!nearEdge) {
        HighlightListRow(nullptr, -1);
        return;
    }
    auto* list = dynamic_cast<CListCtrl*>(CWnd::WindowFromPoint(screenPoint));
    int row = -1;
    if (list != nullptr) {
        POINT p = screenPoint;
        list->ScreenToClient(&p);
        int column = 0;
        row = list->SubItemHitTest(p, &column);
    }
    HighlightListRow(list, row);
}

BOOL CMyTreeCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == TVN_BEGINDRAG) {
        auto* nm = reinterpret_cast<NMTREEVIEW*>(lParam);
        POINT screen = nm->ptDrag;
        ClientToScreen(&screen);
        BeginDrag(nm->itemNew.hItem, screen);
    }
    return CTreeCtrl::OnChildNotify(message, wParam, lParam, result);
}

void CMyTreeCtrl::OnMouseMove(UINT flags, POINT point)
{
    if (!dragging_ && GetWidget()) {
        HTREEITEM hit = HitTest(point);
        std::string tip = hit ? TooltipText(reinterpret_cast<Node>(GetItemData(hit))) : std::string();
        GetWidget()->setToolTip(QString::fromStdString(tip));
    }
    if (dragging_) {
        POINT screen = point;
        ClientToScreen(&screen);
        MoveDrag(screen);
    }
    CTreeCtrl::OnMouseMove(flags, point);
}

void CMyTreeCtrl::OnLButtonUp(UINT flags, POINT point)
{
    if (dragging_) {
        POINT screen = point;
        ClientToScreen(&screen);
        EndDrag(screen);
    }
    CTreeCtrl::OnLButtonUp(flags, point);
}

// dragging_ is cleared first, so that a mouse message arriving while the capture is released finds
// no drag to continue. The target is the one left by the last MoveDrag: the dragged item itself
// does nothing, another item is only opened, and none means that Drop looks at the window under
// the pointer.
void CMyTreeCtrl::EndDrag(POINT screenPoint)
{
    if (!dragging_)
        return;
    dragging_ = false;
    TearDownDrag();
    if (GetCapture() == this)
        ReleaseCapture();
    if (dropTarget_ == dragItem_)
        return;  // dropped on itself
    if (dropTarget_ != nullptr) {
        Expand(dropTarget_, TVE_EXPAND);
        return;
    }
    Drop(screenPoint);
}

void CMyTreeCtrl::Drop(POINT screen)
{
    CWnd* target = CWnd::WindowFromPoint(screen);
    if (target == nullptr || target == this)
        return;
    auto node = reinterpret_cast<Node>(GetItemData(dragItem_));
    auto nodeParam = reinterpret_cast<WPARAM>(node);
    if (auto* list = dynamic_cast<CListCtrl*>(target)) {
        POINT p = screen;
        list->ScreenToClient(&p);
        int column = 0;
        int row = list->SubItemHitTest(p, &column);
        // A drop below the last row gives the item count, so with 5 rows the value is 5, one past
        // the last index.
        if (CWnd* parent = list->GetParent())
            parent->SendMessage(WM_TREE_DROP_LIST, nodeParam, row >= 0 ? row : list->GetItemCount());
        return;
    }
    // For an editable combo box the window hit may be its edit field, so the owner is looked up
    // one level higher.
    CWnd* comboParent = nullptr;
    if (dynamic_cast<CComboBox*>(target))
        comboParent = target->GetParent();
    else if (target->GetParent() && dynamic_cast<CComboBox*>(target->GetParent()))
        comboParent = target->GetParent()->GetParent();  // the combo box's edit field
    // Combo boxes take only a channel with a device or an IPC device. Other nodes end here too, so
    // they do not go on to the edit branch below.
    if (comboParent != nullptr || dynamic_cast<CComboBox*>(target)) {
        bool channelOfDevice =
            view_ && node && view_->Type(node) == IOrganizationView::kChannel && view_->DeviceOf(node) != nullptr;
        bool ipcDevice =
            view_ && node && view_->Type(node) == IOrganizationView::kDevice && view_->TypeText(node) == "IPC";
        if (comboParent && (channelOfDevice || ipcDevice))
            comboParent->SendMessage(WM_TREE_DROP_COMBO, nodeParam, 0);
        return;
    }
    if (dynamic_cast<CEdit*>(target)) {
        if (CWnd* parent = target->GetParent())
            parent->SendMessage(WM_TREE_DROP_EDIT, nodeParam, 0);
        return;
    }
    if (std::string(target->GetRuntimeClassName()) != "CWnd" || MainWindow() == nullptr)
        return;
    static const UINT kByKind[] = {0, WM_TREE_DROP_VIDEO, WM_TREE_DROP_VIDEO2, WM_TREE_DROP_TVTASK,
                                   WM_TREE_DROP_ALARMLINK};
    // Unlike the messages above, this one is posted and carries the tree item, not its node. Kinds
    // outside 1 to 4 post nothing, which also keeps the index within kByKind.
    if (m_dragKind >= 1 && m_dragKind <= 4)
        MainWindow()->PostMessage(kByKind[m_dragKind], reinterpret_cast<WPARAM>(dragItem_),
                                  MAKELPARAM(screen.x, screen.y));
}

// Turns the saved edges into a size: left 100 and right 500 give a width of 400. Does nothing and
// returns FALSE without a window.
BOOL CMyDialog::ShowAtSavedRect()
{
    if (GetSafeHwnd() == 0)
        return FALSE;
    return SetWindowPos(nullptr, m_left, m_top, m_right - m_left, m_bottom - m_top, SWP_SHOWWINDOW);
}
