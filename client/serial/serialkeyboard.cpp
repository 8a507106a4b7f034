/*
 * Turns the control keyboard's frames into calls on the host. OnFrame keeps the number entry: a
 * numbered key opens it, digit frames fill it, and Enter closes it and hands one event with the
 * digits to Act; other keys reach Act at once. Act picks a handler by key code, and the handler
 * decides by the context set through SetContext and by lock_.keyState, which also says whether the
 * lock or exit popup is up. Handlers test the popup first, then dialogs, then the main view, so
 * one key has one receiver. The main view must be set as context before its keys do anything.
 */
#include "client/serial/serialkeyboard.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "client/serial/serialkeyboardhost.h"
#include "client/serial/windownavigation.h"
#include "ui/toolkit/windowcodes.h"

namespace {

// Shared by OnFrame, which drops further digits, and IsLayoutCommand, which refuses longer runs.
constexpr size_t kMaxDigits = 16;

// Layouts by the digit typed after key 19; their commands are ID_LAYOUT_1 onwards, in this order.
constexpr int kLayouts[] = {1, 4, 6, 8, 9, 13, 16, 20, 25, 36};
// ActNumbered adds the index in kLayouts to ID_LAYOUT_1, so the ids must run without gaps and
// match the table's length. Layout 8 is at index 3 and gives ID_LAYOUT_1 + 3.
static_assert(ID_LAYOUT_36 - ID_LAYOUT_1 + 1 == std::size(kLayouts));

// The grid's commands of keys 33, 34, 35; the snapshot is not sent while a picture dialog is open.
constexpr UINT kGridCommands[] = {ID_WINDOW_AUDIO, ID_WINDOW_SNAPSHOT, ID_WINDOW_LOCAL_RECORD};

// PTZ operations of the arrow and lens keys 0xD0-0xDD, and the value each lens key sends.
constexpr int kKeyOperations[] = {1, 2, 3, 4, 5, 6, 7, 8, 15, 18, 16, 19, 17, 20};
// Indexed by code - 0xD8: key 0xDD is index 5 here and index 13 in kKeyOperations, so it sends
// operation 20 with value 2.
constexpr int kLensValues[] = {1, 2, 1, 2, 1, 2};  // zoom in/out, focus far/near, iris open/close

// These keys wait for Enter instead of acting at once. The list has to match the cases Act passes
// to ActNumbered, or a key would act without its digits.
bool IsNumbered(uint8_t code)
{
    return code == kKeyLayout || code == kKeyCamera || code == kKeyWindow || code == kKeyPreset || code == kKeyCruise ||
           code == kKeyProject;
}

// The digit of a digit key: a value 0-9 or its character.
bool DigitOf(const KeyFrame& frame, char& digit)
{
    // A digit frame without payload carries no digit; front() on an empty payload would be
    // undefined.
    if (frame.payload.empty())
        return false;
    const uint8_t value = frame.payload.front();
    if (value <= 9)
        digit = static_cast<char>('0' + value);
    else if (value >= '0' && value <= '9')
        digit = static_cast<char>(value);
    else
        return false;
    return true;
}

// No digits give 0, so a caller that must tell "nothing typed" from a typed 0 has to look at the
// string itself.
int NumberOf(const std::string& digits)
{
    // At most 16 digits: keep the value within an int.
    long long value = 0;
    // The cap is applied after each digit, so the product stays near 10,000,000,000 at most, which
    // a long long holds, and the result fits an int.
    for (char c : digits)
        value = std::min<long long>(value * 10 + (c - '0'), 1'000'000'000);
    return static_cast<int>(value);
}

}  // namespace

// Reads only its argument and constants, no member, which is what lets it run off the UI thread.
bool CSerialKeyboard::IsLayoutCommand(const std::vector<KeyFrame>& frames)
{
    // The shortest command is three frames, such as 19, 8, Enter; the longest has 16 digits
    // between the layout key and Enter.
    if (frames.size() < 3 || frames.size() > kMaxDigits + 2 || frames.front().code != kKeyLayout ||
        frames.back().code != kKeyEnter)
        return false;
    std::string digits;
    for (size_t i = 1; i + 1 < frames.size(); ++i) {
        char digit = 0;
        if (frames[i].code != kKeyDigit || !DigitOf(frames[i], digit))
            return false;
        digits += digit;
    }
    // Compared as a number, so 0 8 names layout 8 just as 8 does, while 7 is refused because no
    // such layout is in the table.
    return std::find(std::begin(kLayouts), std::end(kLayouts), NumberOf(digits)) != std::end(kLayouts);
}

ISerialKeyboardHost& CSerialKeyboard::Host()
{
    // The base class itself is the host that does nothing, so it must stay instantiable: a pure
    // virtual method added to it would stop this line from compiling.
    static ISerialKeyboardHost nothing;
    return host_ != nullptr ? *host_ : nothing;
}

void CSerialKeyboard::OnFrame(const KeyFrame& frame)
{
    const uint8_t code = frame.code;
    SerialKeyEvent event;
    event.code = code;
    event.parameter = frame.parameter;
    const int modifier = lock_.keyState;
    if (code == kKeyDigit) {
        char digit = 0;
        if (!DigitOf(frame, digit))
            return;
        // Within an entry a digit is only collected, even in a dialog; it does not reach the
        // dialog's controls.
        if (entryCode_ != 0) {
            if (digits_.size() < kMaxDigits)
                digits_ += digit;
            return;
        }
        // Outside an entry the digit acts at once, as a key for the popup or a control, or to
        // steer a panel.
        event.digits = std::string(1, digit);
        Act(event);
        return;
    }
    if (code == kKeyClear) {
        digits_.clear();
        // With a context or a popup, Clear ends the entry as well as its digits: 20 1 2(Clear) 5
        // Enter opens no camera, because the 5 no longer belongs to an entry.
        if (context_ != kContextNone || modifier == kKeyLock || modifier == kKeyExit) {
            entryCode_ = 0;
            Act(event);
        }
        // Otherwise a number entry restarts with no digits.
        return;
    }
    if (code == kKeyEnter) {
        // The entry is taken out and reset before Act runs, so the handler and any call it makes
        // find no entry in progress.
        const int pending = entryCode_;
        std::string digits = std::move(digits_);
        entryCode_ = 0;
        // A moved-from string has an unspecified value, so it is emptied explicitly.
        digits_.clear();
        if (pending != 0) {
            // The event goes out under the key that opened the entry, not as Enter. The digits may
            // be empty, which key 30 uses to open the project menu.
            event.code = static_cast<uint8_t>(pending);
            event.digits = std::move(digits);
            Act(event);
        } else if (context_ != kContextNone || modifier == kKeyLock || modifier == kKeyExit) {
            Act(event);
        }
        return;
    }
    // Any other key ends a number entry.
    entryCode_ = 0;
    // A numbered key pressed during an entry starts afresh: 20 4 20 7 Enter opens camera 7, not
    // 47.
    digits_.clear();
    // Handled ahead of the locked check and the prompt's closing below, because ActLock and
    // ActExit treat each popup state in their own way.
    if (code == kKeyLock || code == kKeyExit) {
        Act(event);
        return;
    }
    if (modifier == kKeyLock)
        return;  // the client is locked: only the popup's keys count
    // The key that closes the exit prompt is not used up: it goes on to start an entry or to act.
    if (modifier == kKeyExit)
        ClosePopupKeepingState();
    if (IsNumbered(code)) {
        entryCode_ = code;
        return;
    }
    // Set whatever the context and kept when the panel closes again; ActDigit therefore also asks
    // whether the panel is visible before steering it.
    if (code == kKeyTreePanel || code == kKeyInfoPanel)
        lock_.keyState = code;
    Act(event);
}

// Resets the modifier and the exit prompt flag only. The context, the current control and PTZ mode
// stay as they were, so the next key acts where it would have before the popup.
void CSerialKeyboard::ClosePopupKeepingState()
{
    Host().ClosePopup();
    lock_.keyState = 0;
    lock_.exitPromptPending = 0;
}

void CSerialKeyboard::SetContext(int context, HWND window, std::vector<HWND> controls, size_t current)
{
    context_ = context;
    contextWindow_ = window;
    controls_ = std::move(controls);
    // Measured on controls_, since the parameter has been moved from. An index outside the list,
    // including any index into an empty list, becomes kNoControl.
    current_ = current < controls_.size() ? current : kNoControl;
    if (context == kContextMainView)
        ptzMode_ = false;
}

void CSerialKeyboard::ClearModifier()
{
    if (lock_.keyState == kKeyTreePanel || lock_.keyState == kKeyInfoPanel)
        lock_.keyState = 0;
}

void CSerialKeyboard::SetCurrentControl(HWND control)
{
    // A window outside the registered list leaves the current control as it is.
    const auto found = std::find(controls_.begin(), controls_.end(), control);
    if (found != controls_.end())
        current_ = static_cast<size_t>(found - controls_.begin());
}

HWND CSerialKeyboard::CurrentControl() const
{
    // The range check also covers kNoControl and an empty list; both give 0, which callers test
    // before using the handle.
    return current_ < controls_.size() ? controls_[current_] : 0;
}

void CSerialKeyboard::Act(const SerialKeyEvent& event)
{
    const bool mainView = context_ == kContextMainView;
    switch (event.code) {
        case kKeyDigit:
            ActDigit(event);
            return;
        case kKeyClear:
            ActClear();
            return;
        case kKeyEnter:
            ActEnter();
            return;
        case kKeyLayout:
        case kKeyCamera:
        case kKeyWindow:
        case kKeyPreset:
        case kKeyCruise:
        case kKeyProject:
            if (mainView)
                ActNumbered(event);
            return;
        case kKeyTreePanel:
        case kKeyInfoPanel:
            if (mainView)
                TogglePanel(event.code);
            return;
        // Not tied to the main view: this key works in every context, as long as the client is not
        // locked.
        case kKeyGlobalAlarm: {
            const bool on = !Host().GlobalAlarmEnabled();
            Host().SetGlobalAlarmEnabled(on);
            Host().ShowNotice(on ? "Golbal alarm open!" : "Golbal alarm close!");
            return;
        }
        case kKeyPtzPanel:
            if (mainView)  // the command id the device tree's talk item also has
                Host().SendPtzPanelCommand(ID_TREE_START_TALK);
            return;
        case kKeyGrid1:
        case kKeyGrid2:
        case kKeyGrid3: {
            // Keys 33 to 35 are consecutive, so the difference is the table index: key 34 gives
            // index 1, the snapshot.
            const UINT command = kGridCommands[event.code - kKeyGrid1];
            if (mainView && !(command == ID_WINDOW_SNAPSHOT && Host().PictureDialogOpen()))
                Host().SendGridCommand(command);
            return;
        }
        case kKeyFullScreen:
            if (mainView)
                Host().SendMainCommand(ID_SCREEN_FULL);
            return;
        case kKeyLock:
            ActLock();
            return;
        case kKeyExit:
            ActExit();
            return;
        default:
            // Keeps other codes out of ActArrow, whose tables are indexed by the code's distance
            // from 0xD0 and 0xD8.
            if (event.code >= kKeyUp && event.code <= kKeyIrisClose)
                ActArrow(event);
            return;
    }
}

void CSerialKeyboard::ActDigit(const SerialKeyEvent& event)
{
    // The characters 0 to 9 have the same values as their Windows virtual-key codes, so digit 4
    // goes out as 52.
    const UINT key = static_cast<UINT>(event.digits.empty() ? '0' : event.digits.front());
    if (PopupUp()) {
        Host().PopupKey(key);
        return;
    }
    if (InDialog()) {
        const HWND control = CurrentControl();
        const std::string kind = control != 0 ? Host().ControlClass(control) : std::string();
        if (kind == "ComboBox" || kind == "Edit")
            Host().ControlKey(control, key);
        return;
    }
    // The frame's parameter gives the steering, not the digit typed. Both the modifier and the
    // visibility must agree, since a panel can be hidden while the modifier stays.
    if (lock_.keyState == kKeyTreePanel && Host().PanelVisible(kKeyTreePanel))
        Host().SteerDeviceTree(event.parameter);
    else if (lock_.keyState == kKeyInfoPanel && Host().PanelVisible(kKeyInfoPanel))
        Host().SteerInfoCentre(event.parameter);
}

void CSerialKeyboard::ActClear()
{
    if (PopupUp()) {
        Host().PopupKey(VK_BACK);
        return;
    }
    if (InDialog()) {
        const HWND control = CurrentControl();
        const std::string kind = control != 0 ? Host().ControlClass(control) : std::string();
        if (kind == "ComboBox" || kind == "Edit")
            Host().ControlKey(control, VK_BACK);
    }
}

void CSerialKeyboard::ActEnter()
{
    if (PopupUp()) {
        Host().PopupCommand(IDOK);
        return;
    }
    // An open prompt uses up the key, so Enter then neither confirms the dialog nor switches on
    // PTZ mode. Once on, that mode lasts until SetContext sets the main view again.
    if (Host().AnswerSystemPrompt(IDYES))
        return;
    if (context_ == kContextLogin)
        Host().PostCommand(contextWindow_, IDC_LOGIN_OK);
    else if (context_ == kContextDialog)
        Host().PostCommand(contextWindow_, IDC_CONTEXT_OK);
    else if (context_ == kContextMainView)
        ptzMode_ = true;
}

void CSerialKeyboard::ActNumbered(const SerialKeyEvent& event)
{
    // An empty entry also gives 0 here, so the cases where that matters test event.digits.
    const int n = NumberOf(event.digits);
    switch (event.code) {
        case kKeyLayout:
            for (size_t i = 0; i < std::size(kLayouts); ++i) {
                if (kLayouts[i] == n)
                    Host().SendMainCommand(ID_LAYOUT_1 + static_cast<UINT>(i));
            }
            return;
        case kKeyCamera: {
            if (event.digits.empty())
                return;
            const int window = Host().SelectedWindow();
            if (window < 0) {
                Host().WarningBox("Please select a window!");
                return;
            }
            // The camera number as typed (leading zeros dropped) is the camera's id. The selection
            // moves on within the page shown: after its last window it goes to its first, so that
            // the keys never leave the operator on a page they cannot see.
            if (!Host().OpenCamera(window, std::to_string(n)))
                return;
            const int first = Host().PageFirstWindow();
            // At least 1, because the value is the divisor in the wrap below. With first 16, 16
            // windows and window 31, place is 15 and the selection wraps to 16.
            const int shown = std::max(Host().LayoutWindows(), 1);
            const int place = window - first;
            // A selection outside the page shown stays where it is.
            if (place >= 0 && place < shown)
                Host().SelectWindow(first + (place + 1) % shown);
            return;
        }
        case kKeyWindow:
            // Typed numbers start at 1 and the host's windows at 0: 3 on a page starting at 16
            // selects window 18. An empty entry is 0 and fails the check.
            if (n >= 1 && n <= Host().LayoutWindows())
                Host().SelectWindow(Host().PageFirstWindow() + n - 1);
            return;
        case kKeyPreset:
            if (!event.digits.empty())
                Host().PtzGotoPreset(n);
            return;
        case kKeyCruise:
            if (!event.digits.empty())
                Host().PtzToggleCruise(n);
            return;
        case kKeyProject:
            // Three outcomes: no digits open the menu, a typed 0 stops the project, and 1 or more
            // starts that one.
            if (event.digits.empty())
                Host().OpenProjectMenu();
            else if (n >= 1)
                Host().StartMonitorProject(n);
            else
                Host().StopMonitorProject();
            return;
        default:
            return;
    }
}

void CSerialKeyboard::TogglePanel(int key)
{
    // The flag remembers that this key opened the panel; the host says whether it still shows.
    // Only both together hide it, so a panel closed by other means is opened again by the next
    // press.
    bool& opened = key == kKeyTreePanel ? treePanelOpened_ : infoPanelOpened_;
    if (opened && Host().PanelVisible(key)) {
        Host().HidePanel(key);
        opened = false;
        return;
    }
    if (key == kKeyTreePanel)
        Host().SendMainCommand(IDC_RIGHT_TREELIST);
    else
        Host().PostMainMessage(WM_SHOW_INFO_CENTRE);
    opened = true;
}

void CSerialKeyboard::ActArrow(const SerialKeyEvent& event)
{
    const int code = event.code;
    if (InDialog()) {
        if (code <= 0xD7) {
            // Even codes step back and odd codes step forward, so the diagonals also walk the tab
            // order.
            const bool back = code == 0xD0 || code == 0xD2 || code == 0xD4 || code == 0xD6;
            MoveControl(back ? -1 : 1);
        } else if ((code == 0xD8 || code == 0xD9) && event.parameter != 5) {
            const HWND control = CurrentControl();
            if (control != 0 && Host().ControlClass(control) == "ComboBox")
                Host().ControlKey(control, code == 0xD8 ? VK_UP : VK_DOWN);
        }
        return;
    }
    if (context_ != kContextMainView)
        return;
    if (ptzMode_) {
        // In PTZ mode a direction key passes on its frame's parameter, while a lens key takes its
        // value from kLensValues.
        const int operation = kKeyOperations[code - kKeyUp];
        const int value = code <= 0xD7 ? event.parameter : kLensValues[code - 0xD8];
        Host().PtzOperate(operation, value);
        return;
    }
    // Without PTZ mode the diagonals and lens keys do nothing; this also keeps the index into
    // kDirections within its four entries.
    if (code > kKeyRight)
        return;
    static constexpr NavDirection kDirections[] = {NavDirection::kUp, NavDirection::kDown, NavDirection::kLeft,
                                                   NavDirection::kRight};
    const int first = Host().PageFirstWindow();
    const int selected = Host().SelectedWindow();
    // WindowNeighbour takes a place counted from 0 within the page and returns a window counted
    // from 1, with 0 for no neighbour. Right from place 0 returns 2, which becomes first + 1.
    const int neighbour = WindowNeighbour(Host().LayoutWindows(), selected - first, kDirections[code - kKeyUp]);
    if (neighbour == 0)
        return;
    Host().SelectWindow(first + neighbour - 1);
    Host().SetPtzPanelWindow(first + neighbour - 1);
}

void CSerialKeyboard::MoveControl(int step)
{
    if (controls_.empty())
        return;
    // Used as a signed number, so a step back can be wrapped: from index 0 of four, (0 - 1 + 4) %
    // 4 is 3.
    const int count = static_cast<int>(controls_.size());
    if (current_ >= controls_.size())
        current_ = step > 0 ? 0 : controls_.size() - 1;  // none current: the first or the last
    else
        current_ = static_cast<size_t>((static_cast<int>(current_) + step + count) % count);
    // The focus moves as a Tab press would move it through the dialog's list.
    Host().FocusControl(controls_[current_]);
}

void CSerialKeyboard::ActLock()
{
    // Posted on each press, even when the client is already locked or the key only closes the exit
    // prompt.
    Host().PostMainMessage(WM_LBUTTONDBLCLK);
    if (lock_.keyState == kKeyExit) {
        ClosePopupKeepingState();
        return;
    }
    if (lock_.keyState == kKeyLock)
        return;
    // WM_SHOW_LOCK serves both popups; this field is 1 for the lock and 0 for the exit prompt in
    // ActExit.
    lock_.lockRequest = 1;
    Host().PostMainMessage(WM_SHOW_LOCK);
    lock_.keyState = kKeyLock;
}

void CSerialKeyboard::ActExit()
{
    // Exit must not replace the lock's modifier, or OnFrame would start accepting the other keys
    // again.
    if (lock_.keyState == kKeyLock)
        return;
    if (InDialog()) {
        // In a dialog, Exit answers a prompt with yes; in the main view, below, it answers no.
        if (Host().AnswerSystemPrompt(IDYES))
            return;
        Host().PostCommand(contextWindow_, context_ == kContextLogin ? IDC_LOGIN_CANCEL : IDC_CONTEXT_CANCEL);
        return;
    }
    if (context_ != kContextMainView)
        return;
    if (Host().AnswerSystemPrompt(IDNO))
        return;
    // Reached on the second press: the first one opened the prompt, this one closes it without
    // leaving the client.
    if (lock_.keyState == kKeyExit) {
        ClosePopupKeepingState();
        return;
    }
    lock_.lockRequest = 0;
    lock_.exitPromptPending = 1;
    Host().PostMainMessage(WM_SHOW_LOCK);
    lock_.keyState = kKeyExit;
}
