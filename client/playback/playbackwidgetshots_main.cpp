// Shows one of the playback window's widgets offscreen, filled as an operator would see it, and
// saves it as a PNG:
//   qel-playback-widgets-screenshot NAME FILE.png     (no NAME: lists the names)
//   playback-timeline     a camera's day with every record colour, the hour bar at the played time
//   playback-control-bar  the control bar of a window playing a record file at 4X with sound
//   month-calendar        February 2000 with the 29th chosen and the 14th as today
// The program folder is a temporary copy of the project's own language and interface sets.
#include <QApplication>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "client/playback/playbackcontroldlg.h"
#include "client/playback/playbackgraphicsdlg.h"
#include "client/playback/playbackmonthdlg.h"
#include "client/playback/searchpage.h"
#include "client/services/bartestsupport.h"
#include "logic/playback/decodechannel.h"

using qel::bars::testing::ProgramFolder;

namespace {

// Pending messages are run between showing and saving so that the window can lay out and paint
// itself first; without that the picture could miss its content. The result travels back through
// the scene function to main's exit code.
bool Save(CWnd* wnd, const std::string& file)
{
    wnd->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    return qel::ui::SaveWindowImage(wnd, file);
}

// Stands in for the playback window behind the time line. It keeps no segments, only their number,
// so HasSegments turns true with the first AddSegment and false again on ClearSegments.
class DayHost : public ITimeLineHost {
public:
    void ClearSegments() override { segments = 0; }
    void AddSegment(int64_t, int64_t) override { ++segments; }
    bool HasSegments() override { return segments > 0; }
    void SeekPlayByTime(int, int, int) override {}
    bool StartMultiPlay() override { return true; }
    bool HasQueryToPlay() override { return true; }
    // Answers false and leaves the three outputs unwritten, so the played time in the picture
    // comes from TimeLine's own SetTime call.
    bool GetPlayedTime(int*, int*, int*) override { return false; }
    int segments = 0;
};

// The entry is zeroed first, so the fields not set here are 0. The times are narrowed to 32
// unsigned bits, which holds seconds since 1970 until the year 2106.
RECORD_FILE_ENTRY Entry(int type, int64_t begin, int64_t end)
{
    RECORD_FILE_ENTRY e{};
    e.type = static_cast<uint8_t>(type);
    e.beginTime = static_cast<uint32_t>(begin);
    e.endTime = static_cast<uint32_t>(end);
    e.fileLength = 4096;
    return e;
}

// The host is declared before the dialog that is given its address, so it is destroyed after it.
// The same order holds in ControlBar and Calendar.
bool TimeLine(const std::string& file, const ClientContext& context)
{
    CWnd owner;
    owner.Create(nullptr, "Time line", WS_POPUP | WS_VISIBLE, RECT{0, 0, 760, 92}, nullptr, 0);
    DayHost host;
    CPlaybackGrapicsDlg dlg(&host, &context);
    if (!dlg.Create(&owner))
        return false;
    struct tm day {};
    day.tm_year = 2026 - 1900;
    day.tm_mon = 11;
    day.tm_mday = 13;
    // -1 lets mktime decide whether daylight saving time applies to that day. The hour, minute and
    // second stay 0 from the initialiser, so base is local midnight of 13 December 2026.
    day.tm_isdst = -1;
    const int64_t base = mktime(&day);
    // Turns a time of day into seconds since 1970: at(6, 30) is base + 21600 + 1800.
    auto at = [base](int h, int m) { return base + h * 3600 + m * 60; };
    // Normal recording most of the day with gaps, and the events inside it.
    std::vector<RECORD_FILE_ENTRY> entries = {
        Entry(6, at(0, 0), at(6, 30)),    Entry(6, at(7, 0), at(12, 0)),    Entry(4, at(12, 0), at(13, 30)),
        Entry(1, at(14, 0), at(23, 59)),  Entry(2, at(2, 10), at(2, 50)),   Entry(3, at(9, 5), at(9, 25)),
        Entry(3, at(10, 10), at(10, 14)), Entry(3, at(10, 31), at(10, 44)), Entry(2, at(10, 50), at(10, 52)),
        Entry(7, at(16, 0), at(17, 0)),   Entry(8, at(19, 30), at(20, 15)), Entry(5, at(21, 0), at(22, 0)),
    };
    RECORD_QUERY_RESULT result;
    // The count, 12 here, has to be taken before the next line moves the vector away.
    result.total = static_cast<int32_t>(entries.size());
    result.entries = std::make_shared<const std::vector<RECORD_FILE_ENTRY>>(std::move(entries));
    result.beginTime = base;
    dlg.SetData(1, timeline::kFilterAll, &result);
    // 10:22:40 lies inside the 07:00 to 12:00 recording, between the short events at 10:10 and
    // 10:31, so the chosen hour has several pieces to show.
    dlg.SetTime(10, 22, 40);
    dlg.ShowWindow(SW_SHOW);
    // The owner is saved, not the dialog, so the picture has the owner's area with the time line
    // in it. Save shows just the window it is given, hence the separate ShowWindow above.
    return Save(&owner, file);
}

// Gives the control bar one playing window, number 0, whose state is fixed in the constructor. The
// remaining calls do nothing or return a constant, since the picture needs no real playback.
class FourTimesHost : public IPlaybackControlHost {
public:
    FourTimesHost() : record(0)
    {
        record.busy = 2;
        record.playState = 1;
        record.playSpeed = 4096;
        record.audioOn = 1;
    }
    int GetSelectedWindow() override { return 0; }
    // Any other window number gets null, so the number passed to UpdateForWindow in ControlBar
    // must stay 0, as in GetSelectedWindow.
    WND_VIDEO_INFO* GetPlaybackWindowInfo(int w) override { return w == 0 ? &record : nullptr; }
    CDecodeChannel* GetDecodeChannel(int) override { return &channel; }
    void StopPlayback(int32_t, bool, int) override {}
    void StopTimePlayback(int32_t, bool) override {}
    void StopSynchronousPlaybacks() override {}
    bool OpenLocalFile(int, const std::string&) override { return false; }
    void CloseLocalFile(int, bool) override {}
    void ToggleDownloadList() override {}
    bool IsFileSwitchPending() override { return false; }
    bool HasNextSelectedLocalRow() override { return false; }
    bool GetFilePlayback(int32_t, int*, int*) override { return false; }
    bool IsTalkRunning() override { return false; }
    void StopAllSound() override {}
    void ShowNotice(const std::string&) override {}
    int CheckDiskSpace(const std::string&) override { return 1; }
    int ResolveCamera(const WND_VIDEO_INFO&, PlaybackCamera*) override { return 1; }
    std::string OperatorName() override { return {}; }
    int ShowPicture(const PICTURE_ITEM&) override { return IDCANCEL; }
    void SaveLocalFileRecord(const LOCAL_FILE_INFO&) override {}
    int CountLocalFiles(const std::string&, const std::string&) override { return 0; }
    bool OpenFolder(const std::string&) override { return true; }
    void TagVideo(const PlaybackTagRequest&) override {}

