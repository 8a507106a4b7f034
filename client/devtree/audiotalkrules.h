// The talk and broadcast window's decisions without its windows: the start button and the mark of
// the broadcasting group, the group editor's buttons, and the checks before each action with the
// message each gives (a refusal, or a question whose yes goes on). Texts are untranslated; the
// window translates them. Plain data, any thread.
#pragma once

#include <string>

namespace audiotalkrules {

// The talk handler's state as the window sees it.
enum class Talk {
    Idle,
    Talking,  // a talk started elsewhere (the device tree, the live grid, the alarm video window)
    BroadcastDevice,
    BroadcastGroup,
};

struct StartLook {
    std::string text;
    bool enabled = false;
    std::string mark;  // shown after the broadcasting group's name; empty: none
};
// waiting: a start or stop is waiting for its answer; members: the devices ticked.
StartLook StartLookOf(Talk talk, bool stopRequested, int members, bool waiting);

struct EditLook {
    std::string modifyText;
    bool modifyEnabled = true;
    bool editable = false;  // the device tree and "select all" take ticks
};
EditLook EditLookOf(bool editable, bool busy);
// The look of a group shown: a saved group is read-only; the new group's node is editable unless a
// broadcast runs; either way the modify button waits while one runs.
EditLook ShownGroupLook(bool savedGroup, bool broadcasting);

// A refusal (message, nothing done) or a question (ask it; go on only on yes).
struct Step {
    std::string message;
    bool question = false;
    bool Refused() const { return !message.empty() && !question; }
};

// Saving the ticks as a group: an item selected and more than one device.
std::string CheckSaveGroup(bool itemSelected, int members);
// A name typed over a group's label (unchanged: nothing to do, no message).
struct Rename {
    bool apply = false;
    std::string message;
};
Rename CheckRename(const std::string& typed, const std::string& shown);
// A name for a group: none other may have it.
std::string CheckGroupName(bool takenByAnother);
// Deleting the selected item: a saved group that is not the broadcasting one; asks first.
Step CheckDelete(bool savedGroup, bool broadcastingItem);
// Clearing every group: nothing runs and there is a group besides the new node; asks first.
Step CheckClear(bool broadcasting, int items);
// Loading a groups file: neither a broadcast nor a talk runs.
std::string CheckImport(bool broadcasting, bool talking);

// The start button while nothing is broadcast (a broadcast is stopped without checks).
std::string CheckStartIdle(Talk talk);
struct Start {
    std::string refusal;
    bool askOverLimit = false;  // "Broadcast over <limit> device must make quality influence, ..."
    bool broadcast = false;     // more than one member; one is a talk
};
// The ticked devices against the broadcast limit: none is refused, over the limit asks.
Start DecideStart(int members, int limit);

// Closing while a broadcast runs asks, by the broadcast group's members.
std::string CloseQuestion(int broadcastMembers);

// An exported file's path: ".xml" added when its name has no dot.
std::string ExportPath(const std::string& path);

}  // namespace audiotalkrules
