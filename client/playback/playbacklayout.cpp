#include "client/playback/playbacklayout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "client/playback/playbackdlg.h"
#include "client/playback/playbackfields.h"
#include "client/shell/clientconfig.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/mainwindowservices.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/playback/decodechannel.h"
#include "logic/playback/playbackrequests.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rightcodes.h"
#include "platform/ui/gdi.h"
#include "platform/videownd/videowndctrl.h"
#include "platform/videownd/videowndids.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"

using playbackrules::kGridWindows;

namespace {

struct TypeButton {
    UINT id;
    const char* text;
    const char* key;
    COLORREF legend;
};
const TypeButton kTypeButtons[6] = {
    {IDC_PLAYBACK_ALL, "All", "All_Position", 0},
    {IDC_PLAYBACK_NORMAL, "Normal", "Normal_Position", RGB(0, 255, 0)},
    {IDC_PLAYBACK_OUTALARM, "OutAlarm", "Alarm_Position", RGB(255, 0, 0)},
    {IDC_PLAYBACK_MOTION, "Motion", "Mod_Position", RGB(0, 0, 255)},
    {IDC_PLAYBACK_VIDEOLOSE, "Video Lose", "VideoLoss_Position", RGB(255, 255, 0)},
    {IDC_PLAYBACK_VIDEOCOVER, "Video Cover", "VideoShelter_Position", RGB(0, 255, 255)},
};

}  // namespace

int CPlaybackLayout::FilterOfButton(UINT id)
{
    for (size_t i = 0; i < std::size(kTypeButtons); ++i) {
        if (id == kTypeButtons[i].id)
            return static_cast<int>(i);
    }
    return -1;
}

void CPlaybackLayout::Layout()
{
    for (size_t i = 0; i < std::size(kTypeButtons); ++i) {
        CWnd* button = owner_.GetDlgItem(kTypeButtons[i].id);
        if (button == nullptr)
            continue;
        button->SetWindowText(owner_.services_.translate(kTypeButtons[i].text));
        RECT r{};
        if (qel::toolkit::ReadSkinRect(owner_.services_.skinFile, "StaticText", kTypeButtons[i].key, &r))
            button->MoveWindow(r);
        button->GetWindowRect(&r);
        owner_.ScreenToClient(&r);
        if (i > 0) {
            // The legend square sits left of its button, 2 pixels in from top and bottom.
            RECT& legend = owner_.legends_[i - 1];
            legend = RECT{r.left - 20, r.top + 2, 0, r.bottom - 2};
            legend.right = legend.left + (legend.bottom - legend.top);
        }
    }
    if (owner_.closeButton_.GetSafeHwnd() == 0) {
        // The close button at the skin's place, else at the top right corner.
        RECT client{};
        owner_.GetClientRect(&client);
        RECT close{client.right - 26, 4, client.right - 4, 22};
        qel::toolkit::ReadSkinRect(owner_.services_.skinFile, "MainButtons", "Close_Position", &close);
        owner_.closeButton_.Create("X", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, close, &owner_, IDC_PLAYBACK_CLOSE);
        owner_.closeButton_.SetTextColor(RGB(230, 230, 230));
        owner_.closeButton_.SetToolTipText(owner_.services_.translate("Close"));
    }
    RECT change{};
    if (CWnd* button = owner_.GetDlgItem(IDC_PLAYBACK_CHANGE)) {
        button->SetWindowText(owner_.services_.translate("Change"));
        if (qel::toolkit::ReadSkinRect(owner_.services_.skinFile, "MainButtons", "Slider_Grafic_Position", &change))
            button->MoveWindow(change);
    }
}

void CPlaybackLayout::Paint()
{
    CPaintDC dc(&owner_);
    RECT client{};
    owner_.GetClientRect(&client);
    CBrush back(RGB(24, 28, 36));
    dc.FillRect(&client, &back);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(230, 230, 230));
    dc.TextOut(15, 3, owner_.services_.translate("Playback"));
    if (owner_.searchMode_ != 1)
        return;
    for (size_t i = 1; i < std::size(kTypeButtons); ++i) {
        CBrush brush(kTypeButtons[i].legend);
        dc.FillRect(&owner_.legends_[i - 1], &brush);
    }
}

void CPlaybackLayout::ShowTypeButtons(bool change, bool types)
{
    if (owner_.GetSafeHwnd() == 0)
        return;
    if (CWnd* button = owner_.GetDlgItem(IDC_PLAYBACK_CHANGE))
        button->ShowWindow(change ? SW_SHOW : SW_HIDE);
    for (const TypeButton& type : kTypeButtons) {
        if (CWnd* button = owner_.GetDlgItem(type.id))
            button->ShowWindow(types ? SW_SHOW : SW_HIDE);
    }
    owner_.Invalidate();
}

void CPlaybackLayout::ShowRecordSearch()
{
    owner_.parts_.alarmSearch->Show(false);
    owner_.parts_.localSearch->Show(false);
    owner_.parts_.tagSearch->Show(false);
    owner_.parts_.recordSearch->SetFilter(owner_.searchCaption_, owner_.filterMode_);
    owner_.parts_.recordSearch->Show(true);
    owner_.searchMode_ = 1;
    owner_.parts_.recordList->SetMode(1);
    owner_.SetSliderShown(false);
    ShowTypeButtons(true, true);
}

void CPlaybackLayout::ShowAlarmSearch()
{
    owner_.parts_.recordSearch->Show(false);
    owner_.parts_.localSearch->Show(false);
    owner_.parts_.tagSearch->Show(false);
    owner_.parts_.alarmSearch->SetFilter(owner_.searchCaption_, owner_.filterMode_);
    owner_.parts_.alarmSearch->SetDateNow();
    owner_.parts_.alarmSearch->Show(true);
    owner_.searchMode_ = 2;
    owner_.parts_.recordList->SetMode(2);
    owner_.SetSliderShown(true);
    ShowTypeButtons(false, false);
}

void CPlaybackLayout::ShowLocalRecordSearch()
{
    owner_.parts_.recordSearch->Show(false);
    owner_.parts_.alarmSearch->Show(false);
    owner_.parts_.tagSearch->Show(false);
    owner_.parts_.localSearch->SetFilter(owner_.searchCaption_, owner_.filterMode_);
    owner_.parts_.localSearch->SetDateNow();
    owner_.parts_.localSearch->Show(true);
    owner_.searchMode_ = 3;
    owner_.parts_.recordList->SetMode(3);
    owner_.SetSliderShown(true);
    ShowTypeButtons(false, false);
}

void CPlaybackLayout::ShowTagSearch()
{
    owner_.parts_.recordSearch->Show(false);
    owner_.parts_.alarmSearch->Show(false);
    owner_.parts_.localSearch->Show(false);
    owner_.parts_.tagSearch->Show(true);
    owner_.searchMode_ = 1;
    owner_.parts_.recordList->SetMode(1);
    ShowTypeButtons(false, true);
}

void CPlaybackLayout::ShowSearchPage(UINT command)
{
    switch (command) {
        case kPageRecordSearch:
            ShowRecordSearch();
            break;
        case kPageAlarmSearch:
            ShowAlarmSearch();
            break;
        case kPageLocalRecordSearch:
            ShowLocalRecordSearch();
            break;
        case kPageTagSearch:
            ShowTagSearch();
            break;
        default:
            break;
    }
}
