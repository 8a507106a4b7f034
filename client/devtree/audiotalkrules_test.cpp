// The talk and broadcast window's decisions as tables: the start button and the group's mark,
// the group editor's buttons, and each action's checks with their messages and questions.
#include "client/devtree/audiotalkrules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using audiotalkrules::Talk;

// Covers the three inputs that interact: the talk state picks the caption, a requested stop
// overrides it, and waiting or an empty selection disables the button whichever caption it has.
TEST(AudioTalkRules, TheStartButtonFollowsTheTalkAndTheTickedDevices)
{
    const struct {
        Talk talk;
        bool stopRequested;
        int members;
        bool waiting;
        const char* text;
        bool enabled;
        const char* mark;
    } cases[] = {
        {Talk::Idle, false, 0, false, "StartTalk", false, ""},
        {Talk::Idle, false, 1, false, "StartTalk", true, ""},
        {Talk::Idle, false, 2, false, "StartBroadcast", true, ""},
        {Talk::Idle, false, 2, true, "StartBroadcast", false, ""},  // waiting for an answer
        {Talk::Talking, false, 1, false, "StartTalk", true, ""},    // a talk from elsewhere
        {Talk::BroadcastDevice, false, 1, false, "StopTalk", true, "Talking..."},
        {Talk::BroadcastGroup, false, 3, false, "StopBroadcast", true, "Broadcasting..."},
        {Talk::BroadcastGroup, false, 0, false, "StopBroadcast", false, "Broadcasting..."},
        {Talk::BroadcastGroup, true, 3, true, "StartBroadcast", false, ""},  // stop asked for
        {Talk::BroadcastDevice, true, 1, false, "StartTalk", true, ""},
    };
    for (const auto& c : cases) {
        // Rows are told apart in a failure by the enum's number and the member count, so "3/0" is
        // the group broadcast with nothing ticked.
        SCOPED_TRACE(std::to_string(static_cast<int>(c.talk)) + "/" + std::to_string(c.members));
        const audiotalkrules::StartLook look =
            audiotalkrules::StartLookOf(c.talk, c.stopRequested, c.members, c.waiting);
        EXPECT_EQ(look.text, c.text);
        EXPECT_EQ(look.enabled, c.enabled);
        // The look holds std::string and the table holds const char*, so the comparison is by
        // content and "" stands for no mark.
        EXPECT_EQ(look.mark, c.mark);
    }
}

// Runs through all four combinations of the two flags. Only an unsaved group with no broadcast
// running is editable, and the modify button depends on the broadcast flag alone.
TEST(AudioTalkRules, ASavedGroupIsShownReadOnlyAndTheNewNodeEditableUnlessABroadcastRuns)
{
    const struct {
        bool saved;
        bool broadcasting;
        const char* text;
        bool modifyEnabled;
        bool editable;
    } cases[] = {
        {true, false, "ModifyGroup", true, false},
        {true, true, "ModifyGroup", false, false},
        {false, false, "SaveGroup", true, true},
        {false, true, "ModifyGroup", false, false},
    };
    for (const auto& c : cases) {
        const audiotalkrules::EditLook look = audiotalkrules::ShownGroupLook(c.saved, c.broadcasting);
        // The two flags are printed as digits after a failure, so "10" means a saved group with no
        // broadcast.
        EXPECT_EQ(look.modifyText, c.text) << c.saved << c.broadcasting;
        EXPECT_EQ(look.modifyEnabled, c.modifyEnabled) << c.saved << c.broadcasting;
        EXPECT_EQ(look.editable, c.editable) << c.saved << c.broadcasting;
    }
    // EditLookOf is also called directly, because ShownGroupLook never reaches it with a saved
    // group in edit mode; the caption and the tick permission must both follow the editable flag.
    EXPECT_EQ(audiotalkrules::EditLookOf(true, false).modifyText, "SaveGroup");
    EXPECT_TRUE(audiotalkrules::EditLookOf(true, false).editable);
}

