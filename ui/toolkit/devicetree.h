// CMyTreeCtrl: the organisation tree of the data store as a tree control: departments, devices
// with their channels, alarm inputs and outputs, with an image per kind and state from one shared
// image table, colours and bold from the host's sink, and indexes from ids to items for quick
// status updates. The toolkit does not know the data store: the client hands the tree an
// IOrganizationView over its nodes (item data is the node pointer; the tree never owns nodes).
// UI thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "model/organization/rightcodes.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/controls.h"
#include "ui/toolkit/treeitemindex.h"
#include "ui/toolkit/windowcodes.h"

// What the tree reads of the organisation; nodes are the client's own objects.
class IOrganizationView {
public:
    enum NodeType {
        kRoot = 0,
        kDepartment = 1,
        kDevice = 2,
        kChannel = 3,
        kAlarmIn = 4,
        kDecoder = 5,
        kAlarmOut = 7,
        kMatrix = 20
    };
    using Node = const void*;
    virtual ~IOrganizationView() = default;
    virtual Node Root() const = 0;
    virtual int Type(Node node) const = 0;
    virtual std::string Title(Node node) const = 0;
    virtual std::string Id(Node node) const = 0;
    // Departments and devices of a department (or the root), in the organisation's order.
    virtual std::vector<Node> ChildDepartments(Node node) const = 0;
    virtual std::vector<Node> ChildDevices(Node node) const = 0;
    // Devices: IP, type text ("IPC", "MCD", "SVR", "7", ...), rights, channels, alarms, status.
    virtual std::string Ip(Node device) const = 0;
    virtual std::string TypeText(Node device) const = 0;
    virtual bool HasRights(Node device) const = 0;
    virtual bool CarriesRight(Node device, int right) const = 0;
    virtual bool Grants(Node device, int right, int number) const = 0;
    virtual std::vector<Node> Channels(Node device) const = 0;  // in channel order
    virtual Node Channel(Node device, int number) const = 0;
    virtual int AlarmInCount(Node device) const = 0;
    virtual Node AlarmIn(Node device, int number) const = 0;
    virtual int AlarmOutCount(Node device) const = 0;
    virtual Node AlarmOut(Node device, int number) const = 0;
    virtual bool IsOnline(Node device) const = 0;
    // Channels: number, camera kind (0, 1, 2), device.
    virtual int ChannelNumber(Node channel) const = 0;
    virtual int CameraKind(Node channel) const = 0;
    virtual Node DeviceOf(Node channel) const = 0;
    // Matrices of a department, decoders' output channels, and the particulars a device's
    // tooltip shows; organisations without them keep the defaults.
    virtual std::vector<Node> ChildMatrices(Node) const { return {}; }
    // Decoders of a department (or the root), in the organisation's order.
    virtual std::vector<Node> ChildDecoders(Node) const { return {}; }
    virtual int DecoderChannelCount(Node) const { return 0; }
    virtual Node DecoderChannel(Node, int) const { return nullptr; }
    virtual std::string Manufacturer(Node) const { return {}; }
    virtual std::string Model(Node) const { return {}; }
    virtual std::string Description(Node) const { return {}; }
};

// LoadTree flags.
enum TreeFlag : unsigned {
    kTreeDepartments = 0x1,
    kTreeDevices = 0x2,
    kTreeChannels = 0x4,
    kTreeAlarmInputs = 0x8,
    kTreeAlarmOutputs = 0x10,
    kTreeDecoders = 0x20,  // decoders with their outputs
    kTreeNoChannels = 0x80000,
    kTreeType7 = 0x100000,
    kTreeMatrices = 0x200000,
};

// The shared image table: 21 rows (item kinds) by 6 columns (states); each cell an index into the
// shared image list (0 where the table names no icon).
class TreeImages {
public:
    static constexpr int kRows = 21, kColumns = 6;
    static int Index(int row, int column);
    // The icon of an image index (16 x 16).
    static const class QIcon& Icon(int index);
    static int Count();
};

