/*
 * Answers each question from its arguments alone and keeps no state, so the calls need no order;
 * from the checks and the Cancel question, an empty text means go on without a word.
 */
#include "client/tvwall/matrixtaskeditorrules.h"

namespace matrixtaskeditor {

Look LookOf(Mode mode)
{
    switch (mode) {
        case Mode::New:
            return {"NewMatrixMission", true, true};
        case Mode::Modify:
            return {"ModifyMatrixMission", false, true};
        case Mode::InTime:
            break;
    }
    return {"MapToVMS", true, SaveEnabled(true)};
}

bool SaveEnabled(bool inTime)
{
    return !inTime;
}

WallChange OnWallChosen(int shown, int chosen)
{
    // Equality comes first, so -1 to -1 is Nothing rather than Load, while 1 to -1 is Ask.
    if (chosen == shown)
        return WallChange::Nothing;
    return shown == -1 ? WallChange::Load : WallChange::Ask;
}

std::string CancelQuestion(bool inTime, bool modified)
{
    return !inTime && modified ? "You have changed the mission, do you want to save it?" : "";
}

std::string CheckListDrop(bool offlineSource)
{
    return offlineSource ? "The Device is offline, couldn't to be mapto vms!" : "";
}

std::string CheckCameraDrop(bool windowChosen)
{
    return windowChosen ? "" : "Please select the window!";
}

}  // namespace matrixtaskeditor
