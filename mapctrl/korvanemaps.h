// CKorvaneMaps: the map control's documents and where it stands in them. It owns the own map
// document, the current map and domain (with the domain's picture folder), the back and forward
// history, and where pictures come from and go (the picture folder the host set, the picture
// server); it loads the own document and domain documents, shows a map (its picture fetched when
// missing, else the placeholder) and builds the shown map's node records.
//
// Threads: the control's thread only; a picture download blocks it for its whole run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mapctrl/korvaneblink.h"
#include "mapctrl/korvanenodes.h"
#include "mapctrl/korvanepopups.h"
#include "mapctrl/korvaneview.h"
#include "mapctrl/maphistory.h"
#include "mapctrl/nodeinfotable.h"
#include "mapctrl/xmlmapparser.h"
#include "platform/component/component.h"

// The picture sub-folder of the control's own document.
extern const char* const kLocalDomainFolder;

// Fires one of the control's events to its host.
using KorvaneFire = std::function<void(int32_t event, std::vector<qel::component::Variant> args)>;

class CKorvaneMaps : public CNodeListDlg::IOwner {
public:
    // cameraInfo and alarmDevInfo: the host's enabled nodes, read when node records are built.
    CKorvaneMaps(CKorvaneView& view, CMapNodes& nodes, CKorvaneBlinker& blinker, CKorvanePopups& popups,
                 NodeInfoTable& cameraInfo, NodeInfoTable& alarmDevInfo, KorvaneFire fire)
        : view_(view),
          nodes_(nodes),
          blinker_(blinker),
          popups_(popups),
          cameraInfo_(cameraInfo),
          alarmDevInfo_(alarmDevInfo),
          fire_(std::move(fire))
    {
    }
    CKorvaneMaps(const CKorvaneMaps&) = delete;
    CKorvaneMaps& operator=(const CKorvaneMaps&) = delete;

    // --- where pictures come from and go ---
    // The local picture folder (ImgPath): stored ending in "/"; an empty put leaves "/", which
    // names no folder of the host's (nothing is fetched, made or deleted then).
    void SetPictureFolder(const std::string& path);
    const std::string& PictureFolder() const { return m_strImgPath; }
    void SetPictureServer(const std::string& server) { m_strPicServer = server; }
    const std::string& PictureServer() const { return m_strPicServer; }
    // Shortens the wait for a picture (tests; 0: the download's own wait).
    void SetPictureWaitMs(uint32_t ms) { pictureWaitMs_ = ms; }

    // --- documents and the current map ---
    XMLMapItem* OwnRoot() { return m_MapParser.GetFirstMap(); }
    XMLMapItem* CurrentMap() const { return m_pCurMap; }
    XMLDomain* CurrentDomain() const { return m_pCurDomain; }
    // The document of domain (none: the own one), and the current domain's.
    XMLMapParser* DocumentOf(XMLDomain* domain) const;
    XMLMapParser* CurrentDocument() const { return DocumentOf(m_pCurDomain); }
    // A map's name (its picture entry's) in the current document; empty without one.
    std::string MapName(XMLMapItem* map) const;
    // "Floor 2<-Campus": 0, or -1 without a current map.
    int BuildMapPath(std::string* path);
    // Makes map current without showing it (no picture, nodes, paint or event).
    void MakeCurrent(XMLMapItem* map) { m_pCurMap = map; }
    size_t HistorySize() { return m_History.Size(); }

    // --- loading and showing ---
    // The own document at path, its root map shown: 0, -101 empty path, -102 no document, no root
    // map or a root map that can't be shown.
    int32_t LoadXMLFile(const std::string& path);
    // A domain's document at path for the domain link the key names, its root map shown: 0, -1
    // no path, -2 key, -3 no such domain, -4 the file does not load, -102 no map or not shown.
    int32_t LoadDomainXML(const std::string& path, const std::string& domainId);
    // A map of the current document: 0 (also with the placeholder), -1 no map, -3 no document or
    // picture entry, -4 an empty picture. Not forced, the current map is left as it is.
    int ShowMap(XMLMapItem* map, bool force);
    // The nine node lists for map: 0, or -101 without a map.
    int FillMapNodes(XMLMapItem* map);
    // The current map shown again (none: the own root, the history emptied); the tree filled again.
    void RefreshCurrentMap();
    // Shows map in domain's document (none: the own) and records it in the history: 0; otherwise
    // the former domain stays current and the ShowMap result (or -1 without a map) comes back.
    int Visit(XMLMapItem* map, XMLDomain* domain);
    // The history's buttons: back (208), forward (209) and the own root (210); false for another id.
    bool OnHistoryCommand(UINT id);
    void OnFormerMap();
    void OnAfterMap();
    void OnFirstMap();
    // Everything cleared: the history, the current map and domain, the own document, and the
    // picture folder the host set, deleted with its contents.
    void Clear();

    // Creates a folder with all missing parents: 0, or -1.
    static int MakeDirs(const std::string& path);
    // Deletes a folder below the picture folder the host set; refuses anything else.
    bool DeleteFolder(const std::string& path);

    // CNodeListDlg::IOwner
    XMLMapParser* OwnDocument() override { return &m_MapParser; }
    int CameraInfo(const std::string& key, NodeInfo* info) override { return cameraInfo_.Get(key, info); }
    int AlarmDevInfo(const std::string& key, NodeInfo* info) override { return alarmDevInfo_.Get(key, info); }
    void ShowTreeMap(XMLMapItem* map, XMLDomain* domain) override;

private:
    // The history, the current map and domain and the own document emptied.
    void ForgetDocument();
    void SetCurrentDomain(XMLDomain* domain);
    int FetchMapPicture(const std::string& fileName);
    bool LoadPictureFile(const std::string& path, CBitmap* bitmap, int* width, int* height);
    int ShowPlaceholder(XMLMapItem* map, int state);
    // Points a blink entry at its node again after its document was replaced (by its key); drops
    // it when the node is gone.
    void ReattachBlink(const std::string& key);

    CKorvaneView& view_;
    CMapNodes& nodes_;
    CKorvaneBlinker& blinker_;
    CKorvanePopups& popups_;
    NodeInfoTable& cameraInfo_;
    NodeInfoTable& alarmDevInfo_;
    KorvaneFire fire_;

    XMLMapParser m_MapParser;
    XMLMapItem* m_pCurMap = nullptr;
    XMLDomain* m_pCurDomain = nullptr;
    std::string m_strDomainFolder;
    CMapHistory m_History;
    std::string m_strImgPath;
    bool imgPathSet_ = false;  // the host put a non-empty ImgPath
    std::string m_strPicServer;
    uint32_t pictureWaitMs_ = 0;
};
