/*
 * Holds a tree of folders and favourites and converts it to and from XML. XMLHistoryList does the
 * work for the top level and for each folder: it owns one reference per node, sets parent links
 * when appending, and keeps the cursor behind GetFirstItem and GetNextItem. Parsing empties the
 * tree and then adds nodes through ReadNode and ReadFolder, which call each other for nested
 * folders. Writing walks the same lists through their cursors, so saving or printing disturbs a
 * walk that a caller has in progress.
 */
#include "model/documents/xmlhistoryparser.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>

#include "model/documents/xmlattr.h"
#include "model/documents/xmldocio.h"

namespace {

constexpr const char* kRoot = "history";
constexpr const char* kNode = "favorite";

// Case-sensitive, and limited to xmltype 1: a folder read with another type, such as 5, is not
// matched.
bool IsFolderNamed(const XMLHistoryBase* node, const char* name)
{
    return node->xmltype == kHistoryFolder && std::strcmp(node->name, name) == 0;
}

// The type number alone does not prove the class, because AddDirectory accepts any xmltype; the
// cast decides, and a node that is no XMLFavorite does not match.
bool IsFavoriteWithId(const XMLHistoryBase* node, const char* id)
{
    if (node->xmltype != kHistoryFavorite)
        return false;
    const auto* favorite = dynamic_cast<const XMLFavorite*>(node);
    return favorite != nullptr && std::strcmp(favorite->id, id) == 0;
}

// The same entry in the sense of DeleteItem: same xmltype, a favourite by id, else by name.
bool Matches(const XMLHistoryBase* stored, const XMLHistoryBase* node)
{
    if (stored->xmltype != node->xmltype)
        return false;
    if (node->xmltype == kHistoryFavorite) {
        const auto* favorite = dynamic_cast<const XMLFavorite*>(node);
        return favorite != nullptr && IsFavoriteWithId(stored, favorite->id);
    }
    return std::strcmp(stored->name, node->name) == 0;
}

// Recurses into folders. Each folder has its own cursor, so walking a child list does not disturb
// the walk of its parent, but the cursor of each visited folder is moved.
void WriteNode(TiXmlElement* parent, XMLHistoryBase* node)
{
    TiXmlElement* e = docxml::AppendElement(parent, kNode);
    docxml::SetText(e, "name", node->name);
    docxml::SetInt(e, "xmltype", node->xmltype);
    if (node->xmltype == kHistoryFavorite) {
        if (auto* favorite = dynamic_cast<XMLFavorite*>(node)) {
            docxml::SetInt(e, "favtype", favorite->favtype);
            docxml::SetText(e, "id", favorite->id);
            docxml::SetInt(e, "chlnum", favorite->chlnum);
        }
        return;
    }
    if (auto* folder = dynamic_cast<XMLDirectory*>(node))
        for (XMLHistoryBase* child = folder->GetFirstItem(); child != nullptr; child = folder->GetNextItem())
            WriteNode(e, child);
}

}  // namespace

XMLHistoryBase::XMLHistoryBase(const char* nodeName, int32_t type) : xmltype(type)
{
    docxml::CopyField(name, nodeName);
}

XMLDirectory::~XMLDirectory() = default;

// ---- The list of a holder -------------------------------------------------------------------

XMLHistoryList::~XMLHistoryList()
{
    Clear();
}

bool XMLHistoryList::HasDirectory(const char* name) const
{
    return name != nullptr &&
           std::any_of(items_.begin(), items_.end(), [&](const XMLHistoryBase* n) { return IsFolderNamed(n, name); });
}

bool XMLHistoryList::HasFavorite(const char* id) const
{
    return id != nullptr &&
           std::any_of(items_.begin(), items_.end(), [&](const XMLHistoryBase* n) { return IsFavoriteWithId(n, id); });
}

