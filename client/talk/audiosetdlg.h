// The audio choice before a two-way talk with a device: either the device chooses the format
// itself ("AutoAudioFormat" of the local settings, on when absent) or the operator picks the
// format, the sample width and the rate in "Audio Parameter Setting". The dialog only hands the
// values to the talk handler, which sends the talk request. The setting, the last choice and the
// talk target are shared by every dialog object for the life of the process. UI thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/shell/clientcontext.h"
#include "client/skin/xpbutton.h"
#include "client/talk/audioformats.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincombo.h"

inline constexpr UINT IDD_AUDIO_SET = 278;
inline constexpr UINT IDC_AUDIOSET_FORMAT = 1547;
inline constexpr UINT IDC_AUDIOSET_BITS = 1548;
inline constexpr UINT IDC_AUDIOSET_RATE = 1549;

class CAudioSetDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CAudioSetDlg)

    // Code and display text, in ascending code order.
    using CodeTable = qel::talk::AudioCodeTable;

    // How a talk is started (default: the talk handler's two senders).
    struct Starter {
        std::function<void(const std::string& deviceId, int byChannel, int channel)> automatic;
        std::function<void(const std::string& deviceId, int format, int rate, int width, int byChannel, int channel)>
            chosen;
    };
    static void SetStarter(Starter starter);

    // context: the language of the dialog, and the talk handler that starts the talk.
    explicit CAudioSetDlg(const ClientContext& context, CWnd* parent = nullptr);
    static void RegisterTemplate();

    // The setting: read on first use from the context's settings file; whether it is not 0.
    static bool IsAutoAudioFormat(const ClientContext& context);
    // Stores (flag == 1) and writes the key when flag differs from the setting; else nothing.
    static void SetAutoAudioFormat(const ClientContext& context, int flag);
    // Reads "Qel_Config.ini" [LocalSet] AutoAudioFormat of the context's program folder (absent or
    // empty: 1).
    static void LoadAutoAudioFormat(const ClientContext& context);
    static void SetTalkTarget(int byChannel, int channel);
    // Stores a non-empty id; false (and nothing stored) for an empty one.
    bool SetDeviceId(const std::string& id);
    // Starts the talk the configured way: true when a start was requested, false when the
    // operator cancelled the dialog.
    bool StartTalk();

    CSkinCbx& FormatCombo() { return formatCombo_; }
    CSkinCbx& WidthCombo() { return widthCombo_; }
    CSkinCbx& RateCombo() { return rateCombo_; }
    // The last chosen format (-1 before the first OK).
    static int LastFormat();
    // Back to the start of the process (tests).
    static void ResetSharedValues();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

private:
    void Fill(CSkinCbx& combo, const CodeTable& table, int last);
    static int SelectedCode(CSkinCbx& combo);

    const ClientContext& context_;
    CSkinCbx formatCombo_, widthCombo_, rateCombo_;
    CWinXPButtonST okButton_, cancelButton_;
    CFont font_;
    CodeTable formats_, widths_, rates_;
    std::string deviceId_;
};

// The talk command of the device tree and of a video window: stops all sound output, gives the
// audio settings dialog the target and starts the talk through it. False when nothing was started
// (no device id, or the operator cancelled).
bool StartTalkThroughAudioSettings(const ClientContext& context, const std::string& deviceId, bool byChannel,
                                   int channel, CWnd* parent);
