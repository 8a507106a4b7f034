/*
 * Copies the data store's resident tree into nodes of its own and answers the tree view's
 * questions from that copy. Reload clears the old copy, takes hold of the resident tree's memory
 * and walks the departments recursively, while Keep decides for each text whether to point into
 * that memory or to copy it. Nodes refer to each other by plain pointers, which works because
 * their containers never move an element. Only online states are passed on to the store at the
 * time of asking.
 */
#include "client/devtree/organizationsnapshot.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include "model/datastore/datacenter.h"
#include "model/datastore/devicecodes.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudmatrix.h"
#include "model/organization/rudorganization.h"
#include "model/organization/rudserver.h"

namespace {

using OrgNode = COrganizationSnapshot::OrgNode;

// An empty NodeList has null for both begin and end, which gives an empty vector.
std::vector<IOrganizationView::Node> AsNodes(const COrganizationSnapshot::NodeList& list)
{
    return std::vector<IOrganizationView::Node>(list.begin(), list.end());
}

}  // namespace

const COrganizationSnapshot::DeviceTexts COrganizationSnapshot::kNoTexts{};

// Growing a deque at its end leaves existing elements in place, so the returned reference and all
// stored node pointers stay valid while more nodes are added. A vector would break them.
COrganizationSnapshot::OrgNode& COrganizationSnapshot::Add(int type)
{
    OrgNode& node = nodes_.emplace_back();
    node.type = type;
    return node;
}

COrganizationSnapshot::DeviceTexts& COrganizationSnapshot::AddTexts(OrgNode& node)
{
    DeviceTexts& texts = texts_.emplace_back();
    node.texts = &texts;
    return texts;
}

// Ends the life of every node handed out before, so the trees must not use old item nodes after
// this. The store pointer stays. The nodes go before memory_ is released, because their texts may
// point into it.
void COrganizationSnapshot::Clear()
{
    nodes_.clear();
    texts_.clear();
    ownTexts_.clear();
    ranges_.clear();
    memory_.reset();
}

// Null and empty texts both become the literal "", so a view's data() is never null and can be
// passed on as a C string.
std::string_view COrganizationSnapshot::Keep(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return "";
    // The range that starts last at or before text.
    auto after = std::upper_bound(ranges_.begin(), ranges_.end(), text,
                                  [](const char* at, const std::pair<const char*, const char*>& r) {
                                      // The pointers may belong to unrelated blocks, where only
                                      // std::less guarantees an order. The search relies on
                                      // ranges_ being sorted by start address.
                                      return std::less<const char*>()(at, r.first);
                                  });
    // The end of a range is exclusive. With ranges 100-200 and 300-400, a text at 350 falls in the
    // second and is used as it is, while one at 250 finds the first, lies past its end and is
    // copied.
    if (after != ranges_.begin() && std::less<const char*>()(text, std::prev(after)->second))
        return text;
    return KeepCopy(text);
}

std::string_view COrganizationSnapshot::KeepCopy(std::string_view text)
{
    if (text.empty())
        return "";
    // The view points into the stored string. Short strings keep their characters inside the
    // object, so this too depends on the deque not moving its elements.
    return ownTexts_.emplace_back(text);
}

