// The TV-wall task editor's decisions as tables: its look in each mode, the wall box's question,
// Cancel's question and the refusals of drops.
#include "client/tvwall/matrixtaskeditorrules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using matrixtaskeditor::Mode;
using matrixtaskeditor::WallChange;

TEST(MatrixTaskEditorRules, EachModeHasItsTitleNameBoxAndSave)
{
    // The rows cover all three modes; only Modify locks the name and only InTime turns saving off.
    const struct {
        Mode mode;
        const char* title;
        bool nameEditable;
        bool saveEnabled;
    } cases[] = {
        {Mode::New, "NewMatrixMission", true, true},
        {Mode::Modify, "ModifyMatrixMission", false, true},
        {Mode::InTime, "MapToVMS", true, false},
    };
    for (const auto& c : cases) {
        const matrixtaskeditor::Look look = matrixtaskeditor::LookOf(c.mode);
        // The title is a std::string compared with a C string, so the text is compared and not the
        // pointers. The later checks print the title to tell which row failed.
        EXPECT_EQ(look.title, c.title);
        EXPECT_EQ(look.nameEditable, c.nameEditable) << c.title;
        EXPECT_EQ(look.saveEnabled, c.saveEnabled) << c.title;
    }
    // SaveEnabled is also checked by itself, as LookOf calls it only for InTime and sets a plain
    // true for the other modes.
    EXPECT_TRUE(matrixtaskeditor::SaveEnabled(false));
    EXPECT_FALSE(matrixtaskeditor::SaveEnabled(true));
}

TEST(MatrixTaskEditorRules, AnotherWallAsksOnlyWhenOneIsShown)
{
    // The first row holds the order of the tests inside OnWallChosen: -1 to -1 must be Nothing.
    // The last one shows that leaving a shown wall for none still asks.
    const struct {
        int shown;
        int chosen;
        WallChange change;
    } cases[] = {
        {-1, -1, WallChange::Nothing}, {0, 0, WallChange::Nothing}, {-1, 0, WallChange::Load},
        {-1, 2, WallChange::Load},     {0, 1, WallChange::Ask},     {1, -1, WallChange::Ask},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matrixtaskeditor::OnWallChosen(c.shown, c.chosen), c.change) << c.shown << ">" << c.chosen;
}

TEST(MatrixTaskEditorRules, CancelAsksOnlyAfterAChangeOutsideTheInTimeMode)
{
    // All four pairs of flags are tried; just one of them gives a question.
    EXPECT_EQ(matrixtaskeditor::CancelQuestion(false, true), "You have changed the mission, do you want to save it?");
    EXPECT_EQ(matrixtaskeditor::CancelQuestion(false, false), "");
    EXPECT_EQ(matrixtaskeditor::CancelQuestion(true, true), "");
    EXPECT_EQ(matrixtaskeditor::CancelQuestion(true, false), "");
}

TEST(MatrixTaskEditorRules, DropsRefusedForAnOfflineSourceOrNoWindow)
{
    EXPECT_EQ(matrixtaskeditor::CheckListDrop(true), "The Device is offline, couldn't to be mapto vms!");
    EXPECT_EQ(matrixtaskeditor::CheckListDrop(false), "");
    EXPECT_EQ(matrixtaskeditor::CheckCameraDrop(false), "Please select the window!");
    EXPECT_EQ(matrixtaskeditor::CheckCameraDrop(true), "");
}

}  // namespace
