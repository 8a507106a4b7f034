/*
 * Runs a small form that turns typed texts into a tag save request and waits for its outcome
 * without blocking. SetValues must come before the window is created, because OnInitDialog copies
 * values_ into the controls. OnSave checks the name, then SendQueryMsg parks the request from
 * BuildRequest in the data store under a sequence number and sends a command carrying that number.
 * From then on OnTimer decides: the poll timer reads the host's save state, and the save timer
 * gives up. pending_ and the two timer flags keep these paths from overlapping.
 */
#include "client/playback/playbacktaggingvideodlg.h"

#include <algorithm>
#include <ctime>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "client/playback/playbackfields.h"
#include "client/playback/playbacktagadsearch.h"
#include "client/skin/comboskin.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/playbackrecords.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/cdc.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"

namespace {

const char* const kPrompt = "System Prompt";
constexpr int kNameLimit = 64;
constexpr int kTextLimit = 128;
constexpr size_t kShortNameLength = 15;

using playbackwnd::Copy;
using playbackwnd::Trim;

}  // namespace

namespace tagging {

// The cut begins at 15 and not above it: a 14-character name is returned as it is, while the 15
// characters of "Recorder of the" come back as "Recorder of the...".
std::string ShortName(const std::string& name)
{
    return name.size() >= kShortNameLength ? name.substr(0, kShortNameLength) + "..." : name;
}

}  // namespace tagging

// The base is initialised first, so its title is translated through the parameter host before
// std::move empties it into host_. A mode other than kUpdate is handled as adding, where tagId_
// goes unused.
CPlaybackTaggingVideoDlg::CPlaybackTaggingVideoDlg(TaggingHost host, CWnd* parent, int mode, int32_t tagId,
                                                   int32_t /*extra*/)
    : CPopDlgFrame(host.translate("PlaybackTaggingVideo"), IDD_PLAYBACK_TAGGING, parent, kFrameCloseButton, true),
      host_(std::move(host)),
      mode_(mode),
      tagId_(tagId)
{
    RegisterTemplate();
}

CPlaybackTaggingVideoDlg::~CPlaybackTaggingVideoDlg()
{
    // Closed here, while edits_, types_ and back_ still exist; they are destroyed after this body,
    // and back_ is the brush OnCtlColor hands out.
    if (GetSafeHwnd() != 0)
        DestroyWindow();
}

// Called from the constructor, so the template is registered before a caller can create the window
// from its id. Labels with id 0 have fixed captions, while those with an id start empty and get
// their text in OnInitDialog, which also creates the tag type box that is not among these items.
void CPlaybackTaggingVideoDlg::RegisterTemplate()
{
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    RegisterDialogTemplateOnce(
        IDD_PLAYBACK_TAGGING, 260, 250, WS_POPUP | DS_SETFONT | DS_MODALFRAME,
        {
            {"Button", "Video Information", IDC_TAGGING_VIDEO_GROUP, 6, 22, 248, 70, dlgitem::kGroup},
            {"Static", "Department:", 0, 14, 34, 60, 10, dlgitem::kLabel},
            {"Static", "", IDC_TAGGING_DEPARTMENT, 76, 34, 170, 10, dlgitem::kLabel},
            {"Static", "Device Name:", 0, 14, 48, 60, 10, dlgitem::kLabel},
            {"Static", "", IDC_TAGGING_DEVICE, 76, 48, 170, 10, dlgitem::kLabel},
            {"Static", "Channel Name:", 0, 14, 62, 60, 10, dlgitem::kLabel},
            {"Static", "", IDC_TAGGING_CHANNEL, 76, 62, 170, 10, dlgitem::kLabel},
            {"Static", "Video Time:", 0, 14, 76, 60, 10, dlgitem::kLabel},
            {"Static", "", IDC_TAGGING_TIME, 76, 76, 170, 10, dlgitem::kLabel},
            {"Button", "Tag Information", IDC_TAGGING_TAG_GROUP, 6, 98, 248, 124, dlgitem::kGroup},
            {"Static", "Tag Name:", 0, 14, 112, 60, 10, dlgitem::kLabel},
            {"Edit", "", IDC_TAGGING_NAME, 76, 110, 170, 13, dlgitem::kEdit},
            {"Static", "Tag Content:", 0, 14, 132, 60, 10, dlgitem::kLabel},
            {"Edit", "", IDC_TAGGING_CONTENT, 76, 130, 170, 13, dlgitem::kEdit},
            {"Static", "Tag Note.1:", 0, 14, 152, 60, 10, dlgitem::kLabel},
            {"Edit", "", IDC_TAGGING_NOTE1, 76, 150, 170, 13, dlgitem::kEdit},
            {"Static", "Tag Note.2:", 0, 14, 172, 60, 10, dlgitem::kLabel},
            {"Edit", "", IDC_TAGGING_NOTE2, 76, 170, 170, 13, dlgitem::kEdit},
            {"Static", "Tag Note.3:", 0, 14, 192, 60, 10, dlgitem::kLabel},
            {"Edit", "", IDC_TAGGING_NOTE3, 76, 190, 170, 13, dlgitem::kEdit},
            {"Button", "Save", IDC_TAGGING_SAVE, 130, 228, 56, 15, button},
            {"Button", "Cancel", IDCANCEL, 194, 228, 56, 15, button},
        },
        "PlaybackTaggingVideo");
}