// Devices and matrices share their fields; a matrix is kept apart from the devices.
const COrganizationSnapshot::OrgNode* COrganizationSnapshot::CopyDevice(RUDDevice* source, int type)
{
    OrgNode& device = Add(type);
    DeviceTexts& texts = AddTexts(device);
    device.title = Keep(source->title.c_str());
    device.id = Keep(source->id.c_str());
    texts.ip = Keep(source->ip.c_str());
    texts.typeText = Keep(source->type.c_str());
    texts.manufacturer = Keep(source->manufacturer.c_str());
    texts.model = Keep(source->model.c_str());
    texts.description = Keep(source->desc.c_str());
    device.rights = source->rights;
    device.subStream = source->assiststream;
    device.typeCode = GetDeviceTypeCode(source->type.c_str());
    // A negative count is taken as 0. This is only the starting value, which the channels found
    // below can raise.
    device.channelCount = source->channel > 0 ? source->channel : 0;
    device.alarmInCount = source->alert > 0 ? source->alert : 0;
    for (RUDChannel* c = source->GetFirstChannel(); c != nullptr; c = source->GetNextChannel()) {
        OrgNode& channel = Add(kChannel);
        channel.title = Keep(c->title.c_str());
        channel.id = Keep(c->id.c_str());
        channel.number = c->number;
        channel.kind = GetCameraKind(c->camera.c_str());
        channel.device = &device;
        device.channels.push_back(&channel);
        // The flags have room for 0 to 255. A channel with another number still becomes a node but
        // sets no flag and leaves the count alone. With a device count of 4 and channels 0 to 5,
        // the count ends at 6.
        if (c->number >= 0 && c->number < 256) {
            texts.channelFlags.set(static_cast<size_t>(c->number));
            device.channelCount = std::max(device.channelCount, c->number + 1);
        }
    }
    for (RUDAlarm* a = source->GetFirstAlarm(); a != nullptr; a = source->GetNextAlarm()) {
        OrgNode& in = Add(kAlarmIn);
        in.title = Keep(a->title.c_str());
        in.id = Keep(a->id.c_str());
        in.number = a->number;
        in.device = &device;
        device.alarmIns.push_back(&in);
        // Same rule as for channels: the largest number in range plus one, unless the device's own
        // count is higher.
        if (a->number >= 0 && a->number < 256) {
            texts.alarmInFlags.set(static_cast<size_t>(a->number));
            device.alarmInCount = std::max(device.alarmInCount, a->number + 1);
        }
    }
    for (RUDAlarmout* a = source->GetFirstAlarmout(); a != nullptr; a = source->GetNextAlarmout()) {
        OrgNode& out = Add(kAlarmOut);
        out.title = Keep(a->title.c_str());
        out.id = Keep(a->id.c_str());
        out.number = a->number;
        out.device = &device;
        device.alarmOuts.push_back(&out);
    }
    return &device;
}

// The root is added even without a store, so Root() is not null after a reload, whereas after
// Clear alone it is.
void COrganizationSnapshot::Reload()
{
    Clear();
    Add(kRoot);
    if (store_ == nullptr)
        return;
    store_->WithResidentTree([this](RUDOrganization& tree) {
        // Memory and ranges must be in place before the first Keep. If the tree has no such
        // memory, ranges_ stays empty and every text is copied.
        memory_ = tree.Memory();
        if (memory_ != nullptr)
            ranges_ = memory_->Ranges();
        // Departments nest; the walk keeps the organisation's order.
        std::function<void(RUDXmlNode*, OrgNode&)> copyChildren = [&](RUDXmlNode* source, OrgNode& target) {
            // The walk's position is held by the source node, as GetNextDepartment takes none. The
            // recursion goes through the child d and so leaves this level's walk alone.
            for (RUDDepartment* d = source->GetFirstDepartment(); d != nullptr; d = source->GetNextDepartment()) {
                OrgNode& department = Add(kDepartment);
                department.title = Keep(d->name.c_str());
                // The id is a number here and its text a temporary, so it has to be copied.
                department.id = KeepCopy(std::to_string(d->id));
                target.departments.push_back(&department);
                copyChildren(d, department);
            }
            for (RUDDevice* d = source->GetFirstDevice(); d != nullptr; d = source->GetNextDevice())
                target.devices.push_back(CopyDevice(d, kDevice));
            for (RUDMatrix* m = source->GetFirstMatrix(); m != nullptr; m = source->GetNextMatrix())
                target.matrices.push_back(CopyDevice(m, kMatrix));
            for (RUDServer* d = source->GetFirstDecoder(); d != nullptr; d = source->GetNextDecoder()) {
                OrgNode& decoder = Add(kDecoder);
                decoder.title = Keep(d->title.c_str());
                decoder.id = Keep(d->id.c_str());
                AddTexts(decoder).typeText = Keep(d->type.c_str());
                decoder.rights = d->rights;
                for (RUDChannel* c = d->GetFirstChannel(); c != nullptr; c = d->GetNextChannel()) {
                    // An output gets a title and a number but no id, so Id() returns an empty text
                    // for it. Its device is the decoder, which lets DeviceOf lead back.
                    OrgNode& output = Add(kChannel);
                    output.title = Keep(c->title.c_str());
                    output.number = c->number;
                    output.device = &decoder;
                    decoder.channels.push_back(&output);
                }
                target.decoders.push_back(&decoder);
            }
        };
        copyChildren(&tree, nodes_.front());
    });
}

