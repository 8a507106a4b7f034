// Shows the alarm search page offscreen over an organisation held in memory, a recorder's search
// of a day with two of its three queries answered, beside the record list in mode 2 with the
// alarms found so far and the records linked to the first one, the filter-mode menu open under its
// button, and saves both as one PNG:
//   qel-playback-alarm-screenshot alarm-search FILE.png
// The program folder is a temporary copy of the project's own language and interface sets.
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/ov_api/ov_string.h"
#include "client/playback/playbackalarmsearchdlg.h"
#include "client/playback/playbackreclistdlg.h"
#include "client/playback/playbacktestorganization.h"
#include "client/services/bartestsupport.h"
#include "client/services/reviewshot.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "platform/ui/hosts.h"

using qel::bars::testing::ProgramFolder;

namespace {

constexpr int64_t kDay = 1331683200;  // 2012-03-14 00:00:00 UTC

// Zeroed first, so fields not set here are 0. The number is the channel within the device, counted
// from 0.
ALARM_RECORD_ENTRY Alarm(const char* device, int32_t number, int32_t type, int64_t time, const char* text)
{
    ALARM_RECORD_ENTRY a{};
    a.alarmType = type;
    a.state = 1;
    OV_CopyString(a.deviceId, device);
    a.number = number;
    a.alarmTime = time;
    OV_CopyString(a.description, text);
    return a;
}

// Each record lasts 120 seconds. The times are narrowed to 32 unsigned bits, which the 2012 values
// used here fit.
RECORD_FILE_ENTRY Linked(const char* device, int64_t begin, int32_t kb)
{
    RECORD_FILE_ENTRY e{};
    OV_CopyString(e.deviceId, device);
    e.source = 3;
    e.type = 3;
    e.beginTime = static_cast<uint32_t>(begin);
    e.endTime = static_cast<uint32_t>(begin + 120);
    e.fileLength = kb;
    OV_CopyString(e.fileName, "alarm-0001.kvr");
    return e;
}

// Wires the search page to the record list through host callbacks, plays the part of the answering
// server, and joins both windows in one image. The store, the list and the sequence counter are
// captured by reference, so they are declared before the page and outlive it.
bool AlarmSearch(const std::string& file, const ClientContext& context)
{
    CDataCenter store;
    if (!playbacktesting::PutOrganizationOnline(store, playbacktesting::NewGateSite(false), false))
        return false;

    CWnd owner;
    owner.Create(nullptr, "Alarm search", WS_POPUP | WS_VISIBLE, RECT{0, 0, 250, 626}, nullptr, 0);
    RecordListHost listHost;
    listHost.store = &store;
    listHost.deviceInfo = [&store](const char* id, DEVICE_INFO* out) { return store.GetDeviceInfo(id, out); };
    // A title that can't be read becomes an empty string, as GetTitle reports success with 0.
    listHost.title = [&store](const std::string& id, bool isDevice) {
        char text[256] = {};
        return store.GetTitle(id.c_str(), isDevice, text, sizeof(text)) == 0 ? std::string(text) : std::string();
    };
    listHost.primaryDomain = [] { return true; };
    listHost.recordSearchTimeoutMs = 0;
    CPlaybackRecListDlg list(listHost);
    if (!list.Create(nullptr))
        return false;
    list.ShowListMode(2);
    list.MoveWindow(0, 0, 760, 626);
    list.ShowWindow(SW_SHOW);

    AlarmSearchHost host;
    host.store = &store;
    host.context = &context;
    int32_t sequence = 100;
    // Counts up before returning, so the first number handed out is 101.
    host.nextSequence = [&sequence] { return ++sequence; };
    // Reports success without sending anything; the answers are fed in by hand further down. The
    // timer callbacks do nothing either, so no timer set through them can end the search early.
    host.sendCommand = [](LOGIC_COMMAND&) { return 0; };
    host.startTimer = [](UINT_PTR, UINT) {};
    host.killTimer = [](UINT_PTR) {};
    host.recordListVisible = [] { return true; };
    // This is the path by which alarms added to the page reach the list.
    host.showAlarms = [&list](AlarmResultPages& results) { list.AppendAlarms(results); };
    host.setRecordListTitle = [&list](const std::string& text) { list.SetTitle(text); };
    CPlaybackAlarmSearchDlg page(std::move(host));
    if (!page.Create(&owner))
        return false;
    page.MoveWindow(0, 0, 250, 626);
    page.ShowWindow(SW_SHOW);
    CMyTreeCtrl& tree = page.Tree();
    HTREEITEM recorder = tree.FindDeviceItem("nvs-1");
    if (recorder == nullptr)
        return false;
    tree.SelectItem(recorder);
    tree.Expand(recorder, TVE_EXPAND);
    // Called directly so that the page takes up the selected recorder before the search starts.
    page.OnTreeSelection();
    page.SelectType(alarmsearch::kMove);
    // The window is 08:00 to 18:00. The alarms below lie inside it: kDay + 9 * 3600 + 312 is
    // 09:05:12, and the others are 11:00:47, 15:28:53 and 13:25:20.
    page.SetTimes(8, 0, 0, 18, 0, 0);
    page.Calendar().ShowToday(2012, 3, 14);
    page.SearchAlarms(2012, 3, 14);
    // The rest depends on three queries: two get answers and one stays open.
    if (page.TotalQueries() != 3)
        return false;
    // The first two channels have answered, the third query is out: the title counts them.
    const std::vector<std::vector<ALARM_RECORD_ENTRY>> answers = {
        {Alarm("nvs-1", 0, 3, kDay + 9 * 3600 + 312, "Gate opened"),
         Alarm("nvs-1", 0, 3, kDay + 11 * 3600 + 47, "Delivery van"),
         Alarm("nvs-1", 0, 3, kDay + 15 * 3600 + 1733, "")},
        {Alarm("nvs-1", 1, 3, kDay + 13 * 3600 + 1520, "Yard movement")},
    };
    for (const auto& alarms : answers) {
        // Read anew in each round, and before OnAnswerArrived, so that the result is filed under
        // the query it answers.
        const int32_t current = page.CurrentSequence();
        page.OnAnswerArrived();
        ALARM_QUERY_RESULT result;
        result.count = static_cast<int32_t>(alarms.size());
        result.records = std::make_shared<const std::vector<ALARM_RECORD_ENTRY>>(alarms);
        page.AddResult(current, result);
        page.OnAlarmAnswer();
    }
    // The picture is meant to show a search still running, so a page that has finished or counted
    // differently is a failure.
    if (!page.Searching() || page.AnsweredQueries() != 2)
        return false;
    list.Alarms().SetItemSelected(0, TRUE);
    RECORD_QUERY_RESULT linked;
    // The two records join up: 09:05:00 to 09:07:00, then 09:07:00 to 09:09:00. The first covers
    // the selected alarm at 09:05:12.
    linked.entries = std::make_shared<const std::vector<RECORD_FILE_ENTRY>>(std::vector<RECORD_FILE_ENTRY>{
        Linked("nvs-1", kDay + 9 * 3600 + 300, 4096), Linked("nvs-1", kDay + 9 * 3600 + 420, 3870)});
    linked.total = linked.added = 2;
    list.FillAlarmRecords(linked);
    list.Linked().SetCheck(0, TRUE);
    // Lets outstanding updates run before the windows are grabbed.
    qel::ui::ProcessPendingMessages(50);

    const QPixmap left = owner.GetWidget()->grab();
    const QPixmap right = list.GetWidget()->grab();
    // Both windows side by side with a 4 pixel gap, which stays black; the height is that of the
    // taller one.
    QImage image(left.width() + 4 + right.width(), std::max(left.height(), right.height()), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, left);
    painter.drawPixmap(left.width() + 4, 0, right);
    // The filter-mode menu as its button opens it, drawn by the menu host with its items' pictures.
    if (CWnd* mode = page.GetDlgItem(searchpage::kSearchMode); mode != nullptr && mode->GetWidget() != nullptr) {
        QMenu menu;
        qel::ui::AddMenuItems(&menu, page.SearchMenu());
        // The menu is never popped up, so it has to be sized to its items before it is grabbed.
        menu.adjustSize();
        QWidget* button = mode->GetWidget();
        const QPixmap shown = menu.grab();
        // The owner's picture sits at 0,0, so a point in the owner's coordinates is also the point
        // in the image. The offset by the button's height puts the menu right under the button.
        painter.drawPixmap(button->mapTo(owner.GetWidget(), QPoint(0, button->height())), shown);
    }
    // Drawing has to be finished before the image is saved.
    painter.end();
    return image.save(QString::fromStdString(file), "PNG");
}

}  // namespace

int main(int argc, char** argv)
{
    return qel::review::RunPictureProgram(argc, argv, "qel-playback-alarm-screenshot", "alarm-search",
                                          [](const std::string& name, const std::string& file) {
                                              // Lives until AlarmSearch returns, because the
                                              // page's host keeps a pointer to its context.
                                              ProgramFolder folder;
                                              return name == "alarm-search" && AlarmSearch(file, folder.Context());
                                          });
}
