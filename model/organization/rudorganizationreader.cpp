#include "model/organization/rudorganizationreader.h"

#include <cstring>

#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"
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

// The attributes of one element, looked up by name; a missing one reads as null.
class Attributes {
public:
    explicit Attributes(const pugi::xml_node& element) : element_(element) {}

    const char* Text(const char* name) const
    {
        const pugi::xml_attribute attribute = element_.attribute(name);
        return attribute ? attribute.value() : nullptr;
    }

private:
    const pugi::xml_node& element_;
};

int32_t ToInt(const char* text) { return text != nullptr ? OV_Atoi(text) : 0; }

// The document's one-based numbers become zero-based keys; the 32-bit wrap of the smallest
// number is what the peers do too.
int32_t ToNumber(const char* text) { return static_cast<int32_t>(static_cast<uint32_t>(ToInt(text)) - 1u); }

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

void SetIfPresent(int32_t& field, const char* text)
{
    if (text != nullptr)
        field = OV_Atoi(text);
}

int DepartmentDepth(const RUDXmlNode* node)
{
    int depth = 0;
    for (; node != nullptr; node = node->parent)
        if (node->nodeType == RUD_NODE_DEPARTMENT)
            ++depth;
    return depth;
}

// The children of the organisation or of a department.
int ReadContainer(const pugi::xml_node& element, RUDXmlNode* parent)
{
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const char* name = child.name();
        int result = 0;
        if (std::strcmp(name, "Department") == 0)
            result = ReadDepartment(child, parent);
        else if (std::strcmp(name, "Device") == 0)
            result = ReadDevice(child, parent);
        else if (std::strcmp(name, "Decoders") == 0)
            result = ReadDecoder(child, parent);
        else if (std::strcmp(name, "Domain") == 0)
            result = ReadDomain(child, parent);
        else if (std::strcmp(name, "Matrix") == 0)
            result = ReadMatrix(child, parent);
        if (result != 0)
            return result;
    }
    return 0;
}

}  // namespace

uint32_t ParseUInt32(const char* text) { return text != nullptr ? OV_StrToUL(text, nullptr, 10) : 0; }

uint64_t ParseUInt64(const char* text) { return text != nullptr ? OV_StrToUI64(text, nullptr, 10) : 0; }

int RUDOrganization::Parse(const char* text, size_t length)
{
    if (text == nullptr)
        return -1;
    pugi::xml_document document;
    if (!document.load_buffer(text, length, pugi::parse_default, pugi::encoding_auto))
        return -1;
    const pugi::xml_node root = document.child("Organization");
    if (!root)
        return -1;
    return ReadOrganization(root, this);
}

int ReadOrganization(const pugi::xml_node& element, RUDOrganization* organization)
{
    if (organization == nullptr)
        return -1;
    const Attributes attributes(element);
    const char* grade = attributes.Text("grade");
    if (grade == nullptr)
        return kMissingAttribute;
    organization->grade = OV_Atoi(grade);
    if (const char* modifiedTime = attributes.Text("modifiedTime"))
        organization->modifiedTime = ParseUInt64(modifiedTime);
    return ReadContainer(element, organization);
}

int ReadDepartment(const pugi::xml_node& element, RUDXmlNode* parent)
{
    const Attributes attributes(element);
    const char* id = attributes.Text("id");
    const char* type = attributes.Text("type");
    const char* name = attributes.Text("name");
    if (id == nullptr || type == nullptr || name == nullptr)
        return kMissingAttribute;
    if (DepartmentDepth(parent) >= kMaxDepartmentDepth)
        return -1;

    auto* department = new RUDDepartment(parent);
    const int result = ReadContainer(element, department);
    if (result != 0) {
        delete department;
        return result;
    }
    department->id = OV_Atoi(id);
    CopyText(department->type, type);
    CopyText(department->name, name);
    CopyTextIfPresent(department->coding, attributes.Text("coding"));
    CopyTextIfPresent(department->encode, attributes.Text("encode"));
    if (parent == nullptr || parent->AddDepartment(department->id, department) != 0) {
        delete department;
        return -1;
    }
    return 0;
}