XMLDirectory* XMLHistoryList::FindDirectory(const char* name)
{
    if (name == nullptr)
        return nullptr;
    XMLDirectory* found = nullptr;
    // Runs through the whole list so that the last match wins. With two folders of the same name
    // this returns the second, while DeleteItem removes the first.
    for (XMLHistoryBase* n : items_)
        if (IsFolderNamed(n, name))
            if (auto* folder = dynamic_cast<XMLDirectory*>(n))
                found = folder;
    return found;
}

XMLFavorite* XMLHistoryList::FindFavorite(const char* id)
{
    if (id == nullptr)
        return nullptr;
    // The static_cast relies on IsFavoriteWithId having checked the class of the node.
    for (XMLHistoryBase* n : items_)
        if (IsFavoriteWithId(n, id))
            return static_cast<XMLFavorite*>(n);
    return nullptr;
}

// Takes over a reference the caller already holds and adds none. At the top level holder_ is null,
// so the parent link becomes null too.
void XMLHistoryList::Append(XMLHistoryBase* node)
{
    node->parent = holder_;
    items_.push_back(node);
}

XMLDirectory* XMLHistoryList::AddDirectory(const char* name, int32_t xmltype)
{
    if (name == nullptr)
        return nullptr;
    auto* folder = new XMLDirectory(name, xmltype);
    // This is the list's reference. The returned pointer is borrowed, so a caller who needs the
    // node after its removal must add a reference of its own.
    folder->addRef();
    Append(folder);
    return folder;
}

XMLFavorite* XMLHistoryList::AddFavorite(const char* name, int32_t xmltype, const char* id, int32_t favtype,
                                         int32_t chlnum)
{
    if (name == nullptr)
        return nullptr;
    auto* favorite = new XMLFavorite(name, xmltype);
    docxml::CopyField(favorite->id, id);
    favorite->favtype = favtype;
    favorite->chlnum = chlnum;
    favorite->addRef();
    Append(favorite);
    return favorite;
}

// Removes the first entry that matches by type and id or name, which need not be `node` itself.
// Returns 0 whether or not something was removed.
int XMLHistoryList::DeleteItem(XMLHistoryBase* node)
{
    if (node == nullptr)
        return 0;
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (Matches(*it, node)) {
            XMLHistoryBase* stored = *it;
            // The cursor must let go of the entry before the erase makes `it` invalid; the node
            // pointer is copied beforehand for the same reason.
            cursor_.Drop(it);
            items_.erase(it);
            stored->release();
            break;
        }
    }
    return 0;
}

void XMLHistoryList::Clear()
{
    cursor_.Reset();
    Items items;
    // The list is already empty when the releases run. Releasing a folder for the last time
    // destroys it, and its own list then clears itself in the same way, down the tree.
    items.swap(items_);
    for (XMLHistoryBase* n : items)
        n->release();
}

XMLHistoryBase* XMLHistoryList::GetFirstItem()
{
    return cursor_.First(items_) ? *cursor_.Position() : nullptr;
}

XMLHistoryBase* XMLHistoryList::GetNextItem()
{
    return cursor_.Next(items_) ? *cursor_.Position() : nullptr;
}

// Searches by pointer, unlike DeleteItem, and does not release: the list's reference passes to the
// caller, who must append the node elsewhere or release it. The parent link keeps its old value.
int XMLHistoryList::DetachItem(XMLHistoryBase* node)
{
    auto it = std::find(items_.begin(), items_.end(), node);
    if (node == nullptr || it == items_.end())
        return 0;
    cursor_.Drop(it);
    items_.erase(it);
    return 1;
}

// The counterpart of DetachItem: the list takes over the caller's reference and the parent link is
// set to the new holder.
void XMLHistoryList::AppendItem(XMLHistoryBase* node)
{
    if (node != nullptr)
        Append(node);
}

int XMLHistoryList::InsertItemAfter(XMLHistoryBase* node, XMLHistoryBase* existing)
{
    auto it = std::find(items_.begin(), items_.end(), existing);
    if (node == nullptr || existing == nullptr || it == items_.end())
        return -1;
    // Takes over the caller's reference like Append but leaves the parent link alone, so the
    // caller has to set it. On -1 the reference stays with the caller.
    items_.insert(std::next(it), node);
    return 0;
}

