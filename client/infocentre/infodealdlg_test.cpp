// The alarm handling dialogs over a recording command path, with the CMS's answer given to the
// reply from another thread as the logic thread gives it: the request's bytes, semicolons, an
// empty suggestion, no room left, a second handling, the time-out, a refusal, both modes of both
// dialogs and one wait for several requests.
#include "client/infocentre/infodealdlg.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "client/infocentre/multiconfirmdlg.h"
#include "client/services/servicestesting.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/cmsrecords.h"
#include "ui/toolkit/editimage.h"
#include "ui/toolkit/testlayout.h"

using qel::mainwnd::testing::ScriptedBoxes;

namespace {

// The handling time and the alarm time below are fixed and lie 1000 seconds apart, so a request
// that carried one in place of the other would fail the comparisons.
constexpr int64_t kNow = 1700000000;  // 2023-11-14 22:13:20 UTC
constexpr int64_t kAlarmTime = 1699999000;
// The expected line with an empty suggestion is 62 characters long, and the length sums in the
// tests build on that. The dialogs write the handling time as local time, so this text matches
// only where the process's local time is UTC.
const char* const kLine = "Operator:admin(127.0.0.1);Suggestion:%s;Time:2023-11-14 22:13:20";

std::string LineOf(const std::string& suggestion)
{
    // The longest suggestion used here has 400 characters, which makes a line of 462 and still
    // fits. A suggestion over 449 would be cut without notice, and the expected text would then be
    // wrong.
    char text[512];
    std::snprintf(text, sizeof text, kLine, suggestion.c_str());
    return text;
}

// The command path: keeps every request and answers each sending, from another thread, with the
// result set (none when answer is false).
struct Fixture {
    // The answering thread uses the reply, the result and the text, so they have to outlive it.
    // The dialogs also hold callbacks that point into this object, so a test declares its fixture
    // before its dialog.
    CInfoDealReply reply;
    std::vector<LOGIC_COMMAND> sent;
    std::vector<std::string> infoLines;
    bool answer = true;
    int result = 0;
    std::string text = "refused by the server";
    std::vector<std::thread> answerers;

    ~Fixture()
    {
        // Joining here, before any member is destroyed, keeps the thread from signalling a dead
        // reply. A std::thread destroyed while still joinable would also end the process.
        for (std::thread& t : answerers)
            t.join();
    }
    // The long default keeps a slow machine from running into the time-out by chance; the time-out
    // tests pass 50 instead. No translator is set, so the dialogs show their texts as they are.
    InfoDealServices Services(uint32_t timeoutMs = 20000)
    {
        InfoDealServices s;
        s.sendCommand = [this](LOGIC_COMMAND& command) {
            sent.push_back(command);
            // Only the first command of a fixture starts an answer, so several requests share one.
            // The thread starts inside the send, which means the answer may arrive before the
            // dialog waits, or while it is still sending further requests. The result and text
            // must be set before the dialog runs.
            if (answer && answerers.empty())
                answerers.emplace_back([this] { reply.Signal(result, text); });
            return 0;
        };
        s.operatorText = [] { return std::string("admin(127.0.0.1)"); };
        s.addInfoText = [this](const std::string& line) { infoLines.push_back(line); };
        s.now = [] { return kNow; };
        s.timeoutMs = timeoutMs;
        return s;
    }
};

// A record not handled yet: the handled mark and the last suggestion keep their defaults, which
// the failure tests expect to find unchanged. The handled length starts at 20 rather than 0, so a
// test can tell adding to it from overwriting it.
INFO_RECORD Record(int32_t type = 3)
{
    INFO_RECORD r;
    r.id = 7;
    r.time = kAlarmTime;
    r.type = type;
    r.kind = 1;
    r.detached = 0;
    std::strcpy(r.deviceId, "dev1_1");
    r.channel = 5;
    r.handledTextLength = 20;
    return r;
}

// Runs the dialog, typing the suggestion and pressing OK once it is up; then() runs after.
template <typename Dialog>
intptr_t RunWith(Dialog& dialog, const std::string& suggestion, UINT okId, std::function<void()> then = {})
{
    // DoModal blocks, so the input has to be queued before it; the timer fires once the modal loop
    // runs. SendMessage returns only after the click is handled, including the wait for the
    // answer. The click must end the dialog, otherwise DoModal never returns; tests where the
    // dialog stays open queue their own steps and finish with cancel.
    QTimer::singleShot(0, [&dialog, suggestion, okId, then] {
        dialog.SuggestionEdit().SetWindowText(suggestion);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(okId, BN_CLICKED), 0);
        if (then)
            then();
    });
    return dialog.DoModal();
}

