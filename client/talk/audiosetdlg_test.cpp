// The audio settings before a talk: the setting decides between the device's own format and the
// dialog; the dialog's tables, its preselection of the last choice and what its OK hands on.
#include "client/talk/audiosetdlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <functional>

#include "client/services/bartestsupport.h"
#include "platform/win/profile.h"

namespace {

using qel::bars::testing::ProgramFolder;

// The defaults differ from what the tests expect; channel starts at -2 because -1 is a target that
// a test really passes.
struct Started {
    std::string deviceId;
    int format = -1, rate = -1, width = -1, byChannel = -1, channel = -2;
    bool automatic = false;
};

// Replaces both starters with recorders, so a test reads the requests from the started list and
// needs no talk handler. The shared values are reset at both ends because they outlive each dialog
// and would carry one test's choice into the next.
struct AudioSetFixture {
    ProgramFolder folder;
    std::vector<Started> started;

    explicit AudioSetFixture(const std::string& settings) : folder(settings)
    {
        CAudioSetDlg::ResetSharedValues();
        CAudioSetDlg::Starter starter;
        starter.automatic = [this](const std::string& id, int byChannel, int channel) {
            // The automatic starter receives no format, so the three format fields are recorded as
            // -1.
            started.push_back({id, -1, -1, -1, byChannel, channel, true});
        };
        starter.chosen = [this](const std::string& id, int format, int rate, int width, int byChannel, int channel) {
            started.push_back({id, format, rate, width, byChannel, channel, false});
        };
        CAudioSetDlg::SetStarter(starter);
    }
    ~AudioSetFixture()
    {
        // The recorders hold a pointer to this fixture and must be gone before it is.
        // ResetSharedValues keeps the starter, so the empty one has to be set explicitly.
        CAudioSetDlg::SetStarter({});
        CAudioSetDlg::ResetSharedValues();
    }
    // Runs the talk start; act is given the dialog when it shows (OK or Cancel is its business).
    bool Start(const std::string& id, std::function<void(CAudioSetDlg&)> act)
    {
        act_ = std::move(act);
        polls_ = 0;
        polling_ = true;
        // Queued before the dialog starts, because DoModal does not return until the dialog
        // closes; the timer fires inside the dialog's own event loop.
        QTimer::singleShot(10, &context_, [this] { Poll(); });
        CAudioSetDlg dialog(folder.Context());
        const bool started = dialog.SetDeviceId(id) && dialog.StartTalk();
        // After an automatic start no dialog has shown and a poll may still be pending; clearing
        // the flag makes it return without calling act.
        polling_ = false;
        return started;
    }
    void Poll()
    {
        if (!polling_)
            return;
        // The cast gives null while no modal widget is up or when another kind of window is, and
        // the poll is queued again. With 10 ms between them, 6000 polls give up after about a
        // minute.
        if (auto* dlg = dynamic_cast<CAudioSetDlg*>(CWnd::FromWidget(QApplication::activeModalWidget())))
            act_(*dlg);
        else if (++polls_ < 6000)
            QTimer::singleShot(10, &context_, [this] { Poll(); });
    }

