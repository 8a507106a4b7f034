/*
 * Places and paints the playback window's own controls and switches between its four search pages.
 * Layout works out where the type buttons sit and stores the legend rectangles that Paint fills
 * later, so it has to run before the squares can appear and again after the buttons move. Each
 * page switch hides the other three pages, shows its own, then sets the search mode, the record
 * list's mode and the button visibility. The search mode in turn decides whether Paint draws the
 * legend and whether ShownAgain refreshes the local page.
 */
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
#include "client/playback/playbackfields.h"
#include "client/playback/playbackids.h"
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
// The order is a contract: an entry's index is the filter number FilterOfButton returns, and entry
// i (from 1) owns legends_[i - 1]. "All" has no square, so its colour is not used. A new type also
// needs a larger legends_ array.
const TypeButton kTypeButtons[6] = {
    {IDC_PLAYBACK_ALL, "All", "All_Position", 0},
    {IDC_PLAYBACK_NORMAL, "Normal", "Normal_Position", RGB(0, 255, 0)},
    {IDC_PLAYBACK_OUTALARM, "OutAlarm", "Alarm_Position", RGB(255, 0, 0)},
    {IDC_PLAYBACK_MOTION, "Motion", "Mod_Position", RGB(0, 0, 255)},
    {IDC_PLAYBACK_VIDEOLOSE, "Video Lose", "VideoLoss_Position", RGB(255, 255, 0)},
    {IDC_PLAYBACK_VIDEOCOVER, "Video Cover", "VideoShelter_Position", RGB(0, 255, 255)},
};

}  // namespace

// The filter is the button's place in the table, for example 3 for IDC_PLAYBACK_MOTION.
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
        CWnd* button = host_.Window().GetDlgItem(kTypeButtons[i].id);
        if (button == nullptr)
            continue;
        button->SetWindowText(host_.Client().translate(kTypeButtons[i].text));
        RECT r{};
        // Without a skin entry the button stays where it is.
        if (qel::toolkit::ReadSkinRect(host_.Client().skinFile, "StaticText", kTypeButtons[i].key, &r))
            button->MoveWindow(r);
        // Read back after the move, so the legend follows the button's real place whether or not
        // the skin gave one. The result is in screen coordinates and must be converted to match
        // Paint's.
        button->GetWindowRect(&r);
        host_.Window().ScreenToClient(&r);
        if (i > 0) {
            // The legend square sits left of its button, 2 pixels in from top and bottom.
            RECT& legend = legends_[i - 1];
            // The width is taken from the height to make a square: a button at left 100, top 50,
            // bottom 70 gives left 80, top 52, bottom 68 and right 80 + 16 = 96.
            legend = RECT{r.left - 20, r.top + 2, 0, r.bottom - 2};
            legend.right = legend.left + (legend.bottom - legend.top);
        }
    }
    RECT change{};
    if (CWnd* button = host_.Window().GetDlgItem(IDC_PLAYBACK_CHANGE)) {
        button->SetWindowText(host_.Client().translate("Change"));
        if (qel::toolkit::ReadSkinRect(host_.Client().skinFile, "MainButtons", "Slider_Grafic_Position", &change))
            button->MoveWindow(change);
    }
}

void CPlaybackLayout::Paint()
{
    CPaintDC dc(&host_.Window());
    RECT client{};
    host_.Window().GetClientRect(&client);
    CBrush back(RGB(24, 28, 36));
    dc.FillRect(&client, &back);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(230, 230, 230));
    dc.TextOut(15, 3, host_.Client().translate("Playback"));
    // Mode 1 covers both the record and the tag search, the two pages that show the type buttons.
    if (searchMode_ != 1)
        return;
    for (size_t i = 1; i < std::size(kTypeButtons); ++i) {
        CBrush brush(kTypeButtons[i].legend);
        dc.FillRect(&legends_[i - 1], &brush);
    }
}

void CPlaybackLayout::ShowTypeButtons(bool change, bool types)
{
    // A page can be switched before the window exists; there are no controls to show then.
    if (host_.Window().GetSafeHwnd() == 0)
        return;
    if (CWnd* button = host_.Window().GetDlgItem(IDC_PLAYBACK_CHANGE))
        button->ShowWindow(change ? SW_SHOW : SW_HIDE);
    for (const TypeButton& type : kTypeButtons) {
        if (CWnd* button = host_.Window().GetDlgItem(type.id))
            button->ShowWindow(types ? SW_SHOW : SW_HIDE);
    }
    // The legend squares are painted, not controls, so only a repaint makes them appear or vanish
    // with the buttons.
    host_.Window().Invalidate();
}

void CPlaybackLayout::ShowRecordSearch()
{
    links_.alarmSearch->Show(false);
    links_.localSearch->Show(false);
    links_.tagSearch->Show(false);
    // The filter is handed over before the page is shown, so it appears with the caption and mode
    // stored last.
    links_.recordSearch->SetFilter(searchCaption_, filterMode_);
    links_.recordSearch->Show(true);
    searchMode_ = 1;
    links_.recordList->SetMode(1);
    host_.SetSliderShown(false);
    ShowTypeButtons(true, true);
}

void CPlaybackLayout::ShowAlarmSearch()
{
    links_.recordSearch->Show(false);
    links_.localSearch->Show(false);
    links_.tagSearch->Show(false);
    links_.alarmSearch->SetFilter(searchCaption_, filterMode_);
    links_.alarmSearch->SetDateNow();
    links_.alarmSearch->Show(true);
    searchMode_ = 2;
    links_.recordList->SetMode(2);
    host_.SetSliderShown(true);
    ShowTypeButtons(false, false);
}

void CPlaybackLayout::ShowLocalRecordSearch()
{
    links_.recordSearch->Show(false);
    links_.alarmSearch->Show(false);
    links_.tagSearch->Show(false);
    links_.localSearch->SetFilter(searchCaption_, filterMode_);
    links_.localSearch->SetDateNow();
    links_.localSearch->Show(true);
    searchMode_ = 3;
    links_.recordList->SetMode(3);
    host_.SetSliderShown(true);
    ShowTypeButtons(false, false);
    // Comes last, once the page is visible and the record list is in mode 3 to take local records.
    links_.localSearch->Opened();
}

void CPlaybackLayout::ShownAgain()
{
    if (searchMode_ == 3)
        links_.localSearch->Opened();
}

void CPlaybackLayout::ShowTagSearch()
{
    links_.recordSearch->Show(false);
    links_.alarmSearch->Show(false);
    links_.localSearch->Show(false);
    links_.tagSearch->Show(true);
    // Shares mode 1 with the record search, so SearchMode cannot tell the two apart. The stored
    // caption and filter mode are not handed to this page and wait for the next one that takes
    // them.
    searchMode_ = 1;
    links_.recordList->SetMode(1);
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
        // Any other command leaves the current page in front.
        default:
            break;
    }
}