std::string Text(CWnd& wnd)
{
    std::string text;
    wnd.GetWindowText(text);
    return text;
}

TEST(InfoDealDlg, HandlingRequestCarriesTheAlarmAndTheLine)
{
    Fixture f;
    INFO_RECORD record = Record(2);
    CInfoDealDlg dialog(f.Services());
    ASSERT_EQ(dialog.SetInfoRecord(&f.reply, "12", &record, "door open"), 0);
    // The typed semicolons are expected back as commas, in the request as well as in the record.
    // In the handling line a semicolon separates the operator, the suggestion and the time.
    ASSERT_EQ(RunWith(dialog, "called; guard; sent", IDC_INFO_DEAL_OK), IDOK);
    ASSERT_EQ(f.sent.size(), 1u);
    const LOGIC_COMMAND& c = f.sent[0];
    EXPECT_EQ(c.id, LOT_Cms_AlarmUpdate);
    EXPECT_EQ(c.kind, LK_REQUEST);
    const records::CmsAlarmUpdate update = records::CmsAlarmUpdate::Read(c);
    EXPECT_EQ(update.level, 0);  // the level travels as 0
    EXPECT_EQ(update.type, 2);
    EXPECT_EQ(update.alarmTime, kAlarmTime);
    EXPECT_EQ(update.confirmTime, kNow);
    const std::string line = LineOf("called, guard, sent");
    EXPECT_EQ(update.message, line + "\r\n\r\n");
    // The key is made of the device "dev1_1", the state 1 and the channel 5, each followed by "@".
    EXPECT_EQ(update.target, "dev1_1@1@5@");
    // Accepted: the record is handled, keeps the suggestion and counts the line.
    EXPECT_EQ(record.handled, 2);
    EXPECT_STREQ(record.lastSuggestion, "called, guard, sent");
    // The suggestion has 19 characters, so the line has 62 + 19 = 81. With the closing "\r\n\r\n"
    // the length grows from 20 to 20 + 81 + 4 = 105.
    EXPECT_EQ(record.handledTextLength, 20 + static_cast<int>(line.size()) + 4);
    // The line is joined straight to the earlier text. The four closing characters are counted in
    // the record's length but are not part of this text.
    EXPECT_EQ(dialog.HandlingText(), "door open" + line);
    EXPECT_EQ(dialog.LastSuggestion(), "called, guard, sent");
}

TEST(InfoDealDlg, BothDialogsShowTheirLabelsInFull)
{
    Fixture f;
    INFO_RECORD record = Record(2);
    CInfoDealDlg deal(f.Services());
    ASSERT_EQ(deal.SetInfoRecord(&f.reply, "12", &record, "door open"), 0);
    // The start value makes the test fail if the timer's code never ran; an empty list would look
    // like a pass.
    std::vector<std::string> cut = {"not shown"};
    QTimer::singleShot(0, [&deal, &cut] {
        cut = qel::toolkit::testing::CutLabels(deal);
        deal.EndDialog(IDCANCEL);
    });
    deal.DoModal();
    EXPECT_EQ(cut, std::vector<std::string>{});

    CMultiConfirmDlg confirm(f.Services());
    confirm.SetMultiRecords(&f.reply, true, "5,");
    confirm.m_mapInfoRecords[5] = Record();
    cut = {"not shown"};
    QTimer::singleShot(0, [&confirm, &cut] {
        cut = qel::toolkit::testing::CutLabels(confirm);
        confirm.EndDialog(IDCANCEL);
    });
    confirm.DoModal();
    EXPECT_EQ(cut, std::vector<std::string>{});
}

