// The device tree's view of the organisation: a copy of the data store's resident tree
// (departments, devices with their channels, alarm inputs and outputs, matrices, decoders with their outputs) taken
// when the trees are rebuilt, so
// that tree items never point into a tree that the logic thread may replace. Online states and live states are read
// from the data store when asked. UI thread only.
//
// The copy's texts (titles, ids, a device's further texts) are views of the resident tree's own
// texts where those live in the tree's memory, which the copy keeps until it is cleared or
// reloaded: a tree that the logic thread replaces or clears (a logout, a relogin, a group's
// change) leaves that memory and its texts as they were. Other texts are copied into the
// copy's own store. Every view is of a terminated text.
#pragma once

#include <bitset>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/organization/noderights.h"
#include "model/organization/rudrights.h"
#include "ui/toolkit/devicetree.h"

class CDataCenter;
class NodeArena;
class RUDDevice;

class COrganizationSnapshot : public IOrganizationView {
public:
    struct OrgNode;
    // A node's children of one kind. Most nodes (every channel, alarm input and output) have none,
    // so an empty list holds no storage: it costs one pointer.
    class NodeList {
    public:
        using const_iterator = const OrgNode* const*;
        void push_back(const OrgNode* node)
        {
            if (items_ == nullptr)
                items_ = std::make_unique<std::vector<const OrgNode*>>();
            items_->push_back(node);
        }
        size_t size() const { return items_ != nullptr ? items_->size() : 0; }
        bool empty() const { return size() == 0; }
        const OrgNode* operator[](size_t i) const { return (*items_)[i]; }
        const_iterator begin() const { return items_ != nullptr ? items_->data() : nullptr; }
        const_iterator end() const { return items_ != nullptr ? items_->data() + items_->size() : nullptr; }

    private:
        std::unique_ptr<std::vector<const OrgNode*>> items_;
    };
    // What a device, matrix or decoder has beyond its title and id, kept once for the device
    // instead of in every node (a large site has ten channels per device).
    struct DeviceTexts {
        // Never null: "" when empty, as every text of the copy.
        std::string_view ip{""}, typeText{""}, manufacturer{""}, model{""}, description{""};
        // One flag per zero-based number below 256 that is set when that channel or alarm input
        // exists.
        std::bitset<256> channelFlags, alarmInFlags;
    };
    struct OrgNode {
        int type = 0;
        int number = 0, kind = 0;
        int subStream = 0;  // "assiststream": 1 when the device has a sub stream
        // Devices: the device type code of the type text (1 "IPC"), the channel and alarm-input
        // counts (the larger of the device's own count and the highest number present + 1).
        int typeCode = 0;
        int channelCount = 0, alarmInCount = 0;
        std::string_view title{""}, id{""};
        const DeviceTexts* texts = nullptr;  // devices, matrices and decoders; others have none
        const OrgNode* device = nullptr;     // the device, matrix or decoder of a channel
        NodeList departments, devices, matrices, channels, alarmOuts, alarmIns;
        NodeList decoders;  // a department's decoders (their outputs are channels)
        // The node's rights record, shared with the resident tree's node it was copied from (a
        // channel, alarm input or output and a department hold none: all 0). A record of its own per
        // node would be 2.6 KB for each of a large site's channels.
        NodeRights rights;

        // The device's texts; empty for any other node.
        std::string_view Ip() const { return Texts().ip; }
        std::string_view TypeText() const { return Texts().typeText; }
        std::string_view Manufacturer() const { return Texts().manufacturer; }
        std::string_view Model() const { return Texts().model; }
        std::string_view Description() const { return Texts().description; }
        // The device's channel and alarm-input flags; none for any other node.
        const std::bitset<256>& ChannelFlags() const { return Texts().channelFlags; }
        const std::bitset<256>& AlarmInFlags() const { return Texts().alarmInFlags; }

    private:
        const DeviceTexts& Texts() const { return texts != nullptr ? *texts : kNoTexts; }
    };

    explicit COrganizationSnapshot(CDataCenter* store = nullptr) : store_(store) {}
    void SetStore(CDataCenter* store) { store_ = store; }
    CDataCenter* Store() const { return store_; }
    // Copies the store's resident tree (empty without a store).
    void Reload();
    void Clear();

    static const OrgNode* N(Node n) { return static_cast<const OrgNode*>(n); }
    Node Root() const override { return nodes_.empty() ? nullptr : &nodes_.front(); }
    int Type(Node n) const override { return N(n)->type; }
    std::string Title(Node n) const override { return std::string(N(n)->title); }
    std::string Id(Node n) const override { return std::string(N(n)->id); }
    std::vector<Node> ChildDepartments(Node n) const override;
    std::vector<Node> ChildDevices(Node n) const override;
    std::vector<Node> ChildMatrices(Node n) const override;
    std::vector<Node> ChildDecoders(Node n) const override;
    std::string Ip(Node n) const override { return std::string(N(n)->Ip()); }
    std::string TypeText(Node n) const override { return std::string(N(n)->TypeText()); }
    bool HasRights(Node n) const override { return N(n)->rights->hasRights != 0; }
    bool CarriesRight(Node n, int right) const override;
    bool Grants(Node n, int right, int number) const override;
    std::vector<Node> Channels(Node n) const override;
    Node Channel(Node n, int number) const override;
    int AlarmInCount(Node n) const override { return static_cast<int>(N(n)->alarmIns.size()); }
    Node AlarmIn(Node n, int i) const override;
    int AlarmOutCount(Node n) const override { return static_cast<int>(N(n)->alarmOuts.size()); }
    Node AlarmOut(Node n, int i) const override;
    bool IsOnline(Node n) const override;
    int ChannelNumber(Node n) const override { return N(n)->number; }
    int CameraKind(Node n) const override { return N(n)->kind; }
    Node DeviceOf(Node n) const override { return N(n)->device; }
    int DecoderChannelCount(Node n) const override { return static_cast<int>(N(n)->channels.size()); }
    Node DecoderChannel(Node n, int i) const override;
    std::string Manufacturer(Node n) const override { return std::string(N(n)->Manufacturer()); }
    std::string Model(Node n) const override { return std::string(N(n)->Model()); }
    std::string Description(Node n) const override { return std::string(N(n)->Description()); }

private:
    static const DeviceTexts kNoTexts;

    OrgNode& Add(int type);
    DeviceTexts& AddTexts(OrgNode& node);
    // A device or matrix (type) with its channels, alarm inputs and outputs.
    const OrgNode* CopyDevice(RUDDevice* source, int type);
    // text itself when it lies in the resident tree's memory, else a copy in the own store.
    std::string_view Keep(const char* text);
    std::string_view KeepCopy(std::string_view text);

    CDataCenter* store_ = nullptr;
    // The resident tree's memory that the texts point into, and where it lies.
    std::shared_ptr<const NodeArena> memory_;
    std::vector<std::pair<const char*, const char*>> ranges_;
    std::deque<std::string> ownTexts_;  // texts the resident tree keeps elsewhere
    std::deque<OrgNode> nodes_;         // stable addresses; the first is the root
    std::deque<DeviceTexts> texts_;     // stable addresses; one for each device, matrix and decoder
};
