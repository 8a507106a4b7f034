/*
 * Turns plain values into the scheme window's answers: texts still to be translated, box indexes
 * and outcomes. The static checks touch no state. ActiveAfterSave and SchemeReturned update
 * members that later calls read, so their results depend on the mode and active scheme set before.
 */
#include "client/alarmcfg/alarmschemestate.h"

void AlarmSchemeState::Reloaded()
{
    modified_ = false;
    deleted_.clear();
}

std::string AlarmSchemeState::CheckSelected(bool selected)
{
    return selected ? "" : "Please select an item!";
}

std::vector<std::string> AlarmSchemeState::DeleteQuestion(bool inForce)
{
    if (inForce)
        return {"This scheme is being used, ", "Are you sure to delete this item?"};
    return {"Are you sure to delete this item?"};
}

AlarmSchemeState::SaveRefusal AlarmSchemeState::CheckSave(const PeriodCheck& check)
{
    if (check.invalid != 0)
        return {"Period %d is invalid!", {check.invalid}, 0};
    // Periods count from 1: when period 5 conflicts with period 2, the four before it count as
    // written.
    if (check.conflict != 0)
        return {"Period %d and Period %d conflict!", {check.conflict, check.conflictWith}, check.conflict - 1};
    return {"", {}, kPeriodCount};
}

std::vector<int> AlarmSchemeState::BoxesShowing(uint32_t id,
                                                const std::array<std::optional<uint32_t>, kPeriodCount>& shown)
{
    std::vector<int> boxes;
    for (int p = 0; p < kPeriodCount; ++p)
        if (shown[static_cast<size_t>(p)] == id)
            boxes.push_back(p);
    return boxes;
}

bool AlarmSchemeState::ActiveAfterSave(int currentPeriod, int schemeOfPeriod)
{
    // 0 means no scheme is in force, and a save does not start one.
    if (activeSchemeId_ == 0)
        return false;
    const int next = currentPeriod < 0 ? 0 : schemeOfPeriod;
    if (next == activeSchemeId_)
        return false;
    activeSchemeId_ = next;
    return true;
}

AlarmSchemeState::Returned AlarmSchemeState::SchemeReturned(bool saved, bool found, bool named)
{
    if (!saved || addMode_ != 1)
        return Returned::kSave;
    if (!found)
        return Returned::kGone;
    if (!named)
        return Returned::kDropped;
    // The other outcomes leave the edited flag as it was.
    modified_ = true;
    return Returned::kAdded;
}
