// The organisation the talk window's tests and review pictures show, held in memory:
//   Campus: nvr-1 (NVR), ipc-1 (IPC), svr-1 (SVR: channels svr-1-0, svr-1-1)
//   Annex: ipc-2 (IPC)
//   Hall: hall-0 .. hall-20 (IPC)
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/toolkit/testorganization.h"

namespace qel::talk::testing {

using qel::toolkit::testing::FixtureNode;
using qel::toolkit::testing::FixtureOrganization;
using qel::toolkit::testing::FixtureView;

struct Organisation : FixtureOrganization {
    FixtureNode* Make(int type, const std::string& title, const std::string& id, const std::string& typeText = "")
    {
        FixtureNode* n = FixtureOrganization::Make(type, title, id, typeText);
        if (type == 2)  // a device the user may watch on every channel
            n->rights = {{RIGHT_LIVE_VIEW, 0}, {RIGHT_LIVE_VIEW, 1}};
        return n;
    }
    Organisation()
    {
        FixtureNode* root = Make(0, "Root", "0");
        FixtureNode* campus = Make(1, "Campus", "d1");
        FixtureNode* annex = Make(1, "Annex", "d2");
        FixtureNode* hall = Make(1, "Hall", "d3");
        root->departments = {campus, annex, hall};
        FixtureNode* svr = Make(2, "Talk server", "svr-1", "SVR");
        AddChannels(svr, 2, "Intercom ");
        campus->devices = {Make(2, "Recorder", "nvr-1", "NVR"), Make(2, "Lobby", "ipc-1", "IPC"), svr};
        annex->devices = {Make(2, "Yard", "ipc-2", "IPC")};
        for (int i = 0; i <= 20; ++i)
            hall->devices.push_back(Make(2, "Hall " + std::to_string(i), "hall-" + std::to_string(i), "IPC"));
        view.root = root;
    }
};

}  // namespace qel::talk::testing