TEST(AudioTalkRules, TheGroupEditorsChecks)
{
    // Five devices would be enough, so this shows that the missing selection is reported before
    // the count is considered. The next three lines walk the count across its boundary: 0 and 1
    // are refused, 2 passes.
    EXPECT_EQ(audiotalkrules::CheckSaveGroup(false, 5), "Please select an item!");
    EXPECT_EQ(audiotalkrules::CheckSaveGroup(true, 0), "The count of devices should be greater than 1!");
    EXPECT_EQ(audiotalkrules::CheckSaveGroup(true, 1), "The count of devices should be greater than 1!");
    EXPECT_EQ(audiotalkrules::CheckSaveGroup(true, 2), "");
    EXPECT_EQ(audiotalkrules::CheckGroupName(true), "The name existed!");
    EXPECT_EQ(audiotalkrules::CheckGroupName(false), "");

    // The last row pins the order inside CheckRename: an empty name typed over an empty label is
    // unchanged, not an error. An empty message therefore does not by itself mean that the rename
    // applies; the apply flag has to be read.
    const struct {
        const char* typed;
        const char* shown;
        bool apply;
        const char* message;
    } renames[] = {
        {"Gate", "Gate", false, ""},
        {"", "Gate", false, "The name can't be empty!"},
        {"Yard", "Gate", true, ""},
        {"", "", false, ""},
    };
    for (const auto& c : renames) {
        const audiotalkrules::Rename rename = audiotalkrules::CheckRename(c.typed, c.shown);
        EXPECT_EQ(rename.apply, c.apply) << c.typed << "/" << c.shown;
        EXPECT_EQ(rename.message, c.message) << c.typed << "/" << c.shown;
    }

    // The steps are computed while the table is built, so each row holds a finished result beside
    // its expectation. The rows where two refusals apply, such as CheckDelete(false, true) and
    // CheckClear(true, 1), fix which message wins.
    const struct {
        audiotalkrules::Step step;
        const char* message;
        bool question;
    } steps[] = {
        {audiotalkrules::CheckDelete(false, false), "Please select an item!", false},
        {audiotalkrules::CheckDelete(false, true), "Please select an item!", false},
        {audiotalkrules::CheckDelete(true, true), "Can't delete broadcasting group!", false},
        {audiotalkrules::CheckDelete(true, false), "Sure to delete broadcast group?", true},
        {audiotalkrules::CheckClear(true, 5), "Please close the the broadcast or talking first!", false},
        {audiotalkrules::CheckClear(true, 1), "Please close the the broadcast or talking first!", false},
        {audiotalkrules::CheckClear(false, 1), "Only a new node!", false},
        {audiotalkrules::CheckClear(false, 2), "Sure to clear broadcast group?", true},
    };
    for (const auto& c : steps) {
        EXPECT_EQ(c.step.message, c.message);
        EXPECT_EQ(c.step.question, c.question) << c.message;
        // Every step in the table carries a message, so being refused is exactly the opposite of
        // being a question here. A step with an empty message would be neither.
        EXPECT_EQ(c.step.Refused(), !c.question) << c.message;
    }
}

TEST(AudioTalkRules, StartingAndLoadingNeedTheTalkIdle)
{
    EXPECT_EQ(audiotalkrules::CheckStartIdle(Talk::Idle), "");
    // Every state but Idle blocks a start, including a talk that was begun elsewhere.
    for (Talk talk : {Talk::Talking, Talk::BroadcastDevice, Talk::BroadcastGroup})
        EXPECT_EQ(audiotalkrules::CheckStartIdle(talk), "Please stop the audio talk firstly!");
    EXPECT_EQ(audiotalkrules::CheckImport(false, false), "");
    EXPECT_EQ(audiotalkrules::CheckImport(true, false), "Broadcasting or talking! Can't load.");
    EXPECT_EQ(audiotalkrules::CheckImport(false, true), "Broadcasting or talking! Can't load.");

    // The limit is inclusive: 20 of 20 starts without asking and 21 of 20 asks. The last two rows
    // show that asking and broadcasting are decided separately, since one member over a limit of 0
    // asks and is still a talk.
    const struct {
        int members;
        int limit;
        const char* refusal;
        bool ask;
        bool broadcast;
    } starts[] = {
        {0, 20, "Please select one device at least!", false, false},
        {1, 20, "", false, false},  // one member is a talk
        {2, 20, "", false, true},
        {20, 20, "", false, true},
        {21, 20, "", true, true},
        {2, 1, "", true, true},
        {1, 0, "", true, false},
    };
    for (const auto& c : starts) {
        const audiotalkrules::Start start = audiotalkrules::DecideStart(c.members, c.limit);
        // Members and limit are printed together because several rows share the same limit of 20.
        EXPECT_EQ(start.refusal, c.refusal) << c.members << "/" << c.limit;
        EXPECT_EQ(start.askOverLimit, c.ask) << c.members << "/" << c.limit;
        EXPECT_EQ(start.broadcast, c.broadcast) << c.members << "/" << c.limit;
    }
    EXPECT_EQ(audiotalkrules::CloseQuestion(1), "Would you like to close the talking now?");
    EXPECT_EQ(audiotalkrules::CloseQuestion(2), "Would you like to close the broadcast now?");
    // Only a count of exactly 1 gives the talking text, so zero members falls to the broadcast
    // wording.
    EXPECT_EQ(audiotalkrules::CloseQuestion(0), "Would you like to close the broadcast now?");
}

TEST(AudioTalkRules, AnExportedFileGetsXmlWhenItsNameHasNoDot)
{
    // Both separators are covered, whatever platform the test runs on. Any dot in the name counts,
    // so another extension is kept and even the trailing dot of "groups." prevents the addition.
    const struct {
        const char* path;
        const char* saved;
    } cases[] = {
        {"/home/op/groups", "/home/op/groups.xml"},
        {"/home/op/groups.xml", "/home/op/groups.xml"},
        {"/home/op/groups.txt", "/home/op/groups.txt"},
        {"/home/op.d/groups", "/home/op.d/groups.xml"},  // a dot in a folder is no extension
        {"C:\\op.d\\groups", "C:\\op.d\\groups.xml"},
        {"groups", "groups.xml"},
        {"groups.", "groups."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(audiotalkrules::ExportPath(c.path), c.saved);
}

}  // namespace
