// The map control: a window that shows one map of a map document (its picture with the nodes
// placed on it), with the navigation panel, the node information its host hands over, blinking
// alarm marks and the back and forward history. Its host makes it by class id through the
// registry file (korvaneids.h has the numbers), calls it through Invoke and hears its events
// through a sink.
//
// Threads: the host's UI thread only; the picture download blocks it for its whole run. Every
// node list, information table, the blink set and the history has its own re-entrant lock, so an
// event handler may call back into the control; the order is blink set before a node list.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/ov_api/ov_mutex.h"
#include "mapctrl/bitmapslider.h"
#include "mapctrl/breviewdlg.h"
#include "mapctrl/maphistory.h"
#include "mapctrl/nodeinfo.h"
#include "mapctrl/nodeinfotable.h"
#include "mapctrl/nodelistdlg.h"
#include "mapctrl/xmlmapparser.h"
#include "platform/component/component.h"
#include "platform/ui/controls.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/gdi.h"
#include "platform/ui/imagelist.h"
#include "ui/toolkit/skinbutton.h"

// The picture sub-folder of the control's own document.
extern const char* const kLocalDomainFolder;

// One shown camera, alarm device, door, alarm input, alarm output, spot input or spot output.
struct MapNodeView {
    int x = 0;
    int y = 0;
    int selected = 0;
    std::string key;
    const void* element = nullptr;  // the model element of its kind
    int type = 0;                   // the element's own type (MapNodeType)
    std::string name;
    int typeOverride = 0;
    int state = 0;  // 2 marked, 3 blinking, 1 blinking stopped
    std::string extra;
};

// A sub-map icon on its parent map.
struct MapLinkView {
    int x = 0;
    int y = 0;
    int selected = 0;
    XMLMapItem* map = nullptr;
    int blink = 0;
};

// A link to another domain's map document.
struct DomainLinkView {
    int x = 0;
    int y = 0;
    int selected = 0;
    XMLDomain* domain = nullptr;
};

template <class T>
struct LockedNodeList {
    OV_Mutex lock;
    std::vector<T> items;
    void Clear()
    {
        OV_Guard<OV_Mutex> guard(lock);
        items.clear();
    }
};

class CKorvaneBlinker;
class CKorvaneLocator;
class CKorvaneMaps;
class CKorvaneMouse;
class CKorvanePainter;
class CKorvanePopups;
class CKorvaneView;

class CKorvaneCtrl : public CWnd, public qel::component::IControl {
public:
    // The kinds of node list, in declaration order.
    enum NodeKind {
        kCameras,
        kSubMaps,
        kAlarmDevs,
        kDomains,
        kAlarmInputs,
        kAlarmOutputs,
        kDoors,
        kSpotInputs,
        kSpotOutputs,
        kKindCount
    };
    static constexpr UINT_PTR kFlashTimerId = 9;
    static constexpr UINT kFlashPeriodMs = 1000;
    static constexpr int kMarkSize = 16;
    static constexpr int kPlaceholderBitmap = 269;

    // module: counted while the control lives (null: not counted).
    explicit CKorvaneCtrl(qel::component::ComponentModule* module = nullptr);
    ~CKorvaneCtrl() override;

    // IControl
    int Invoke(qel::component::DISPID id, uint16_t kind, const std::vector<qel::component::Variant>& args,
               qel::component::Variant* result) override;
    void Advise(qel::component::IEventSink* sink) override { sink_ = sink; }
    HWND CreateControlWindow(HWND parent, const RECT& rect, UINT id) override;
    const qel::component::TypeInfo* GetTypeInfo() const override;

