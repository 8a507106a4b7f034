#include "model/organization/rudorganizationreader.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"
#include "model/organization/noderights.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "model/organization/ruddomain.h"
#include "model/organization/rudmatrix.h"
#include "model/organization/rudorganization.h"
#include "model/organization/rudrights.h"
#include "model/organization/rudserver.h"

namespace {

constexpr int kMissingAttribute = -401;

// Departments nest to any depth in the format, but each level costs a few stack frames here
// and in every later walk of the tree; a document nested deeper than this is refused (-1)
// rather than allowed to exhaust the stack.
constexpr int kMaxDepartmentDepth = 1000;

// Whether two names are the same text (element and attribute names are short: an inline compare
// costs less than a call).
inline bool SameName(const char* a, const char* b)
{
    for (; *a == *b; ++a, ++b) {
        if (*a == '\0')
            return true;
    }
    return false;
}

// The attributes an element reader wants, gathered in one pass over the element's attributes
// (a large organisation has hundreds of thousands of elements, and looking each name up on
// its own walks the attribute list again and again). A missing attribute reads as null; of
// two attributes with one name the first counts. Writers put the attributes of an element
// in one order, mostly that of names: each name is first looked for just after the previous
// match, so that most attributes are found with one compare.
template <size_t N>
class Attributes {
public:
    Attributes(const pugi::xml_node& element, const char* const (&names)[N])
    {
        size_t next = 0;
        for (pugi::xml_attribute attribute = element.first_attribute();; attribute = attribute.next_attribute()) {
            // The end of the list reads as an empty name (a parsed attribute always has one).
            const char* name = attribute.name();
            if (*name == '\0') {
                if (!attribute)
                    break;
                continue;
            }
            for (size_t k = 0, i = next; k < N; ++k, i = i + 1 < N ? i + 1 : 0) {
                if (values_[i] == nullptr && SameName(names[i], name)) {
                    values_[i] = attribute.value();
                    next = i + 1 < N ? i + 1 : 0;
                    break;
                }
            }
        }
    }

    const char* operator[](size_t index) const { return values_[index]; }

private:
    const char* values_[N] = {};
};

// The rights text of an element (null: the attribute is missing); as ReadRights.
int ReadRightsText(const char* text, RUD_RIGHTS* record);

// The records of the rights texts one document has given so far: most of its devices carry the
// same text, and their nodes share its record instead of holding a copy each. Open only while a
// whole document is read, so the readers keep nothing between documents.
class RightsTable {
public:
    RightsTable() : previous_(current_) { current_ = this; }
    ~RightsTable() { current_ = previous_; }
    RightsTable(const RightsTable&) = delete;
    RightsTable& operator=(const RightsTable&) = delete;

    // The table open on this thread, if any.
    static RightsTable* Current() { return current_; }