// The handling dialog says what it is in its title.
TEST(InfoDealDlg, TheDialogHasATitle)
{
    Fixture f;
    INFO_RECORD record = Record(2);
    CInfoDealDlg deal(f.Services());
    ASSERT_EQ(deal.SetInfoRecord(&f.reply, "12", &record, "door open"), 0);
    std::string title = "not shown";
    QTimer::singleShot(0, [&deal, &title] {
        title = deal.TitleLabel().GetText();
        deal.EndDialog(IDCANCEL);
    });
    deal.DoModal();
    EXPECT_EQ(title, "Alarm Handling");
}

// A description longer than its box's width is shown whole, wrapped over the box's lines, not
// as one line cut at the box's edge.
TEST(InfoDealDlg, ALongDescriptionWrapsOverTheBoxsLines)
{
    Fixture f;
    INFO_RECORD record = Record(2);
    CInfoDealDlg deal(f.Services());
    const std::string description =
        "DeviceEncoder 1-1 channelCamera 1-1-3 alarm input 1: External alarm, "
        "the north gate opened";
    ASSERT_EQ(deal.SetInfoRecord(&f.reply, "12", &record, description), 0);
    // If the box is not found, both rectangles stay empty and the size checks pass, but the shown
    // text stays empty too and its comparison fails.
    QRect box, needed;
    std::string shown;
    QTimer::singleShot(0, [&] {
        CWnd* edit = deal.GetDlgItem(IDC_INFO_DEAL_DESCRIPTION);
        QWidget* widget = edit != nullptr ? edit->GetWidget() : nullptr;
        if (widget != nullptr) {
            shown = edit->GetWindowText();
            box = widget->contentsRect();
            // Measures the text as wrapped in the box's inner width less 8 pixels. The height of 1
            // << 20 is in effect unlimited, so the result is the height the whole text needs and
            // can be compared with the box's own.
            needed = widget->fontMetrics().boundingRect(QRect(0, 0, box.width() - 8, 1 << 20), Qt::TextWordWrap,
                                                        QString::fromStdString(shown));
            // A single-line box shows only what fits its width.
            if (qobject_cast<QLineEdit*>(widget) != nullptr)
                needed.setWidth(widget->fontMetrics().horizontalAdvance(QString::fromStdString(shown)));
        }
        deal.EndDialog(IDCANCEL);
    });
    deal.DoModal();
    // Only the start is compared, because the box may show more after the description, such as the
    // suggestion of an earlier handling.
    EXPECT_EQ(shown.substr(0, description.size()), description);
    EXPECT_LE(needed.width(), box.width());
    EXPECT_LE(needed.height(), box.height());
}

// The colour ("#rrggbb") a shown dialog has near the right end of its control id, clear of a
// short text.
std::string ShownNearTheEndOf(CWnd& dialog, int id)
{
    CWnd* control = dialog.GetDlgItem(id);
    QWidget* widget = control != nullptr ? control->GetWidget() : nullptr;
    if (widget == nullptr || dialog.GetWidget() == nullptr)
        return "none";
    // The whole dialog is drawn into the image, so the point has to be converted from the
    // control's coordinates to the dialog's. It lies 4 pixels from the right edge at half height.
    // The "none" returned above can never equal a "#rrggbb" colour.
    const QImage shot = dialog.GetWidget()->grab().toImage();
    const QPoint at = widget->mapTo(dialog.GetWidget(), QPoint(widget->width() - 4, widget->height() / 2));
    return shot.pixelColor(at).name().toStdString();
}

