// What the TV-wall alarm-link tests share: a document of their own, two walls, the services over
// them (upload and publish counters, an organisation in memory with an alarm input, names and
// PTZ cameras by id) and the monitor pages' scripted message boxes.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "client/monitor/monitortestsupport.h"
#include "client/tvwall/matrixalarmlinkservices.h"
#include "model/documents/xmlalarmlinktvwallparser.h"

namespace qel::tvwall::testing {

using qel::monitor::testing::Boxes;
using qel::monitor::testing::FixtureNode;
using qel::monitor::testing::Organisation;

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
        walls.push_back({3, "Hall", 1, {{"dec-1", 0}, {"dec-1", 1}}});
        walls.push_back({5, "Gate", 1, {{"dec-2", 0}}});
        walls.push_back({7, "Hidden", 0, {{"dec-3", 0}}});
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
            device->rights.insert({kRightLive, 0});
            for (const FixtureNode* channel : device->channels)
                device->rights.insert({kRightLive, channel->number});
        }
        organisation.recorder->rights.insert({kRightAlarmIn, 0});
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

}  // namespace qel::tvwall::testing