    std::shared_ptr<RUD_RIGHTS> Find(std::string_view text) const
    {
        auto it = records_.find(text);
        return it != records_.end() ? it->second : nullptr;
    }
    void Add(std::string_view text, std::shared_ptr<RUD_RIGHTS> record) { records_.emplace(text, std::move(record)); }

private:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    static thread_local RightsTable* current_;
    RightsTable* previous_;
    std::unordered_map<std::string, std::shared_ptr<RUD_RIGHTS>, TextHash, std::equal_to<>> records_;
};

thread_local RightsTable* RightsTable::current_ = nullptr;

// Reads a node's rights text (as ReadRights), sharing the record of an earlier node of the same
// text while a document is read.
int ReadNodeRights(const char* text, NodeRights* rights)
{
    RightsTable* table = RightsTable::Current();
    if (text != nullptr && table != nullptr) {
        if (std::shared_ptr<RUD_RIGHTS> record = table->Find(text)) {
            rights->Share(std::move(record));
            return 0;
        }
    }
    auto record = std::make_shared<RUD_RIGHTS>();
    const int result = ReadRightsText(text, record.get());
    if (result == 0 && table != nullptr)
        table->Add(text, record);
    rights->Share(std::move(record));
    return result;
}

// OV_Atoi, with the plain numbers a document mostly holds (one to nine digits, nothing else) read
// here: hundreds of thousands of them are read per document.
int32_t ReadInt(const char* text)
{
    int32_t value = 0;
    for (int i = 0; i < 9; ++i) {
        const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
        if (digit > 9)
            return text[i] == '\0' && i > 0 ? value : OV_Atoi(text);
        value = value * 10 + static_cast<int32_t>(digit);
    }
    return text[9] == '\0' ? value : OV_Atoi(text);
}

int32_t ToInt(const char* text)
{
    return text != nullptr ? ReadInt(text) : 0;
}

// The document's one-based numbers become zero-based keys; the 32-bit wrap of the smallest
// number is what the peers do too.
int32_t ToNumber(const char* text)
{
    return static_cast<int32_t>(static_cast<uint32_t>(ToInt(text)) - 1u);
}

template <size_t N>
void CopyText(char (&field)[N], const char* text)
{
    OV_CopyString(field, text != nullptr ? text : "");
}

template <size_t N>
void CopyTextIfPresent(char (&field)[N], const char* text)
{
    if (text != nullptr)
        OV_CopyString(field, text);
}

// The document being read when the tree's arena keeps it: texts inside it are taken in place
// instead of copied. Open only while Parse reads a whole document into that tree.
class DocumentInPlace {
public:
    DocumentInPlace(const char* begin, size_t length) : previous_(current_)
    {
        begin_ = begin;
        end_ = begin + length;
        current_ = this;
    }
    ~DocumentInPlace() { current_ = previous_; }
    DocumentInPlace(const DocumentInPlace&) = delete;
    DocumentInPlace& operator=(const DocumentInPlace&) = delete;

