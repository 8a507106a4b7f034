// The TV-wall task editor's decisions beside its model (CMatrixTaskModel): how the editor reads in
// each of its modes, the questions before a wall is changed or the editor closed, and the checks
// before a tree node is dropped on the item list. Texts are untranslated; the editor translates
// them. Plain data, any thread.
#pragma once

#include <string>

namespace matrixtaskeditor {

// A new task, a stored task modified, or the live view mapped to the wall ("MapToVMS", in time).
enum class Mode { New, Modify, InTime };
struct Look {
    std::string title;
    bool nameEditable = true;
    bool saveEnabled = true;
};
Look LookOf(Mode mode);
// The in-time box switched: Save is for the tasks kept, not for what goes to the wall at once.
bool SaveEnabled(bool inTime);

// Another wall chosen in the wall box (indexes; -1 none).
enum class WallChange {
    Nothing,  // the same wall
    Load,     // no wall was shown yet
    Ask,      // "Are you sure to drop the current config?": yes loads, no keeps the shown wall
};
WallChange OnWallChosen(int shown, int chosen);
inline constexpr const char* kDropConfigQuestion = "Are you sure to drop the current config?";

// Cancel: a changed task outside the in-time mode asks whether to save it; empty: no question.
std::string CancelQuestion(bool inTime, bool modified);

// A drop on the item list: the source offline in the in-time mode, then a camera without a
// window to go to, are refused.
std::string CheckListDrop(bool offlineSource);
std::string CheckCameraDrop(bool windowChosen);

}  // namespace matrixtaskeditor