int ReadDevice(const pugi::xml_node& element, RUDXmlNode* parent)
{
    const Attributes attributes(element);
    const char* id = attributes.Text("id");
    const char* type = attributes.Text("type");
    const char* ip = attributes.Text("ip");
    const char* title = attributes.Text("title");
    const char* desc = attributes.Text("desc");
    if (id == nullptr || type == nullptr || ip == nullptr || title == nullptr || desc == nullptr)
        return kMissingAttribute;
    RUD_RIGHTS rights;
    if (ReadRights(element, &rights) != 0)
        return -1;

    auto* device = new RUDDevice(parent);
    const bool detailed = OV_Atoi(type) != 7;
    if (detailed) {
        const char* model = attributes.Text("model");
        const char* manufacturer = attributes.Text("manufacturer");
        const char* channel = attributes.Text("channel");
        if (model == nullptr || manufacturer == nullptr || channel == nullptr) {
            delete device;
            return kMissingAttribute;
        }
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            const char* name = child.name();
            int result = 0;
            if (std::strcmp(name, "Channel") == 0)
                result = ReadDeviceChannel(child, device);
            else if (std::strcmp(name, "Alarm") == 0)
                result = ReadAlarm(child, device);
            else if (std::strcmp(name, "Alarmout") == 0)
                result = ReadAlarmout(child, device);
            if (result != 0) {
                delete device;
                return result;
            }
        }
        CopyText(device->model, model);
        CopyText(device->manufacturer, manufacturer);
        device->channel = OV_Atoi(channel);
        device->alertout = ToInt(attributes.Text("alertout"));
        device->assiststream = ToInt(attributes.Text("assiststream"));
        device->multipreview = ToInt(attributes.Text("multipreview"));
        SetIfPresent(device->port, attributes.Text("port"));
        SetIfPresent(device->alert, attributes.Text("alert"));
        SetIfPresent(device->typeId, attributes.Text("typeid"));
        CopyTextIfPresent(device->user, attributes.Text("user"));
        CopyTextIfPresent(device->password, attributes.Text("password"));
        CopyTextIfPresent(device->coding, attributes.Text("coding"));
    }
    CopyText(device->id, id);
    CopyText(device->title, title);
    CopyText(device->ip, ip);
    CopyText(device->type, type);
    CopyText(device->desc, desc);
    device->rights = rights;

    // The key is the attribute text whole; the id field may be cut.
    if (parent == nullptr || parent->AddDevice(id, device) != 0) {
        delete device;
        return -1;
    }
    return 0;
}

RUDChannel* ReadChannel(const pugi::xml_node& element)
{
    const Attributes attributes(element);
    const char* num = attributes.Text("num");
    const char* id = attributes.Text("id");
    const char* camera = attributes.Text("camera");
    const char* title = attributes.Text("title");
    if (num == nullptr || id == nullptr || camera == nullptr || title == nullptr)
        return nullptr;
    auto* channel = new RUDChannel(nullptr);
    channel->number = ToNumber(num);
    CopyText(channel->id, id);
    CopyText(channel->camera, camera);
    CopyText(channel->title, title);
    channel->slotnum = ToInt(attributes.Text("slotnum"));
    CopyText(channel->desc, attributes.Text("desc"));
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
    const Attributes attributes(element);
    const char* num = attributes.Text("num");
    const char* title = attributes.Text("title");
    if (num == nullptr || title == nullptr)
        return kMissingAttribute;
    auto* alarm = new RUDAlarm(nullptr);
    alarm->number = ToNumber(num);
    CopyText(alarm->title, title);
    alarm->alertgrade = ToInt(attributes.Text("alertgrade"));
    alarm->alerttype = ToInt(attributes.Text("alerttype"));
    CopyTextIfPresent(alarm->id, attributes.Text("id"));
    if (device == nullptr || device->AddAlarm(alarm->number, alarm) != 0) {
        delete alarm;
        return -1;
    }
    return 0;
}