// Translates the caption but not the text, so callers pass text that is already translated.
void CPlaybackTaggingVideoDlg::Prompt(const std::string& text)
{
    if (host_.messageBox)
        host_.messageBox(text, host_.translate(kPrompt), MB_OK);
    else
        ShowMessageBoxEx(this, text, host_.translate(kPrompt), MB_OK);
}

BOOL CPlaybackTaggingVideoDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    if (host_.context != nullptr)
        host_.context->TranslateDialog(this);
    // The frame paints the title it was built with, in the language's words; the window's name says the same.
    SetWindowText(host_.translate("PlaybackTaggingVideo"));
    // The order matters twice: index 0 is the name with its limit of 64 while the other four get
    // 128, and texts[] below pairs with the same indexes in update mode.
    const UINT editIds[] = {IDC_TAGGING_NAME, IDC_TAGGING_CONTENT, IDC_TAGGING_NOTE1, IDC_TAGGING_NOTE2,
                            IDC_TAGGING_NOTE3};
    for (int i = 0; i < 5; ++i) {
        edits_[i].SubclassDlgItem(editIds[i], this);
        edits_[i].LimitText(i == 0 ? kNameLimit : kTextLimit);
    }
    back_.CreateSolidBrush(qel::toolkit::GetSharedSkin().dialogBkColor);
    RECT place{76, 208, 246, 280};
    MapDialogRect(&place);
    types_.Create(WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST, place, this, IDC_TAGGING_TYPE);
    qel::bars::SkinComboPictures(types_);
    CenterWindow();

    if (CWnd* w = GetDlgItem(IDC_TAGGING_DEPARTMENT))
        w->SetWindowText(values_.departmentName);
    if (CWnd* w = GetDlgItem(IDC_TAGGING_DEVICE))
        w->SetWindowText(tagging::ShortName(values_.deviceName));
    if (CWnd* w = GetDlgItem(IDC_TAGGING_CHANNEL))
        w->SetWindowText(tagging::ShortName(values_.channelName));
    if (CWnd* w = GetDlgItem(IDC_TAGGING_TIME))
        w->SetWindowText(values_.timeText);
    if (mode_ == tagging::kUpdate) {
        const std::string* texts[] = {&values_.subject, &values_.content, &values_.comment1, &values_.comment2,
                                      &values_.comment3};
        for (int i = 0; i < 5; ++i)
            edits_[i].SetWindowText(*texts[i]);
    }
    // The type box is filled in map order but never shown.
    typeOfRow_.clear();
    // Stays -1 in add mode, and in update mode when selectedType is not a key of values_.types;
    // BuildRequest then sends type 0.
    int selected = -1;
    for (const auto& [id, name] : values_.types) {
        const int row = types_.AddString(name);
        // Ids are kept by the row AddString returned, so BuildRequest finds the right id even if
        // the box orders its rows differently from the map.
        typeOfRow_[row] = id;
        if (mode_ == tagging::kUpdate && id == values_.selectedType)
            selected = row;
    }
    types_.SetCurSel(selected);  // add mode: no type chosen
    types_.ShowWindow(SW_HIDE);
    return TRUE;
}

HBRUSH CPlaybackTaggingVideoDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    HBRUSH brush = CPopDlgFrame::OnCtlColor(dc, wnd, ctlColor);
    if (wnd == nullptr || ctlColor == CTLCOLOR_EDIT)
        return brush;
    // Catches an edit that asks for its colours under a code other than CTLCOLOR_EDIT, as
    // read-only and disabled edits do on Windows, so it keeps the base brush too.
    if (dynamic_cast<CEdit*>(wnd) != nullptr)
        return brush;
    dc->SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
    dc->SetBkMode(TRANSPARENT);
    return &back_;
}

BOOL CPlaybackTaggingVideoDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_TAGGING_SAVE) {
        OnSave();
        return TRUE;
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

std::string CPlaybackTaggingVideoDlg::ItemText(UINT id) const
{
    CWnd* item = const_cast<CPlaybackTaggingVideoDlg*>(this)->GetDlgItem(static_cast<int>(id));
    return item != nullptr ? item->GetWindowText() : std::string();
}

bool CPlaybackTaggingVideoDlg::ItemEnabled(UINT id) const
{
    CWnd* item = const_cast<CPlaybackTaggingVideoDlg*>(this)->GetDlgItem(static_cast<int>(id));
    return item != nullptr && item->IsWindowEnabled() != FALSE;
}

void CPlaybackTaggingVideoDlg::SetItemText(UINT id, const std::string& text)
{
    if (CWnd* item = GetDlgItem(static_cast<int>(id)))
        item->SetWindowText(text);
}

// Takes the untranslated caption, which is the translation key; callers must not translate it
// first.
void CPlaybackTaggingVideoDlg::SetSaveButton(bool enabled, const std::string& caption)
{
    if (CWnd* save = GetDlgItem(IDC_TAGGING_SAVE)) {
        save->SetWindowText(host_.translate(caption));
        save->EnableWindow(enabled ? TRUE : FALSE);
    }
}

// Three gates in order: after a success the button merely closes the dialog, during a wait a press
// is ignored, and a name of blanks alone is refused, since Trim leaves it empty.
void CPlaybackTaggingVideoDlg::OnSave()
{
    if (saved_) {
        EndDialog(IDOK);
        return;
    }
    if (pending_ != 0)
        return;  // the button is disabled while a save waits
    if (Trim(ItemText(IDC_TAGGING_NAME)).empty()) {
        Prompt(host_.translate("Please type a tag name."));
        return;
    }
    SendQueryMsg();
}

// Adding sends id -1, the current time as createTime and 0 as modifyTime. Updating sends tagId_,
// keeps the original createTime and puts the current time in modifyTime: a tag made at 1699999950
// and changed at 1700000000 carries those two numbers.
VIDEO_TAG_SAVE_REQUEST CPlaybackTaggingVideoDlg::BuildRequest() const
{
    VIDEO_TAG_SAVE_REQUEST r{};
    const bool update = mode_ == tagging::kUpdate;
    r.operation = update ? VIDEO_TAG_UPDATE : VIDEO_TAG_ADD;
    r.type = r.operation;
    r.id = update ? tagId_ : -1;
    Copy(r.department, values_.departmentId);
    Copy(r.deviceId, values_.deviceId);
    Copy(r.cameraId, values_.channelId);
    r.source = values_.source;
    r.recordType = 1;
    r.videoTime = static_cast<int32_t>(values_.videoTime);
    const int64_t now = host_.now ? host_.now() : static_cast<int64_t>(std::time(nullptr));
    r.createTime = static_cast<int32_t>(update ? values_.createTime : now);
    r.modifyTime = update ? static_cast<int32_t>(now) : 0;
    // Trimmed like the check in OnSave, so "  van at the gate " is sent as "van at the gate"; the
    // content and notes keep their blanks.
    Copy(r.subject, Trim(ItemText(IDC_TAGGING_NAME)));
    Copy(r.content, ItemText(IDC_TAGGING_CONTENT));
    Copy(r.comment1, ItemText(IDC_TAGGING_NOTE1));
    Copy(r.comment2, ItemText(IDC_TAGGING_NOTE2));
    Copy(r.comment3, ItemText(IDC_TAGGING_NOTE3));
    const int row = types_.GetSafeHwnd() != 0 ? types_.GetCurSel() : -1;
    auto type = typeOfRow_.find(row);
    r.tagTypeId = type != typeOfRow_.end() ? type->second : 0;
    return r;
}

// The request has to be in the store before the command goes out, because the command carries its
// key and not its contents. Without a store or a sequence source nothing is sent and the dialog
// stays editable.
void CPlaybackTaggingVideoDlg::SendQueryMsg()
{
    if (host_.store == nullptr || !host_.nextSequence)
        return;
    pending_ = host_.nextSequence();
    const VIDEO_TAG_SAVE_REQUEST request = BuildRequest();
    host_.store->AddSaveVideoTag(pending_, request);
    LOGIC_COMMAND c{};
    c.id = LOT_Play_SaveTag;
    c.kind = LK_REQUEST;
    records::KeyedRequest{.key = pending_}.Write(c);
    // Reset before sending: a kFailed left by an earlier save would otherwise be read by the first
    // poll, and a reset after sending could wipe out an answer that had already come.
    if (host_.setSaveState)
        host_.setSaveState(tagging::kWaiting);
    if (host_.sendCommand)
        host_.sendCommand(c);
    QEL_LOG(LOG_FINE, "\nCPlaybackTaggingVideoDlg::SendQueryMsg->AddSaveVideoTag(%d)\n", pending_);
    SetSaveButton(false, "Saving...");
    StartTimer(tagging::kSaveTimer, host_.tagOperationTimeoutMs);
    StartTimer(tagging::kPollTimer, tagging::kPollMs);
}

// The flag is set whichever way the timer is started, because OnTimer drops ticks whose flag is
// false.
void CPlaybackTaggingVideoDlg::StartTimer(UINT_PTR id, UINT ms)
{
    (id == tagging::kSaveTimer ? saveTimer_ : pollTimer_) = true;
    if (host_.startTimer)
        host_.startTimer(id, ms);
    else if (GetSafeHwnd() != 0)
        SetTimer(id, ms);
}

void CPlaybackTaggingVideoDlg::StopTimer(UINT_PTR id)
{
    bool& running = id == tagging::kSaveTimer ? saveTimer_ : pollTimer_;
    if (!running)
        return;
    running = false;
    if (host_.killTimer)
        host_.killTimer(id);
    else if (GetSafeHwnd() != 0)
        KillTimer(id);
}

// Clearing pending_ lets OnSave send again; a caller that still needs the number must use it
// first.
void CPlaybackTaggingVideoDlg::KillSaveTimer()
{
    pending_ = 0;
    if (saveTimer_) {
        StopTimer(tagging::kSaveTimer);
        QEL_LOG(LOG_FINE, "CPlaybackTaggingVideoDlg::KillSaveTimeer\n");
    }
}

void CPlaybackTaggingVideoDlg::OnTimer(UINT_PTR id)
{
    if (id == tagging::kSaveTimer) {
        if (!saveTimer_)
            return;
        // Has to run before KillSaveTimer, which sets pending_ to 0 and so loses the key of the
        // stored request.
        if (host_.store != nullptr && pending_ != 0)
            host_.store->RemoveSaveVideoTag(pending_);
        KillSaveTimer();
        // The answer can no longer come in time: stop waiting for it too.
        StopTimer(tagging::kPollTimer);
        SetSaveButton(true, "Save");
        Prompt(host_.translate("Tag save time out, Please try again."));
        QEL_LOG(LOG_FINE,
                "CPlaybackTaggingVideoDlg::KillSaveTimeer->tag query time out, completed clearing the "
                "request and result from datacent\n");
        return;
    }
    if (id == tagging::kPollTimer) {
        if (!pollTimer_)
            return;
        // Without a saveState callback the state counts as waiting, and the save then ends through
        // the time-out.
        const int state = host_.saveState ? host_.saveState() : tagging::kWaiting;
        if (state == tagging::kSaved) {
            SetSaveButton(true, "Close");
            saved_ = true;
            KillSaveTimer();
            StopTimer(tagging::kPollTimer);
            EndDialog(IDOK);
        } else if (state == tagging::kFailed) {
            SetSaveButton(true, "Save");
            saved_ = false;
            KillSaveTimer();
            StopTimer(tagging::kPollTimer);
        }
        return;
    }
    CPopDlgFrame::OnTimer(id);
}
