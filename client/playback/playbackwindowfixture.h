// The playback window against the simulated platform, for the review pictures: qel-simplatform
// (a child process on 127.0.0.1) records a day of a device's cameras; the session logs in with the
// real logic module, makes the window with its panels, asks each camera's day as the record search
// does and plays the days in step until every window shows pictures. The program folder is a
// temporary copy of the project's language and interface sets.
#pragma once

#include <QWidget>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/playback/playbackdlg.h"
#include "client/playback/playbackpanels.h"
#include "client/playback/playbackquerydouble.h"
#include "client/services/bartestsupport.h"
#include "client/shell/clientconfig.h"
#include "client/shell/mainwindowservices.h"
#include "client/skin/barskin.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logicmdl.h"
#include "logic/login/logicdriver.h"
#include "logic/login/loginsequence.h"
#include "logic/playback/decodechannel.h"
#include "model/datastore/datacenter.h"
#include "platform/videownd/videocellwnd.h"
#include "platform/videownd/videowndctrl.h"
#include "tools/tests/childprocess.h"

namespace playbacktesting {

class WindowSession {
public:
    static constexpr int64_t kWaitMs = 90000;
    // Pictures each window is handed before the picture is taken: past the first key frame.
    static constexpr uint64_t kPictures = 60;

    // program: the name failures are told under; channels: each simulated device's cameras;
    // cameras: how many of them play (windows 0 ..); devices: the maker's first, then the second
    // vendor's, in turn.
    WindowSession(std::string program, int channels, int cameras, std::string password, int devices = 1)
        : program_(std::move(program)),
          channels_(channels),
          cameraCount_(cameras),
          password_(std::move(password)),
          devices_(devices)
    {
    }
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    virtual ~WindowSession()
    {
        if (window_) {
            for (int w = 0; w < cameraCount_; ++w)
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

    // The platform, the login, the window, the days asked and played.
    bool Start() { return StartPlatform() && LogIn() && MakeWindow() && QueryDays() && PlayInStep(); }

protected:
    using Client = LogicClient;
    using Search = QueryingSearch;

    static int64_t NowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    bool StartPlatform()
    {
        std::vector<std::string> arguments{"--groups",
                                           "1",
                                           "--departments",
                                           "1",
                                           "--devices",
                                           std::to_string(devices_),
                                           "--channels",
                                           std::to_string(channels_),
                                           "--video",
                                           "qcif",
                                           "--clip-seconds",
                                           "1",
                                           "--device-port-base",
                                           std::to_string(FreeLoopbackPortRange(2) - 1),
                                           "--record-day",
                                           "120"};
        arguments.insert(arguments.end(), platformOptions_.begin(), platformOptions_.end());
        if (!platform_.Start(QEL_SIMPLATFORM_PATH, arguments, {"QEL_SIM_PASSWORD=" + password_}))
            return Fail("qel-simplatform did not start");
        std::string line;
        if (!platform_.WaitForText("CMS listening on 127.0.0.1:", kWaitMs, &line))
            return Fail("the simulated CMS did not listen");
        port_ = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
        if (!platform_.WaitForText("media server on", kWaitMs))
            return Fail("the media server did not start");
        // The devices write their recordings after they listen: the CMS lists them from then on.
        return platform_.WaitForText("recording(s) linked", kWaitMs) || Fail("the recordings were not listed");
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
        settings.password = password_;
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
        return cameras_.size() >= static_cast<size_t>(cameraCount_) ||
               Fail("the platform has fewer than " + std::to_string(cameraCount_) + " cameras");
    }

    bool MakeWindow()
    {
        search_ = std::make_unique<Search>(*client_);
        CPlaybackDlg::Services services;
        services.context = &folder_.Context();
        services.main = client_.get();
        services.store = store_;
        services.records = &records_;
        CPlaybackDlg::UseChannelTable(services, CDecodeChannelTable::GetInstance());
        services.nextNumber = [this] { return ++numbers_; };
        services.translate = [](const std::string& text) { return text; };
        services.messageBox = [](const std::string& text, UINT) {
            std::fprintf(stderr, "message: %s\n", text.c_str());
            return IDOK;
        };
        services.skinFile = qel::bars::SkinFilePath(folder_.Context(), "playback_config.ini");
        services.recordFolder = folder_.Context().Config().RecordFolder();  // as the program's services
        CPlaybackPanels::Extras extras;
        extras.downloadCheckMs = 0;
        extras.recordSearchTimeoutMs = 0;
        extras.stopPause = [] {};
        extras.saveLocalFileRecord = saveLocalFileRecord_;
        panels_ = std::make_unique<CPlaybackPanels>(services, extras);
        PlaybackParts parts = panels_->Parts();
        parts.recordSearch = search_.get();
        window_ = std::make_unique<CPlaybackDlg>(std::move(services), parts);
        if (!window_->Create(nullptr) ||
            !panels_->Create(window_->PanelWindows(), [this] { return search_->QueryCount() > 0; }))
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
        for (int i = 0; i < cameraCount_; ++i) {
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

    // The days played in step from the time line's chosen start, until every window shows
    // pictures.
    bool PlayInStep()
    {
        window_->Grid().Select(0);
        if (!window_->StartMultiPlay())
            return Fail("the cameras did not start");
        const bool showing = Pump(
            [this] {
                for (int w = 0; w < cameraCount_; ++w) {
                    const WND_VIDEO_INFO* r = window_->Record(w);
                    if (r == nullptr || r->busy != 2 || r->playStarted == 0 || Pictures(w) < kPictures)
                        return false;
                }
                return true;
            },
            kWaitMs);
        if (showing)
            return true;
        for (int w = 0; w < cameraCount_; ++w) {
            const WND_VIDEO_INFO* r = window_->Record(w);
            std::fprintf(stderr, "window %d: busy %d, started %d, pictures %llu\n", w, r != nullptr ? r->busy : -1,
                         r != nullptr ? r->playStarted : -1, static_cast<unsigned long long>(Pictures(w)));
        }
        return Fail("the windows did not all show pictures");
    }

    // The pictures the window's video surface was handed.
    uint64_t Pictures(int window)
    {
        auto* control = dynamic_cast<qel::videownd::CVideoWndCtrl*>(window_->GetDlgItem(IDC_PLAYBACK_VIDEO));
        qel::videownd::CVideoCellWnd* cell = control != nullptr ? control->VideoWindow(window) : nullptr;
        return cell != nullptr && cell->Surface() ? cell->Surface()->publishedCount() : 0;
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

    bool Fail(const std::string& text) const
    {
        std::fprintf(stderr, "%s: %s\n", program_.c_str(), text.c_str());
        return false;
    }

    std::string program_;
    int channels_;
    const int cameraCount_;
    std::string password_;
    const int devices_;
    // Where the control bar files its local recordings' rows (none: the window's database's).
    std::function<int(const LOCAL_FILE_INFO&)> saveLocalFileRecord_;
    qel::bars::testing::ProgramFolder folder_;
    // Further options of the simulated platform a session sets before StartPlatform.
    std::vector<std::string> platformOptions_;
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

}  // namespace playbacktesting