    // The dispatch methods and the property.
    int32_t LoadXMLFile(const std::string& path);
    void HidePanel(int32_t ifNot);
    int32_t LocateToMap(int32_t type, const std::string& id);
    int32_t FlashInMap(int32_t type, const std::string& id);
    int32_t StopFlashInMap(const std::string& key);
    int16_t LocateSubMap(int16_t mapId, int16_t param);
    int16_t EnableCameraNode(const std::string& key, int16_t commType, int16_t refresh);
    int16_t EnableEmapNode(int16_t mapId, int16_t commType, int16_t refresh);
    int16_t EnableAlarmDevNode(const std::string& key, int16_t commType, int16_t refresh);
    std::string GetImgPath() const { return m_strImgPath; }
    void SetImgPath(const std::string& path);
    void FitToClient();
    int16_t ClearMapCtrl();
    int16_t ClearNodeRight();
    int16_t SetNodeInfo(const std::string& key, const NodeInfo* info);
    int16_t RefreshCurrentMap();
    int32_t LoadDomainXML(const std::string& path, const std::string& domainId);
    int32_t InputDomainNameInfo(const std::string& coding, const std::string& name, int32_t param);
    int32_t EnableIconZoom(int32_t automatic);
    int32_t GetCameraCountInEmap(int32_t mapId, int32_t param);
    int32_t GetCameraListInEmap(int32_t mapId, char* list, int32_t size);
    int32_t SetOcxAttribute(int32_t version, int32_t language, uint32_t colour);
    int32_t SetDownLoadPicServerIP(const std::string& server);

    // Loading and switching maps.
    int ShowMap(XMLMapItem* map, bool force);
    int FillMapNodes(XMLMapItem* map);
    int BuildNodeKey(const char* elementId, XMLDomain* domain, int type, std::string* key) const;
    static int BuildDomainPrefix(const XMLDomain* domain, std::string* prefix);
    int BuildMapPath(std::string* path);
    int SetNodeBlinkState(const void* element, XMLMapItem* elementMap, int type, int kind);
    static int ParseNodePos(const char* pos, int* x, int* y);
    void OnFormerMap();
    void OnAfterMap();
    void OnFirstMap();
    static int MakeDirs(const std::string& path);
    // Deletes a folder below the picture folder the host set; refuses anything else.
    bool DeleteFolder(const std::string& path);

    // Blinking.
    bool IsBlinking(const std::string& key);
    bool MapHasBlinkingNode(XMLMapItem* map);
    MapLinkView* FindLinkTowards(XMLMapItem* map);

    // The texts file of the host program's folder ("ocx/English.ini" or "ocx/Chinese.ini").
    std::string GetUIText(const std::string& key) const;

    // What the control shows (tests, the review host).
    XMLMapItem* CurrentMap() const { return m_pCurMap; }
    XMLDomain* CurrentDomain() const { return m_pCurDomain; }
    int MapState() const { return m_nMapState; }
    int FlashPhase() const { return m_nFlashPhase; }
    bool FlashTimerRunning() const { return m_nFlashTimer != 0; }
    std::vector<MapNodeView> NodesOf(NodeKind kind);
    std::vector<MapLinkView> SubMapLinks();
    size_t HistorySize() { return m_History.Size(); }
    double ScaleX() const { return m_dScaleX; }
    double FitScale() const { return m_dFitScale; }
    int PictureWidth() const { return m_nPicWidth; }
    int PictureHeight() const { return m_nPicHeight; }
    int SliderPos() const { return m_ZoomSlider.Pos(); }
    // Shortens the wait for a picture (tests).
    void SetPictureWaitMs(uint32_t ms) { pictureWaitMs_ = ms; }

    // Module-wide attributes (SetOcxAttribute), shared by every control of the library.
    static int32_t LanguageFlag();
    static int32_t SkinVersion();
    static uint32_t WindowColour();

protected:
    int OnCreate(void* createStruct) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnTimer(UINT_PTR id) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Draws the current picture; the painter joins here.
    void OnDraw(CDC* dc, const RECT& bounds);

private:
    struct BlinkEntry {
        int type = 0;      // as the events name it
        int listType = 0;  // kNodeCamera or kNodeAlarmDev: the node list it is drawn from
        const void* node = nullptr;
        XMLMapItem* map = nullptr;
    };
    struct TypeImage {
        std::string key;
        CImageList images;
    };

