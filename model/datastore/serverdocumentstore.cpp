/*
 * Keeps three kinds of server data apart. File texts lie in four slots filled through SetSlot;
 * alarm documents lie in one map per kind, keyed by scheme id, under a lock of their own; file
 * bodies get a sequence number on arrival, by which they are fetched and removed. Slots and bodies
 * free their memory by themselves, whereas the document maps hold raw pointers that have to be
 * deleted by hand.
 */
#include "model/datastore/serverdocumentstore.h"

#include <cstring>
#include <utility>

namespace {

using Guard = OV_Guard<OV_Mutex>;

// Deletes the documents before clear, because clear alone would drop the raw pointers and leak
// them. The caller holds the scheme lock, so no lookup meets a deleted pointer in between.
template <typename Map>
void DeleteAll(Map& map)
{
    for (auto& item : map)
        delete item.second;
    map.clear();
}

// The map owns the document once this gives 0. With -1, for a null document or an id already in
// use, the map is unchanged and the document stays with the caller.
template <typename Map, typename Doc>
int InsertIfAbsent(Map& map, int32_t id, Doc* document)
{
    if (document == nullptr)
        return -1;
    return map.emplace(id, document).second ? 0 : -1;
}

template <typename Map>
auto FindDocument(Map& map, int32_t id)
{
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}

template <typename Map>
void RemoveAndDelete(Map& map, int32_t id)
{
    auto it = map.find(id);
    if (it == map.end())
        return;
    delete it->second;
    map.erase(it);
}

}  // namespace

CServerDocumentStore::~CServerDocumentStore()
{
    ClearSchemeDocuments();
}

// ---- Server files ----------------------------------------------------------------------------

void CServerDocumentStore::SetSlot(ServerFileSlot* slot, int32_t length, const char* bytes)
{
    // Null bytes or a negative length count as an empty text. The slot is still filled then, with
    // a single zero byte, and loaded becomes 1.
    if (bytes == nullptr || length < 0)
        length = 0;
    // Allocation and copy come before the lock, which then covers the swap alone. The extra byte
    // ends the text: 3 bytes take 4.
    auto text = std::make_unique<char[]>(static_cast<size_t>(length) + 1);
    if (length > 0)
        std::memcpy(text.get(), bytes, static_cast<size_t>(length));
    text[length] = '\0';
    Guard guard(m_lockServerFiles);
    slot->text = std::move(text);
    slot->length = length;
    slot->loaded = 1;
}

// Takes no lock itself; GetServerFile6 and GetServerFile7 hold it around the call. The string is
// built by length, so zero bytes inside the text are kept, and a slot without text gives an empty
// string.
std::string CServerDocumentStore::SlotCopy(const ServerFileSlot& slot, int32_t* loaded)
{
    if (loaded != nullptr)
        *loaded = slot.loaded;
    return slot.text ? std::string(slot.text.get(), static_cast<size_t>(slot.length)) : std::string();
}

void CServerDocumentStore::SetEMapXml(int32_t length, const char* bytes)
{
    SetSlot(&m_emapXml, length, bytes);
}

// The pointer refers to the slot's own buffer and is good until the slot is set again or freed; it
// is null when the slot holds no text.
const char* CServerDocumentStore::GetEMapXml(int32_t* length)
{
    Guard guard(m_lockServerFiles);
    if (length != nullptr)
        *length = m_emapXml.length;
    return m_emapXml.text.get();
}

void CServerDocumentStore::FreeEMapXml()
{
    Guard guard(m_lockServerFiles);
    m_emapXml = {};
}

int32_t CServerDocumentStore::IsEMapXmlLoaded()
{
    Guard guard(m_lockServerFiles);
    return m_emapXml.loaded;
}

void CServerDocumentStore::SetServerFile5(int32_t length, const char* bytes)
{
    SetSlot(&m_serverFile5, length, bytes);
}

const char* CServerDocumentStore::GetServerFile5(int32_t* length)
{
    if (length != nullptr)
        *length = m_serverFile5.length;
    return m_serverFile5.text.get();
}

void CServerDocumentStore::FreeServerFile5()
{
    m_serverFile5 = {};
}

void CServerDocumentStore::SetServerFile6(int32_t length, const char* bytes)
{
    SetSlot(&m_serverFile6, length, bytes);
}
void CServerDocumentStore::SetServerFile7(int32_t length, const char* bytes)
{
    SetSlot(&m_serverFile7, length, bytes);
}

std::string CServerDocumentStore::GetServerFile6(int32_t* loaded)
{
    Guard guard(m_lockServerFiles);
    return SlotCopy(m_serverFile6, loaded);
}

std::string CServerDocumentStore::GetServerFile7(int32_t* loaded)
{
    Guard guard(m_lockServerFiles);
    return SlotCopy(m_serverFile7, loaded);
}

void CServerDocumentStore::FreeServerFiles67()
{
    Guard guard(m_lockServerFiles);
    m_serverFile6 = {};
    m_serverFile7 = {};
}

