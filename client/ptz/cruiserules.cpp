/*
 * Holds the rules for PTZ preset and cruise data apart from any window: number parsing, input
 * checks, list items and updates after an answer. A preset list item is one string with its number
 * in front, which MakeItem builds and ItemNumber and ItemName read back by splitting after the
 * third byte. The Check functions return the message to show, or an empty string when the input
 * passes. CruisePointRows may delete points from the cruise it is given, and ApplyPresetAnswer
 * edits the caller's preset map.
 */
#include "client/ptz/cruiserules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "logic/core/logicmessage.h"
#include "logic/core/records/ptzrecords.h"
#include "model/documents/xmlcruiseconfigparser.h"

namespace ptzrules {

// Skips blanks, takes one optional sign and reads digits up to the first other character: " -12x"
// gives -12, while "abc" and an empty string give 0. Larger values are clamped to plus or minus
// 2147483647, so a range check after it still rejects them.
int LeadingInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    // Digits past ten cannot change an int's answer to a range check beyond saturating.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value < 100000000000LL ? value * 10 + (text[i] - '0') : value;
    if (negative)
        value = -value;
    if (value > 0x7FFFFFFF)
        return 0x7FFFFFFF;
    if (value < -0x7FFFFFFF)
        return -0x7FFFFFFF;
    return static_cast<int>(value);
}

// Three bytes are enough for numbers up to 128, and the blank after a shorter number ends the
// parse: "7  Gate" gives 7.
int ItemNumber(const std::string& item)
{
    return LeadingInt(item.substr(0, 3));
}

std::string ItemName(const std::string& item)
{
    return item.size() > 3 ? item.substr(3) : std::string();
}

std::string MakeItem(int number, const std::string& name)
{
    char head[16];
    std::snprintf(head, sizeof(head), "%d  ", number);
    return head + name;
}

// Cuts UTF-8 text to at most maxBytes without splitting a character. For the bytes 61 C3 A9 and a
// limit of 2, C3 announces two bytes but only one fits, so the result is 61 alone; with a limit of
// 3 all is kept.
std::string CutAtCharacter(const std::string& text, size_t maxBytes)
{
    size_t end = std::min(text.size(), maxBytes);
    // Back off to the start of the last character and keep it only when it is whole.
    size_t start = end;
    // A UTF-8 character has at most three continuation bytes, so the search for its lead byte
    // stops after three steps.
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80 && end - start < 3)
        --start;
    if (start > 0) {
        const auto lead = static_cast<unsigned char>(text[start - 1]);
        size_t length = 1;
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        if (lead >= 0x80 && (start - 1) + length > end)
            end = start - 1;
        else if (lead < 0x80 && start != end)
            end = start;  // stray continuation bytes after a plain character
    } else if (start != end) {
        // Only continuation bytes precede the cut, so there is no whole character to keep.
        end = 0;
    }
    return text.substr(0, end);
}

