/*
 * Decides how a two-way talk starts and hands the device, the target and perhaps a chosen format
 * to a starter. A caller sets the target and the device id first, then StartTalk either requests
 * the talk at once or runs the dialog, whose OK handler makes the request. The setting, the last
 * choice, the target and the starter live in one process-wide record, so a new dialog object opens
 * with the previous choice.
 */
#include "client/talk/audiosetdlg.h"

#include <cstdlib>

#include "base/log/clogger.h"
#include "client/skin/barskin.h"
#include "client/talk/audioformats.h"
#include "client/talk/talkhandler.h"
#include "client/talk/talkskin.h"
#include "logic/playback/decodechannel.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/win/profile.h"
#include "player/ovelaplayer.h"

namespace {

// The values every dialog object shares for the life of the process.
struct Shared {
    int autoFormat = -1;  // -1 until read
    int format = -1;
    int width = -1;
    int rate = -1;
    int byChannel = 0;
    int channel = -1;
    CAudioSetDlg::Starter starter;
};

// The record is built on first use, so the static methods can be called before a dialog exists.
Shared& Values()
{
    static Shared values;
    return values;
}

}  // namespace

void CAudioSetDlg::SetStarter(Starter starter)
{
    Values().starter = std::move(starter);
}

CAudioSetDlg::CAudioSetDlg(const ClientContext& context, CWnd* parent)
    : CPopDlgFrame(context.Tr("Audio Parameter Setting"), IDD_AUDIO_SET, parent, kFrameCloseButton, true),
      context_(context),
      formats_(qel::talk::AudioFormats()),
      widths_(qel::talk::AudioWidths()),
      rates_(qel::talk::AudioRates())
{
    RegisterTemplate();
    // Each new dialog reads the file again, so a setting edited between two talks takes effect at
    // the next one.
    LoadAutoAudioFormat(context_);
}

