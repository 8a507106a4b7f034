// The PTZ panel's skin: CPtzButton, a direction or lens button that moves the camera while it is
// held (a logged start, an unlogged repetition every 100 ms with the step slider's current step,
// a logged stop), and CPTZControlBackBmp, which makes every control of the panel from the
// interface set's "PTZ_config.ini". UI thread only.
#pragma once

#include <array>

#include "client/shell/clientcontext.h"
#include "ui/toolkit/loadbmp.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skinslider.h"
#include "ui/toolkit/staticex.h"

// What a held button moves the camera through: the panel's senders of direction and lens
// operations, and the step slider's position.
class IPtzButtonSink {
public:
    virtual void SendDirectionControl(int code, int step, int phase, int stop, bool log) = 0;
    virtual void SendLensControl(int code, int sense, int phase, int stop, bool log) = 0;
    virtual int StepPosition() const = 0;

protected:
    ~IPtzButtonSink() = default;
};

class CPtzButton : public CxSkinButton {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPtzButton)
    // The repeat timers: 1 for a direction, 2 for a lens operation.
    static constexpr UINT_PTR kDirectionTimer = 1;
    static constexpr UINT_PTR kLensTimer = 2;
    static constexpr UINT kRepeatMs = 100;

    // Binds the button to the panel's senders and its operation code (1-8, 15-20).
    void SetOperation(IPtzButtonSink* panel, int code);

    // The press, the repeat timer and the release (public so that tests drive the timer).
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnTimer(UINT_PTR id) override;

private:
    // 1 for zoom in, focus far and iris open; 2 for their opposites.
    int Sense() const { return code_ >= 15 && code_ <= 17 ? 1 : 2; }

    int code_ = 0;
    IPtzButtonSink* panel_ = nullptr;
    UINT_PTR timerId_ = 0;
};

class CPTZControlBackBmp : public CLoadBmp {
public:
    CxSkinButton m_btnSimulate, m_btnSit;
    // Up, Leftup, Left, Right, Leftdown, Down, Rightdown, Rightup, Addzoom, Reducezoom, Addfocus,
    // Reducefocus, Addaperture, Reduceaperture.
    std::array<CPtzButton, 14> m_ptzButtons;
    CxSkinButton m_btnConfirmPoint, m_btnSetPoint, m_btnOnLoop, m_btnSetLoop, m_btnOnLight, m_btnOnRainBrush,
        m_btnOnPtzMenu, m_btnOnAutoRound, m_btnOtherOne, m_btnOtherTwo, m_btnSwitch, m_btnAdvanced, m_btnLock;
    CSkinCbx m_cmbPoint, m_cmbLoop;
    std::array<CStaticEx, 8> m_labels;
    CSkinSlider m_sliderStep;

    // The button of a control id (the skin buttons and the PTZ buttons), none for another id.
    CxSkinButton* Button(UINT id);
    CPtzButton* PtzButton(UINT id);
    // The language of the buttons' and labels' texts, set before the skin loads (none: as they are).
    Translator translate;

protected:
    void LoadControls() override { CreateControls(); }

public:
    int CreateControls();
};
