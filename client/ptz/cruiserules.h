// The rules of the cruise and preset dialogs without their windows: the texts the operator is
// shown for each input, the preset combo's "%d  %s" items, the points a cruise list shows, and
// the preset list after a preset answer. The dialogs call these; tests check them as tables.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "logic/core/logicmessage.h"
#include "protocol/clientops/presetpoint.h"

class PtzCruise;

namespace ptzrules {

inline constexpr int kMinStay = 3;
inline constexpr int kMaxStay = 6000;
inline constexpr int kMinNumber = 1;  // cruise and preset numbers
inline constexpr int kMaxNumber = 128;
inline constexpr int kMaxNameChars = 15;

// The integer at the start of a text as the dialogs read edit texts (leading digits, 0 without).
int LeadingInt(const std::string& text);
// The number of a "%d  %s" item: the integer value of its first three characters.
int ItemNumber(const std::string& item);
// The name of such an item: its text after the first three characters.
std::string ItemName(const std::string& item);
// "%d  %s" of a number and a name.
std::string MakeItem(int number, const std::string& name);
// The text cut to at most maxBytes, where a character begins.
std::string CutAtCharacter(const std::string& text, size_t maxBytes);
// The characters (not bytes) of a UTF-8 text.
int CharCount(const std::string& text);

// A point the editor is to add (preset text, stay text, the preset box's items): empty when it
// may be added, else the message shown.
std::string CheckPoint(const std::string& presetText, const std::string& stayText,
                       const std::vector<std::string>& items);

// What is wrong with a cruise the editor is to save, in the order the editor checks: empty when
// nothing. numberText is the number edit's text; name the name edit's text.
std::string CheckCruise(const std::string& numberText, const std::string& name, int pointCount);

// The number and name of a preset the preset dialog is to set: empty when they may be set.
std::string CheckPreset(const std::string& numberText, const std::string& name);

// The text of a failed cruise save's result: 4 the document could not be written, other codes
// any other failure; empty for 0.
std::string SaveFailureText(int32_t result);

// One row of a cruise's point list: "%d  " of the preset number, the preset's name, "%d" stay.
struct PointRow {
    std::string number;
    std::string name;
    std::string stay;
};
// The rows a cruise list shows for a cruise's points, looked up in the panel's preset items. A
// point whose preset is not among them is skipped while the cruise runs; otherwise, when the
// items are this camera's (presetsLoaded), it is removed from the cruise (the removal reaches
// the server with the next save); when they are not known to be, it is shown with its number
// and an empty name and kept. Returns true when the cruise was changed.
bool CruisePointRows(PtzCruise& cruise, const std::vector<std::string>& presetItems, bool running, bool presetsLoaded,
                     std::vector<PointRow>* rows);

// The preset list after a successful preset answer to the request: delete (slot 2 = 3) erases
// the preset; a new preset (slots 7-8 = 1) is inserted or replaces the entry with the request's
// name (text 1, at most 31 bytes); otherwise an existing entry takes that name (an empty one
// from the serial keyboard, which sends no name). The preset combo's items in number order.
void ApplyPresetAnswer(std::map<int32_t, PRESET_POINT>& presets, const LOGIC_COMMAND& request);
std::vector<std::string> PresetItems(const std::map<int32_t, PRESET_POINT>& presets);

}  // namespace ptzrules