class CMyTreeCtrl : public CTreeCtrl {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMyTreeCtrl)

    class ISink {
    public:
        virtual ~ISink() = default;
        // The image for the node's item, -1 for the table's choice.
        virtual int ItemImage(IOrganizationView::Node node, CMyTreeCtrl* tree, int extra) = 0;
        // Nonzero when it stored a colour for the node's item.
        virtual int ItemColor(IOrganizationView::Node node, COLORREF* color, CMyTreeCtrl* tree, int extra) = 0;
    };

    explicit CMyTreeCtrl(const IOrganizationView* view = nullptr) : view_(view) {}
    void SetView(const IOrganizationView* view) { view_ = view; }

    int LoadTree(unsigned flags, bool hideEmpty, bool useIp);
    int AddOrganization(IOrganizationView::Node node, HTREEITEM parent, unsigned flags, bool hideEmpty, bool useIp);
    int InsertDevice(IOrganizationView::Node device, HTREEITEM parent, unsigned flags, bool useIp);
    int InsertDeviceChannel(IOrganizationView::Node device, int number, HTREEITEM parent);
    int InsertChannel(IOrganizationView::Node channel, HTREEITEM parent, bool withState);
    int InsertAlarmOutItem(IOrganizationView::Node alarmOut);
    int InsertMatrix(IOrganizationView::Node matrix, HTREEITEM parent, unsigned flags, bool useIp);
    int InsertMatrixChannel(IOrganizationView::Node matrix, int number, HTREEITEM parent);
    int InsertDecoder(IOrganizationView::Node decoder, HTREEITEM parent);
    int InsertDecoderChannel(IOrganizationView::Node decoder, int number, HTREEITEM parent);
    // "IP manufacturer type model\ndescription" for a device or matrix, empty for other nodes.
    std::string TooltipText(IOrganizationView::Node node) const;
    HTREEITEM FindDeviceItem(const std::string& id) const;
    HTREEITEM FindChannelItem(const std::string& id) const;
    HTREEITEM FindDecoderItem(const std::string& id) const;
    void Clear();
    void SetItemBold(HTREEITEM item, bool on);
    void SetItemColor(HTREEITEM item, COLORREF color);
    // Back to the tree's own text colour.
    void ClearItemColor(HTREEITEM item);
    void SetItemImage(HTREEITEM item, int image);
    // -1 when the item has no colour entry.
    int GetItemColor(HTREEITEM item) const;
    int GetDepartmentImage(HTREEITEM parent) const;
    void ExpandToItem(HTREEITEM item);
    void CollapseItemsWithImage(int row, int column);
    int GetItemImage(HTREEITEM item) const;
    bool IsItemBold(HTREEITEM item) const { return (GetItemState(item, TVIS_BOLD) & TVIS_BOLD) != 0; }

    // Dragging an item out of the tree: started by the tree's begin-drag notification (when drag
    // is enabled), followed by the mouse, ended by the release at a screen point.
    bool BeginDrag(HTREEITEM item, POINT screenPoint = POINT{});
    // The pointer moved to a screen point while dragging: the drag image follows it, the item
    // under it is drop-highlighted, and near the edges or outside the tree a list's row under
    // the cursor is highlighted instead.
    void MoveDrag(POINT screenPoint);
    void EndDrag(POINT screenPoint);
    bool IsDragging() const { return dragging_; }
    // The window showing the dragged item under the pointer; null when no drag is in progress.
    QWidget* DragImage() const { return dragImage_; }
    HTREEITEM GetDropHighlightItem() const { return dropHighlight_; }
    // The list and its row drop-highlighted now; null and -1 when none.
    CListCtrl* GetDropList() const { return dropList_; }
    int GetDropListRow() const { return dropListRow_; }
    // Takes down the device tooltip shown over the tree.
    void RemoveItemTooltips();
    // Where drops on the video-window control are posted (the main window).
    static void SetMainWindow(CWnd* wnd);

    int m_dragEnabled = 0;
    int m_dragKind = 0;
    ISink* m_sink = nullptr;
    bool m_offline = false;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    BOOL OnMouseWheel(UINT flags, short delta, POINT point) override;
    void OnWidgetAttached() override;

private:
    void HighlightDropItem(HTREEITEM item);
    void HighlightListRow(CListCtrl* list, int row);
    // Hides and deletes the drag image and removes both drop highlights.
    void TearDownDrag();
    void Drop(POINT screenPoint);
    HTREEITEM Insert(const std::string& text, int image, HTREEITEM parent, IOrganizationView::Node node);
    // Asks the sink for a colour; records it and sets bold when bold is asked for.
    void ApplySinkColor(HTREEITEM item, IOrganizationView::Node node, bool bold);
    int SinkImage(IOrganizationView::Node node);

    const IOrganizationView* view_ = nullptr;
    bool dragging_ = false;
    HTREEITEM dragItem_ = nullptr;
    HTREEITEM dropTarget_ = nullptr;
    HTREEITEM dropHighlight_ = nullptr;
    QWidget* dragImage_ = nullptr;
    CListCtrl* dropList_ = nullptr;
    int dropListRow_ = -1;
    std::map<HTREEITEM, int> colors_;
    // An item's image number is kept by the item itself (the tree control's image index).
    TreeItemIndex devices_, decoders_, channels_;
};

// A plain tree control; the tree view already follows its scroll thumb while it is dragged.
class CTreeCtrlEx : public CTreeCtrl {
public:
    QEL_DECLARE_RUNTIME_CLASS(CTreeCtrlEx)
};

// A dialog that shows itself again at a rectangle its subclass stored.
class CMyDialog : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMyDialog)
    explicit CMyDialog(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}
    // Shows the window at the stored rectangle; FALSE when the window does not exist.
    BOOL ShowAtSavedRect();

    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
};
