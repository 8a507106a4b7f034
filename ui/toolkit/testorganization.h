// A small organisation held in memory, for the device tree's tests and the gallery: every node
// is one record; rights are (right, number) pairs.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/organization/rightcodes.h"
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

// A fixture organisation: its nodes, owned here and made one by one, and the view over them.
struct FixtureOrganization {
    std::vector<std::unique_ptr<FixtureNode>> nodes;
    FixtureView view;

    FixtureNode* Make(int type, const std::string& title, const std::string& id, const std::string& typeText = "")
    {
        nodes.push_back(std::make_unique<FixtureNode>());
        FixtureNode* n = nodes.back().get();
        n->type = type;
        n->title = title;
        n->id = id;
        n->typeText = typeText;
        return n;
    }
    // Gives a device `count` channels numbered from 0, titled `titlePrefix` and the number counted
    // from 1, their ids the device's id, "-" and the number.
    void AddChannels(FixtureNode* device, int count, const std::string& titlePrefix)
    {
        for (int i = 0; i < count; ++i) {
            FixtureNode* c = Make(IOrganizationView::kChannel, titlePrefix + std::to_string(i + 1),
                                  device->id + "-" + std::to_string(i));
            c->number = i;
            c->device = device;
            device->channels.push_back(c);
        }
    }
};

// Root
//   Campus (d1)
//     Annex (d2)
//       nvr-2 (NVR, channels nvr-2-0, nvr-2-1)
//     nvr-1 (NVR, channels nvr-1-0, nvr-1-1)
//     ipc-1 (IPC, channel ipc-1-0)
// Devices carry the live-view right (the tree lists devices with rights); channel titles are the
// device's id, " cam " and the number from 1.
struct CampusOrganization : FixtureOrganization {
    FixtureNode *campus, *annex, *nvr1, *nvr2, *ipc1;

    FixtureNode* Device(const std::string& id, const std::string& type, int channels)
    {
        FixtureNode* device = Make(IOrganizationView::kDevice, id, id, type);
        device->rights = {{RIGHT_LIVE_VIEW, 0}};
        AddChannels(device, channels, id + " cam ");
        return device;
    }
    CampusOrganization()
    {
        FixtureNode* root = Make(IOrganizationView::kRoot, "Root", "0");
        campus = Make(IOrganizationView::kDepartment, "Campus", "d1");
        annex = Make(IOrganizationView::kDepartment, "Annex", "d2");
        nvr1 = Device("nvr-1", "NVR", 2);
        nvr2 = Device("nvr-2", "NVR", 2);
        ipc1 = Device("ipc-1", "IPC", 1);
        root->departments = {campus};
        campus->departments = {annex};
        campus->devices = {nvr1, ipc1};
        annex->devices = {nvr2};
        view.root = root;
    }
};

}  // namespace qel::toolkit::testing
