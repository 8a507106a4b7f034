/*
 * CheckItemFields and CheckTaskName stop at the first broken rule and return its message, an empty
 * one meaning that the input passes. The order of their tests therefore decides what the user is
 * told. CheckItemFields lets IsInteger vet the stay time before ReadNumber converts it for the
 * range test.
 */
#include "client/monitor/monitortaskrules.h"

#include "client/monitor/monitorpageservices.h"

namespace monitortaskrules {

bool IsInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++digits;
    }
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    // Nine digits keep the value within a 32-bit int, as 999999999 is below 2147483647. The test
    // on i refuses leftovers, such as the 2 in "1 2".
    return digits > 0 && digits <= 9 && i == text.size();
}

std::string CheckItemFields(const ItemFields& fields)
{
    using monitorpages::ReadNumber;
    if (fields.stay.empty())
        return "Stay time can't be empty!";
    if (!IsInteger(fields.stay))
        return "Please enter an integer.";
    // An empty preset passes, as an item may have none. This range is tested before the window and
    // the camera, the stay range after them.
    if (!fields.preset.empty() &&
        (ReadNumber(fields.preset) < monitorpages::kMinPreset || ReadNumber(fields.preset) > monitorpages::kMaxPreset))
        return "Preset pos value must between 1 and 128!";
    if (!fields.windowChosen)
        return "You must select the number of window first!";
    if (fields.cameraId.empty())
        return "Camera id can't be empty!";
    if (ReadNumber(fields.stay) < monitorpages::kMinStay || ReadNumber(fields.stay) > monitorpages::kMaxStay)
        return "The stay time should be between 10 seconds and 12 hours!";
    if (!fields.streamChosen)
        return "Please select a stream type!";
    return {};
}

TaskName CheckTaskName(const std::string& typed)
{
    TaskName result;
    if (typed.empty()) {
        result.message = "Task name can't be empty!";
        return result;
    }
    result.name = monitorpages::Trimmed(typed);
    // The length is in bytes after trimming, so 63 pass and 64 do not. A name that is too long is
    // still returned beside its message.
    if (result.name.empty())
        result.message = "The empty name is not allowed!";
    else if (result.name.size() >= static_cast<size_t>(monitorpages::kMaxNameBytes))
        result.message = "The name should be less than 64!";
    return result;
}

std::string RowLimitText(bool onAllWindowsTab)
{
    return onAllWindowsTab ? "The window%d has reached the upper limit 50"
                           : "This window has reached the upper limit 50";
}

}  // namespace monitortaskrules