    static bool Holds(const char* text)
    {
        const DocumentInPlace* d = current_;
        return d != nullptr && std::less_equal<const char*>()(d->begin_, text) &&
               std::less<const char*>()(text, d->end_);
    }

private:
    static thread_local DocumentInPlace* current_;
    DocumentInPlace* previous_;
    const char* begin_ = nullptr;
    const char* end_ = nullptr;
};

thread_local DocumentInPlace* DocumentInPlace::current_ = nullptr;

template <size_t N>
void CopyText(NodeText<N>& field, const char* text)
{
    if (text != nullptr && DocumentInPlace::Holds(text))
        field.SetInPlace(text, strnlen(text, N));
    else
        field.Set(text);
}

template <size_t N>
void CopyTextIfPresent(NodeText<N>& field, const char* text)
{
    if (text != nullptr)
        CopyText(field, text);
}

void SetIfPresent(int32_t& field, const char* text)
{
    if (text != nullptr)
        field = ReadInt(text);
}

int DepartmentDepth(const RUDXmlNode* node)
{
    int depth = 0;
    for (; node != nullptr; node = node->parent)
        if (node->nodeType == RUD_NODE_DEPARTMENT)
            ++depth;
    return depth;
}

// Calls visit(element, name) for first, if it is an element, and each element after it among its
// siblings, in document order, until a visit returns non-zero, which is then the result (else 0).
// Under the options Parse reads with, an element's only siblings besides elements are texts,
// whose name is empty, as is that of the null node past the last: an element is told by its name
// alone, which saves a call into pugixml per child (a large document has a million).
template <typename Visit>
int ForEachElementFrom(pugi::xml_node first, Visit&& visit)
{
    for (pugi::xml_node child = first;; child = child.next_sibling()) {
        const char* name = child.name();
        if (*name == '\0') {
            if (!child)
                return 0;
            continue;
        }
        if (const int result = visit(child, name); result != 0)
            return result;
    }
}

// The same for the child elements of element.
template <typename Visit>
int ForEachElement(const pugi::xml_node& element, Visit&& visit)
{
    return ForEachElementFrom(element.first_child(), std::forward<Visit>(visit));
}

// The children of the organisation or of a department.
int ReadContainer(const pugi::xml_node& element, RUDXmlNode* parent)
{
    return ForEachElement(element, [parent](const pugi::xml_node& child, const char* name) {
        if (SameName(name, "Department"))
            return ReadDepartment(child, parent);
        if (SameName(name, "Device"))
            return ReadDevice(child, parent);
        if (SameName(name, "Decoders"))
            return ReadDecoder(child, parent);
        if (SameName(name, "Domain"))
            return ReadDomain(child, parent);
        if (SameName(name, "Matrix"))
            return ReadMatrix(child, parent);
        return 0;
    });
}

// A child of a matrix whose name is known: an "EncoderChan" or "DecoderChan" is read into the
// matrix or its decoder part, others are skipped.
int ReadMatrixChild(const pugi::xml_node& element, const char* name, RUDMatrix* matrix)
{
    if (matrix == nullptr)
        return -1;
    if (SameName(name, "EncoderChan"))
        return ReadDeviceChannel(element, matrix);
    if (SameName(name, "DecoderChan")) {
        RUDChannel* channel = ReadDecoderChannel(element);
        if (channel == nullptr || matrix->decoder == nullptr ||
            matrix->decoder->AddChannel(channel->number, channel) != 0) {
            delete channel;
            return -1;
        }
    }
    return 0;
}

// An alarm input or output read from its element but not yet added to a device; *result is 0,
// or kMissingAttribute (and none is made) when a required attribute is missing.
RUDAlarm* MakeAlarm(const pugi::xml_node& element, int* result)
{
    *result = 0;
    enum { kNum, kTitle, kAlertgrade, kAlerttype, kId };
    static const char* const kNames[] = {"num", "title", "alertgrade", "alerttype", "id"};
    const Attributes a(element, kNames);
    if (a[kNum] == nullptr || a[kTitle] == nullptr) {
        *result = kMissingAttribute;
        return nullptr;
    }
    auto* alarm = new RUDAlarm(nullptr);
    alarm->number = ToNumber(a[kNum]);
    CopyText(alarm->title, a[kTitle]);
    alarm->alertgrade = ToInt(a[kAlertgrade]);
    alarm->alerttype = ToInt(a[kAlerttype]);
    CopyTextIfPresent(alarm->id, a[kId]);
    return alarm;
}

RUDAlarmout* MakeAlarmout(const pugi::xml_node& element, int* result)
{
    *result = 0;
    enum { kAlertdev, kAlerttype, kNum, kTitle, kId };
    static const char* const kNames[] = {"alertdev", "alerttype", "num", "title", "id"};
    const Attributes a(element, kNames);
    if (a[kAlertdev] == nullptr || a[kAlerttype] == nullptr || a[kNum] == nullptr || a[kTitle] == nullptr) {
        *result = kMissingAttribute;
        return nullptr;
    }
    auto* alarmout = new RUDAlarmout(nullptr);
    alarmout->alertdev = ReadInt(a[kAlertdev]);
    alarmout->alerttype = ReadInt(a[kAlerttype]);
    alarmout->number = ToNumber(a[kNum]);
    CopyText(alarmout->title, a[kTitle]);
    CopyTextIfPresent(alarmout->id, a[kId]);
    return alarmout;
}

}  // namespace

uint32_t ParseUInt32(const char* text)
{
    return text != nullptr ? OV_StrToUL(text, nullptr, 10) : 0;
}

uint64_t ParseUInt64(const char* text)
{
    return text != nullptr ? OV_StrToUI64(text, nullptr, 10) : 0;
}

