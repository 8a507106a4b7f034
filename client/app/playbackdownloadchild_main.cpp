// A test-only program: the whole client (the real logic module logged in to the simulated CMS by
// the auto-login, the main window with its wirings, the local database in the program folder that
// QEL_HOME names) with the playback window opened through its wiring, as the bottom tool bar's
// Playback button opens it.
//
//   qel-playback-download-client PORT PASSWORD PART_BYTES start CAMERA BEGIN END
//     asks the platform for the camera's recordings of the span (before the playback window is
//     open, so that nothing takes the answer away), opens the playback window and downloads the
//     span; then runs until it is killed.
//   qel-playback-download-client PORT PASSWORD PART_BYTES again
//     opens the playback window, whose download list takes its stored tasks back, and quits once
//     every listed download has finished.
//
// PART_BYTES is the engine's part size. It prints what the tests wait for, each line beginning
// with "child: ".
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/app/programhometestsupport.h"
#include "client/app/qelclientapp.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/playback/playbackdlg.h"
#include "client/playback/playbackdownloaddlg.h"
#include "client/shell/clientstate.h"
#include "client/shell/logicmodules.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/playback/playbackrequests.h"
#include "logic/playback/playbacksession.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cwnd.h"
#include "ui/toolkit/taskbarnotifier.h"

namespace {

struct Run {
    bool start = false;
    std::string camera;
    int64_t begin = 0;
    int64_t end = 0;
    int step = 0;
    int32_t sequence = 0;
    int polls = 0;
    bool reported = false;
};

// One step of the program's work each time the poll timer fires; false once done.
bool Poll(Run& run, CQelClientApp& app)
{
    auto* main = dynamic_cast<CQelClientDlg*>(app.m_pMainDlg);
    CLogicMdl* logic = ProgramState().logicModules.GetCurrentLogicMdl();
    if (main == nullptr || main->GetSafeHwnd() == 0 || logic == nullptr || !main->Hooks().openPlayback)
        return true;
    CDataCenter* store = logic->GetDataCenter();
    ++run.polls;
    if (run.start && run.step == 0) {
        // The platform lists its recordings once its devices have written them: asked again until
        // some come.
        RECORD_QUERY_RESULT result;
        if (run.sequence != 0 && store->GetRecordQueryResult(run.sequence, &result) == 0 && result.entries &&
            !result.entries->empty()) {
            run.step = 1;
        } else if (run.sequence == 0 || run.polls % 40 == 0) {
            RECORD_QUERY q{};
            q.sequence = ProgramState().requestNumbers.Next();
            std::snprintf(q.id, sizeof(q.id), "%s", run.camera.c_str());
            q.source = 3;
            q.type = 1;
            q.beginTime = run.begin;
            q.endTime = run.end;
            store->SetRecordQuery(q.sequence, q);
            run.sequence = q.sequence;
            LOGIC_COMMAND c{};
            c.id = LOT_Play_QueryRecord;
            c.kind = LK_REQUEST;
            records::PlayQueryRecord{.queryId = q.sequence}.Write(c);
            main->SendCommand(c);
        }
        return true;
    }
    if (run.step <= 1) {
        main->Hooks().openPlayback("");
        CPlaybackDlg* playback = qel::app::testing::FindProgramWindow<CPlaybackDlg>();
        CPlaybackDownloadDlg* list = qel::app::testing::FindProgramWindow<CPlaybackDownloadDlg>();
        if (playback == nullptr || list == nullptr) {
            std::printf("child: no playback window\n");
            return false;
        }
        if (run.start && !playback->AddTimeSpanDownload(run.sequence)) {
            std::printf("child: the span was not taken\n");
            return false;
        }
        std::printf("child: listed %d\n", list->TaskCount());
        // The notices the opening raised (a task listed twice says so).
        const CTaskbarNotifier* notifier = main->Notifier();
        std::printf("child: notices %zu\n",
                    notifier == nullptr ? size_t{0} : notifier->QueuedNotices() + (notifier->IsIdle() ? 0 : 1));
        for (int row = 0; row < list->TaskCount(); ++row) {
            const DOWNLOAD_TASK* task = list->TaskAt(row);
            auto request = store->GetFilePlayback(task->downloadId);
            // The file the start continues (the request's text) and the bytes it holds.
            std::printf("child: task %d file %s writes %s from %d\n", task->fileIndex, task->fileName.c_str(),
                        request ? request->text.c_str() : "-", request ? playbackreq::Written(*request) : -1);
        }
        run.step = 2;
        return true;
    }
    CPlaybackDownloadDlg* list = qel::app::testing::FindProgramWindow<CPlaybackDownloadDlg>();
    if (list == nullptr || run.start)
        return true;
    for (int row = 0; row < list->TaskCount(); ++row) {
        if (list->TaskAt(row)->state != kDownloadFinished)
            return true;
    }
    std::printf("child: finished %d\n", list->TaskCount());
    main->PostMessage(WM_CLOSE);
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 5 || (std::string(argv[4]) == "start" && argc < 8)) {
        std::fprintf(stderr, "usage: %s PORT PASSWORD PART_BYTES start CAMERA BEGIN END | again\n", argv[0]);
        return 2;
    }
    QApplication qt(argc, argv);
    qel::ui::InitializeUiLayer();
    SetDownloadPartLimit(std::atoll(argv[3]));
    Run run;
    run.start = std::string(argv[4]) == "start";
    if (run.start) {
        run.camera = argv[5];
        run.begin = std::atoll(argv[6]);
        run.end = std::atoll(argv[7]);
    }
    return qel::app::testing::RunProgramStepping(
        {"-autologin", "-i", "127.0.0.1", "-p", argv[1], "-u", "admin", "-w", argv[2], "-nocheck"},
        [&run](CQelClientApp& app) { return Poll(run, app); });
}
