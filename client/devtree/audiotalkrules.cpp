/*
 * Turns plain facts about an audio talk, such as its state, the number of ticked devices and what
 * is selected, into captions, enabled flags and messages. Every function works from its arguments
 * alone and keeps no state, so a caller passes current values each time. Checks that return a
 * plain string give an empty one when the action may go ahead, while Step adds a flag that turns
 * its message into a question. Conditions are tested top down, so the first that applies picks the
 * message.
 */
#include "client/devtree/audiotalkrules.h"

namespace audiotalkrules {

StartLook StartLookOf(Talk talk, bool stopRequested, int members, bool waiting)
{
    StartLook look;
    const bool broadcasting = talk == Talk::BroadcastDevice || talk == Talk::BroadcastGroup;
    // A requested stop drops the stop caption and the mark at once, even while talk still holds a
    // broadcast state.
    if (broadcasting && !stopRequested) {
        const bool single = talk == Talk::BroadcastDevice;
        look.text = single ? "StopTalk" : "StopBroadcast";
        look.mark = single ? "Talking..." : "Broadcasting...";
    } else {
        look.text = members > 1 ? "StartBroadcast" : "StartTalk";
    }
    look.enabled = !waiting && members >= 1;
    return look;
}

EditLook EditLookOf(bool editable, bool busy)
{
    return {editable ? "SaveGroup" : "ModifyGroup", !busy, editable};
}

EditLook ShownGroupLook(bool savedGroup, bool broadcasting)
{
    return EditLookOf(!savedGroup && !broadcasting, broadcasting);
}

std::string CheckSaveGroup(bool itemSelected, int members)
{
    if (!itemSelected)
        return "Please select an item!";
    if (members <= 1)
        return "The count of devices should be greater than 1!";
    return {};
}

Rename CheckRename(const std::string& typed, const std::string& shown)
{
    // Equality comes first, so an empty name over an empty label counts as unchanged and gives no
    // message.
    if (typed == shown)
        return {};
    if (typed.empty())
        return {false, "The name can't be empty!"};
    return {true, ""};
}

std::string CheckGroupName(bool takenByAnother)
{
    return takenByAnother ? "The name existed!" : "";
}

Step CheckDelete(bool savedGroup, bool broadcastingItem)
{
    if (!savedGroup)
        return {"Please select an item!"};
    if (broadcastingItem)
        return {"Can't delete broadcasting group!"};
    return {"Sure to delete broadcast group?", true};
}

Step CheckClear(bool broadcasting, int items)
{
    if (broadcasting)
        return {"Please close the the broadcast or talking first!"};
    if (items <= 1)
        return {"Only a new node!"};
    return {"Sure to clear broadcast group?", true};
}

std::string CheckImport(bool broadcasting, bool talking)
{
    return broadcasting || talking ? "Broadcasting or talking! Can't load." : "";
}

std::string CheckStartIdle(Talk talk)
{
    return talk == Talk::Idle ? "" : "Please stop the audio talk firstly!";
}

Start DecideStart(int members, int limit)
{
    Start start;
    start.broadcast = members > 1;
    // With no members the limit is not looked at, so a refusal never comes together with the
    // over-limit question.
    if (members == 0)
        start.refusal = "Please select one device at least!";
    else
        start.askOverLimit = members > limit;
    return start;
}

std::string CloseQuestion(int broadcastMembers)
{
    return broadcastMembers == 1 ? "Would you like to close the talking now?"
                                 : "Would you like to close the broadcast now?";
}

std::string ExportPath(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    // The search starts at the last separator, so only dots in the file name count:
    // "/home/op.d/groups" is searched from index 10, has no dot there and gains ".xml".
    if (path.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
        return path + ".xml";
    return path;
}

}  // namespace audiotalkrules