int RUDOrganization::Parse(const char* text, size_t length)
{
    if (text == nullptr)
        return -1;
    // Only UTF-16 and UTF-32 documents are converted (to UTF-8); every other document is taken
    // byte for byte whatever its declaration says. pugixml's detection would also turn a
    // document declared ISO-8859-1 into UTF-8, and it does so only for texts that begin with
    // "<?xm", which can be neither UTF-16 nor UTF-32.
    const bool declared = length >= 4 && std::memcmp(text, "<?xm", 4) == 0;
    const pugi::xml_encoding encoding = declared ? pugi::encoding_utf8 : pugi::encoding_auto;
    if (arena_ == nullptr)
        arena_ = std::make_unique<NodeArena>();
    // The tree keeps a copy of the document, parsed in place: the texts of its nodes are the
    // attribute values in it (a converted document, or one without memory for the copy, is read
    // from pugixml's own buffer and its texts are copied).
    char* kept = arena_->AllocateDocument(length);
    pugi::xml_document document;
    bool parsed = false;
    if (kept != nullptr) {
        std::memcpy(kept, text, length);
        parsed = document.load_buffer_inplace(kept, length, pugi::parse_default, encoding);
    } else {
        parsed = document.load_buffer(text, length, pugi::parse_default, encoding);
    }
    if (!parsed)
        return -1;
    const pugi::xml_node root = document.child("Organization");
    if (!root)
        return -1;
    // A tree takes about a third of its document besides (nodes and collection entries, the
    // texts that do not fit their fields).
    arena_->Expect(length / 3);
    NodeArenaScope scope(arena_.get());
    const DocumentInPlace inPlace(kept, kept != nullptr ? length : 0);
    return ReadOrganization(root, this);
}

int ReadOrganization(const pugi::xml_node& element, RUDOrganization* organization)
{
    if (organization == nullptr)
        return -1;
    enum { kGrade, kModifiedTime };
    static const char* const kNames[] = {"grade", "modifiedTime"};
    const Attributes a(element, kNames);
    if (a[kGrade] == nullptr)
        return kMissingAttribute;
    organization->grade = ReadInt(a[kGrade]);
    if (a[kModifiedTime] != nullptr)
        organization->modifiedTime = ParseUInt64(a[kModifiedTime]);
    const RightsTable rights;
    return ReadContainer(element, organization);
}

int ReadDepartment(const pugi::xml_node& element, RUDXmlNode* parent)
{
    enum { kId, kType, kName, kCoding, kEncode };
    static const char* const kNames[] = {"id", "type", "name", "coding", "encode"};
    const Attributes a(element, kNames);
    if (a[kId] == nullptr || a[kType] == nullptr || a[kName] == nullptr)
        return kMissingAttribute;
    if (DepartmentDepth(parent) >= kMaxDepartmentDepth)
        return -1;

    auto* department = new RUDDepartment(parent);
    const int result = ReadContainer(element, department);
    if (result != 0) {
        delete department;
        return result;
    }
    department->id = ReadInt(a[kId]);
    CopyText(department->type, a[kType]);
    CopyText(department->name, a[kName]);
    CopyTextIfPresent(department->coding, a[kCoding]);
    CopyTextIfPresent(department->encode, a[kEncode]);
    if (parent == nullptr || parent->AddDepartment(department->id, department) != 0) {
        delete department;
        return -1;
    }
    return 0;
}

