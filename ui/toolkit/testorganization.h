// A small organisation held in memory, for the device tree's tests and the gallery: every node
// is one record; rights are (right, number) pairs.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/toolkit/devicetree.h"

namespace qel::toolkit::testing {

struct FixtureNode {
    int type = 0;
    std::string title, id, ip, typeText, manufacturer, model, description;
    int number = 0, kind = 0;
    bool online = true;
    const FixtureNode* device = nullptr;
    std::vector<const FixtureNode*> departments, devices, matrices, channels, alarmIns, alarmOuts;
    std::vector<const FixtureNode*> decoders;  // a department's decoders (their outputs are channels)
    std::set<std::pair<int, int>> rights;
};

class FixtureView : public IOrganizationView {
public:
    static const FixtureNode* N(Node n) { return static_cast<const FixtureNode*>(n); }
    Node Root() const override { return root; }
    int Type(Node n) const override { return N(n)->type; }
    std::string Title(Node n) const override { return N(n)->title; }
    std::string Id(Node n) const override { return N(n)->id; }
    std::vector<Node> ChildDepartments(Node n) const override
    {
        return {N(n)->departments.begin(), N(n)->departments.end()};
    }
    std::vector<Node> ChildDevices(Node n) const override { return {N(n)->devices.begin(), N(n)->devices.end()}; }
    std::string Ip(Node n) const override { return N(n)->ip; }
    std::string TypeText(Node n) const override { return N(n)->typeText; }
    bool HasRights(Node n) const override { return !N(n)->rights.empty(); }
    bool CarriesRight(Node n, int right) const override
    {
        for (const auto& r : N(n)->rights)
            if (r.first == right)
                return true;
        return false;
    }
    bool Grants(Node n, int right, int number) const override { return N(n)->rights.count({right, number}) > 0; }
    std::vector<Node> Channels(Node n) const override { return {N(n)->channels.begin(), N(n)->channels.end()}; }
    Node Channel(Node n, int number) const override
    {
        for (const FixtureNode* c : N(n)->channels)
            if (c->number == number)
                return c;
        return nullptr;
    }
    int AlarmInCount(Node n) const override { return static_cast<int>(N(n)->alarmIns.size()); }
    Node AlarmIn(Node n, int i) const override { return N(n)->alarmIns[i]; }
    int AlarmOutCount(Node n) const override { return static_cast<int>(N(n)->alarmOuts.size()); }
    Node AlarmOut(Node n, int i) const override { return N(n)->alarmOuts[i]; }
    bool IsOnline(Node n) const override { return N(n)->online; }
    int ChannelNumber(Node n) const override { return N(n)->number; }
    int CameraKind(Node n) const override { return N(n)->kind; }
    Node DeviceOf(Node n) const override { return N(n)->device; }
    std::vector<Node> ChildMatrices(Node n) const override { return {N(n)->matrices.begin(), N(n)->matrices.end()}; }
    std::vector<Node> ChildDecoders(Node n) const override { return {N(n)->decoders.begin(), N(n)->decoders.end()}; }
    int DecoderChannelCount(Node n) const override { return static_cast<int>(N(n)->channels.size()); }
    Node DecoderChannel(Node n, int i) const override { return N(n)->channels[i]; }
    std::string Manufacturer(Node n) const override { return N(n)->manufacturer; }
    std::string Model(Node n) const override { return N(n)->model; }
    std::string Description(Node n) const override { return N(n)->description; }

    const FixtureNode* root = nullptr;
};

}  // namespace qel::toolkit::testing