// Continuation bytes are left out, so the three bytes 61 C3 A9 count as 2.
int CharCount(const std::string& text)
{
    int n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string CheckPoint(const std::string& presetText, const std::string& stayText,
                       const std::vector<std::string>& items)
{
    if (presetText.empty() || stayText.empty())
        return "Please input the No. and interval completely!";
    const int stay = LeadingInt(stayText);
    if (stay < kMinStay || stay > kMaxStay)
        return "The interval must be selected between 3 and 6000!";
    // The text must equal a whole list item, number and name together; a bare number typed in does
    // not match.
    for (const std::string& item : items)
        if (item == presetText)
            return {};
    return "Input error for this point!";
}

std::string CheckCruise(const std::string& numberText, const std::string& name, int pointCount)
{
    // The number and name follow the preset rules: the document travels to the server as one form
    // value, which an "&" in the name would cut.
    std::string problem = CheckPreset(numberText, name);
    // The point count is looked at only after number and name pass, so one message is shown at a
    // time.
    if (problem.empty() && pointCount < 2)
        problem = "Please insert two preset points at least!";
    return problem;
}

std::string CheckPreset(const std::string& numberText, const std::string& name)
{
    if (numberText.empty())
        return "Please enter an integer between 1 and 128!";
    // Text without digits reads as 0 and gets the same message as a number out of range.
    const int number = LeadingInt(numberText);
    if (number < kMinNumber || number > kMaxNumber)
        return "Please enter an integer between 1 and 128!";
    if (name.empty())
        return "Please input the No. and Name completely!";
    // A preset's name reaches the device's server as the form value "filename", which an "&"
    // would cut.
    if (name.find('&') != std::string::npos)
        return "The name can't include char of '&'!";
    return {};
}

std::string SaveFailureText(int32_t result)
{
    if (result == LR_OK)
        return {};
    return result == LR_ENCODE_FAILED ? "Failed to serialize this cruise's data!" : "Failed to save this cruise!";
}

// A point whose preset is not in the list has three outcomes: left out of the rows while running,
// deleted once the presets are loaded, or shown with an empty name before that. The result is true
// only when points were deleted, which tells the caller that the cruise has changed.
bool CruisePointRows(PtzCruise& cruise, const std::vector<std::string>& presetItems, bool running, bool presetsLoaded,
                     std::vector<PointRow>* rows)
{
    rows->clear();
    std::vector<int32_t> missing;
    for (PtzCruisePoint* point = cruise.GetFirstPoint(); point != nullptr; point = cruise.GetNextPoint()) {
        const std::string* found = nullptr;
        for (const std::string& item : presetItems) {
            if (ItemNumber(item) == point->code) {
                found = &item;
                break;
            }
        }
        char number[16];
        char stay[16];
        std::snprintf(number, sizeof(number), "%d  ", point->code);
        std::snprintf(stay, sizeof(stay), "%d", point->stay);
        if (found != nullptr) {
            rows->push_back({number, ItemName(*found), stay});
        } else if (running) {
            continue;
        } else if (presetsLoaded) {
            missing.push_back(point->id);
        } else {
            // The preset list is not this camera's yet (or its query failed): pruning now would
            // drop points the camera still has.
            rows->push_back({number, std::string(), stay});
        }
    }
    // Deletion waits until the walk is over, because removing points during it could upset
    // GetNextPoint.
    for (int32_t id : missing)
        cruise.DeletePoint(id);
    return !missing.empty();
}

void ApplyPresetAnswer(std::map<int32_t, PRESET_POINT>& presets, const LOGIC_COMMAND& request)
{
    const auto asked = records::PtzPreset::Read(request);
    const int32_t number = asked.preset;
    if (asked.operation == 3) {
        presets.erase(number);
        return;
    }
    const int64_t change = asked.change;
    // The cut bounds both copies below to 31 bytes and never leaves half a character at the end.
    const std::string name = CutAtCharacter(asked.name, 31);
    // A change of 1 stores a fresh entry, replacing one with the same number. Other values only
    // rename an existing entry, and an unknown number is ignored.
    if (change == 1) {
        PRESET_POINT point{};
        point.point = static_cast<uint8_t>(number);
        std::memcpy(point.name, name.data(), name.size());
        presets[number] = point;
        return;
    }
    auto it = presets.find(number);
    if (it != presets.end()) {
        // Clearing first removes the old tail: writing "Gate" over "Entrance" would otherwise
        // leave "Gateance".
        std::memset(it->second.name, 0, sizeof(it->second.name));
        std::memcpy(it->second.name, name.data(), name.size());
    }
}

std::vector<std::string> PresetItems(const std::map<int32_t, PRESET_POINT>& presets)
{
    std::vector<std::string> items;
    for (const auto& entry : presets) {
        const PRESET_POINT& p = entry.second;
        // strnlen stops at the end of the array, so a name that fills it without a terminator is
        // not read past. The map's order makes the items ascend by key.
        items.push_back(MakeItem(p.point, std::string(p.name, strnlen(p.name, sizeof(p.name)))));
    }
    return items;
}

}  // namespace ptzrules
