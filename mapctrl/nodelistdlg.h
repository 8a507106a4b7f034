// CNodeListDlg: the map control's device-tree popup (a CPopFrame of template 208). A tree of the
// loaded maps with, under each map, its cameras, alarm devices, doors, alarm inputs and outputs,
// spot inputs and outputs, domain links (with the maps of a loaded domain below them) and
// sub-maps. A double-click on a node shows the map that holds it in the control, through the
// control's history.
//
// Each tree item's data is a node key into the popup's record table; the records point into the
// control's map models and stay valid until the next ClearNodes, which the control always calls
// before it rebuilds or clears a model.
//
// Threads: the control's window thread; the record table has its own lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/ov_api/ov_mutex.h"
#include "mapctrl/nodeinfo.h"
#include "mapctrl/popframe.h"
#include "mapctrl/xmlmapitem.h"
#include "platform/ui/controls.h"
#include "platform/ui/imagelist.h"

class XMLMapParser;

class CNodeListDlg : public CPopFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CNodeListDlg)

    // What the tree asks of the control it serves.
    class IOwner {
    public:
        virtual ~IOwner() = default;
        // The control's own map document.
        virtual XMLMapParser* OwnDocument() = 0;
        // The host's information of an enabled camera or alarm device: 0, or -1 when not enabled.
        virtual int CameraInfo(const std::string& key, NodeInfo* info) = 0;
        virtual int AlarmDevInfo(const std::string& key, NodeInfo* info) = 0;
        // Makes domain current and, unless map is shown already, records it in the history and
        // shows it.
        virtual void ShowTreeMap(XMLMapItem* map, XMLDomain* domain) = 0;
    };

    static constexpr UINT kTemplateId = 208;
    static constexpr UINT kTreeId = 211;
    static constexpr UINT kListId = 214;

    // One tree node: its kind (the control's node kinds), the map that holds it (none for a map
    // node), the domain whose document it comes from (none for the control's own) and its element.
    struct NodeRecord {
        int kind = 0;
        XMLMapItem* map = nullptr;
        XMLDomain* domain = nullptr;
        const void* element = nullptr;
    };

    CNodeListDlg();
    ~CNodeListDlg() override;

    // Registers template 208 (once per process; the control does it before creating the popup).
    static void RegisterTemplate();

    void SetOwner(IOwner* owner) { m_pOwner = owner; }
    CTreeCtrl& Tree() { return m_Tree; }

    // Inserts map (and all below it) as the last child of parent (null: the root level). 0; -101
    // without a map or an owner; -1 when the document has no parser or the map no picture entry.
    int FillMap(XMLMapItem* map, HTREEITEM parent, XMLDomain* domain);
    // Adds a loaded domain's maps below its link. 0; -1 without a domain; -2 when its document is
    // not loaded or its link is not in the tree; -3 when its document has no map.
    int FillDomain(XMLDomain* domain);
    void ClearNodes();
    int AddNodeRecord(int kind, XMLMapItem* map, XMLDomain* domain, const void* element);
    // The record of a node key; -1 when the key is unknown.
    int GetNodeRecord(int key, NodeRecord* record);
    HTREEITEM FindDomainItem(HTREEITEM start, int domainId);
    HTREEITEM FindDomainTreeItem(XMLDomain* domain);
    // Makes domain the owner's current domain and, when map is not the owner's current map,
    // records it in the history and shows it. 0; -1 without a map or an owner.
    int ShowNodeMap(XMLMapItem* map, XMLDomain* domain);
    // What a double-click on item does (the tree's NM_DBLCLK runs it on the selected item).
    void OnNodeDoubleClick(HTREEITEM item);
    // Empties the tree and the records (the control, before a model is rebuilt or cleared).
    void ResetTree();

protected:
    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    HTREEITEM InsertNode(const std::string& text, int image, HTREEITEM parent, int key);

    IOwner* m_pOwner = nullptr;
    CTreeCtrl m_Tree;
    CImageList m_ImageList;
    OV_Mutex m_lockNodes;
    std::map<int, NodeRecord> m_mapNodes;
    int m_nNextKey = 0;
};