// Every box of both handling dialogs, the empty suggestion box too, is drawn with the set's edit
// frame (a solid one here), so that it is seen as a box on the dialog.
TEST(InfoDealDlg, EveryBoxShowsTheSetsEditFrame)
{
    QImage solid(40, 20, QImage::Format_RGB32);
    solid.fill(QColor(0x20, 0x80, 0x40));
    CBitmap frame;
    frame.CreateFromImage(solid);
    qel::toolkit::SetSharedEditImage(frame);
    // The edit image is shared beyond this test, so it is reset on every way out, including an
    // early return from an ASSERT. Being declared before the fixture and the dialogs, this object
    // is destroyed after them, and no dialog here loses its frame while it exists.
    struct Forget {
        ~Forget() { qel::toolkit::SetSharedEditImage(CBitmap()); }
    } forget;
    const std::string framed = "#208040";

    Fixture f;
    INFO_RECORD record = Record(2);
    CInfoDealDlg deal(f.Services());
    ASSERT_EQ(deal.SetInfoRecord(&f.reply, "12", &record, "door open"), 0);
    std::vector<std::string> shown;
    QTimer::singleShot(0, [&deal, &shown] {
        for (int id : {IDC_INFO_DEAL_SERIAL, IDC_INFO_DEAL_TIME, IDC_INFO_DEAL_TYPE, IDC_INFO_DEAL_DESCRIPTION,
                       IDC_INFO_DEAL_SUGGESTION})
            shown.push_back(ShownNearTheEndOf(deal, id));
        deal.EndDialog(IDCANCEL);
    });
    deal.DoModal();
    EXPECT_EQ(shown, std::vector<std::string>(5, framed));

    CMultiConfirmDlg confirm(f.Services());
    confirm.SetMultiRecords(&f.reply, true, "5,");
    confirm.m_mapInfoRecords[5] = Record();
    shown.clear();
    QTimer::singleShot(0, [&confirm, &shown] {
        for (int id : {IDC_MULTI_CONFIRM_SERIALS, IDC_MULTI_CONFIRM_SUGGESTION})
            shown.push_back(ShownNearTheEndOf(confirm, id));
        confirm.EndDialog(IDCANCEL);
    });
    confirm.DoModal();
    EXPECT_EQ(shown, std::vector<std::string>(2, framed));
}

TEST(InfoDealDlg, SetupRefusals)
{
    Fixture f;
    INFO_RECORD record = Record();
    InfoDealLogRow row;
    CInfoDealDlg dialog(f.Services());
    // Each call breaks one precondition and keeps the others valid, so each -1 has a single cause.
    EXPECT_EQ(dialog.SetInfoRecord(&f.reply, "", &record, "d"), -1);
    EXPECT_EQ(dialog.SetInfoRecord(&f.reply, "1", nullptr, "d"), -1);
    EXPECT_EQ(dialog.SetInfoRecord(&f.reply, "1", &record, ""), -1);
    EXPECT_EQ(dialog.SetInfoRecord(nullptr, "1", &record, "d"), -1);
    EXPECT_EQ(dialog.SetAlarmLogRecord(&f.reply, "", &row, ""), -1);
    EXPECT_EQ(dialog.SetAlarmLogRecord(&f.reply, "1", nullptr, ""), -1);
    // A refused alarm-log setup must not switch the mode; the dialog stays in the mode it was
    // built with.
    EXPECT_EQ(dialog.Mode(), 1);
}

TEST(InfoDealDlg, EmptySuggestionClosesWithOkAndSendsNothing)
{
    Fixture f;
    INFO_RECORD record = Record();
    CInfoDealDlg dialog(f.Services());
    dialog.SetInfoRecord(&f.reply, "3", &record, "d");
    // With an empty suggestion OK closes the dialog without a request, so IDOK alone does not tell
    // a caller that the alarm was handled.
    EXPECT_EQ(RunWith(dialog, "", IDC_INFO_DEAL_OK), IDOK);
    EXPECT_TRUE(f.sent.empty());
    EXPECT_EQ(record.handled, 0);
}

TEST(InfoDealDlg, NoRoomLeftMakesTheSuggestionReadOnly)
{
    Fixture f;
    ScriptedBoxes boxes;
    INFO_RECORD record = Record();
    // A handled length of 500 and an empty line of 62 already exceed 512, so there is no room for
    // even one character of suggestion.
    record.handledTextLength = 500;
    CInfoDealDlg dialog(f.Services());
    dialog.SetInfoRecord(&f.reply, "3", &record, "d");
    bool readOnly = false;
    std::string left = "?";
    QTimer::singleShot(0, [&] {
        readOnly = dialog.SuggestionReadOnly();
        // Read-only stops typing, but the add button still puts the marked preset into the box.
        // Row 0 is "resolved".
        dialog.PresetList().SetSelectionMark(0);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_INFO_DEAL_ADD, BN_CLICKED), 0);
        EXPECT_EQ(Text(dialog.SuggestionEdit()), "resolved");
        // OK is refused at this point: the message box appears, the suggestion is emptied and
        // nothing is sent. The dialog stays open, so the cancel below is what ends DoModal.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_INFO_DEAL_OK, BN_CLICKED), 0);
        left = Text(dialog.SuggestionEdit());
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_INFO_DEAL_CANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(left, "");
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Description more thar 512 byte!"});
    EXPECT_TRUE(f.sent.empty());
}

