// The playback window's live tests' common ground over the grid fixture (the simulated platform
// and the logged-in logic module): the window's services as each of them fills them (the
// module's client and store, the playback records, the decode channels, numbers counted from
// 1000, texts untranslated, failures in the program's words, message boxes noted, timers not
// run), the window made over its parts at 960 x 640, and the module's answers and notices handed
// to it. UI thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/playback/playbackdlg.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/video/livegridfixture.h"
#include "client/video/wndvideoinfo.h"
#include "logic/playback/decodechannel.h"

namespace playbacktesting {

// A time line that keeps the totals of the day queries' answers.
class TotalsTimeLine : public IPlaybackTimeLine {
public:
    void SetData(int32_t sequence, int, const RECORD_QUERY_RESULT& result) override { totals[sequence] = result.total; }
    std::map<int32_t, int32_t> totals;
};

class PlaybackLiveFixture : public qel::client::testing::LiveGridFixture {
protected:
    CPlaybackDlg::Services PlaybackServices()
    {
        CPlaybackDlg::Services s;
        s.main = client_.get();
        s.store = store_;
        s.records = &playbackRecords_;
        CPlaybackDlg::UseChannelTable(s, CDecodeChannelTable::GetInstance());
        s.nextNumber = [this] { return ++numbers_; };
        s.translate = [](const std::string& text) { return text; };
        // The failures' words as the program makes them, over the module's store, untranslated.
        s.eventText = [this](const LOGIC_COMMAND& answer) {
            CDataStoreEventTextContext context(*store_, nullptr);
            return FormatEventText(answer, context);
        };
        s.messageBox = [this](const std::string& text, UINT) {
            boxes_.push_back(text);
            return IDOK;
        };
        s.startTimer = [](UINT_PTR, UINT) {};
        s.killTimer = [](UINT_PTR) {};
        return s;
    }
    // The window over its parts, made in the grid's parent and placed; false when it was not made.
    bool MakePlaybackWindow(CPlaybackDlg::Services services, const PlaybackParts& parts)
    {
        dlg_ = std::make_unique<CPlaybackDlg>(std::move(services), parts);
        if (!dlg_->Create(&parent_))
            return false;
        dlg_->MoveWindow(0, 0, 960, 640);
        return true;
    }
    // The module's answers and notices go to the window; seeAnswer, when given, sees each answer
    // first.
    void DispatchToPlayback(
        std::function<void(const LOGIC_COMMAND& request, const LOGIC_COMMAND& report)> seeAnswer = {})
    {
        alsoDispatch_ = [this, seeAnswer](const LOGIC_COMMAND& request, const LOGIC_COMMAND& report) {
            if (report.kind == LK_RESPONSE) {
                if (seeAnswer)
                    seeAnswer(request, report);
                dlg_->OnLogicAnswer(request, report);
            } else {
                dlg_->OnLogicNotify(report);
            }
        };
    }

    CVideoWindowRecords playbackRecords_;
    std::unique_ptr<CPlaybackDlg> dlg_;
    int32_t numbers_ = 1000;
    std::vector<std::string> boxes_;
};

}  // namespace playbacktesting
