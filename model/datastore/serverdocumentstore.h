// What the CMS keeps for the client and the store holds until the UI takes it: four raw texts
// (the electronic-map XML and server files 5, 6 and 7), the alarm-global, arming and alarm-link
// documents of each alarm scheme, and the hand-over area of file bodies numbered by sequence.
// Part of CDataCenter.
//
// Threads: any. The server-file lock guards the four texts (and is exposed: a reader of the
// map XML or of server file 5 holds it while it uses the text), the scheme-document lock the
// three document maps, the file-body lock the bodies. One lock per operation.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/ov_api/ov_mutex.h"
#include "model/datastore/datastorerecords.h"
#include "model/datastore/lockedmap.h"
#include "model/documents/xmlalarmenableparser.h"
#include "model/documents/xmlalarmglobalparser.h"
#include "model/documents/xmlalarmlinkparser.h"

class CServerDocumentStore {
public:
    using SchemeGlobalMap = std::map<int32_t, XMLAlarmGlobalParser*>;
    using SchemeEnableMap = std::map<int32_t, XMLAlarmEnableParser*>;
    using SchemeLinkMap = std::map<int32_t, XMLAlarmLinkParser*>;

    CServerDocumentStore() = default;
    ~CServerDocumentStore();
    CServerDocumentStore(const CServerDocumentStore&) = delete;
    CServerDocumentStore& operator=(const CServerDocumentStore&) = delete;

    // ---- Text slots: each set keeps a copy of length bytes and a NUL (none or a negative
    // length keep an empty text) and marks the slot loaded ----
    void SetEMapXml(int32_t length, const char* bytes);
    // The kept text (none when nothing is kept) and its length. A caller that uses the text
    // after the call holds LockServerFiles until it is done.
    const char* GetEMapXml(int32_t* length);
    void FreeEMapXml();
    int32_t IsEMapXmlLoaded();
    void SetServerFile5(int32_t length, const char* bytes);
    // REQUIRES: LockServerFiles held from before the get until after the free.
    const char* GetServerFile5(int32_t* length);
    void FreeServerFile5();
    void SetServerFile6(int32_t length, const char* bytes);
    void SetServerFile7(int32_t length, const char* bytes);
    // A copy of server file 6 or 7 (empty when none is kept) and its loaded flag.
    std::string GetServerFile6(int32_t* loaded);
    std::string GetServerFile7(int32_t* loaded);
    void FreeServerFiles67();
    void LockServerFiles();
    void UnlockServerFiles();

    // ---- Per-alarm-scheme documents ----
    // 0 when stored (the store owns the document); -1 when the scheme has one of that kind
    // already (or none is given): nothing is stored and the caller still owns the document.
    int SetSchemeAlarmGlobal(int32_t schemeId, XMLAlarmGlobalParser* document);
    int SetSchemeAlarmEnable(int32_t schemeId, XMLAlarmEnableParser* document);
    int SetSchemeAlarmLink(int32_t schemeId, XMLAlarmLinkParser* document);
    // The kept document (owned by the store, valid until its scheme is removed or cleared).
    XMLAlarmGlobalParser* GetSchemeAlarmGlobal(int32_t schemeId);
    XMLAlarmEnableParser* GetSchemeAlarmEnable(int32_t schemeId);
    XMLAlarmLinkParser* GetSchemeAlarmLink(int32_t schemeId);
    // Destroys the scheme's documents (absent kinds skipped). 0.
    int RemoveSchemeDocuments(int32_t schemeId);
    void ClearSchemeDocuments();
    // Takes over the documents of the three maps. REQUIRES: ClearSchemeDocuments first; the
    // documents held before are not destroyed here.
    int AssignSchemeDocuments(const SchemeGlobalMap& global, const SchemeEnableMap& enable, const SchemeLinkMap& link);

    // ---- File bodies ----
    // The new sequence number (from 1), or 0 and nothing stored for no bytes.
    int32_t AddServerFileData(const char* bytes, int32_t length);
    // 0 and the body (its bytes shared with the store), or -1.
    int GetServerFileData(int32_t sequence, SERVER_FILE_BODY* out);
    int RemoveServerFileData(int32_t sequence);
    void ClearServerFileData();

protected:
    // Guards the alarm documents of CDataCenter's second set too (CDataCenter::WithAlarmDocuments).
    OV_Mutex m_lockScheme;

    // Frees the four texts.
    void FreeServerTexts();

private:
    struct ServerFileSlot {
        std::unique_ptr<char[]> text;
        int32_t length = 0;
        int32_t loaded = 0;
    };
    void SetSlot(ServerFileSlot* slot, int32_t length, const char* bytes);
    static std::string SlotCopy(const ServerFileSlot& slot, int32_t* loaded);

    SchemeGlobalMap m_mapSchemeAlarmGlobal;
    SchemeEnableMap m_mapSchemeAlarmEnable;
    SchemeLinkMap m_mapSchemeAlarmLink;

    ServerFileSlot m_emapXml;
    ServerFileSlot m_serverFile6;
    ServerFileSlot m_serverFile7;
    ServerFileSlot m_serverFile5;
    OV_Mutex m_lockServerFiles;
    CLockedMap<int32_t, SERVER_FILE_BODY> m_mapServerFileData;
    std::atomic<int32_t> m_nServerFileSequence{0};
};
