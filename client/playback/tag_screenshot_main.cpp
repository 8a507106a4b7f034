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
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/playback/playbackdlg.h"
#include "client/playback/playbackpanels.h"
#include "client/playback/playbackquerydouble.h"
#include "client/playback/playbacktagsearchdlg.h"
#include "client/services/bartestsupport.h"
#include "client/shell/mainwindowservices.h"
#include "client/skin/barskin.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/login/logicdriver.h"
#include "logic/login/loginsequence.h"
#include "logic/playback/decodechannel.h"
#include "model/datastore/datacenter.h"
#include "platform/videownd/videocellwnd.h"
#include "platform/videownd/videowndctrl.h"
#include "player/ovelaplayer.h"
#include "tools/tests/childprocess.h"

using qel::bars::testing::ProgramFolder;

namespace {

constexpr int64_t kWaitMs = 90000;
constexpr int kCameras = 1;
// Pictures each window is handed before the picture is taken: past the first key frame.
constexpr uint64_t kPictures = 60;
const char* const kPassword = "tag-shot";

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

using Client = playbacktesting::LogicClient;

using Search = playbacktesting::QueryingSearch;

class Shot {
public:
    bool Run(const std::string& name, const std::string& file)
    {
        if (!StartPlatform() || !LogIn() || !MakeWindow() || !QueryDays() || !PlayInStep())
            return false;
        return name == "tagging" ? ShowTagging(file) : ShowTagSearch(file);
    }

    ~Shot()
    {
        if (window_) {
            for (int w = 0; w < kCameras; ++w)
                window_->CloseWindowPlayback(w);
            Pump([] { return false; }, 200);
            window_.reset();
        }
        panels_.reset();
        driver_.reset();
        if (logic_)
            logic_->Stop();
        logic_.reset();
        platform_.Stop();
    }

private:
    bool StartPlatform()
    {
        const std::vector<std::string> arguments{"--groups",
                                                 "1",
                                                 "--departments",
                                                 "1",
                                                 "--devices",
                                                 "1",
                                                 "--channels",
                                                 "2",
                                                 "--video",
                                                 "qcif",
                                                 "--clip-seconds",
                                                 "1",
                                                 "--device-port-base",
                                                 std::to_string(FreeLoopbackPort() - 1),
                                                 "--record-day",
                                                 "120"};
        if (!platform_.Start(QEL_SIMPLATFORM_PATH, arguments, {std::string("QEL_SIM_PASSWORD=") + kPassword}))
            return Fail("qel-simplatform did not start");
        std::string line;
        if (!platform_.WaitForText("CMS listening on 127.0.0.1:", kWaitMs, &line))
            return Fail("the simulated CMS did not listen");
        port_ = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
        return platform_.WaitForText("media server on", kWaitMs) || Fail("the media server did not start");
    }

    bool LogIn()
    {
        logic_ = std::make_unique<CLogicMdl>(0);
        store_ = logic_->GetDataCenter();
        client_ = std::make_unique<Client>(*logic_);
        driver_ = std::make_unique<LogicDriver>(logic_.get(), [this](const LOGIC_MESSAGE& m) { client_->Observe(m); });
        logic_->Start();
        LoginSettings settings;
        settings.host = "127.0.0.1";
        settings.port = port_;
        settings.user = "admin";
        settings.password = kPassword;
        settings.stepTimeoutMs = 10000;
        LoginDocuments documents;
        const LoginOutcome outcome = RunLoginSequence(*driver_, settings, &documents);
        if (!outcome.Succeeded())
            return Fail("login: " + LoginFailureText(outcome));
        store_->RebuildOrganizationIndex();
        store_->SetCmsOnline(1);
        store_->ForEachDevice([this](const DEVICE_INFO& device) {
            store_->SetDeviceStatus(device.deviceId, 1);
            for (int32_t i = 0; i < device.channelCount && i < kDeviceTableSlots; ++i) {
                if (device.channelIds[i][0] != '\0')
                    cameras_.push_back(device.channelIds[i]);
            }
        });
        return cameras_.size() >= static_cast<size_t>(kCameras) || Fail("the platform has no camera");
    }

    bool MakeWindow()
    {
        search_ = std::make_unique<Search>(*client_);
        CPlaybackDlg::Services services;
        services.main = client_.get();
        services.store = store_;
        services.records = &records_;
        services.channel = [](int window) { return CDecodeChannelTable::GetInstance()->GetChannel(window); };
        services.nextNumber = [this] { return ++numbers_; };
        services.translate = [](const std::string& text) { return text; };
        services.messageBox = [](const std::string& text, UINT) {
            std::fprintf(stderr, "message: %s\n", text.c_str());
            return IDOK;
        };
        services.skinFile = qel::bars::SkinFilePath("playback_config.ini");
        CPlaybackPanels::Extras extras;
        extras.downloadCheckMs = 0;
        extras.recordSearchTimeoutMs = 0;
        extras.stopPause = [] {};
        panels_ = std::make_unique<CPlaybackPanels>(services, extras);
        PlaybackParts parts = panels_->Parts();
        parts.recordSearch = search_.get();
        window_ = std::make_unique<CPlaybackDlg>(std::move(services), parts);
        if (!window_->Create(nullptr) || !panels_->Create(*window_, [this] { return search_->QueryCount() > 0; }))
            return Fail("the playback window could not be made");
        RECT own{};
        window_->GetWindowRect(&own);
        window_->MoveWindow(0, 0, own.right - own.left, own.bottom - own.top);
        window_->ShowWindow(SW_SHOW);
        return true;
    }