TEST(InfoDealDlg, RoomLimitsTheSuggestion)
{
    Fixture f;
    INFO_RECORD record = Record();
    const int lineLength = static_cast<int>(LineOf("").size());
    // Leaves room for exactly 10 characters: the handled length is 512 - 62 - 10 = 440, and 512 -
    // 440 - 62 gives the limit of 10. The closing "\r\n\r\n" is not taken off the room.
    record.handledTextLength = 512 - lineLength - 10;
    CInfoDealDlg dialog(f.Services());
    dialog.SetInfoRecord(&f.reply, "3", &record, "d");
    int limit = 0;
    QTimer::singleShot(0, [&] {
        limit = dialog.SuggestionLimit();
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_INFO_DEAL_CANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(limit, 10);
}

TEST(InfoDealDlg, SecondHandlingShowsTheFirstSuggestion)
{
    Fixture f;
    INFO_RECORD record = Record();
    {
        CInfoDealDlg first(f.Services());
        first.SetInfoRecord(&f.reply, "3", &record, "door open");
        ASSERT_EQ(RunWith(first, "resolved", IDC_INFO_DEAL_OK), IDOK);
    }
    // Uses the same record, which the first dialog changed once its request was accepted. The
    // fixture has already given its one answer, so this dialog is cancelled instead of sending.
    CInfoDealDlg second(f.Services());
    second.SetInfoRecord(&f.reply, "3", &record, "door open");
    std::string shown;
    int cursor = -1;
    QTimer::singleShot(0, [&] {
        shown = Text(second.DescriptionEdit());
        // The box shows the description from its start.
        int end = -1;
        second.DescriptionEdit().GetSel(cursor, end);
        second.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_INFO_DEAL_CANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    // The description is followed by the bare suggestion kept in the record, not by the whole
    // handling line with operator and time.
    EXPECT_EQ(shown, "door open -> resolved");
    EXPECT_EQ(cursor, 0);
}

TEST(InfoDealDlg, TimeOutAndRefusalLeaveTheRecord)
{
    // The two failures are reported in different places: a time-out in a message box, a refusal as
    // the server's text on the information line. Both end the dialog with IDCANCEL and leave the
    // record as it was, although the request went out.
    struct Case {
        const char* name;
        bool answer;
        int result;
        std::vector<std::string> boxes, infoLines;
    } cases[] = {
        {"time-out", false, 0, {"Timeout,please check the net work!"}, {}},
        {"refused", true, LR_HTTP_STATUS, {}, {"refused by the server"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, because one fixture answers only once and keeps what it
        // collected.
        Fixture f;
        ScriptedBoxes boxes;
        f.answer = c.answer;
        f.result = c.result;
        INFO_RECORD record = Record();
        CInfoDealDlg dialog(f.Services(c.answer ? 20000 : 50));
        dialog.SetInfoRecord(&f.reply, "3", &record, "d");
        EXPECT_EQ(RunWith(dialog, "resolved", IDC_INFO_DEAL_OK), IDCANCEL);
        EXPECT_EQ(f.sent.size(), 1u);
        EXPECT_EQ(record.handled, 0);
        EXPECT_EQ(record.handledTextLength, 20);
        EXPECT_STREQ(record.lastSuggestion, "");
        EXPECT_EQ(boxes.texts, c.boxes);
        EXPECT_EQ(f.infoLines, c.infoLines);
    }
}

TEST(InfoDealDlg, RecordTakenForAnotherAlarmIsLeftAlone)
{
    Fixture f;
    INFO_RECORD record = Record();
    CInfoDealDlg dialog(f.Services());
    dialog.SetInfoRecord(&f.reply, "3", &record, "d");
    // Stands for the list's record being reused for another alarm while the dialog is open. The
    // change is queued ahead of RunWith's click, since it has to be in place before the answer is
    // applied. The dialog still ends with IDOK, but the record, whose time no longer matches, is
    // not marked handled.
    QTimer::singleShot(0, [&] { record.time = kAlarmTime + 1; });
    EXPECT_EQ(RunWith(dialog, "resolved", IDC_INFO_DEAL_OK), IDOK);
    EXPECT_EQ(record.handled, 0);
}

TEST(InfoDealDlg, AlarmLogRowGrowsItsHandledLength)
{
    Fixture f;
    ALARM_RECORD_ENTRY entry{};
    entry.alarmType = 1;
    entry.state = 1;
    std::strcpy(entry.deviceId, "nvr-9");
    entry.number = 3;
    entry.alarmTime = kAlarmTime;
    // The row only points to the entry, so the entry must outlive the dialog. The 8 is the length
    // of "earlier;", the handling text given below.
    InfoDealLogRow row{&entry, 8};
    CInfoDealDlg dialog(f.Services());
    ASSERT_EQ(dialog.SetAlarmLogRecord(&f.reply, "4", &row, "earlier;"), 0);
    ASSERT_EQ(RunWith(dialog, "pending", IDC_INFO_DEAL_OK), IDOK);
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(records::CmsAlarmUpdate::Read(f.sent[0]).target, "nvr-9@1@3@");
    EXPECT_EQ(records::CmsAlarmUpdate::Read(f.sent[0]).type, 1);
    // The line with "pending" has 62 + 7 = 69 characters, so the row's length becomes 8 + 69 + 4 =
    // 81. The entry itself is const to the dialog; only the row's length grows.
    EXPECT_EQ(row.handledLength, 8 + static_cast<int>(LineOf("pending").size()) + 4);
    EXPECT_EQ(dialog.HandlingText(), "earlier;" + LineOf("pending"));
}

TEST(InfoDealRequest, FieldsAreCutAtTheirSize)
{
    InfoDealTarget target;
    target.deviceId = std::string(40, 'd');
    const records::CmsAlarmUpdate c =
        records::CmsAlarmUpdate::Read(infodeal::BuildRequest(target, std::string(400, 'x'), kNow));
    // The cut comes after the closing "\r\n\r\n" is added, so a line this long loses its ending
    // altogether. The key of 45 characters is kept whole.
    EXPECT_EQ(c.message, std::string(255, 'x'));
    EXPECT_EQ(c.target, std::string(40, 'd') + "@0@0@");
    EXPECT_EQ(infodeal::AlarmTypeName({}, 101), "Intel Alarm");
    EXPECT_EQ(infodeal::AlarmTypeName({}, 8), "OtherAlarm");
}

TEST(InfoDealRequest, TextsGoThroughTheTranslatorHandedIn)
{
    // The translated format has only two places, so the operator and the suggestion fill them in
    // order and the time is dropped. Other texts come back in angle brackets, which shows that
    // they passed through the translator.
    const Translator translate([](const std::string& text) {
        return text == "Operator:%s;Suggestion:%s;Time:%s" ? std::string("%s|%s") : "<" + text + ">";
    });
    EXPECT_EQ(infodeal::AlarmTypeName(translate, 101), "<Intel Alarm>");
    EXPECT_EQ(infodeal::AlarmTypeName(translate, 8), "<OtherAlarm>");
    EXPECT_EQ(infodeal::HandlingLine(translate, "admin", "resolved", kNow), "admin|resolved");
}

TEST(MultiConfirmDlg, ThreeAlarmsThreeRequestsOneWait)
{
    Fixture f;
    CMultiConfirmDlg dialog(f.Services());
    // The serial text and the row keys are independent: the serials here are 5, 9 and 12, while
    // the rows are 9, 2 and 5.
    dialog.SetMultiRecords(&f.reply, true, "5,9,12,");
    for (int row : {9, 2, 5}) {
        INFO_RECORD r = Record();
        // The channel repeats the row's key, so the request's target shows which row it came from.
        // The rows go in unsorted, and the requests are expected in ascending key order.
        r.channel = static_cast<uint8_t>(row);
        dialog.m_mapInfoRecords[row] = r;
    }
    const intptr_t result = RunWith(dialog, "checked; all", IDC_MULTI_CONFIRM_OK);
    EXPECT_EQ(result, IDCANCEL);  // the centre's mode always ends so
    ASSERT_EQ(f.sent.size(), 3u);
    // Unlike the single dialog, this one sends the suggestion's semicolons unchanged.
    const std::string line = LineOf("checked; all") + "\r\n\r\n";
    std::vector<std::string> keys;
    for (const LOGIC_COMMAND& c : f.sent) {
        const records::CmsAlarmUpdate update = records::CmsAlarmUpdate::Read(c);
        EXPECT_EQ(update.message, line);
        EXPECT_EQ(update.confirmTime, kNow);
        keys.push_back(update.target);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"dev1_1@1@2@", "dev1_1@1@5@", "dev1_1@1@9@"}));
}

TEST(MultiConfirmDlg, AlarmLogModeEndsWithOkAndKeepsTheLine)
{
    Fixture f;
    std::vector<ALARM_RECORD_ENTRY> entries(2);
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].alarmType = 3;
        entries[i].state = 1;
        std::strcpy(entries[i].deviceId, "ipc-1");
        entries[i].number = static_cast<int32_t>(i);
    }
    CMultiConfirmDlg dialog(f.Services());
    dialog.SetMultiRecords(&f.reply, false, "1,2,");
    // The rows point into the vector, so it must not grow from here until the dialog is done.
    dialog.m_mapLogRows[0] = {&entries[0], 0};
    dialog.m_mapLogRows[1] = {&entries[1], 0};
    const std::string longSuggestion(400, 's');
    const intptr_t result = RunWith(dialog, longSuggestion, IDC_MULTI_CONFIRM_OK);
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(f.sent.size(), 2u);
    // The line has 62 + 400 = 462 characters, or 466 with its ending, and the request carries the
    // first 255 of them. The dialog keeps the line and the suggestion uncut for its caller.
    EXPECT_EQ(records::CmsAlarmUpdate::Read(f.sent[0]).message.size(), 255u);
    EXPECT_EQ(dialog.LastHandlingLine(), LineOf(longSuggestion));
    EXPECT_EQ(dialog.LastSuggestion(), longSuggestion);
}

TEST(MultiConfirmDlg, RefusalTimeOutAndNothingToSend)
{
    {
        Fixture f;
        ScriptedBoxes boxes;
        f.result = LR_HTTP_STATUS;
        ALARM_RECORD_ENTRY entry{};
        CMultiConfirmDlg dialog(f.Services());
        dialog.SetMultiRecords(&f.reply, false, "1,");
        dialog.m_mapLogRows[0] = {&entry, 0};
        EXPECT_EQ(RunWith(dialog, "x", IDC_MULTI_CONFIRM_OK), IDCANCEL);
        EXPECT_EQ(f.infoLines, std::vector<std::string>{"refused by the server"});
    }
    {
        Fixture f;
        ScriptedBoxes boxes;
        f.answer = false;
        CMultiConfirmDlg dialog(f.Services(50));
        dialog.SetMultiRecords(&f.reply, true, "1,");
        dialog.m_mapInfoRecords[0] = Record();
        EXPECT_EQ(RunWith(dialog, "x", IDC_MULTI_CONFIRM_OK), IDCANCEL);
        // A success in this mode also ends with IDCANCEL, so the message box is what shows the
        // time-out.
        EXPECT_EQ(boxes.texts, std::vector<std::string>{"Timeout,please check the net work!"});
    }
    {
        Fixture f;
        CMultiConfirmDlg dialog(f.Services());
        dialog.SetMultiRecords(&f.reply, false, "");
        // With no rows the dialog must not wait: no answer would come, and a time-out would end it
        // with IDCANCEL instead.
        EXPECT_EQ(RunWith(dialog, "x", IDC_MULTI_CONFIRM_OK), IDOK);
        EXPECT_TRUE(f.sent.empty());
    }
}

}  // namespace
