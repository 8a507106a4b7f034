// What the TV-wall alarm-link tests share: a document of their own, two walls, the services over
// them (upload and publish counters, an organisation in memory with an alarm input, names and
// PTZ cameras by id) and the monitor pages' scripted message boxes.
#pragma once

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/monitor/monitortestsupport.h"
#include "client/tvwall/matrixalarmlinkservices.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "model/organization/tvwallorganization.h"
#include "platform/ui/controls.h"
#include "ui/toolkit/testlayout.h"

namespace qel::tvwall::testing {

using qel::monitor::testing::Boxes;
using qel::monitor::testing::FixtureNode;
using qel::monitor::testing::Organisation;

// A wall of screens side by side, each on the given decoder output (numbered from 1).
inline AlarmLinkWall MakeWall(int32_t id, const std::string& name, int32_t right, std::vector<AlarmLinkScreen> screens)
{
    auto wall = std::make_shared<TVWall>();
    wall->id = static_cast<uint32_t>(id);
    std::snprintf(wall->name, sizeof wall->name, "%s", name.c_str());
    wall->rightValue = right;
    wall->width = 400 * static_cast<int32_t>(std::max<size_t>(screens.size(), 1));
    wall->height = 300;
    for (size_t i = 0; i < screens.size(); ++i) {
        auto* screen = new TVWallScreen();
        screen->id = static_cast<uint32_t>(i + 1);
        std::snprintf(screen->screenname, sizeof screen->screenname, "Screen %zu", i + 1);
        screen->left = 400 * static_cast<int32_t>(i);
        screen->width = 400;
        screen->height = 300;
        std::snprintf(screen->decoder, sizeof screen->decoder, "%s", screens[i].decoder.c_str());
        screen->channelnum = screens[i].channel;
        screen->decodertype = 1;
        wall->AddScreen(screen);
    }
    AlarmLinkWall out{id, name, right, std::move(screens), nullptr};
    out.wall = std::move(wall);
    return out;
}

struct AlarmLinkFixture {
    XMLAlarmLinkTvWallParser document;
    std::vector<AlarmLinkWall> walls;
    Organisation organisation;
    FixtureNode* alarmIn = nullptr;  // alarm input 1 (zero-based) of the recorder
    int uploads = 0;
    int publishes = 0;
    std::set<std::string> ptz{"nvr-1-0"};
    std::set<std::string> withSubStream{"ipc-1"};
    MatrixAlarmLinkServices services;

    AlarmLinkFixture()
    {
        walls.push_back(MakeWall(3, "Hall", 1, {{"dec-1", 1}, {"dec-1", 2}}));
        walls.push_back(MakeWall(5, "Gate", 1, {{"dec-2", 1}}));
        walls.push_back(MakeWall(7, "Hidden", 0, {{"dec-3", 1}}));
        alarmIn = organisation.Make(IOrganizationView::kAlarmIn, "Door", "nvr-1-a1");
        alarmIn->number = 1;
        alarmIn->device = organisation.recorder;
        organisation.recorder->alarmIns.push_back(alarmIn);
        GrantAll();
        services.document = [this] { return &document; };
        services.tvWalls = [this] { return walls; };
        services.upload = [this] { ++uploads; };
        services.publish = [this] { ++publishes; };
        services.organization = [this]() -> const IOrganizationView* { return &organisation.view; };
        services.sourceName = [this](const std::string& id) {
            if (id == "nvr-1A1")
                return std::string("Door");
            for (const auto& n : organisation.nodes)
                if (n->id == id && n->type >= 2)
                    return n->title;
            return std::string();
        };
        services.isPtzCamera = [this](const std::string& id) { return ptz.count(id) > 0; };
        services.hasSubStream = [this](const std::string& id) { return withSubStream.count(id) > 0; };
        services.decoderMode = [](const std::string& decoder) { return decoder == "dec-1" ? 1 : 0; };
    }
    // Live video on every channel of the devices and the recorder's alarm input.
    void GrantAll()
    {
        for (FixtureNode* device : {organisation.lobby, organisation.yard, organisation.recorder}) {
            device->rights.insert({RIGHT_LIVE_VIEW, 0});
            for (const FixtureNode* channel : device->channels)
                device->rights.insert({RIGHT_LIVE_VIEW, channel->number});
        }
        organisation.recorder->rights.insert({RIGHT_ALARM, 0});
    }
    bool Load(const std::string& text) { return document.ParseString(text.c_str()) == 0; }
    // "id:name" of every mission.
    std::string Missions()
    {
        std::string out;
        for (AlarmLinkCfg* c = document.GetFirstCfg(); c != nullptr; c = document.GetNextCfg())
            out += std::string(out.empty() ? "" : " ") + std::to_string(c->id) + ":" + c->name;
        return out;
    }
    // "id:HH:MM-HH:MM@mission" of every period.
    std::string Periods()
    {
        std::string out;
        for (LinkPeriod* p = document.periods.GetFirstPeriod(); p != nullptr; p = document.periods.GetNextPeriod()) {
            char text[64];
            std::snprintf(text, sizeof text, "%s%d:%02d:%02d-%02d:%02d@%d", out.empty() ? "" : " ", p->id, p->beginHour,
                          p->beginMinute, p->endHour, p->endMinute, p->alarmschemeId);
            out += text;
        }
        return out;
    }
};

// The heads and labels their controls cut (the toolkit's test helpers).
using qel::toolkit::testing::CutHeads;
using qel::toolkit::testing::CutLabels;

}  // namespace qel::tvwall::testing
