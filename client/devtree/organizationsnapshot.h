// The device tree's view of the organisation: a copy of the data store's resident tree
// (departments, devices with their channels, alarm inputs and outputs, matrices, decoders with their outputs) taken
// when the trees are rebuilt, so
// that tree items never point into a tree that the logic thread may replace. Online states and live states are read
// from the data store when asked. UI thread only.
#pragma once

#include <bitset>
#include <deque>
#include <string>
#include <vector>

#include "model/organization/noderights.h"
#include "model/organization/rudrights.h"
#include "ui/toolkit/devicetree.h"

class CDataCenter;

class COrganizationSnapshot : public IOrganizationView {
public:
    struct OrgNode {
        int type = 0;
        std::string title, id, ip, typeText, manufacturer, model, description;
        int number = 0, kind = 0;
        int subStream = 0;                // "assiststream": 1 when the device has a sub stream
        const OrgNode* device = nullptr;  // the device, matrix or decoder of a channel
        std::vector<const OrgNode*> departments, devices, matrices, channels, alarmOuts, alarmIns;
        std::vector<const OrgNode*> decoders;  // a department's decoders (their outputs are channels)
        // The node's rights record, shared with the resident tree's node it was copied from (a
        // channel, alarm input or output and a department hold none: all 0). A record of its own per
        // node would be 2.6 KB for each of a large site's channels.
        NodeRights rights;
        // Devices: the device type code of the type text (1 "IPC"), the channel and alarm-input
        // counts (the larger of the device's own count and the highest number present + 1), and
        // one flag per zero-based number below 256 that is set when that channel or input exists.
        int typeCode = 0;
        int channelCount = 0, alarmInCount = 0;
        std::bitset<256> channelFlags, alarmInFlags;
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
    std::string Title(Node n) const override { return N(n)->title; }
    std::string Id(Node n) const override { return N(n)->id; }
    std::vector<Node> ChildDepartments(Node n) const override;
    std::vector<Node> ChildDevices(Node n) const override;
    std::vector<Node> ChildMatrices(Node n) const override;
    std::vector<Node> ChildDecoders(Node n) const override;
    std::string Ip(Node n) const override { return N(n)->ip; }
    std::string TypeText(Node n) const override { return N(n)->typeText; }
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
    std::string Manufacturer(Node n) const override { return N(n)->manufacturer; }
    std::string Model(Node n) const override { return N(n)->model; }
    std::string Description(Node n) const override { return N(n)->description; }

private:
    OrgNode& Add(int type);

    CDataCenter* store_ = nullptr;
    std::deque<OrgNode> nodes_;  // stable addresses; the first is the root
};
