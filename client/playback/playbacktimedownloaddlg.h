// CPlaybackTimeDownloadDlg: the small modal popup in which the operator chooses the span of a
// download by time: a start date and time and an end date and time. The record search opens it
// with the day chosen in its calendar and, on OK, reads the two moments and sends its query; the
// dialog itself sends nothing. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/shell/clientcontext.h"
#include "client/skin/xpbutton.h"
#include "platform/ui/datetimectrl.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/staticex.h"

enum PlaybackTimeDownloadControl : UINT {
    IDD_PLAYBACK_TIMEDOWNLOAD = 242,
    IDC_TIMEDL_CLOSE = 210,
    IDC_TIMEDL_START_DATE = 1440,
    IDC_TIMEDL_END_DATE = 1441,
    IDC_TIMEDL_START_TIME = 1442,
    IDC_TIMEDL_END_TIME = 1443,
    IDC_TIMEDL_START_LABEL = 1444,
    IDC_TIMEDL_END_LABEL = 1445,
};

namespace timedownload {

// The checks of a span, in the order they are made, with the texts the operator is shown.
enum class SpanCheck {
    kValid,
    kStartNotBeforeEnd,  // "Time start time be less than end time!"
    kDayOrLonger,        // "Time interval must be less than 24 hours!"
    kAcrossYears,        // "Time download can not across the years!"
};
const char* SpanCheckText(SpanCheck check);

// The span of the four pickers: start before end, shorter than 24 hours, within one year.
SpanCheck CheckSpan(const SYSTEMTIME& startDate, const SYSTEMTIME& startTime, const SYSTEMTIME& endDate,
                    const SYSTEMTIME& endTime, int64_t* start, int64_t* end);

}  // namespace timedownload

class CPlaybackTimeDownloadDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPlaybackTimeDownloadDlg)
    // The skinned message box: text, caption, style.
    using MessageBox = std::function<int(const std::string& text, const std::string& caption, UINT style)>;

    // translate: the language of the texts (none: the texts as they are).
    explicit CPlaybackTimeDownloadDlg(CWnd* parent = nullptr, Translator translate = {});
    static void RegisterTemplate();
    // Builds the dialog without running it (the modal run is DoModal's).
    BOOL Create(CWnd* parent);

    // Before DoModal: the day both date pickers show; year 0 means today.
    void SetPresetDate(int year, int month, int day);
    // The camera whose span is chosen, shown as the frame's title.
    void SetCameraName(const std::string& name) { title_ = name; }
    // The message box the refusals go to; absent: the skinned "System Prompt" box.
    void SetMessageBox(MessageBox box) { messageBox_ = std::move(box); }

    // Valid after OK: seconds since 1970 (local time).
    int64_t StartTime() const { return start_; }
    int64_t EndTime() const { return end_; }

    CDateTimeCtrl& StartDate() { return startDate_; }
    CDateTimeCtrl& StartTimeOfDay() { return startTime_; }
    CDateTimeCtrl& EndDate() { return endDate_; }
    CDateTimeCtrl& EndTimeOfDay() { return endTime_; }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    const Translator translate_;
    CDateTimeCtrl startDate_, startTime_, endDate_, endTime_;
    CStaticEx startLabel_, endLabel_;
    CFont labelFont_;
    CWinXPButtonST okButton_, cancelButton_;
    MessageBox messageBox_;
    int presetYear_ = 0;
    int presetMonth_ = 0;
    int presetDay_ = 0;
    int64_t start_ = 0;
    int64_t end_ = 0;
};
