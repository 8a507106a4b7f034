// The alarm scheme dialog's export and import of the whole set of schemes.
#include "client/alarmcfg/alarmschemeio.h"

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "base/log/clogger.h"
#include "base/ov_api/ov_file.h"
#include "client/alarmcfg/alarmschemefiles.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmenableparser.h"
#include "model/documents/xmlalarmglobalparser.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "model/documents/xmlalarmschemeparser.h"
#include "platform/ui/hosts.h"
#include "ui/toolkit/messagedlg.h"

namespace {

// The text with each "%s" or "%lu" in turn replaced by the next value.
std::string FillIn(std::string text, std::initializer_list<std::string> values)
{
    // The search goes on after the inserted value, so a "%s" inside a value is left alone. "Failed
    // to upload file %lu-%s!" with 3 and link.xml becomes "Failed to upload file 3-link.xml!".
    size_t from = 0;
    for (const std::string& value : values) {
        const size_t s = text.find("%s", from);
        const size_t lu = text.find("%lu", from);
        // npos is the largest size_t, so the minimum is the marker that comes first, and it is
        // npos only when neither is left. Values beyond the last marker are dropped.
        const size_t at = std::min(s, lu);
        if (at == std::string::npos)
            break;
        text.replace(at, at == lu ? 3 : 2, value);
        from = at + value.size();
    }
    return text;
}

// The documents read for an import, by scheme id (freed with the maps unless handed over).
template <class Document>
using PartMap = std::map<int32_t, std::unique_ptr<Document>>;

// The returned pointers own their documents and the given map keeps null entries, so the result
// has to go straight to something that frees it.
template <class Document>
std::map<int32_t, Document*> Release(PartMap<Document>& parts)
{
    std::map<int32_t, Document*> out;
    for (auto& [id, document] : parts)
        out[id] = document.release();
    return out;
}

// Saves a held part into the folder; the path goes to written when the file was begun.
template <class Document>
bool SavePart(Document* document, const std::string& path, std::vector<std::string>* written)
{
    // A part the store still lacks after its fetch fails the export here.
    if (document == nullptr)
        return false;
    // Noted before the save, so a file cut short by a failed write is removed as well.
    written->push_back(path);
    return document->SaveFile(path.c_str()) == 0;
}

// The three part documents of each imported scheme, by the scheme's id.
struct ImportedParts {
    PartMap<XMLAlarmGlobalParser> globals;
    PartMap<XMLAlarmEnableParser> enables;
    PartMap<XMLAlarmLinkParser> links;
};

// Every scheme of the list has its three part files read from the folder and parsed; false at the
// first that is missing (missing set) or does not parse, its name in failed.
bool ReadImportedParts(XMLAlarmSchemeParser& list, const std::string& folder, ImportedParts* parts, std::string* failed,
                       bool* missing)
{
    std::error_code error;
    std::string text;
    for (AlarmSchemeInfo* s = list.GetFirstScheme(); s != nullptr; s = list.GetNextScheme()) {
        // The cast keeps the value, because ParseImportedSchemeList has refused ids above
        // 2147483647.
        const auto id = static_cast<int32_t>(s->id);
        // The name goes to failed before the checks, so at each return of false it is the part
        // that caused it; missing then picks between the two messages.
        for (int part = kSchemeGlobal; part <= kSchemeLink; ++part) {
            *failed = SchemePartFile(s->id, part);
            const std::string path = folder + *failed;
            *missing = !std::filesystem::exists(path, error);
            if (*missing)
                return false;
            bool parsed = ReadBoundedFile(path, kSchemeFileLimit, &text) && !text.empty();
            if (parsed && part == kSchemeGlobal) {
                auto document = std::make_unique<XMLAlarmGlobalParser>();
                parsed = document->ParseString(text.c_str()) == 0;
                // Stored even when the parse failed, as the caller then drops the whole set. A
                // repeated id replaces the earlier document, which its unique_ptr frees.
                parts->globals[id] = std::move(document);
            } else if (parsed && part == kSchemeEnable) {
                auto document = std::make_unique<XMLAlarmEnableParser>();
                parsed = document->ParseString(text.c_str()) == 0;
                parts->enables[id] = std::move(document);
            } else if (parsed) {
                auto document = std::make_unique<XMLAlarmLinkParser>();
                parsed = document->ParseString(text.c_str()) == 0;
                parts->links[id] = std::move(document);
            }
            if (!parsed)
                return false;
        }
    }
    return true;
}

}  // namespace