    WND_VIDEO_INFO record;
    // Half volume.
    class Channel : public CDecodeChannel {
    public:
        // 32767 is 65535 / 2 rounded down. The other channel calls keep the behaviour of
        // CDecodeChannel.
        int32_t GetVolume(int32_t) override { return 32767; }
    } channel;
};

bool ControlBar(const std::string& file, const ClientContext& context)
{
    CWnd owner;
    owner.Create(nullptr, "Control bar", WS_POPUP | WS_VISIBLE, RECT{0, 0, 760, 40}, nullptr, 0);
    FourTimesHost host;
    CPlaybackControlDlg bar(&host, &context);
    if (!bar.Create(&owner))
        return false;
    // Makes the bar take up the state of window 0 before it is shown and saved.
    bar.UpdateForWindow(0);
    bar.ShowWindow(SW_SHOW);
    return Save(&owner, file);
}

bool Calendar(const std::string& file, const ClientContext& context)
{
    CWnd owner;
    owner.Create(nullptr, "Calendar", WS_POPUP | WS_VISIBLE, RECT{0, 0, 240, 212}, nullptr, 0);
    // As a search page holds it: the page's context gives the calendar its language and skin.
    SearchPageHost host;
    // Set before the calendar is made, because the calendar receives nothing but the host's
    // address.
    host.context = &context;
    CPlaybackMyMonthDlg calendar(&host);
    if (!calendar.Create(&owner))
        return false;
    calendar.ShowToday(2000, 2, 14);
    // Chooses the day through the command its cell sends. The 1st sits at firstIndex, so adding 28
    // gives the 29th, which exists because 2000 is a leap year. ShowToday has to come first, as
    // firstIndex depends on the month shown. SendMessage returns after the command is handled, so
    // the choice is in place before the picture is saved.
    calendar.SendMessage(WM_COMMAND, IDC_MONTH_DAY_FIRST + static_cast<UINT>(calendar.Grid().firstIndex() + 28));
    calendar.ShowWindow(SW_SHOW);
    return Save(&owner, file);
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt needs its application object before any widget exists, so this precedes the UI layer's
    // set-up and the windows.
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s playback-timeline|playback-control-bar|month-calendar FILE.png\n", argv[0]);
        return 2;
    }
    // Lives until main returns, so the context handed to the scenes stays valid while they draw.
    ProgramFolder folder;
    const std::string name = argv[1];
    bool saved = false;
    if (name == "playback-timeline")
        saved = TimeLine(argv[2], folder.Context());
    else if (name == "playback-control-bar")
        saved = ControlBar(argv[2], folder.Context());
    else if (name == "month-calendar")
        saved = Calendar(argv[2], folder.Context());
    else
        return 2;
    // Exit codes: 0 for a saved picture, 1 when a widget could not be made or the picture not
    // saved, 2 for too few arguments or an unknown name. The unknown name prints no usage text.
    return saved ? 0 : 1;
}