// One hold of the lock covers the four slots, so a reader that takes it cannot find some freed and
// others still filled.
void CServerDocumentStore::FreeServerTexts()
{
    Guard guard(m_lockServerFiles);
    m_emapXml = {};
    m_serverFile5 = {};
    m_serverFile6 = {};
    m_serverFile7 = {};
}

// Leaves the slot lock with the caller until UnlockServerFiles, so the two must be paired; SetSlot
// calls from other threads wait meanwhile.
void CServerDocumentStore::LockServerFiles()
{
    m_lockServerFiles.lock();
}
void CServerDocumentStore::UnlockServerFiles()
{
    m_lockServerFiles.unlock();
}

// ---- Per-scheme documents --------------------------------------------------------------------

int CServerDocumentStore::SetSchemeAlarmGlobal(int32_t schemeId, XMLAlarmGlobalParser* document)
{
    Guard guard(m_lockScheme);
    return InsertIfAbsent(m_mapSchemeAlarmGlobal, schemeId, document);
}

int CServerDocumentStore::SetSchemeAlarmEnable(int32_t schemeId, XMLAlarmEnableParser* document)
{
    Guard guard(m_lockScheme);
    return InsertIfAbsent(m_mapSchemeAlarmEnable, schemeId, document);
}

int CServerDocumentStore::SetSchemeAlarmLink(int32_t schemeId, XMLAlarmLinkParser* document)
{
    Guard guard(m_lockScheme);
    return InsertIfAbsent(m_mapSchemeAlarmLink, schemeId, document);
}

XMLAlarmGlobalParser* CServerDocumentStore::GetSchemeAlarmGlobal(int32_t schemeId)
{
    Guard guard(m_lockScheme);
    return FindDocument(m_mapSchemeAlarmGlobal, schemeId);
}

XMLAlarmEnableParser* CServerDocumentStore::GetSchemeAlarmEnable(int32_t schemeId)
{
    Guard guard(m_lockScheme);
    return FindDocument(m_mapSchemeAlarmEnable, schemeId);
}

XMLAlarmLinkParser* CServerDocumentStore::GetSchemeAlarmLink(int32_t schemeId)
{
    Guard guard(m_lockScheme);
    return FindDocument(m_mapSchemeAlarmLink, schemeId);
}

// The scheme's three documents go in one hold of the lock, and pointers handed out for them
// earlier are dead afterwards. Kinds without a document are skipped; the result is 0 either way.
int CServerDocumentStore::RemoveSchemeDocuments(int32_t schemeId)
{
    Guard guard(m_lockScheme);
    RemoveAndDelete(m_mapSchemeAlarmGlobal, schemeId);
    RemoveAndDelete(m_mapSchemeAlarmEnable, schemeId);
    RemoveAndDelete(m_mapSchemeAlarmLink, schemeId);
    return 0;
}

void CServerDocumentStore::ClearSchemeDocuments()
{
    Guard guard(m_lockScheme);
    DeleteAll(m_mapSchemeAlarmGlobal);
    DeleteAll(m_mapSchemeAlarmEnable);
    DeleteAll(m_mapSchemeAlarmLink);
}

int CServerDocumentStore::AssignSchemeDocuments(const SchemeGlobalMap& global, const SchemeEnableMap& enable,
                                                const SchemeLinkMap& link)
{
    Guard guard(m_lockScheme);
    if (&global != &m_mapSchemeAlarmGlobal)
        m_mapSchemeAlarmGlobal = global;
    if (&enable != &m_mapSchemeAlarmEnable)
        m_mapSchemeAlarmEnable = enable;
    if (&link != &m_mapSchemeAlarmLink)
        m_mapSchemeAlarmLink = link;
    return 0;
}

// ---- File bodies -----------------------------------------------------------------------------

int32_t CServerDocumentStore::AddServerFileData(const char* bytes, int32_t length)
{
    // 0 tells the caller that nothing was stored; no sequence number is used up.
    if (bytes == nullptr)
        return 0;
    const int32_t sequence = ++m_nServerFileSequence;
    SERVER_FILE_BODY body;
    body.length = length;
    // With a length of 0 or less the body is stored without data but still gets a number.
    // Otherwise a zero follows the bytes and is not counted in length: 10 bytes take 11.
    if (length > 0) {
        std::shared_ptr<char[]> copy(new char[static_cast<size_t>(length) + 1]);
        std::memcpy(copy.get(), bytes, static_cast<size_t>(length));
        copy[length] = '\0';
        body.data = std::move(copy);
    }
    m_mapServerFileData.Set(sequence, body);
    return sequence;
}

// The copy shares the bytes with the table, so they stay readable after RemoveServerFileData.
int CServerDocumentStore::GetServerFileData(int32_t sequence, SERVER_FILE_BODY* out)
{
    return out == nullptr ? -1 : m_mapServerFileData.Get(sequence, out);
}

int CServerDocumentStore::RemoveServerFileData(int32_t sequence)
{
    return m_mapServerFileData.Remove(sequence);
}
void CServerDocumentStore::ClearServerFileData()
{
    m_mapServerFileData.Clear();
}