    // Today's query of each camera, as the record search sends it. The platform lists its
    // recordings once its devices have written them: until then a day has no record and the
    // query is asked again.
    bool QueryDays()
    {
        std::time_t now = std::time(nullptr);
        std::tm day{};
        localtime_r(&now, &day);
        day.tm_hour = day.tm_min = day.tm_sec = 0;
        day.tm_isdst = -1;
        const int64_t midnight = static_cast<int64_t>(std::mktime(&day));
        for (int i = 0; i < kCameras; ++i) {
            const int64_t until = NowMs() + kWaitMs;
            bool held = false;
            while (!held && NowMs() < until) {
                RECORD_QUERY q{};
                q.sequence = ++numbers_;
                std::snprintf(q.id, sizeof(q.id), "%s", cameras_[static_cast<size_t>(i)].c_str());
                q.source = 3;
                q.type = 1;
                q.beginTime = midnight;
                q.endTime = midnight + 86399;
                store_->SetRecordQuery(q.sequence, q);
                search_->sequences.resize(static_cast<size_t>(i));
                search_->sequences.push_back(q.sequence);
                const int completed = search_->completed;
                search_->SendRecordQuery(q.sequence, 0, 0);
                if (!Pump([&] { return search_->completed > completed; }, kWaitMs))
                    return Fail("no answer to the day's query of " + cameras_[static_cast<size_t>(i)]);
                RECORD_QUERY kept{};
                held = store_->GetRecordQuery(q.sequence, &kept) == 0;
            }
            if (!held)
                return Fail("no recordings of " + cameras_[static_cast<size_t>(i)]);
        }
        // The time line and the record list show the first camera's day.
        window_->RefreshTypeView(search_->CurrentSequence());
        return true;
    }

    // The four days played in step from the time line's chosen start, until every window shows
    // pictures.
    bool PlayInStep()
    {
        window_->Grid().Select(0);
        if (!window_->StartMultiPlay())
            return Fail("the camera did not start");
        const bool showing = Pump(
            [this] {
                for (int w = 0; w < kCameras; ++w) {
                    const WND_VIDEO_INFO* r = window_->Record(w);
                    if (r == nullptr || r->busy != 2 || r->playStarted == 0 || Pictures(w) < kPictures)
                        return false;
                }
                return true;
            },
            kWaitMs);
        if (showing)
            return true;
        for (int w = 0; w < kCameras; ++w) {
            const WND_VIDEO_INFO* r = window_->Record(w);
            std::fprintf(stderr, "window %d: busy %d, started %d, pictures %llu\n", w, r != nullptr ? r->busy : -1,
                         r != nullptr ? r->playStarted : -1, static_cast<unsigned long long>(Pictures(w)));
        }
        return Fail("the window did not show pictures");
    }

    // The pictures the window's video surface was handed.
    uint64_t Pictures(int window)
    {
        auto* control = dynamic_cast<qel::videownd::CVideoWndCtrl*>(window_->GetDlgItem(IDC_PLAYBACK_VIDEO));
        qel::videownd::CVideoCellWnd* cell = control != nullptr ? control->VideoWindow(window) : nullptr;
        return cell != nullptr && cell->Surface() ? cell->Surface()->publishedCount() : 0;
    }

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
        std::snprintf(text, sizeof(text), "%02d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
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

    // Pumps the UI and the reports until done() or the time is up.
    bool Pump(const std::function<bool()>& done, int64_t timeoutMs)
    {
        const int64_t until = NowMs() + timeoutMs;
        while (NowMs() < until) {
            qel::ui::ProcessPendingMessages(20);
            if (window_)
                client_->Dispatch(window_.get());
            if (done())
                return true;
        }
        return false;
    }

    static bool Fail(const std::string& text)
    {
        std::fprintf(stderr, "qel-playback-tag-screenshot: %s\n", text.c_str());
        return false;
    }

    ProgramFolder folder_;
    ChildProcess platform_;
    int32_t port_ = 0;
    std::unique_ptr<CLogicMdl> logic_;
    CDataCenter* store_ = nullptr;
    std::unique_ptr<Client> client_;
    std::unique_ptr<LogicDriver> driver_;
    std::vector<std::string> cameras_;
    CVideoWindowRecords records_;
    int32_t numbers_ = 1000;
    std::unique_ptr<Search> search_;
    std::unique_ptr<CPlaybackPanels> panels_;
    std::unique_ptr<CPlaybackDlg> window_;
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