    void Fire(int32_t event, std::vector<qel::component::Variant> args);
    XMLMapParser* CurrentDocument() const;
    XMLMapParser* DocumentOf(XMLDomain* domain) const;
    LockedNodeList<MapNodeView>* NodeListOf(int type);
    void ClearNodeLists(bool withDomains);
    void ClearSelections(bool withDomains);
    void SetMapState(int state);
    void RepaintView();
    // Node searches and key resolution.

    // The control's roles: each holds the code of one part over the state below.
    friend class CKorvaneView;
    friend class CKorvaneMouse;
    friend class CKorvaneLocator;
    friend class CKorvanePainter;
    friend class CKorvanePopups;
    friend class CKorvaneBlinker;
    friend class CKorvaneMaps;
    std::unique_ptr<CKorvaneView> view_;
    std::unique_ptr<CKorvaneMouse> mouse_;
    std::unique_ptr<CKorvaneLocator> locator_;
    std::unique_ptr<CKorvanePainter> painter_;
    std::unique_ptr<CKorvanePopups> popups_;
    std::unique_ptr<CKorvaneBlinker> blinker_;
    std::unique_ptr<CKorvaneMaps> maps_;

    qel::component::IEventSink* sink_ = nullptr;
    std::unique_ptr<qel::component::ModuleLock> moduleLock_;
    uint32_t pictureWaitMs_ = 0;  // 0: the download's own wait

    // The state, in the control's declaration order.
    XMLMapParser m_MapParser;
    XMLMapItem* m_pCurMap = nullptr;
    XMLDomain* m_pCurDomain = nullptr;
    std::string m_strDomainFolder;
    CxSkinButton m_btnFormerMap, m_btnAfterMap, m_btnFirstMap, m_btnPanUp, m_btnPanDown, m_btnPanLeft, m_btnPanRight,
        m_btnPanCenter, m_btnZoomOut, m_btnZoomIn;
    CBitmap m_bmpFormerMap, m_bmpAfterMap, m_bmpFirstMap, m_bmpPanUp, m_bmpPanDown, m_bmpPanLeft, m_bmpPanRight,
        m_bmpPanCenter, m_bmpZoomOut, m_bmpZoomIn;
    CBitmapSlider m_ZoomSlider;
    RECT m_rcThumbnailBtn{0, 0, 0, 0};
    CBitmap m_bmpThumbnailBtn;
    CxSkinButton m_btnThumbnail;
    int m_bIconZoom = 0;
    CBitmap m_bmpDeviceTreeBtn;
    CxSkinButton m_btnDeviceTree;
    CBitmap m_bmpMap;
    int m_nPicHeight = 0;
    int m_nPicWidth = 0;
    double m_dScaleX = 1.0;
    double m_dScaleY = 1.0;
    double m_dMaxScale = 2.0;
    double m_dFitScale = 1.0;
    POINT m_ptCenter{1, 1};
    RECT m_rcView{0, 0, 0, 0};
    POINT m_ptOrigin{0, 0};
    int m_nMapState = 0;
    int m_nPanStep = 100;
    POINT m_ptDown{0, 0};
    std::string m_strImgPath;
    CImageList m_ilMarks;
    std::map<std::string, std::unique_ptr<TypeImage>> m_mapTypeImage;
    CImageList m_ilDoorMarks;
    int m_nFlashPhase = 0;
    OV_Mutex m_lockFlash;
    std::map<std::string, BlinkEntry> m_setFlash;
    CMapHistory m_History;
    LockedNodeList<MapNodeView> m_lstCameras;
    LockedNodeList<MapLinkView> m_lstSubMaps;
    LockedNodeList<MapNodeView> m_lstAlarmDevs;
    LockedNodeList<DomainLinkView> m_lstDomains;
    LockedNodeList<MapNodeView> m_lstAlarmInputs;
    LockedNodeList<MapNodeView> m_lstAlarmOutputs;
    LockedNodeList<MapNodeView> m_lstDoors;
    LockedNodeList<MapNodeView> m_lstSpotInputs;
    LockedNodeList<MapNodeView> m_lstSpotOutputs;
    std::vector<const void*> m_selected[kKindCount];
    std::vector<int16_t> m_lstEmapIds;
    NodeInfoTable m_tblCameraInfo;
    NodeInfoTable m_tblAlarmDevInfo;
    OV_Mutex m_lockDomainNames;
    std::map<std::string, std::string> m_mapDomainNames;
    UINT_PTR m_nFlashTimer = 0;
    int m_bTrackMode = 0;
    int m_bLButtonDown = 0;
    int m_bTrackDrawn = 0;
    POINT m_ptTrackEnd{-1, -1};
    RECT m_rcTrack{0, 0, 0, 0};
    std::string m_strPicServer;
    bool imgPathSet_ = false;  // the host put a non-empty ImgPath

