/*
 * Turns plain values into the layout menu's decisions; CheckLayoutChoice puts ProjectRunsOnline's
 * answer into words.
 */
#include "client/bars/layoutmenurules.h"

#include "client/bars/monitormenurules.h"

namespace layoutmenurules {

bool ProjectRunsOnline(bool online, int runningState)
{
    return online && runningState == monitormenurules::kRunning;
}

std::string CheckLayoutChoice(bool online, int runningState)
{
    return ProjectRunsOnline(online, runningState) ? "Can't do it because of the running project!" : "";
}

// Compares exactly: 0, 0.75 and 0.5625 have exact binary forms, while a nearby 0.7501 gives None.
Scale CheckedScale(double scale)
{
    if (scale == 0)
        return Scale::Fill;
    if (scale == 0.75)
        return Scale::FourThree;
    if (scale == 0.5625)
        return Scale::SixteenNine;
    return Scale::None;
}

}  // namespace layoutmenurules