void CAudioSetDlg::RegisterTemplate()
{
    const DWORD label = WS_CHILD | WS_VISIBLE;
    const DWORD combo = WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST;
    RegisterDialogTemplateOnce(
        IDD_AUDIO_SET, 220, 112, WS_POPUP | DS_SETFONT,
        {
            {"Static", "Audio Format:", 0xFFFF, 14, 30, 86, 10, label},
            {"ComboBox", "", IDC_AUDIOSET_FORMAT, 110, 28, 96, 80, combo},
            {"Static", "Audio Bits:", 0xFFFF, 14, 50, 86, 10, label},
            {"ComboBox", "", IDC_AUDIOSET_BITS, 110, 48, 96, 80, combo},
            {"Static", "Sampling Frequency:", 0xFFFF, 14, 70, 92, 10, label},
            {"ComboBox", "", IDC_AUDIOSET_RATE, 110, 68, 96, 80, combo},
            {"Button", "OK", IDOK, 54, 92, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
            {"Button", "Cancel", IDCANCEL, 114, 92, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
        });
}

void CAudioSetDlg::LoadAutoAudioFormat(const ClientContext& context)
{
    const std::string value = qel::profile::ReadString(context.ConfigFile(), "LocalSet", "AutoAudioFormat");
    // Text that does not begin with a number gives 0, which brings up the dialog, while an absent
    // key gives 1.
    Values().autoFormat = value.empty() ? 1 : std::atoi(value.c_str());
}

bool CAudioSetDlg::IsAutoAudioFormat(const ClientContext& context)
{
    if (Values().autoFormat == -1)
        LoadAutoAudioFormat(context);
    return Values().autoFormat != 0;
}

void CAudioSetDlg::SetAutoAudioFormat(const ClientContext& context, int flag)
{
    if (Values().autoFormat == -1)
        LoadAutoAudioFormat(context);
    // The comparison is with the number read, not with on or off: a file value of 2 counts as on,
    // yet a flag of 1 still differs and writes "1".
    if (flag == Values().autoFormat)
        return;
    Values().autoFormat = flag == 1 ? 1 : 0;
    WritePrivateProfileString("LocalSet", "AutoAudioFormat", std::to_string(flag).c_str(),
                              context.ConfigFile().c_str());
}

void CAudioSetDlg::SetTalkTarget(int byChannel, int channel)
{
    Values().byChannel = byChannel;
    Values().channel = channel;
}

bool CAudioSetDlg::SetDeviceId(const std::string& id)
{
    if (id.empty())
        return false;
    deviceId_ = id;
    return true;
}

int CAudioSetDlg::LastFormat()
{
    return Values().format;
}

void CAudioSetDlg::ResetSharedValues()
{
    // The starter is moved out first because the assignment below replaces the whole record; only
    // the values go back to their defaults.
    Starter starter = std::move(Values().starter);
    Values() = Shared{};
    Values().starter = std::move(starter);
}

bool CAudioSetDlg::StartTalk()
{
    // The target is read from the shared record, so SetTalkTarget has to come before this call. A
    // starter that was set takes precedence over the context's talk handler.
    Shared& v = Values();
    if (v.autoFormat == -1)
        LoadAutoAudioFormat(context_);
    if (v.autoFormat != 0) {
        QEL_LOG(LOG_INFO, "talk: %s with the device's own audio format", deviceId_.c_str());
        if (v.starter.automatic)
            v.starter.automatic(deviceId_, v.byChannel, v.channel);
        else if (CTalkHandler* talk = context_.TalkHandler())
            talk->RequestTalk(deviceId_, v.byChannel, v.channel);
        // Returns without waiting for the device, whose answer reaches the talk handler later.
        return true;
    }
    return DoModal() == IDOK;
}

void CAudioSetDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Control(dx, IDC_AUDIOSET_FORMAT, formatCombo_);
    DDX_Control(dx, IDC_AUDIOSET_BITS, widthCombo_);
    DDX_Control(dx, IDC_AUDIOSET_RATE, rateCombo_);
    DDX_Control(dx, IDOK, okButton_);
    DDX_Control(dx, IDCANCEL, cancelButton_);
}

// Each row carries its code as item data, so the choice is read back without parsing the
// translated text. A last code that is not in the table, such as the initial -1, leaves the first
// row selected; 16 in the width table selects row 1.
void CAudioSetDlg::Fill(CSkinCbx& combo, const CodeTable& table, int last)
{
    combo.ResetContent();
    int selected = 0;
    for (const auto& [code, text] : table) {
        const int index = combo.AddString(context_.Tr(text));
        combo.SetItemData(index, static_cast<uintptr_t>(code));
        if (code == last)
            selected = index;
    }
    combo.SetCurSel(selected);
}

int CAudioSetDlg::SelectedCode(CSkinCbx& combo)
{
    const int index = combo.GetCurSel();
    // The combo gives a negative index when no row is selected; that becomes -1, the same mark as
    // no choice yet.
    return index < 0 ? -1 : static_cast<int>(combo.GetItemData(index));
}

BOOL CAudioSetDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    context_.TranslateDialog(this);
    font_.CreatePointFont(90, "Arial");
    // The controls are bound in DoDataExchange, which must have run before they are skinned and
    // filled here.
    for (CSkinCbx* combo : {&formatCombo_, &widthCombo_, &rateCombo_})
        qel::talk::SkinCombo(*combo, &font_);
    qel::talk::SkinButton(okButton_);
    qel::talk::SkinButton(cancelButton_);
    Fill(formatCombo_, formats_, Values().format);
    Fill(widthCombo_, widths_, Values().width);
    Fill(rateCombo_, rates_, Values().rate);
    return TRUE;
}

void CAudioSetDlg::OnOK()
{
    // The choice is stored only on OK, so a cancelled dialog leaves the previous one for the next
    // opening.
    Shared& v = Values();
    v.format = SelectedCode(formatCombo_);
    v.width = SelectedCode(widthCombo_);
    v.rate = SelectedCode(rateCombo_);
    QEL_LOG(LOG_INFO, "talk: %s with format %d, %d bits, %d Hz", deviceId_.c_str(), v.format, v.width, v.rate);
    // The rate goes before the width in both calls, unlike the order on the dialog. Both are
    // integers, so the compiler would not notice a swap.
    if (v.starter.chosen)
        v.starter.chosen(deviceId_, v.format, v.rate, v.width, v.byChannel, v.channel);
    else if (CTalkHandler* talk = context_.TalkHandler())
        talk->RequestTalkWithFormat(deviceId_, v.format, v.rate, v.width, v.byChannel, v.channel);
    // Ends DoModal with IDOK, which StartTalk turns into true.
    EndDialog(IDOK);
}

bool StartTalkThroughAudioSettings(const ClientContext& context, const std::string& deviceId, bool byChannel,
                                   int channel, CWnd* parent)
{
    // The talk takes the sound output: the player library's and both player SDKs'.
    COvelaPlayer::closeSound();
    // This runs before the id is checked and before the dialog shows, so the sound is also stopped
    // when the operator then cancels.
    StopAllSound();
    CAudioSetDlg dialog(context, parent);
    CAudioSetDlg::SetTalkTarget(byChannel ? 1 : 0, channel);
    if (!dialog.SetDeviceId(deviceId))
        return false;
    return dialog.StartTalk();
}
