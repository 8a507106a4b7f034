// Shows one of the alarm handling dialogs or the IVS alarm picture window offscreen, filled as an
// operator would see it, and saves it as a PNG:
//   qel-infodeal-screenshot NAME FILE.png     (no NAME: lists the names)
//   info-deal-dialog          a motion alarm handled once before, "resolved" chosen from the presets
//   multi-confirm-dialog      three alarms selected, a suggestion typed
//   ivs-picture-cross-line    a cross-line alarm: the line with its arrow, the object's box and trail
//   ivs-picture-cross-fence   a cross-fence alarm: both lines, their labels and the arrows
// The program folder is a temporary copy of the project's own language and interface sets.
#include <QPainter>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/infocentre/infodealdlg.h"
#include "client/infocentre/multiconfirmdlg.h"
#include "client/infocentre/showivsalarmpicdlg.h"
#include "client/services/bartestsupport.h"
#include "client/services/reviewshot.h"
#include "client/shell/clientconfig.h"

using qel::bars::testing::ProgramFolder;

namespace {

// Shows the window and pumps the message queue before the image is taken, so that painting queued
// by ShowWindow has been done. Without the pump the window could be captured before its controls
// have drawn. The result is that of SaveWindowImage, and the scene functions pass it on to the
// program.
bool Save(CWnd* wnd, const std::string& file)
{
    wnd->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    return qel::ui::SaveWindowImage(wnd, file);
}

// Stands in for the main window. Commands are accepted with 0 and go nowhere, and the operator and
// the clock are fixed, so the same texts and times appear in every run.
InfoDealServices Services(const ClientContext& context)
{
    InfoDealServices services;
    services.translate = context;
    services.sendCommand = [](LOGIC_COMMAND&) { return 0; };
    services.operatorText = [] { return std::string("admin(192.168.1.20)"); };
    services.now = [] { return static_cast<int64_t>(1331024400); };
    return services;
}

// Static storage keeps the reply and the record alive for the whole run, so the pointers given to
// the dialog outlive it. The record's time is 177 seconds before the fixed clock in Services
// (1331024400 - 1331024223), so the alarm lies just under three minutes in the past.
bool InfoDeal(const ClientContext& context, const std::string& file)
{
    static CInfoDealReply reply;
    static INFO_RECORD record;
    record.time = 1331024223;
    record.type = 3;
    record.kind = 1;
    record.detached = 0;
    std::strcpy(record.deviceId, "nvr-1");
    record.channel = 1;
    std::strcpy(record.lastSuggestion, "pending");
    record.handledTextLength = 120;
    CInfoDealDlg dialog(Services(context));
    dialog.SetInfoRecord(&reply, "12", &record, "Gate recorder Yard: motion detected");
    if (!dialog.Create(IDD_INFO_DEAL, nullptr))
        return false;
    // Takes the operator's own path: select the first preset, then run the handler that moves it
    // into the suggestion. This has to follow Create, since the list has no window before that.
    dialog.PresetList().SetSelectionMark(0);
    dialog.PresetList().SetItemSelected(0, TRUE);
    dialog.OnAddSuggestion();
    return Save(&dialog, file);
}

bool MultiConfirm(const ClientContext& context, const std::string& file)
{
    static CInfoDealReply reply;
    CMultiConfirmDlg dialog(Services(context));
    // The serials keep the trailing comma that a list page would pass; the dialog drops it for
    // display. The record map stays empty, because this scene only shows the dialog and never
    // sends.
    dialog.SetMultiRecords(&reply, true, "3,7,12,");
    if (!dialog.Create(IDD_MULTI_CONFIRM, nullptr))
        return false;
    dialog.SuggestionEdit().SetWindowText("Patrol sent to the north gate");
    return Save(&dialog, file);
}

// A street scene of flat colours, 704 x 576 as a camera saves it.
bool WritePicture(const std::string& path)
{
    QImage image(704, 576, QImage::Format_RGB32);
    QPainter p(&image);
    // A new QImage of this size holds undefined pixels, so the first fill covers the whole
    // picture. The road then starts at 230 and is 346 high, which reaches the lower edge at 576.
    p.fillRect(image.rect(), QColor(150, 175, 195));
    p.fillRect(0, 230, 704, 346, QColor(95, 100, 105));
    p.fillRect(0, 380, 704, 12, QColor(220, 220, 220));
    p.fillRect(60, 120, 140, 110, QColor(180, 150, 120));
    p.fillRect(480, 90, 170, 140, QColor(160, 130, 110));
    p.fillRect(330, 300, 60, 110, QColor(60, 70, 90));  // a walker
    // The painter has to let go of the image before it is saved.
    p.end();
    return image.save(QString::fromStdString(path), "JPG");
}

// Writes v as four bytes in the machine's own byte order. memcpy is used because the offset need
// not be aligned for an int32_t. Nothing checks the range: offset + 4 must not exceed the size of
// r.
void Put(std::vector<uint8_t>& r, size_t offset, int32_t v)
{
    std::memcpy(r.data() + offset, &v, 4);
}

// Packs each point as two 16-bit values, x then y, and stores the number of points at countOffset.
// With offset 964 and three points, they land at 964, 968 and 972, and the count 3 goes to
// countOffset. Coordinates must fit in int16_t, and the caller keeps the points clear of the
// count.
void Points(std::vector<uint8_t>& r, size_t offset, size_t countOffset, std::initializer_list<IvsPoint> points)
{
    size_t i = 0;
    for (const IvsPoint& p : points) {
        const int16_t xy[2] = {static_cast<int16_t>(p.x), static_cast<int16_t>(p.y)};
        std::memcpy(r.data() + offset + 4 * i++, xy, 4);
    }
    Put(r, countOffset, static_cast<int32_t>(points.size()));
}

bool IvsPicture(const std::string& name, const std::string& file)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qel-ivs-shot";
    std::filesystem::create_directories(dir);
    const std::string picture = (dir / "alarm.jpg").string();
    const std::string recordPath = picture + ".ivs";
    if (!WritePicture(picture))
        return false;
    // Starting from zeros leaves every field that is not set below at 0 and ends the copied names
    // with zero bytes.
    std::vector<uint8_t> record(kIvsRecordSize, 0);
    std::strcpy(reinterpret_cast<char*>(record.data()), "nvr-1");
    if (name == "ivs-picture-cross-line") {
        Put(record, 48, 2);
        std::strcpy(reinterpret_cast<char*>(record.data() + 60), "Gate line");
        // In this layout the count follows its points: 1044 - 964 leaves 80 bytes, room for 20
        // points.
        Points(record, 964, 1044, {{800, 5800}, {4000, 5200}, {7400, 5600}});
        record[1133] = 0;
        Points(record, 1048, 1128, {{3300, 7400}, {3500, 6600}, {3700, 5900}, {3800, 5400}});
        Put(record, 380, 3700);
        Put(record, 384, 4200);
        Put(record, 388, 4600);
        Put(record, 392, 5900);
    } else {
        Put(record, 48, 287);
        std::strcpy(reinterpret_cast<char*>(record.data() + 60), "Fence");
        // Here the count comes first, four bytes before its points, and each such block starts 84
        // bytes after the last one: 920, 1004, 1088.
        Points(record, 924, 920, {{900, 4600}, {7200, 4400}});
        Points(record, 1008, 1004, {{900, 6400}, {7200, 6200}});
        record[1217] = 2;
        Points(record, 1092, 1088, {{4200, 7600}, {4300, 6600}, {4400, 5600}});
        Put(record, 380, 3700);
        Put(record, 384, 4200);
        Put(record, 388, 4600);
        Put(record, 392, 5900);
    }
    {
        // The inner block closes the stream, so the record is completely on disk before ShowAlarm
        // reads it back.
        std::ofstream out(recordPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    }
    CShowIvsAlarmPicDlg dialog(IvsFenceLabels{"upStair", "downStair"});
    dialog.ShowAlarm(picture, recordPath, "nvr-1 Yard  2012-03-06 09:07:03", nullptr);
    // The result is kept so that the window and the temporary folder can be removed before
    // returning.
    const bool saved = Save(&dialog, file);
    dialog.DestroyWindow();
    std::filesystem::remove_all(dir);
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    return qel::review::RunPictureProgram(
        argc, argv, "qel-infodeal-screenshot",
        "info-deal-dialog multi-confirm-dialog ivs-picture-cross-line ivs-picture-cross-fence",
        [](const std::string& name, const std::string& file) {
            // Each picture gets its own program folder, which lives until the scene has been
            // saved. The skin settings are loaded before any dialog is built, because the dialogs
            // take their colours and frames from the skin while they initialise.
            ProgramFolder folder;
            folder.Context().Config().LoadSkinSettings(folder.Root(), "Interface\\Default");
            if (name == "info-deal-dialog")
                return InfoDeal(folder.Context(), file);
            if (name == "multi-confirm-dialog")
                return MultiConfirm(folder.Context(), file);
            // The name is tested here because IvsPicture treats anything other than the cross-line
            // name as cross-fence. An unknown name gives false and draws nothing.
            return (name == "ivs-picture-cross-line" || name == "ivs-picture-cross-fence") && IvsPicture(name, file);
        });
}
