/*
 * Moves the camera for as long as a button is held and builds the panel's controls from its skin.
 * A press sends a start, captures the mouse and starts a timer; each tick repeats the command
 * while the capture lasts, and a release or a lost capture sends the stop. The buttons reach the
 * camera only through the sink bound by SetOperation. Control ids tie the skin's keys to the
 * member controls, both when they are created and when they are looked up.
 */
#include "client/ptz/ptzbutton.h"

#include "client/ptz/ptzhelper.h"
#include "client/ptz/ptzpanelparts.h"
#include "ui/toolkit/skincommon.h"

namespace {

// The panel's skin table: key -> control id, in the order the panel owns its controls.
struct PtzKey {
    const char* key;
    UINT id;
};
// Entry i belongs to m_ptzButtons[i] in both PtzButton and CreateControls, so the table and the
// array must keep the same length of 14.
constexpr PtzKey kPtzKeys[14] = {
    {"Up", IDC_PTZ_UP},
    {"Leftup", IDC_PTZ_LEFTUP},
    {"Left", IDC_PTZ_LEFT},
    {"Right", IDC_PTZ_RIGHT},
    {"Leftdown", IDC_PTZ_LEFTDOWN},
    {"Down", IDC_PTZ_DOWN},
    {"Rightdown", IDC_PTZ_RIGHTDOWN},
    {"Rightup", IDC_PTZ_RIGHTUP},
    {"Addzoom", IDC_PTZ_ZOOM_IN},
    {"Reducezoom", IDC_PTZ_ZOOM_OUT},
    {"Addfocus", IDC_PTZ_FOCUS_FAR},
    {"Reducefocus", IDC_PTZ_FOCUS_NEAR},
    {"Addaperture", IDC_PTZ_IRIS_OPEN},
    {"Reduceaperture", IDC_PTZ_IRIS_CLOSE},
};

struct TextKey {
    const char* key;
    UINT id;
    const char* text;  // empty: none
};

}  // namespace

// Until this is called panel_ is null, and the button handles the mouse as a plain skin button
// that sends nothing.
void CPtzButton::SetOperation(IPtzButtonSink* panel, int code)
{
    panel_ = panel;
    code_ = code;
}

void CPtzButton::OnLButtonDown(UINT flags, POINT point)
{
    if (panel_ != nullptr) {
        // The range tests rely on the codes of each group being consecutive. The default code 0
        // fits neither group, so such a button starts no timer and takes no capture.
        if (code_ >= kPtzUp && code_ <= kPtzRightDown) {
            panel_->SendDirectionControl(code_, panel_->StepPosition(), kPhaseStart, 0, true);
            timerId_ = kDirectionTimer;
        } else if (code_ >= kPtzZoomIn && code_ <= kPtzIrisClose) {
            panel_->SendLensControl(code_, Sense(), kPhaseStart, 0, true);
            timerId_ = kLensTimer;
        }
        if (timerId_ != 0) {
            // The capture brings the release here even when the pointer has left the button;
            // without it the stop could be missed and the camera would keep moving. OnTimer also
            // uses it to tell that the button is still held.
            SetCapture();
            SetTimer(timerId_, kRepeatMs);
        }
    }
    CxSkinButton::OnLButtonDown(flags, point);
}

void CPtzButton::OnTimer(UINT_PTR id)
{
    if (panel_ != nullptr && (id == kDirectionTimer || id == kLensTimer)) {
        if (GetCapture() == this) {
            if (id == kDirectionTimer)
                panel_->SendDirectionControl(code_, panel_->StepPosition(), kPhaseRepeat, 0, false);
            else
                panel_->SendLensControl(code_, Sense(), kPhaseRepeat, 0, false);
        } else {
            // The capture went elsewhere without a release here: the camera is stopped.
            KillTimer(id);
            // As the timer is already killed, this stop goes out once and not every 100 ms. Like
            // the one on release it has stop 1 and, for a direction, step 0.
            if (id == kDirectionTimer)
                panel_->SendDirectionControl(code_, 0, kPhaseRepeat, 1, true);
            else
                panel_->SendLensControl(code_, Sense(), kPhaseRepeat, 1, true);
        }
    }
    CxSkinButton::OnTimer(id);
}

void CPtzButton::OnLButtonUp(UINT flags, POINT point)
{
    // A timerId_ of 0 means that no press has started an operation, so there is nothing to stop.
    if (panel_ != nullptr && timerId_ != 0) {
        // Timer and capture go before the stop is sent. A tick that still came afterwards would
        // find no capture and send another stop, not a movement.
        KillTimer(timerId_);
        ReleaseCapture();
        if (timerId_ == kDirectionTimer)
            panel_->SendDirectionControl(code_, 0, kPhaseStop, 1, true);
        else
            panel_->SendLensControl(code_, Sense(), kPhaseStop, 1, true);
    }
    CxSkinButton::OnLButtonUp(flags, point);
}

