/*
 * Picks what applies at a given minute of the day: the TV-wall link period and the alarm scheme.
 * SelectAlarmSchemeByTime is written to be called repeatedly. It finds the scheme for the minute,
 * compares it with the one in force, and switches only when all three of its documents are at
 * hand. The chosen link period is kept in a file-wide pointer that ActiveTvWallLink reads.
 */
#include "client/mainwnd/alarmschedule.h"

#include "client/shell/alarmschemeinforce.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmlinktvwallparser.h"

namespace {

// Holds the parser's own pointer, not a copy of the period, so it is good only while that period
// lives.
LinkPeriod* g_activeTvWallLink = nullptr;

template <typename Period>
bool Holds(const Period& period, int minutes)
{
    const int begin = period.beginHour * 60 + period.beginMinute;
    const int end = period.endHour * 60 + period.endMinute;
    // Both ends count: 08:00 to 09:00 holds minutes 480 to 540. A negative minute, as
    // LocalMinutesOfDay returns on failure, matches no period.
    return minutes >= 0 && minutes >= begin && minutes <= end;
}

}  // namespace

int LocalMinutesOfDay(std::time_t now)
{
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return -1;
    return local.tm_hour * 60 + local.tm_min;
}

LinkPeriod* ActiveTvWallLink()
{
    return g_activeTvWallLink;
}

LinkPeriod* SelectTvWallLinkByTime(int minutes, XMLAlarmLinkTvWallParser& links)
{
    // Cleared first, so that a minute outside every period leaves no earlier choice behind.
    g_activeTvWallLink = nullptr;
    for (LinkPeriod* period = links.periods.GetFirstPeriod(); period != nullptr;
         period = links.periods.GetNextPeriod()) {
        if (Holds(*period, minutes)) {
            g_activeTvWallLink = period;
            break;
        }
    }
    return g_activeTvWallLink;
}

int SelectAlarmSchemeByTime(int minutes, const AlarmScheduleServices& s, XMLAlarmLinkTvWallParser* tvWallLinks)
{
    // Done before the check of the store, so the link is updated even when no scheme can be
    // chosen.
    if (tvWallLinks != nullptr)
        SelectTvWallLinkByTime(minutes, *tvWallLinks);
    if (s.store == nullptr || s.schemeInForce == nullptr)
        return 0;
    CAlarmSchemeInForce& active = *s.schemeInForce;
    uint32_t schemeId = 0;
    std::string schemeName;
    bool found = false;
    s.store->WithAlarmDocuments([&](const CDataCenter::AlarmDocuments& documents) {
        for (unsigned i = 0; i < XMLAlarmSchemeParser::kPeriodCount; ++i) {
            const AlarmSchemePeriod* period = documents.scheme.GetPeriod(i);
            if (period == nullptr || !Holds(*period, minutes))
                continue;
            schemeId = static_cast<uint32_t>(period->schemeId);
            if (const AlarmSchemeInfo* scheme = schemeId != 0 ? documents.scheme.FindScheme(schemeId) : nullptr) {
                schemeName = scheme->name;
                found = true;
            }
            // The first period that holds the minute decides, even if its scheme id is 0 or
            // unknown; later periods are not tried and found stays false.
            break;
        }
    });
    if (!found) {
        // With no scheme in force there is nothing to undo, so the message below appears once and
        // not on each call.
        if (active.Id() == 0)
            return 0;
        // Newly built parsers are copied over the three documents, replacing those of the scheme
        // that ended.
        s.store->WithAlarmDocuments([](const CDataCenter::AlarmDocuments& documents) {
            XMLAlarmGlobalParser global;
            XMLAlarmEnableParser enable;
            XMLAlarmLinkParser link;
            documents.global.CopyFrom(&global);
            documents.enable.CopyFrom(&enable);
            documents.link.CopyFrom(&link);
        });
        active.Set(0);
        if (s.addInfoText)
            s.addInfoText(s.translate("No alarm scheme to use currently!"));
        if (s.refreshEMap)
            s.refreshEMap();
        return 0;
    }
    if (static_cast<uint32_t>(active.Id()) == schemeId)
        return active.Id();
    const auto id = static_cast<int32_t>(schemeId);
    XMLAlarmGlobalParser* global = s.store->GetSchemeAlarmGlobal(id);
    XMLAlarmEnableParser* enable = s.store->GetSchemeAlarmEnable(id);
    XMLAlarmLinkParser* link = s.store->GetSchemeAlarmLink(id);
    // The switch waits for all three parts. Until then the previous scheme stays in force and its
    // id is returned; only the missing parts are requested.
    if (global == nullptr || enable == nullptr || link == nullptr) {
        // The parts arrive in the background; the next tick tries again.
        if (s.fetchPart) {
            if (global == nullptr)
                s.fetchPart(schemeId, 1);
            if (enable == nullptr)
                s.fetchPart(schemeId, 2);
            if (link == nullptr)
                s.fetchPart(schemeId, 3);
        }
        return active.Id();
    }
    s.store->WithAlarmDocuments([&](const CDataCenter::AlarmDocuments& documents) {
        documents.global.CopyFrom(global);
        documents.enable.CopyFrom(enable);
        documents.link.CopyFrom(link);
    });
    // Told after the documents are in force, so that a listener finds the scheme's documents.
    active.Set(id);
    std::string text = s.translate("Select an alarm scheme: %s");
    // The name is put in by hand, so a translation without "%s" is shown as it is.
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, schemeName);
    if (s.addInfoText)
        s.addInfoText(text);
    if (s.refreshEMap)
        s.refreshEMap();
    return active.Id();
}