int ReadDevice(const pugi::xml_node& element, RUDXmlNode* parent)
{
    enum {
        kId,
        kType,
        kIp,
        kTitle,
        kDesc,
        kRights,
        kModel,
        kManufacturer,
        kChannel,
        kAlertout,
        kAssiststream,
        kMultipreview,
        kPort,
        kAlert,
        kTypeid,
        kUser,
        kPassword,
        kCoding
    };
    static const char* const kNames[] = {"id",    "type",         "ip",      "title",    "desc",         "rights",
                                         "model", "manufacturer", "channel", "alertout", "assiststream", "multipreview",
                                         "port",  "alert",        "typeid",  "user",     "password",     "coding"};
    const Attributes a(element, kNames);
    if (a[kId] == nullptr || a[kType] == nullptr || a[kIp] == nullptr || a[kTitle] == nullptr || a[kDesc] == nullptr)
        return kMissingAttribute;
    auto* device = new RUDDevice(parent);
    if (ReadNodeRights(a[kRights], &device->rights) != 0) {
        delete device;
        return -1;
    }
    const bool detailed = ReadInt(a[kType]) != 7;
    if (detailed) {
        if (a[kModel] == nullptr || a[kManufacturer] == nullptr || a[kChannel] == nullptr) {
            delete device;
            return kMissingAttribute;
        }
        // One pass reads the children in document order, while their elements are fresh in the
        // cache; each collection is then made once at its size and takes them in the same order.
        // A child that fails to read ends the pass: those before it are still added first, so
        // that a repeated number among them fails the device as it would have when added at once.
        enum : unsigned char { kChannelChild, kAlarmChild, kAlarmoutChild };
        thread_local std::vector<std::pair<RUDXmlNode*, unsigned char>> children;
        children.clear();
        size_t counts[3] = {};
        int failure = 0;
        ForEachElement(element, [&counts, &failure](const pugi::xml_node& child, const char* name) {
            RUDXmlNode* node = nullptr;
            unsigned char kind = kChannelChild;
            if (SameName(name, "Channel")) {
                node = ReadChannel(child);
                failure = node != nullptr ? 0 : -1;
            } else if (SameName(name, "Alarm")) {
                node = MakeAlarm(child, &failure);
                kind = kAlarmChild;
            } else if (SameName(name, "Alarmout")) {
                node = MakeAlarmout(child, &failure);
                kind = kAlarmoutChild;
            } else {
                return 0;
            }
            if (node == nullptr)
                return 1;
            ++counts[kind];
            children.emplace_back(node, kind);
            return 0;
        });
        device->ReserveChildren(counts[kChannelChild], counts[kAlarmChild], counts[kAlarmoutChild]);
        size_t added = 0;
        for (; added < children.size(); ++added) {
            RUDXmlNode* node = children[added].first;
            const unsigned char kind = children[added].second;
            const int result =
                kind == kChannelChild
                    ? device->AddChannel(static_cast<RUDChannel*>(node)->number, static_cast<RUDChannel*>(node))
                : kind == kAlarmChild
                    ? device->AddAlarm(static_cast<RUDAlarm*>(node)->number, static_cast<RUDAlarm*>(node))
                    : device->AddAlarmout(static_cast<RUDAlarmout*>(node)->number, static_cast<RUDAlarmout*>(node));
            if (result != 0) {
                failure = -1;
                break;
            }
        }
        for (size_t i = added; i < children.size(); ++i)
            delete children[i].first;
        // The list is kept for the next device, unless one device made it large.
        if (children.capacity() > 4096)
            std::vector<std::pair<RUDXmlNode*, unsigned char>>().swap(children);
        if (failure != 0) {
            delete device;
            return failure;
        }
        CopyText(device->model, a[kModel]);
        CopyText(device->manufacturer, a[kManufacturer]);
        device->channel = ReadInt(a[kChannel]);
        device->alertout = ToInt(a[kAlertout]);
        device->assiststream = ToInt(a[kAssiststream]);
        device->multipreview = ToInt(a[kMultipreview]);
        SetIfPresent(device->port, a[kPort]);
        SetIfPresent(device->alert, a[kAlert]);
        SetIfPresent(device->typeId, a[kTypeid]);
        CopyTextIfPresent(device->user, a[kUser]);
        CopyTextIfPresent(device->password, a[kPassword]);
        CopyTextIfPresent(device->coding, a[kCoding]);
    }
    CopyText(device->id, a[kId]);
    CopyText(device->title, a[kTitle]);
    CopyText(device->ip, a[kIp]);
    CopyText(device->type, a[kType]);
    CopyText(device->desc, a[kDesc]);

    // The key is the attribute text whole; the id field may be cut.
    if (parent == nullptr || parent->AddDevice(a[kId], device) != 0) {
        delete device;
        return -1;
    }
    return 0;
}