int ReadAlarmout(const pugi::xml_node& element, RUDDevice* device)
{
    const Attributes attributes(element);
    const char* alertdev = attributes.Text("alertdev");
    const char* alerttype = attributes.Text("alerttype");
    const char* num = attributes.Text("num");
    const char* title = attributes.Text("title");
    if (alertdev == nullptr || alerttype == nullptr || num == nullptr || title == nullptr)
        return kMissingAttribute;
    auto* alarmout = new RUDAlarmout(nullptr);
    alarmout->alertdev = OV_Atoi(alertdev);
    alarmout->alerttype = OV_Atoi(alerttype);
    alarmout->number = ToNumber(num);
    CopyText(alarmout->title, title);
    CopyTextIfPresent(alarmout->id, attributes.Text("id"));
    if (device == nullptr || device->AddAlarmout(alarmout->number, alarmout) != 0) {
        delete alarmout;
        return -1;
    }
    return 0;
}

RUDChannel* ReadDecoderChannel(const pugi::xml_node& element)
{
    const Attributes attributes(element);
    const char* num = attributes.Text("num");
    const char* maxsplitscreen = attributes.Text("maxsplitscreen");
    if (num == nullptr || maxsplitscreen == nullptr)
        return nullptr;
    auto* channel = new RUDChannel(nullptr);
    channel->number = ToNumber(num);
    channel->maxsplitscreen = OV_Atoi(maxsplitscreen);
    CopyText(channel->title, attributes.Text("title"));
    return channel;
}

int ReadDecoder(const pugi::xml_node& element, RUDXmlNode* parent)
{
    const Attributes attributes(element);
    const char* id = attributes.Text("id");
    const char* type = attributes.Text("type");
    const char* title = attributes.Text("title");
    if (id == nullptr || type == nullptr || title == nullptr)
        return kMissingAttribute;
    RUD_RIGHTS rights;
    if (ReadRights(element, &rights) != 0)
        return -1;

    auto* decoder = new RUDServer(parent);
    // From the first "Channel" on, every sibling element is a decoder channel, whatever its name.
    for (pugi::xml_node child = element.child("Channel"); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        RUDChannel* channel = ReadDecoderChannel(child);
        if (channel == nullptr || decoder->AddChannel(channel->number, channel) != 0) {
            delete channel;
            delete decoder;
            return -1;
        }
    }
    CopyText(decoder->id, id);
    CopyText(decoder->title, title);
    CopyText(decoder->type, type);
    decoder->rights = rights;
    SetIfPresent(decoder->channel, attributes.Text("channel"));
    SetIfPresent(decoder->typeId, attributes.Text("typeid"));
    SetIfPresent(decoder->decodermode, attributes.Text("decodermode"));
    CopyTextIfPresent(decoder->coding, attributes.Text("coding"));
    if (parent == nullptr || parent->AddDecoder(id, decoder) != 0) {
        delete decoder;
        return -1;
    }
    return 0;
}

int ReadDomain(const pugi::xml_node& element, RUDXmlNode* parent)
{
    const Attributes attributes(element);
    const char* id = attributes.Text("id");
    const char* title = attributes.Text("title");
    const char* desc = attributes.Text("desc");
    if (id == nullptr || title == nullptr || desc == nullptr)
        return kMissingAttribute;
    auto* domain = new RUDDomain(parent);
    CopyText(domain->id, id);
    CopyText(domain->title, title);
    CopyText(domain->desc, desc);
    if (parent == nullptr || parent->AddDomain(id, domain) != 0) {
        delete domain;
        return -1;
    }
    return 0;
}

