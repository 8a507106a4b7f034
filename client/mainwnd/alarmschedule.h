// The time-of-day alarm schedule: the alarm scheme whose period holds the current time of day
// becomes the one in force (its three documents copied into the data store's alarm documents in
// force); missing documents of a scheme are asked for and the scheme waits for them; with no
// period holding the time the scheme in force is dropped. Run at start and on every tick of the
// main window's alarm-scheme timer. UI thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "client/shell/clientcontext.h"

class CAlarmSchemeInForce;
class CDataCenter;
class XMLAlarmLinkTvWallParser;
struct LinkPeriod;

struct AlarmScheduleServices {
    CDataCenter* store = nullptr;
    CAlarmSchemeInForce* schemeInForce = nullptr;
    std::function<void(const std::string& text)> addInfoText;
    std::function<void()> refreshEMap;
    // Asks for part 1 (global), 2 (enable) or 3 (link) of a scheme without waiting.
    std::function<void(uint32_t schemeId, int part)> fetchPart;
    Translator translate;
};

// Minutes since midnight of the local time; -1 when the time cannot be converted.
int LocalMinutesOfDay(std::time_t now);

// Chooses the scheme of the time of day (minutes since midnight); returns the id in force after.
// The TV-wall alarm link of the time is chosen first (when links are given).
int SelectAlarmSchemeByTime(int minutes, const AlarmScheduleServices& services,
                            XMLAlarmLinkTvWallParser* tvWallLinks = nullptr);

// The TV-wall alarm-link period of the time of day (the first in document order that holds it,
// both ends included) becomes the one in force; none when no period holds it.
LinkPeriod* SelectTvWallLinkByTime(int minutes, XMLAlarmLinkTvWallParser& links);
// The TV-wall alarm-link period in force; null none (no lock: UI thread).
LinkPeriod* ActiveTvWallLink();