RUDChannel* ReadChannel(const pugi::xml_node& element)
{
    enum { kNum, kId, kCamera, kTitle, kSlotnum, kDesc };
    static const char* const kNames[] = {"num", "id", "camera", "title", "slotnum", "desc"};
    const Attributes a(element, kNames);
    if (a[kNum] == nullptr || a[kId] == nullptr || a[kCamera] == nullptr || a[kTitle] == nullptr)
        return nullptr;
    auto* channel = new RUDChannel(nullptr);
    channel->number = ToNumber(a[kNum]);
    CopyText(channel->id, a[kId]);
    CopyText(channel->camera, a[kCamera]);
    CopyText(channel->title, a[kTitle]);
    channel->slotnum = ToInt(a[kSlotnum]);
    CopyText(channel->desc, a[kDesc]);
    return channel;
}

int ReadDeviceChannel(const pugi::xml_node& element, RUDDevice* device)
{
    RUDChannel* channel = ReadChannel(element);
    if (channel == nullptr)
        return -1;
    if (device == nullptr || device->AddChannel(channel->number, channel) != 0) {
        delete channel;
        return -1;
    }
    return 0;
}

int ReadAlarm(const pugi::xml_node& element, RUDDevice* device)
{
    int result = 0;
    RUDAlarm* alarm = MakeAlarm(element, &result);
    if (alarm == nullptr)
        return result;
    if (device == nullptr || device->AddAlarm(alarm->number, alarm) != 0) {
        delete alarm;
        return -1;
    }
    return 0;
}

int ReadAlarmout(const pugi::xml_node& element, RUDDevice* device)
{
    int result = 0;
    RUDAlarmout* alarmout = MakeAlarmout(element, &result);
    if (alarmout == nullptr)
        return result;
    if (device == nullptr || device->AddAlarmout(alarmout->number, alarmout) != 0) {
        delete alarmout;
        return -1;
    }
    return 0;
}

RUDChannel* ReadDecoderChannel(const pugi::xml_node& element)
{
    enum { kNum, kMaxsplitscreen, kTitle };
    static const char* const kNames[] = {"num", "maxsplitscreen", "title"};
    const Attributes a(element, kNames);
    if (a[kNum] == nullptr || a[kMaxsplitscreen] == nullptr)
        return nullptr;
    auto* channel = new RUDChannel(nullptr);
    channel->number = ToNumber(a[kNum]);
    channel->maxsplitscreen = ReadInt(a[kMaxsplitscreen]);
    CopyText(channel->title, a[kTitle]);
    return channel;
}