// ---- Document -------------------------------------------------------------------------------

XMLHistoryParser::~XMLHistoryParser() = default;

int XMLHistoryParser::ParseString(const char* text)
{
    return error_.ParseString(
        text, kRoot, [this] { Clear(); },
        [this](TiXmlElement* root) {
            for (TiXmlElement* e = root->FirstChildElement(kNode); e != nullptr; e = e->NextSiblingElement(kNode)) {
                // Stops at the first faulty top-level node; the nodes added before it stay in the
                // tree.
                const int rc = ReadNode(e, nullptr, 0);
                if (rc != docxml::kOk)
                    return rc;
            }
            return docxml::kOk;
        });
}

// Checks the attributes a node needs before adding it, so a faulty favourite leaves nothing
// behind. The first one missing, in the order of the checks, is the one named in the error text.
int XMLHistoryParser::ReadNode(TiXmlElement* e, XMLDirectory* folder, int depth)
{
    int32_t xmltype = 0;
    if (!docxml::GetInt(e, "xmltype", &xmltype)) {
        error_.SetMissingAttribute("xmltype");
        return docxml::kMissingAttr;
    }
    const char* name = docxml::GetText(e, "name");
    if (name == nullptr) {
        error_.SetMissingAttribute("name");
        return docxml::kMissingAttr;
    }
    if (xmltype == kHistoryFavorite) {
        int32_t favtype = 0;
        int32_t chlnum = 0;
        if (!docxml::GetInt(e, "favtype", &favtype)) {
            error_.SetMissingAttribute("favtype");
            return docxml::kMissingAttr;
        }
        const char* id = docxml::GetText(e, "id");
        if (id == nullptr) {
            error_.SetMissingAttribute("id");
            return docxml::kMissingAttr;
        }
        if (!docxml::GetInt(e, "chlnum", &chlnum)) {
            error_.SetMissingAttribute("chlnum");
            return docxml::kMissingAttr;
        }
        if (folder != nullptr)
            folder->AddFavorite(name, xmltype, id, favtype, chlnum);
        else
            top_.AddFavorite(name, xmltype, id, favtype, chlnum);
        return docxml::kOk;
    }
    // Added before its children are read, so a folder with a faulty child keeps the children that
    // came before it.
    XMLDirectory* added = folder != nullptr ? folder->AddDirectory(name, xmltype) : top_.AddDirectory(name, xmltype);
    // Top-level nodes have depth 0 and their children depth 1, so a folder at depth 256 is kept
    // without its children. The outcome of ReadFolder does not reach the caller, which gets kOk.
    if (depth < kMaxReadDepth)
        ReadFolder(e, added, depth + 1);
    return docxml::kOk;
}

void XMLHistoryParser::ReadFolder(TiXmlElement* e, XMLDirectory* folder, int depth)
{
    // A missing attribute ends this folder only; the text says what was missing.
    for (TiXmlElement* child = e->FirstChildElement(kNode); child != nullptr; child = child->NextSiblingElement(kNode))
        if (ReadNode(child, folder, depth) != docxml::kOk)
            return;
}

int XMLHistoryParser::Build(TiXmlDocument* doc)
{
    TiXmlElement* root = docxml::AppendDeclarationAndRoot(doc, kRoot);
    // Uses the public top-level cursor, so SaveFile and ToString must not be called in the middle
    // of a GetFirstItem and GetNextItem loop.
    for (XMLHistoryBase* n = GetFirstItem(); n != nullptr; n = GetNextItem())
        WriteNode(root, n);
    return docxml::kOk;
}

int XMLHistoryParser::SaveFile(const char* path)
{
    return error_.SaveFile(path, [this](TiXmlDocument* doc) { return Build(doc); });
}

int XMLHistoryParser::ToString(char* buffer, int size, int* length)
{
    return error_.ToString(buffer, size, length, [this](TiXmlDocument* doc) { return Build(doc); });
}
