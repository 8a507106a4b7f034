// Shows the tag search page and the tagging dialog offscreen against the simulated platform and
// saves them as PNG files:
//   qel-playback-tag-screenshot tag-search FILE.png   (found tags, the advanced panel shown)
//   qel-playback-tag-screenshot tagging FILE.png      (the dialog in add mode over a playing window)
// The platform (qel-simplatform, a child process on 127.0.0.1) records a day of a camera and keeps
// the tags. The program logs in, plays the camera's day in window 0 as the record search does and
// either opens the tagging dialog for the played moment, or saves a few tags through it and finds
// them on the tag search page. The program folder is a temporary copy of the project's language
// and interface sets.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <string>

#include "client/playback/playbacktagsearchdlg.h"
#include "client/playback/playbackwindowfixture.h"
#include "player/ovelaplayer.h"

namespace {

class Shot : public playbacktesting::WindowSession {
public:
    Shot() : WindowSession("qel-playback-tag-screenshot", 2, 1, "tag-shot") {}

    bool Run(const std::string& name, const std::string& file)
    {
        if (!Start())
            return false;
        return name == "tagging" ? ShowTagging(file) : ShowTagSearch(file);
    }

private:
    // The playback control bar's moment of window 0, as its "TaggingVideo" hands it.
    PlaybackTagRequest Moment()
    {
        PlaybackTagRequest request;
        CHANNEL_INFO channel{};
        store_->GetChannelInfo(cameras_[0].c_str(), &channel);
        char title[256] = {};
        store_->GetTitle(cameras_[0].c_str(), false, title, sizeof(title));
        request.camera.deviceId = channel.deviceId;
        store_->GetTitle(channel.deviceId, true, title, sizeof(title));
        request.camera.deviceTitle = title;
        store_->GetTitle(cameras_[0].c_str(), false, title, sizeof(title));
        request.camera.channelId = cameras_[0];
        request.camera.channelTitle = title;
        request.camera.departmentName = "Headquarters";
        request.recordSource = 2;
        const WND_VIDEO_INFO* r = window_->Record(0);
        request.time = r != nullptr ? r->startTime : static_cast<int64_t>(std::time(nullptr)) - 600;
        const std::time_t t = static_cast<std::time_t>(request.time);
        std::tm local{};
        localtime_r(&t, &local);
        char text[32] = {};
        std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
        request.timeText = text;
        return request;
    }

    bool ShowTagging(const std::string& file)
    {
        bool saved = false;
        panels_->TagSearch().runTagging = [&](CPlaybackTaggingVideoDlg& dialog) {
            if (!dialog.Create(IDD_PLAYBACK_TAGGING, window_.get())) {
                Fail("the tagging dialog could not be made");
                return;
            }
            dialog.SetItemText(IDC_TAGGING_NAME, "White van at the gate");
            dialog.SetItemText(IDC_TAGGING_CONTENT, "Delivery, driver stayed in the cab");
            dialog.SetItemText(IDC_TAGGING_NOTE1, "Plate partly hidden");
            dialog.ShowWindow(SW_SHOW);
            saved = Save(file, &dialog);
            dialog.DestroyWindow();
        };
        // The control bar's "TaggingVideo" for the selected window's played moment.
        window_->Grid().Select(0);
        panels_->ControlBar().Bar().SendMessage(WM_COMMAND, IDC_PLAY_TAGGING);
        return saved || Fail("the tagging dialog did not open");
    }

    bool ShowTagSearch(const std::string& file)
    {
        const char* const names[] = {"White van at the gate", "Visitor without badge", "Gate left open",
                                     "Delivery at the dock", "Van leaves"};
        PlaybackTagRequest request = Moment();
        request.time = static_cast<int64_t>(std::time(nullptr)) - 3600;
        for (const char* name : names) {
            panels_->TagSearch().runTagging = [&](CPlaybackTaggingVideoDlg& dialog) {
                if (!dialog.Create(IDD_PLAYBACK_TAGGING, window_.get()))
                    return;
                dialog.SetItemText(IDC_TAGGING_NAME, name);
                dialog.OnSave();
                Pump(
                    [&] {
                        dialog.OnTimer(tagging::kPollTimer);
                        return dialog.Saved();
                    },
                    kWaitMs);
                dialog.DestroyWindow();
            };
            panels_->TagSearch().TagVideo(request);
            request.time += 37;
        }
        window_->ShowTagSearch();
        CPlaybackTagSearchDlg& page = panels_->TagSearch().Page();
        page.ToggleAdvanced();
        page.SetKeyword("");
        page.OnBnClickedButtonOk();
        if (!Pump([&] { return page.PendingSearch() == 0; }, kWaitMs))
            return Fail("the tag search was not answered");
        if (page.List().GetItemCount() == 0)
            return Fail("no tag was found");
        page.List().SetItemSelected(0, TRUE);
        return Save(file, nullptr);
    }

    // The window, and a dialog drawn over its centre.
    bool Save(const std::string& file, CWnd* over)
    {
        qel::ui::ProcessPendingMessages(100);
        QWidget* window = window_->GetWidget();
        if (window == nullptr)
            return Fail("nothing to draw");
        QImage image = window->grab().toImage();
        if (over != nullptr && over->GetWidget() != nullptr) {
            const QPixmap dialog = over->GetWidget()->grab();
            QPainter painter(&image);
            painter.drawPixmap((image.width() - dialog.width()) / 2, (image.height() - dialog.height()) / 2, dialog);
            painter.end();
        }
        return image.save(QString::fromStdString(file)) || Fail("the picture could not be saved");
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::string name = argc == 3 ? argv[1] : "";
    if (name != "tag-search" && name != "tagging") {
        std::fprintf(stderr, "usage: qel-playback-tag-screenshot tag-search|tagging FILE.png\n");
        return 2;
    }
    COvelaPlayer::startUp();
    bool saved = false;
    {
        Shot shot;
        saved = shot.Run(name, argv[2]);
    }
    COvelaPlayer::cleanUp();
    return saved ? 0 : 1;
}