// Tries the direction and lens buttons first, then a table of the others. The result points to a
// member of the panel, so the caller must not delete it.
CxSkinButton* CPTZControlBackBmp::Button(UINT id)
{
    if (CPtzButton* b = PtzButton(id); b != nullptr)
        return b;
    const std::pair<UINT, CxSkinButton*> buttons[] = {
        {IDC_PTZ_SIMULATE, &m_btnSimulate},
        {IDC_PTZ_SIT, &m_btnSit},
        {IDC_PTZ_MOVE_TO, &m_btnConfirmPoint},
        {IDC_PTZ_SET_PRESET, &m_btnSetPoint},
        {IDC_PTZ_START_CRUISE, &m_btnOnLoop},
        {IDC_PTZ_SET_CRUISE, &m_btnSetLoop},
        {IDC_PTZ_LIGHT, &m_btnOnLight},
        {IDC_PTZ_WIPER, &m_btnOnRainBrush},
        {IDC_PTZ_MENU, &m_btnOnPtzMenu},
        {IDC_PTZ_AUTO_FLIP, &m_btnOnAutoRound},
        {IDC_PTZ_AUX1, &m_btnOtherOne},
        {IDC_PTZ_AUX2, &m_btnOtherTwo},
        {IDC_PTZ_SWITCH, &m_btnSwitch},
        {IDC_PTZ_ADVANCED, &m_btnAdvanced},
        {IDC_PTZ_LOCK, &m_btnLock},
    };
    for (const auto& [buttonId, button] : buttons)
        if (buttonId == id)
            return button;
    return nullptr;
}

CPtzButton* CPTZControlBackBmp::PtzButton(UINT id)
{
    // The index found in the key table is used directly in the button array.
    for (size_t i = 0; i < m_ptzButtons.size(); ++i)
        if (kPtzKeys[i].id == id)
            return &m_ptzButtons[i];
    return nullptr;
}

int CPTZControlBackBmp::CreateControls()
{
    const std::string& path = SkinFilePath();
    const COLORREF textColour = qel::toolkit::GetSharedSkin().fontColor;
    CreateSkinButton("Lock", "MainButtons", path, &m_btnLock, IDC_PTZ_LOCK);
    CreateSkinButton("Simulate", "MainButtons", path, &m_btnSimulate, IDC_PTZ_SIMULATE);
    CreateSkinButton("Sit", "MainButtons", path, &m_btnSit, IDC_PTZ_SIT);
    for (size_t i = 0; i < m_ptzButtons.size(); ++i)
        CreateSkinButton(kPtzKeys[i].key, "MainButtons", path, &m_ptzButtons[i], kPtzKeys[i].id);
    const TextKey texts[] = {
        {"Confirmpoint", IDC_PTZ_MOVE_TO, "Move to"},
        {"Setpoint", IDC_PTZ_SET_PRESET, "Set"},
        {"Onloop", IDC_PTZ_START_CRUISE, "Start"},
        {"Setloop", IDC_PTZ_SET_CRUISE, "Set"},
        {"Onlight", IDC_PTZ_LIGHT, "Light"},
        {"Onrainbrush", IDC_PTZ_WIPER, "Wiper"},
        {"Onptzmenu", IDC_PTZ_MENU, "PTZ Menu"},
        {"Onautoround", IDC_PTZ_AUTO_FLIP, "Auto-Flip"},
        {"Otherone", IDC_PTZ_AUX1, "AUX1"},
        {"Othertwo", IDC_PTZ_AUX2, "AUX2"},
        {"Switch", IDC_PTZ_SWITCH, ""},
        {"Advanced", IDC_PTZ_ADVANCED, ""},
    };
    for (const TextKey& t : texts) {
        // The pointer is used unchecked below, so each id in texts must also be in Button's table.
        // A new text button needs an entry in both.
        CxSkinButton* button = Button(t.id);
        CreateSkinButton(t.key, "MainButtons", path, button, t.id);
        // The switch and advanced buttons have an empty text and keep the look of their skin,
        // without caption or text colour.
        if (*t.text != '\0') {
            button->SetText(translate(t.text));
            button->SetTextColor(textColour);
        }
    }
    const char* labelKeys[8] = {"PtzName", "Step", "Zoom", "Focus", "Aperture", "SetPoint", "LoopPoint", "Other"};
    const char* labelTexts[8] = {"PTZControl", "Step", "Zoom", "Focus", "Iris", "Preset", "Auto-Tour", "AUX"};
    // Keys, texts and m_labels share one index: label 5 is placed by "SetPoint" and reads
    // "Preset". A new label has to extend all three and this bound.
    for (int i = 0; i < 8; ++i) {
        CreateSkinStatic(labelKeys[i], "InfoBox", path, &m_labels[i]);
        m_labels[i].SetText(translate(labelTexts[i]));
        m_labels[i].SetTextColor(textColour);
    }
    CreateSkinComboBox("Point", "EditBox", path, &m_cmbPoint, IDC_PTZ_PRESET_LIST, true);
    CreateSkinComboBox("Loop", "EditBox", path, &m_cmbLoop, IDC_PTZ_CRUISE_LIST, true);
    CreateSkinSlider("StepLength", "Slider", path, &m_sliderStep, IDC_PTZ_STEP);
    // The position goes out as the step of a direction command. The top value 8 gets special
    // treatment in SendDirectionControl.
    m_sliderStep.SetRange(1, 8);
    m_sliderStep.SetPos(5);
    return 1;
}