    QObject context_;  // pending polls go with the fixture
    std::function<void(CAudioSetDlg&)> act_;
    int polls_ = 0;
    bool polling_ = false;
};

std::string SelectedText(CSkinCbx& combo)
{
    std::string text;
    combo.GetLBText(combo.GetCurSel(), text);
    return text;
}

// Selects by the code in the item data, so the tests do not depend on row positions. A code that
// is not in the combo leaves the selection as it was.
void Choose(CSkinCbx& combo, int code)
{
    for (int i = 0; i < combo.GetCount(); ++i)
        if (static_cast<int>(combo.GetItemData(i)) == code)
            combo.SetCurSel(i);
}

TEST(AudioSettings, WithoutTheKeyTheTalkStartsAtOnceWithTheDevicesFormat)
{
    // Empty settings leave the key absent, which reads as 1: the device's own format.
    AudioSetFixture f("");
    CAudioSetDlg::SetTalkTarget(1, 3);
    bool shown = false;
    EXPECT_TRUE(f.Start("svr-1", [&](CAudioSetDlg& dlg) {
        shown = true;
        // Not expected to run; if the dialog did show, the cancel would close it and the test
        // would fail instead of hanging.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }));
    EXPECT_FALSE(shown);
    ASSERT_EQ(f.started.size(), 1u);
    EXPECT_TRUE(f.started[0].automatic);
    EXPECT_EQ(f.started[0].deviceId, "svr-1");
    EXPECT_EQ(f.started[0].byChannel, 1);
    EXPECT_EQ(f.started[0].channel, 3);
    // An empty device id starts nothing.
    EXPECT_FALSE(f.Start("", [](CAudioSetDlg&) {}));
    EXPECT_EQ(f.started.size(), 1u);
}

TEST(AudioSettings, TheSecondOpeningPreselectsTheFirstChoiceAndCancelStartsNothing)
{
    AudioSetFixture f("[LocalSet]\nAutoAudioFormat=0\n");
    EXPECT_FALSE(CAudioSetDlg::IsAutoAudioFormat(f.folder.Context()));
    CAudioSetDlg::SetTalkTarget(0, -1);
    std::vector<std::string> firstTexts, secondTexts;
    std::vector<std::string> formatOrder;
    EXPECT_TRUE(f.Start("ipc-7", [&](CAudioSetDlg& dlg) {
        for (int i = 0; i < dlg.FormatCombo().GetCount(); ++i) {
            std::string text;
            dlg.FormatCombo().GetLBText(i, text);
            formatOrder.push_back(text);
        }
        firstTexts = {SelectedText(dlg.FormatCombo()), SelectedText(dlg.WidthCombo()), SelectedText(dlg.RateCombo())};
        // Format and width move away from their first rows, and the three codes all differ, so a
        // mix-up between rate and width on the way to the starter would show.
        Choose(dlg.FormatCombo(), 2);
        Choose(dlg.WidthCombo(), 16);
        Choose(dlg.RateCombo(), 8000);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }));
    EXPECT_EQ(formatOrder, (std::vector<std::string>{"PCM", "G711a", "AMR", "G711u", "G726", "G722"}));
    // No choice has been stored yet, so each combo opens on its first row.
    EXPECT_EQ(firstTexts, (std::vector<std::string>{"PCM", "8bits", "8K"}));
    ASSERT_EQ(f.started.size(), 1u);
    EXPECT_FALSE(f.started[0].automatic);
    EXPECT_EQ(f.started[0].deviceId, "ipc-7");
    EXPECT_EQ(f.started[0].format, 2);
    EXPECT_EQ(f.started[0].rate, 8000);
    EXPECT_EQ(f.started[0].width, 16);
    EXPECT_EQ(f.started[0].byChannel, 0);

    // Start builds a new dialog object, so the texts seen here can only come from the shared
    // record. Format 101 is selected and then cancelled to show that a selection without OK is not
    // kept.
    EXPECT_FALSE(f.Start("ipc-7", [&](CAudioSetDlg& dlg) {
        secondTexts = {SelectedText(dlg.FormatCombo()), SelectedText(dlg.WidthCombo()), SelectedText(dlg.RateCombo())};
        Choose(dlg.FormatCombo(), 101);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }));
    EXPECT_EQ(secondTexts, (std::vector<std::string>{"G711a", "16bits", "8K"}));
    EXPECT_EQ(f.started.size(), 1u);
    EXPECT_EQ(CAudioSetDlg::LastFormat(), 2) << "a cancel keeps the last choice";
}

TEST(AudioSettings, TheTalkCommandsEntryGivesTheTargetAndRefusesAnEmptyDevice)
{
    AudioSetFixture f("");
    EXPECT_FALSE(StartTalkThroughAudioSettings(f.folder.Context(), "", true, 1, nullptr));
    EXPECT_TRUE(f.started.empty());
    // The setting is on by default here, so both calls start without a dialog and need no polling.
    EXPECT_TRUE(StartTalkThroughAudioSettings(f.folder.Context(), "svr-1", true, 1, nullptr));
    EXPECT_TRUE(StartTalkThroughAudioSettings(f.folder.Context(), "ipc-1", false, -1, nullptr));
    ASSERT_EQ(f.started.size(), 2u);
    EXPECT_EQ(f.started[0].deviceId, "svr-1");
    EXPECT_EQ(f.started[0].byChannel, 1);
    EXPECT_EQ(f.started[0].channel, 1);
    // A false byChannel arrives as 0, and the channel of -1 is passed on unchanged.
    EXPECT_EQ(f.started[1].byChannel, 0);
    EXPECT_EQ(f.started[1].channel, -1);
}

TEST(AudioSettings, TheSetterWritesOnlyAChange)
{
    AudioSetFixture f("[LocalSet]\nAutoAudioFormat=1\n");
    auto key = [&] { return qel::profile::ReadString(f.folder.Settings(), "LocalSet", "AutoAudioFormat"); };
    // "01" reads as 1 but is different text, so a needless write would show up as "1". The fixture
    // has just reset the setting to unread, so the setter below loads this value first.
    WritePrivateProfileString("LocalSet", "AutoAudioFormat", "01", f.folder.Settings().c_str());
    CAudioSetDlg::SetAutoAudioFormat(f.folder.Context(), 1);
    EXPECT_EQ(key(), "01") << "the same value writes nothing";
    CAudioSetDlg::SetAutoAudioFormat(f.folder.Context(), 0);
    EXPECT_EQ(key(), "0");
    // The getter answers from the shared record, so this checks that the setter changed the value
    // in memory as well as in the file.
    EXPECT_FALSE(CAudioSetDlg::IsAutoAudioFormat(f.folder.Context()));
    CAudioSetDlg::SetAutoAudioFormat(f.folder.Context(), 1);
    EXPECT_EQ(key(), "1");
    EXPECT_TRUE(CAudioSetDlg::IsAutoAudioFormat(f.folder.Context()));
}

}  // namespace