int ReadMatrixChannel(const pugi::xml_node& element, RUDMatrix* matrix)
{
    if (matrix == nullptr)
        return -1;
    const char* name = element.name();
    if (std::strcmp(name, "EncoderChan") == 0)
        return ReadDeviceChannel(element, matrix);
    if (std::strcmp(name, "DecoderChan") == 0) {
        RUDChannel* channel = ReadDecoderChannel(element);
        if (channel == nullptr || matrix->decoder == nullptr ||
            matrix->decoder->AddChannel(channel->number, channel) != 0) {
            delete channel;
            return -1;
        }
    }
    return 0;
}

int ReadMatrix(const pugi::xml_node& element, RUDXmlNode* parent)
{
    const Attributes attributes(element);
    const char* id = attributes.Text("id");
    const char* ip = attributes.Text("ip");
    const char* title = attributes.Text("title");
    const char* desc = attributes.Text("desc");
    const char* manufacturer = attributes.Text("manufacturer");
    const char* decoderchan = attributes.Text("decoderchan");
    const char* encoderchan = attributes.Text("encoderchan");
    if (id == nullptr || ip == nullptr || title == nullptr || desc == nullptr || manufacturer == nullptr ||
        decoderchan == nullptr || encoderchan == nullptr)
        return kMissingAttribute;
    RUD_RIGHTS rights;
    if (ReadRights(element, &rights) != 0)
        return -1;

    auto* matrix = new RUDMatrix(parent);
    // The decoder part hangs under the matrix's own parent.
    matrix->decoder = new RUDServer(parent);
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (ReadMatrixChannel(child, matrix) != 0) {
            delete matrix;
            return -1;
        }
    }
    CopyText(matrix->id, id);
    CopyText(matrix->title, title);
    CopyText(matrix->ip, ip);
    CopyText(matrix->desc, desc);
    CopyText(matrix->manufacturer, manufacturer);
    matrix->assiststream = ToInt(attributes.Text("assiststream"));
    matrix->rights = rights;
    matrix->decoderchan = OV_Atoi(decoderchan);
    matrix->channel = OV_Atoi(encoderchan);
    SetIfPresent(matrix->port, attributes.Text("port"));
    SetIfPresent(matrix->decodermode, attributes.Text("decodermode"));
    SetIfPresent(matrix->logintype, attributes.Text("logintype"));
    SetIfPresent(matrix->proxyport, attributes.Text("proxyport"));
    SetIfPresent(matrix->slot, attributes.Text("slot"));
    const char* typeId = attributes.Text("typeid");
    SetIfPresent(matrix->typeId, typeId);
    CopyTextIfPresent(matrix->user, attributes.Text("user"));
    CopyTextIfPresent(matrix->password, attributes.Text("password"));
    CopyTextIfPresent(matrix->coding, attributes.Text("coding"));
    CopyTextIfPresent(matrix->registerid, attributes.Text("registerid"));
    if (parent == nullptr || parent->AddMatrix(id, matrix) != 0) {
        delete matrix;
        return -1;
    }

    RUDServer* decoder = matrix->decoder;
    std::memcpy(decoder->id, matrix->id, sizeof(decoder->id));
    std::memcpy(decoder->title, matrix->title, sizeof(decoder->title));
    OV_CopyString(decoder->type, "MATRIX");
    std::memcpy(decoder->coding, matrix->coding, sizeof(decoder->coding));
    decoder->rights = matrix->rights;
    decoder->channel = matrix->decoderchan;
    decoder->decodermode = matrix->decodermode;
    SetIfPresent(decoder->typeId, typeId);
    return 0;
}

int ReadRights(const pugi::xml_node& element, RUD_RIGHTS* record)
{
    if (record == nullptr)
        return -1;
    InitRights(record);
    const pugi::xml_attribute attribute = element.attribute("rights");
    if (!attribute)
        return -1;
    const std::string_view text(attribute.value());
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('$', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view piece = text.substr(start, end - start);
        start = end + 1;
        if (piece.empty())
            continue;
        record->hasRights = 1;

        const size_t colon = piece.find(':');
        const std::string_view code = piece.substr(0, colon);
        const std::string_view list = colon == std::string_view::npos ? std::string_view() : piece.substr(colon);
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