    // --- the view controls (CKorvaneView): zoom by the slider and its step buttons, the
    // panel's layout, the two panel toggles, the tooltips ---
public:
    // Message 10450 of the slider: the zoom for its position; 1.
    int OnZoomSliderChanged(WPARAM wParam, LPARAM lParam);
    // Commands 215 (the slider one step up: a larger picture) and 216; only while a picture shows.
    void OnSliderStepUp();
    void OnSliderStepDown();
    // Commands 271 and 273: the overview window and the device-tree popup on or off.
    void OnThumbnailButton();
    void OnDeviceTreeButton();
    void OnEmptyCommand() {}
    // The button tooltips, in the texts of the language SetOcxAttribute chose.
    void CreateButtonTips();
    // The node tooltip over the whole control.
    void EnsureHoverTip();
    void ShowHoverTip(const std::string& text);
    // For the overview window: the zoomed picture's size, its origin and the client size; 1.
    int GetViewGeometry(SIZE* zoomed, POINT* origin, SIZE* client) const;
    // Puts picture point (x, y), in zoomed pixels from the view's top-left corner, at the centre.
    void CenterViewOn(int x, int y);
    // Where the device-tree popup of size popup goes beside the control (its window rectangle on
    // the screen, its client width), on a screen screenWidth wide; stepDownTop is the top of
    // button 216 on the screen.
    static POINT NodeListPopupPlace(const RECT& controlOnScreen, int clientWidth, int screenWidth, SIZE popup,
                                    int stepDownTop);
    // The overview window and the device-tree popup: placed after a resize (the client rectangle),
    // shown or hidden by their toggles.
    void PlaceBreview(const RECT& client);
    void ShowBreview(bool show);
    void ShowNodeList(bool show);
    // A toggle's state with its button's face, then ShowBreview / ShowNodeList: what hides or
    // shows either window goes through these, so the face follows.
    void ToggleBreview(bool show);
    void ToggleNodeList(bool show);