void CAlarmSchemeFileIo::OnExport()
{
    std::string path;
    if (!qel::ui::Hosts::FileDialogs().SaveFile(host_.FileDialogOwner(), "",
                                                "XML Files (*.xml) | *.xml|All Files(*.*)|*.*|", "xml",
                                                qel::ui::FileDialogLabels{}, &path) ||
        path.empty())
        return;
    ExportTo(path);
}

bool CAlarmSchemeFileIo::ExportTo(const std::string& file)
{
    CDataCenter* store = services_.store;
    if (store == nullptr)
        return false;
    const std::string folder = SchemesFolderOf(file);
    // Made before the list is saved or a part fetched, so a folder that cannot be made leaves no
    // file to clear up.
    if (OV_MakeFolderOf(folder) != 0) {
        host_.Tell(tr_("Failed to create the directory!"), MB_ICONEXCLAMATION);
        return false;
    }
    XMLAlarmSchemeParser list;
    // A private copy is taken under the documents' lock; the loop below then fetches from the
    // server and writes files without holding it.
    store->WithAlarmDocuments([&list](const CDataCenter::AlarmDocuments& inForce) { list.CopyFrom(&inForce.scheme); });
    // The chosen file is on the clean-up list from the start, so it goes even if its own save is
    // what fails.
    std::vector<std::string> written{file};
    bool ok = list.SaveFile(file.c_str()) == 0;
    for (AlarmSchemeInfo* s = ok ? list.GetFirstScheme() : nullptr; s != nullptr && ok; s = list.GetNextScheme()) {
        const auto id = static_cast<int32_t>(s->id);
        int fetched = 0;
        for (int part = kSchemeGlobal; part <= kSchemeLink && ok; ++part) {
            // Held parts are written as they are; just the lacking ones cost a fetch, and the
            // first that fails ends the loop through ok.
            const bool held = part == kSchemeGlobal   ? store->GetSchemeAlarmGlobal(id) != nullptr
                              : part == kSchemeEnable ? store->GetSchemeAlarmEnable(id) != nullptr
                                                      : store->GetSchemeAlarmLink(id) != nullptr;
            if (held)
                continue;
            ok = services_.fetchPart && services_.fetchPart(s->id, part) == 1;
            ++fetched;
        }
        if (!ok)
            break;
        ok = SavePart(store->GetSchemeAlarmGlobal(id), folder + SchemePartFile(s->id, kSchemeGlobal), &written) &&
             SavePart(store->GetSchemeAlarmEnable(id), folder + SchemePartFile(s->id, kSchemeEnable), &written) &&
             SavePart(store->GetSchemeAlarmLink(id), folder + SchemePartFile(s->id, kSchemeLink), &written);
        // The reset is for a scheme whose three parts all had to be fetched. With one already
        // held, fetched reaches 2 at most and nothing is reset. It also runs when saving a part
        // has just failed.
        if (fetched == 3 && services_.resetFetch)
            services_.resetFetch(s->id);
    }
    if (!ok) {
        // Nothing of a broken export is left: the chosen file and what the export wrote.
        std::error_code error;
        // The error code form does not throw for a file that was never written. The Schemes folder
        // itself stays.
        for (const std::string& path : written)
            std::filesystem::remove(path, error);
        QEL_LOG(LOG_WARNING, "alarm schemes: export to %s failed", file.c_str());
        host_.Tell(tr_("Failed to export!"), MB_ICONEXCLAMATION);
        return false;
    }
    host_.Tell(FillIn(tr_("Succeed to export! Please copy the file %s and folder %s for others to import."),
                      {FileNameOf(file), kSchemesFolder}),
               MB_OK);
    return true;
}