int ReadDecoder(const pugi::xml_node& element, RUDXmlNode* parent)
{
    enum { kId, kType, kTitle, kRights, kChannel, kTypeid, kDecodermode, kCoding };
    static const char* const kNames[] = {"id", "type", "title", "rights", "channel", "typeid", "decodermode", "coding"};
    const Attributes a(element, kNames);
    if (a[kId] == nullptr || a[kType] == nullptr || a[kTitle] == nullptr)
        return kMissingAttribute;
    NodeRights rights;
    if (ReadNodeRights(a[kRights], &rights) != 0)
        return -1;

    auto* decoder = new RUDServer(parent);
    // From the first "Channel" on, every sibling element is a decoder channel, whatever its name.
    const pugi::xml_node firstChannel = element.child("Channel");
    size_t channels = 0;
    ForEachElementFrom(firstChannel, [&channels](const pugi::xml_node&, const char*) {
        ++channels;
        return 0;
    });
    decoder->ReserveChannels(channels);
    const int result = ForEachElementFrom(firstChannel, [decoder](const pugi::xml_node& child, const char*) {
        RUDChannel* channel = ReadDecoderChannel(child);
        if (channel == nullptr || decoder->AddChannel(channel->number, channel) != 0) {
            delete channel;
            return -1;
        }
        return 0;
    });
    if (result != 0) {
        delete decoder;
        return -1;
    }
    CopyText(decoder->id, a[kId]);
    CopyText(decoder->title, a[kTitle]);
    CopyText(decoder->type, a[kType]);
    decoder->rights = rights;
    SetIfPresent(decoder->channel, a[kChannel]);
    SetIfPresent(decoder->typeId, a[kTypeid]);
    SetIfPresent(decoder->decodermode, a[kDecodermode]);
    CopyTextIfPresent(decoder->coding, a[kCoding]);
    if (parent == nullptr || parent->AddDecoder(a[kId], decoder) != 0) {
        delete decoder;
        return -1;
    }
    return 0;
}

int ReadDomain(const pugi::xml_node& element, RUDXmlNode* parent)
{
    enum { kId, kTitle, kDesc };
    static const char* const kNames[] = {"id", "title", "desc"};
    const Attributes a(element, kNames);
    if (a[kId] == nullptr || a[kTitle] == nullptr || a[kDesc] == nullptr)
        return kMissingAttribute;
    auto* domain = new RUDDomain(parent);
    CopyText(domain->id, a[kId]);
    CopyText(domain->title, a[kTitle]);
    CopyText(domain->desc, a[kDesc]);
    if (parent == nullptr || parent->AddDomain(a[kId], domain) != 0) {
        delete domain;
        return -1;
    }
    return 0;
}

int ReadMatrixChannel(const pugi::xml_node& element, RUDMatrix* matrix)
{
    return ReadMatrixChild(element, element.name(), matrix);
}

int ReadMatrix(const pugi::xml_node& element, RUDXmlNode* parent)
{
    enum {
        kId,
        kIp,
        kTitle,
        kDesc,
        kManufacturer,
        kDecoderchan,
        kEncoderchan,
        kAssiststream,
        kRights,
        kPort,
        kDecodermode,
        kLogintype,
        kProxyport,
        kSlot,
        kTypeid,
        kUser,
        kPassword,
        kCoding,
        kRegisterid
    };
    static const char* const kNames[] = {"id",          "ip",          "title",        "desc",      "manufacturer",
                                         "decoderchan", "encoderchan", "assiststream", "rights",    "port",
                                         "decodermode", "logintype",   "proxyport",    "slot",      "typeid",
                                         "user",        "password",    "coding",       "registerid"};
    const Attributes a(element, kNames);
    if (a[kId] == nullptr || a[kIp] == nullptr || a[kTitle] == nullptr || a[kDesc] == nullptr ||
        a[kManufacturer] == nullptr || a[kDecoderchan] == nullptr || a[kEncoderchan] == nullptr)
        return kMissingAttribute;
    NodeRights rights;
    if (ReadNodeRights(a[kRights], &rights) != 0)
        return -1;

    auto* matrix = new RUDMatrix(parent);
    // The decoder part hangs under the matrix's own parent.
    matrix->decoder = new RUDServer(parent);
    size_t encoderChannels = 0, decoderChannels = 0;
    ForEachElement(element, [&](const pugi::xml_node&, const char* name) {
        encoderChannels += SameName(name, "EncoderChan");
        decoderChannels += SameName(name, "DecoderChan");
        return 0;
    });
    matrix->ReserveChildren(encoderChannels, 0, 0);
    matrix->decoder->ReserveChannels(decoderChannels);
    if (ForEachElement(element, [matrix](const pugi::xml_node& child, const char* name) {
            return ReadMatrixChild(child, name, matrix);
        }) != 0) {
        delete matrix;
        return -1;
    }
    CopyText(matrix->id, a[kId]);
    CopyText(matrix->title, a[kTitle]);
    CopyText(matrix->ip, a[kIp]);
    CopyText(matrix->desc, a[kDesc]);
    CopyText(matrix->manufacturer, a[kManufacturer]);
    matrix->assiststream = ToInt(a[kAssiststream]);
    matrix->rights = rights;
    matrix->decoderchan = ReadInt(a[kDecoderchan]);
    matrix->channel = ReadInt(a[kEncoderchan]);
    SetIfPresent(matrix->port, a[kPort]);
    SetIfPresent(matrix->decodermode, a[kDecodermode]);
    SetIfPresent(matrix->logintype, a[kLogintype]);
    SetIfPresent(matrix->proxyport, a[kProxyport]);
    SetIfPresent(matrix->slot, a[kSlot]);
    SetIfPresent(matrix->typeId, a[kTypeid]);
    CopyTextIfPresent(matrix->user, a[kUser]);
    CopyTextIfPresent(matrix->password, a[kPassword]);
    CopyTextIfPresent(matrix->coding, a[kCoding]);
    CopyTextIfPresent(matrix->registerid, a[kRegisterid]);
    if (parent == nullptr || parent->AddMatrix(a[kId], matrix) != 0) {
        delete matrix;
        return -1;
    }

    RUDServer* decoder = matrix->decoder;
    decoder->id.Set(matrix->id);
    decoder->title.Set(matrix->title);
    decoder->type.Set("MATRIX");
    decoder->coding.Set(matrix->coding);
    decoder->rights = matrix->rights;
    decoder->channel = matrix->decoderchan;
    decoder->decodermode = matrix->decodermode;
    SetIfPresent(decoder->typeId, a[kTypeid]);
    return 0;
}

