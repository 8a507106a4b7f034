// What the picture query decides without its window: the two moments of a query from the four
// pickers with their checks, the walk over an organisation node that says which department,
// device or channel to ask the local database for, and the texts of the result list and the
// details. No state; any thread.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "client/devtree/localquerysteps.h"
#include "platform/ui/datetimectrl.h"
#include "ui/toolkit/devicetree.h"

// The checks of the query's time range, with the texts the operator is shown.
enum class PictureRangeCheck {
    kValid,
    kYearOutOfRange,     // "Year should be between 1970 and 2099!"
    kStartNotBeforeEnd,  // "Time start time be less than end time!"
};
const char* PictureRangeText(PictureRangeCheck check);

// The moment of a date picker's day at a time picker's hour, minute and second, as local time;
// a day in 1979 or earlier takes hour 8 whatever the time picker says.
time_t PictureQueryMoment(const SYSTEMTIME& date, const SYSTEMTIME& time);
// Both dates' years must lie from 1970 to 2099, and the start must come before the end.
PictureRangeCheck PictureQueryRange(const SYSTEMTIME& startDate, const SYSTEMTIME& startTime, const SYSTEMTIME& endDate,
                                    const SYSTEMTIME& endTime, time_t* from, time_t* to);

// The questions to the local database for a node (client/devtree/localquerysteps.h).
using PictureQueryStep = LocalQueryStep;
inline std::vector<PictureQueryStep> PictureQuerySteps(const IOrganizationView& view, IOrganizationView::Node node,
                                                       bool limitEquipment)
{
    return LocalQuerySteps(view, node, limitEquipment);
}

// The file name part of a picture's path (after its last separator; the whole text without one).
std::string PictureFileName(const std::string& path);
// The stored capture time ("2012-03-0509:07:03") as the details show it ("2012-03-05 09:07:03").
std::string PictureCaptureTimeText(const std::string& stored);
// The removed row numbers for the notice: "1,2".
std::string PictureRowNumbersText(const std::vector<int32_t>& numbers);
