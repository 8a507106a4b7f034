// The TV-wall documents of the logged-in user and what is shared of them: the TV-wall scheme and
// the alarm-link document (read at login, edited by the TV-wall pages; UI thread), the TV-wall
// organisations by group with their merge (TV-wall lock), and the decoder windows alarms are using
// with the alarm-link mission in force (CTvWallLinks: one lock for the alarm processor and the main
// window's expiry).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "client/shell/tvwalllinks.h"
#include "client/shell/tvwallorganizations.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "model/documents/xmltvwallschemeparser.h"

class TVWallOrganization;

class CTvWallDocuments {
public:
    XMLTVWallSchemeParser& GetTvWallScheme() { return scheme_; }
    XMLAlarmLinkTvWallParser& GetTvWallAlarmLinks() { return alarmLinks_; }

    // The decoder windows alarms are using and the TV-wall alarm-link mission in force.
    CTvWallLinks& DecoderWindowUses() { return links_; }
    // UI thread: serialises the TV-wall alarm-link document and publishes it with the mission id
    // (0 none) for the alarm processor, which never reads the document itself.
    void PublishTvWallMission(int32_t missionId);

    // TV-wall organisations by group (TV-wall lock): the one stored for the key is replaced.
    int SetTvWallOrganization(int key, std::unique_ptr<TVWallOrganization> organization);
    // Merges the stored organisations into one; 0, or 1 when none is stored.
    int RebuildTvWalls() { return organizations_.Rebuild(); }
    // Runs visit on the merged organisation under the TV-wall lock.
    void WithTvWalls(const std::function<void(const TVWallOrganization& merged)>& visit)
    {
        organizations_.WithMerged(visit);
    }

private:
    XMLTVWallSchemeParser scheme_;
    XMLAlarmLinkTvWallParser alarmLinks_;
    CTvWallOrganizations organizations_;
    CTvWallLinks links_;
};