void CAlarmSchemeFileIo::OnImport()
{
    std::string path;
    if (!qel::ui::Hosts::FileDialogs().OpenFile(host_.FileDialogOwner(), "", "XML Files (*.xml) | *.xml|", &path) ||
        path.empty())
        return;
    ImportFrom(path);
}

bool CAlarmSchemeFileIo::ImportFrom(const std::string& file)
{
    CDataCenter* store = services_.store;
    XMLAlarmSchemeParser* work = store != nullptr ? &store->m_alarmSchemeEdit : nullptr;
    if (store == nullptr || work == nullptr)
        return false;
    const std::string folder = SchemesFolderOf(file);
    std::error_code error;
    // The folder, the list and all parts are checked before the first upload, so a set with a bad
    // file changes neither the server nor the store.
    if (!std::filesystem::is_directory(folder, error)) {
        host_.Tell(FillIn(tr_("Not found folder %s!"), {kSchemesFolder}), MB_ICONEXCLAMATION);
        return false;
    }
    XMLAlarmSchemeParser list;
    std::string text;
    if (!ReadBoundedFile(file, kSchemeFileLimit, &text) || !ParseImportedSchemeList(text, &list)) {
        host_.Tell(FillIn(tr_("Failed to parse file %s!"), {FileNameOf(file)}), MB_ICONEXCLAMATION);
        return false;
    }
    ImportedParts parts;
    std::string failed;
    bool missing = false;
    if (!ReadImportedParts(list, folder, &parts, &failed, &missing)) {
        host_.Tell(FillIn(tr_(missing ? "Not found file %s!" : "Failed to parse file %s!"), {failed}),
                   MB_ICONEXCLAMATION);
        return false;
    }
    auto& [globals, enables, links] = parts;
    const auto uploadFailed = [&](int32_t id, int part) {
        host_.Tell(FillIn(tr_("Failed to upload file %lu-%s!"), {std::to_string(id), SchemePartFileName(part)}),
                   MB_ICONEXCLAMATION);
        return false;
    };
    // A result of 1 is success; a service that is not set counts as a failed upload.
    const auto upload = [&](int kind, int32_t id) {
        return services_.upload && services_.upload(kind, static_cast<uint32_t>(id)) == 1;
    };
    // std::map goes through the ids in rising order and the kinds follow one another: with schemes
    // 1 and 2 the uploads are 1:1, 1:2, 2:1, 2:2, 3:1 and 3:2, as kind and id.
    for (auto& [id, document] : globals) {
        // The upload is given a kind and an id but no content, so the document goes into the
        // store's edit copy first.
        store->m_alarmGlobalEdit.CopyFrom(document.get());
        if (!upload(kSchemeGlobal, id))
            return uploadFailed(id, kSchemeGlobal);
    }
    for (auto& [id, document] : enables) {
        store->m_alarmEnableEdit.CopyFrom(document.get());
        if (!upload(kSchemeEnable, id))
            return uploadFailed(id, kSchemeEnable);
    }
    for (auto& [id, document] : links) {
        store->m_alarmLinkEdit.CopyFrom(document.get());
        if (!upload(kSchemeLink, id))
            return uploadFailed(id, kSchemeLink);
    }
    // The list goes up last, as kind 4 with id 0, after the parts it names. Until this upload
    // succeeds, the store's scheme documents and the list in force stay as they were.
    work->CopyFrom(&list);
    if (!upload(4, 0)) {
        host_.Tell(FillIn(tr_("Failed to upload file %s!"), {FileNameOf(file)}), MB_ICONEXCLAMATION);
        return false;
    }
    // The data store takes the imported documents, and the list in force is replaced under the
    // documents' lock (alarm processing reads it on its own thread).
    store->ClearSchemeDocuments();
    // Release moves ownership out of the local maps in the same statement that hands the documents
    // to the store.
    store->AssignSchemeDocuments(Release(globals), Release(enables), Release(links));
    store->WithAlarmDocuments([&list](const CDataCenter::AlarmDocuments& inForce) { inForce.scheme.CopyFrom(&list); });
    // This refills the dialog from the list in force, so it has to follow the copy above.
    host_.LoadSchemes();
    host_.Tell(tr_("Succeed to import!"), MB_OK);
    return true;
}