int ReadRights(const pugi::xml_node& element, RUD_RIGHTS* record)
{
    const pugi::xml_attribute attribute = element.attribute("rights");
    return ReadRightsText(attribute ? attribute.value() : nullptr, record);
}

namespace {

int ReadRightsText(const char* value, RUD_RIGHTS* record)
{
    if (record == nullptr)
        return -1;
    InitRights(record);
    if (value == nullptr)
        return -1;
    const std::string_view text(value);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('$', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view entry = text.substr(start, end - start);
        start = end + 1;
        if (entry.empty())
            continue;
        record->hasRights = 1;

        const size_t colon = entry.find(':');
        const std::string_view code = entry.substr(0, colon);
        const std::string_view list = colon == std::string_view::npos ? std::string_view() : entry.substr(colon);
        // A code is read from a 15-character buffer: a longer one is no code at all.
        char codeText[16];
        if (code.size() >= sizeof(codeText))
            continue;
        std::memcpy(codeText, code.data(), code.size());
        codeText[code.size()] = '\0';

        RUDRightSlot slot{};
        if (!FindRightSlot(record, ParseUInt32(codeText), &slot))
            continue;
        *slot.flag = 1;
        if (slot.list != nullptr)
            ReadRightList(list, slot.listSize, slot.list);
    }
    return 0;
}

}  // namespace

void ReadRightList(std::string_view list, uint32_t size, uint8_t* entries)
{
    if (list.empty() || list[0] != ':' || entries == nullptr)
        return;
    char number[5] = {};
    size_t length = 0;
    auto take = [&]() {
        number[length] = '\0';
        const uint32_t n = ParseUInt32(number);  // an empty buffer reads 0
        if (n >= 1 && n <= size)
            entries[n - 1] = 1;
        length = 0;
    };
    for (size_t i = 1; i < list.size(); ++i) {
        const char c = list[i];
        if (c == ',') {
            take();
        } else if (length == 4) {
            // A fifth character ends the number and is itself dropped.
            take();
        } else {
            number[length++] = c;
        }
    }
    take();
}