    // What the view shows (tests, the review host).
    POINT ViewCenter() const { return m_ptCenter; }
    double ScaleY() const { return m_dScaleY; }
    int IconZoom() const { return m_bIconZoom; }
    const std::string& PictureServer() const { return m_strPicServer; }
    bool BreviewShown() const { return breviewShown_; }
    bool NodeListShown() const { return nodeListShown_; }
    RECT ThumbnailButtonRect() const { return m_rcThumbnailBtn; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL PreTranslateMessage(MSG* msg) override;

private:
    // The panel's buttons with their face bitmaps, in the order of the panel's place table.
    struct PanelFace {
        CxSkinButton* button;
        CBitmap* bitmap;
    };

    CToolTipCtrl m_ttHover;
    CToolTipCtrl m_ttButtons;
    bool hoverTipMade_ = false;
    bool buttonTipsMade_ = false;
    bool breviewShown_ = false;
    bool nodeListShown_ = false;

    // The popups: the device tree and the overview (CKorvanePopups). They come last, so they
    // go before the models their records point into.
public:
    CNodeListDlg& NodeListDlg() { return m_NodeListDlg; }
    CBreviewDlg& BreviewDlg() { return m_BreviewDlg; }
    CButton& ThumbnailButton() { return m_btnThumbnail; }
    RECT BreviewRect() const { return m_rcBreview; }

private:
    friend class CNodeListDlg;
    friend class CBreviewDlg;
    friend struct KorvanePopupsTestAccess;  // sets the zoom and origin the painter would

    RECT m_rcBreview{0, 0, 0, 0};  // the overview's place in the client area
    CNodeListDlg m_NodeListDlg;
    CBreviewDlg m_BreviewDlg;
    // --- Painting (CKorvanePainter): the view geometry, icons, marks, labels, the rubber band ----
public:
    // How an image-list picture is drawn: through its mask, as it is (the lists have no background
    // colour, so this also leaves the masked pixels alone), or blended half with the highlight
    // colour (a selected node).
    enum ImageStyle { kImageTransparent, kImageNormal, kImageBlend50 };
    static constexpr int kIconSize = 32;
    static constexpr int kLabelWidth = 250;
    static constexpr int kLabelLineHeight = 16;
    static constexpr int kLabelLineChars = 10;
    static constexpr COLORREF kBandColour = 0x00999999;

    // The icon table key of a node type (and a camera's direction): 0, or -102 with the key emptied.
    static int GetIconKey(int type, int direction, std::string* key);
    // The lines of a node's label (characters, not bytes, are counted).
    static std::vector<std::string> LabelLines(const std::string& text, bool selected);
    // The icon size and the alarm mark size at the slider's position.
    void GetIconSize(int* iconSize, int* markSize) const;
    // The picture's top-left corner in the view; keeps the centre on the part shown.
    void ComputeViewOrigin(const RECT& bounds);
    // The grey bands beside a picture smaller than the view.
    void FillViewMargins(const RECT& bounds, CDC* dc);
    void DrawNodeLabel(const std::string& text, int labelOffset, int iconSize, bool selected, POINT origin, POINT node,
                       CDC* dc);
    // The rubber band of a running selection: 0, or -1 when there is none to draw.
    int DrawTrackFrame(CDC* dc);

    // The view state the painter reads (tests, the review host; the mouse and the slider set it
    // in the control itself).
    POINT ViewOrigin() const { return m_ptOrigin; }
    void SetZoomState(double scale, int sliderPos, POINT centre);
    void SetTrackState(int trackMode, int trackDrawn, POINT down, POINT end);
    // Sets a record's selected flag only (the selection lists stay as they are); -1 out of range.
    int SetNodeSelected(NodeKind kind, size_t index, int selected);

private:
    // --- The mouse (CKorvaneMouse): clicks, hover, wheel, drag panning, the pan buttons, the
    // right button, rubber-band mode and the selection lists ---
public:
    // Commands 201, 202, 203, 204 and 206 of the navigation panel.
    void OnPanUp();
    void OnPanDown();
    void OnPanLeft();
    void OnPanRight();
    void OnPanCenter();
    // Every selected record drawn plain again, every selection list emptied.
    void ClearSelection();
    // The records whose icon's top-left corner lies in the rubber band join the selection
    // (sub-map and domain links never do); 0, or -1 without a current map.
    int SelectInTrackFrame();
    // "key#" for every selected camera, alarm device, door, input, output and spot, by kind and in
    // selection order.
    void BuildSelectedNodeList(std::string* text);
    // The number of entries of a kind's selection list (a record selected twice counts twice).
    size_t SelectedCount(NodeKind kind) const { return m_selected[kind].size(); }
    int TrackMode() const { return m_bTrackMode; }
    RECT TrackRect() const { return m_rcTrack; }

protected:
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;
    BOOL OnMouseWheel(UINT flags, short delta, POINT point) override;
    void OnRButtonDown(UINT flags, POINT point) override;
    void OnMButtonDown(UINT flags, POINT point);

private:
    int cursorShown_ = 0;

    // --- Locating, domains and node lists (CKorvaneLocator) ---
public:
    // The domain part of a node key: the camera rule takes the text after the last "@", the rule
    // of the other kinds the text between the first "@" and the next "@" (else the next "A"),
    // taken out of the key. 0 with the number's text and the rest, or -1.
    static int SplitLastDomain(const std::string& key, std::string* number, std::string* rest);
    static int SplitFirstDomain(const std::string& key, std::string* number, std::string* rest);

private:
};