// This and the getters below return a new vector, but the nodes in it still belong to the
// snapshot. The node passed in is cast unchecked: it must not be null and must come from the
// current copy.
std::vector<IOrganizationView::Node> COrganizationSnapshot::ChildDepartments(Node n) const
{
    return AsNodes(N(n)->departments);
}

std::vector<IOrganizationView::Node> COrganizationSnapshot::ChildDevices(Node n) const
{
    return AsNodes(N(n)->devices);
}

std::vector<IOrganizationView::Node> COrganizationSnapshot::ChildMatrices(Node n) const
{
    return AsNodes(N(n)->matrices);
}

std::vector<IOrganizationView::Node> COrganizationSnapshot::ChildDecoders(Node n) const
{
    return AsNodes(N(n)->decoders);
}

std::vector<IOrganizationView::Node> COrganizationSnapshot::Channels(Node n) const
{
    return AsNodes(N(n)->channels);
}

// Searches by the channel's own number, not its position. If two channels share a number, the
// first in tree order wins; without a match the result is null.
IOrganizationView::Node COrganizationSnapshot::Channel(Node n, int number) const
{
    for (const OrgNode* c : N(n)->channels)
        if (c->number == number)
            return c;
    return nullptr;
}

IOrganizationView::Node COrganizationSnapshot::AlarmIn(Node n, int i) const
{
    const auto& list = N(n)->alarmIns;
    return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)] : nullptr;
}

IOrganizationView::Node COrganizationSnapshot::AlarmOut(Node n, int i) const
{
    const auto& list = N(n)->alarmOuts;
    return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)] : nullptr;
}

// Here i is the position in the list, not the output's number. An index out of range gives null.
IOrganizationView::Node COrganizationSnapshot::DecoderChannel(Node n, int i) const
{
    const auto& list = N(n)->channels;
    return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)] : nullptr;
}

// Looks at the right's overall flag only; Grants looks at its list per number and ignores the
// flag. An unknown right is answered with false in both.
bool COrganizationSnapshot::CarriesRight(Node n, int right) const
{
    RUDRightView slot{};
    return FindRightSlot(&*N(n)->rights, static_cast<uint32_t>(right), &slot) && slot.flag != nullptr &&
           *slot.flag != 0;
}

bool COrganizationSnapshot::Grants(Node n, int right, int number) const
{
    RUDRightView slot{};
    if (!FindRightSlot(&*N(n)->rights, static_cast<uint32_t>(right), &slot) || slot.list == nullptr)
        return false;
    // The sign is checked before the cast, which would turn -1 into a huge index. With a list size
    // of 4, number 3 is looked up and number 4 is refused.
    return number >= 0 && static_cast<uint32_t>(number) < slot.listSize && slot.list[number] != 0;
}

// Only status 1 counts as online. Passing data() as a C string relies on every text of the copy
// being terminated.
bool COrganizationSnapshot::IsOnline(Node n) const
{
    if (store_ == nullptr)
        return false;
    // A decoder's state comes with the decoder status, not the device status.
    if (N(n)->type == kDecoder)
        return store_->GetDecoderStatus(N(n)->id.data()) == 1;
    return store_->GetDeviceStatus(N(n)->id.data()) == 1;
}
