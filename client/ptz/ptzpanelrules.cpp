/*
 * Stateless decisions computed from a window's record and the caller's flags; the results are
 * returned for the caller to apply.
 */
#include "client/ptz/ptzpanelrules.h"

#include "client/ptz/ptzpanelparts.h"

PtzPanelRules::Target PtzPanelRules::TargetOf(int window, const WND_VIDEO_INFO* record)
{
    // A negative window resets even when the record is null.
    if (window < 0 || (record != nullptr && record->busy == 1 && record->kind == 4))
        return Target::kReset;
    return record == nullptr ? Target::kNothing : Target::kCamera;
}

bool PtzPanelRules::Refreshes(const WND_VIDEO_INFO& record, bool videoStarted, bool projectOnly)
{
    // With both flags set nothing refreshes, since kind cannot be 1 and 3 at once.
    return ptzpanel::LiveKind(&record) && !(videoStarted && record.kind != 1) && !(projectOnly && record.kind != 3);
}

PtzPanelRules::Buttons PtzPanelRules::ButtonsOf(const WND_VIDEO_INFO& record, bool cruiseRuns, bool locked)
{
    // Positional: the order must match the fields of Buttons, as swapped bools would still
    // compile.
    return {record.simulateMode != 0,     record.sitMode != 0, record.rainBrushOn != 0,
            record.lightOn != 0,          cruiseRuns,          locked,
            cruiseRuns ? "Stop" : "Start"};
}

PtzPanelRules::Height PtzPanelRules::HeightFor(bool advancedRight, bool ptzRight, bool tallNow)
{
    if (advancedRight)
        return tallNow ? Height::kKeep : Height::kTall;
    // With neither right, a tall panel stays tall.
    return ptzRight && tallNow ? Height::kShort : Height::kKeep;
}
