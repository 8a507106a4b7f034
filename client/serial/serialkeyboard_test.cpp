// The control keyboard's keys as tables: frames in, the calls on the client out (a host that
// records every call as a line), with the layout, selection and context each case starts from.
#include "client/serial/serialkeyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/serial/serialkeyboardhost.h"
#include "client/serial/windownavigation.h"

namespace {

using Lines = std::vector<std::string>;

// Stands in for the client: queries answer from the plain fields a case sets, and actions add a
// line to calls. Comparing the whole list checks the order of the calls and that no others were
// made.
class RecordingHost : public ISerialKeyboardHost {
public:
    // Grows over the host's whole life; a test that wants only its next keys' calls clears it
    // first.
    Lines calls;
    int layout = 16;
    int first = 0;
    int selected = 0;
    // The result OpenCamera returns; false plays a camera that does not open.
    bool openOk = true;
    bool promptOpen = false;
    bool pictures = false;
    bool alarmOn = true;
    // Opening a panel does not set these two, since the keyboard only sends a command for it; a
    // test sets them by hand, and HidePanel clears them.
    bool treeVisible = false;
    bool infoVisible = false;
    // One class for every control, whichever handle is asked about.
    std::string controlClass = "Edit";

    void Add(const std::string& line) { calls.push_back(line); }
    void SendMainCommand(UINT command) override { Add("main " + std::to_string(command)); }
    // Only the message number is recorded; the two parameters are not checked by any case.
    void PostMainMessage(UINT message, WPARAM, LPARAM) override { Add("post " + std::to_string(message)); }
    void ClosePopup() override { Add("close popup"); }
    void PopupCommand(UINT command) override { Add("popup command " + std::to_string(command)); }
    void PopupKey(UINT key) override { Add("popup key " + std::to_string(key)); }
    void ShowNotice(const std::string& text) override { Add("notice " + text); }
    void WarningBox(const std::string& text) override { Add("warning " + text); }
    bool AnswerSystemPrompt(int command) override
    {
        // A closed prompt leaves no line, so cases without one need not list the attempt. An open
        // one stays open and answers each further key too.
        if (!promptOpen)
            return false;
        Add("prompt " + std::to_string(command));
        return true;
    }
    int LayoutWindows() override { return layout; }
    int PageFirstWindow() override { return first; }
    int SelectedWindow() override { return selected; }
    void SelectWindow(int window) override
    {
        // The selection really moves, so a row of arrow keys walks on from window to window
        // instead of starting again from the same one.
        selected = window;
        Add("select " + std::to_string(window));
    }
    bool OpenCamera(int window, const std::string& id) override
    {
        // The attempt is recorded even when openOk is false, which lets a test tell a failed
        // opening from one never tried.
        Add("open " + id + " in " + std::to_string(window));
        return openOk;
    }
    void SendGridCommand(UINT command) override { Add("grid " + std::to_string(command)); }
    bool PictureDialogOpen() override { return pictures; }
    void PtzOperate(int operation, int value) override
    {
        Add("ptz " + std::to_string(operation) + " " + std::to_string(value));
    }
    void PtzGotoPreset(int preset) override { Add("preset " + std::to_string(preset)); }
    void PtzToggleCruise(int cruise) override { Add("cruise " + std::to_string(cruise)); }
    void SetPtzPanelWindow(int window) override { Add("ptz window " + std::to_string(window)); }
    void SendPtzPanelCommand(UINT command) override { Add("ptz panel " + std::to_string(command)); }
    // Key 22 is the tree panel; any other key is taken as the information centre.
    bool PanelVisible(int key) override { return key == 22 ? treeVisible : infoVisible; }
    void HidePanel(int key) override
    {
        (key == 22 ? treeVisible : infoVisible) = false;
        Add("hide " + std::to_string(key));
    }
    void SteerDeviceTree(int digit) override { Add("tree " + std::to_string(digit)); }
    void SteerInfoCentre(int digit) override { Add("info " + std::to_string(digit)); }
    bool GlobalAlarmEnabled() override { return alarmOn; }
    void SetGlobalAlarmEnabled(bool on) override
    {
        // Kept as state, so that a second press of key 24 finds the alarm off and turns it on
        // again.
        alarmOn = on;
        Add(std::string("alarm ") + (on ? "on" : "off"));
    }
    void StartMonitorProject(int n) override { Add("project " + std::to_string(n)); }
    void StopMonitorProject() override { Add("project stop"); }
    void OpenProjectMenu() override { Add("project menu"); }
    std::string ControlClass(HWND) override { return controlClass; }
    void ControlKey(HWND control, UINT key) override
    {
        Add("key " + std::to_string(key) + " to " + std::to_string(control));
    }
    void FocusControl(HWND control) override { Add("focus " + std::to_string(control)); }
    void PostCommand(HWND window, UINT command) override
    {
        Add("command " + std::to_string(command) + " to " + std::to_string(window));
    }
};

// A key as a frame: code, parameter, and a digit in the payload for code 1.
struct Key {
    uint8_t code;
    uint8_t parameter = 0;
    // -1 leaves the payload empty, as for keys that are not digits.
    int digit = -1;
};

KeyFrame Frame(const Key& key)
{
    KeyFrame frame;
    frame.code = key.code;
    frame.parameter = key.parameter;
    // 0 is a real digit, so only negative values mean none. The digit goes in as its value, not as
    // its character.
    if (key.digit >= 0)
        frame.payload = {static_cast<uint8_t>(key.digit)};
    return frame;
}

// The parameter is separate from the digit because panels are steered by the parameter alone: D(0,
// 8) is digit 0 with parameter 8.
Key D(int digit, uint8_t parameter = 0)
{
    return Key{1, parameter, digit};
}

constexpr Key kEnter{3};
constexpr Key kClear{2};

// Returns every line recorded since calls was last cleared, including those from before these
// keys.
Lines Press(RecordingHost& host, CSerialKeyboard& keyboard, const std::vector<Key>& keys)
{
    for (const Key& key : keys)
        keyboard.OnFrame(Frame(key));
    return host.calls;
}

// One row of the main view table: the keys, the full list of expected calls, and the host's
// starting state. The defaults are a page of 16 windows starting at 0 with its first window
// selected.
struct MainViewCase {
    const char* name;
    std::vector<Key> keys;
    Lines calls;
    // -1 plays a view with no window selected.
    int selected = 0;
    int layout = 16;
    int first = 0;
};

TEST(SerialKeyboard, MainViewKeys)
{
    // In the names, 2 and 3 are the Clear and Enter codes, so 20 1 2 3 is camera 12 followed by
    // Enter. Layout commands count from 32771 by place in the table: 8 is the fourth layout and
    // gives 32774, 36 the tenth and gives 32780. The row with eighteen digits expects nothing,
    // because the number kept is far beyond the 16 windows. In the PTZ row the arrow passes on its
    // parameter 3, while the lens keys send fixed values.
    const MainViewCase cases[] = {
        {"20 1 2 3 opens camera 12 and moves on", {{20}, D(1), D(2), kEnter}, {"open 12 in 0", "select 1"}},
        {"2 during the entry clears it", {{20}, D(1), kClear, D(5), kEnter}, {}},
        {"the entry restarts with a new command", {{20}, D(4), {20}, D(7), kEnter}, {"open 7 in 0", "select 1"}},
        {"sixteen digits at most",
         {{21}, D(1), D(0), D(0), D(0), D(0), D(0), D(0), D(0), D(0),
          D(0), D(0), D(0), D(0), D(0), D(0), D(0), D(0), D(0), kEnter},
         {}},
        {"no window selected", {{20}, D(3), kEnter}, {"warning Please select a window!"}, -1},
        {"a camera in the page's last window moves to its first",
         {{20}, D(5), kEnter},
         {"open 5 in 15", "select 0"},
         15},
        {"on the second page of sixteen", {{20}, D(5), kEnter}, {"open 5 in 31", "select 16"}, 31, 16, 16},
        {"the one window stays selected", {{20}, D(5), kEnter}, {"open 5 in 3", "select 3"}, 3, 1, 3},
        {"the last of nine on the fourth page", {{20}, D(5), kEnter}, {"open 5 in 35", "select 27"}, 35, 9, 27},
        {"19 + 7 does nothing", {{19}, D(7), kEnter}, {}},
        {"19 + 8 is the eight-window layout", {{19}, D(8), kEnter}, {"main 32774"}},
        {"19 + 36", {{19}, D(3), D(6), kEnter}, {"main 32780"}},
        {"19 + 1", {{19}, D(1), kEnter}, {"main 32771"}},
        {"21 selects window n of the page", {{21}, D(3), kEnter}, {"select 2"}},
        {"21 beyond the layout", {{21}, D(5), kEnter}, {}, 0, 4},
        {"23 goes to a preset", {{23}, D(2), kEnter}, {"preset 2"}},
        {"25 toggles a cruise", {{25}, D(1), kEnter}, {"cruise 1"}},
        {"30 with digits starts a project", {{30}, D(2), kEnter}, {"project 2"}},
        {"30 with 0 stops the project", {{30}, D(0), kEnter}, {"project stop"}},
        {"30 without digits opens the menu", {{30}, kEnter}, {"project menu"}},
        {"enter alone turns the arrows to PTZ",
         {kEnter, {0xD0, 3}, {0xD8}, {0xDD}},
         {"ptz 1 3", "ptz 15 1", "ptz 20 2"}},
        {"arrows move the selection",
         {{0xD3}, {0xD1}, {0xD2}, {0xD0}},
         {"select 1", "ptz window 1", "select 5", "ptz window 5", "select 4", "ptz window 4", "select 0",
          "ptz window 0"}},
        {"one window has no table", {{0xD3}}, {}, 0, 1},
        {"grid keys", {{33}, {34}, {35}}, {"grid 32800", "grid 32807", "grid 32808"}},
        {"full screen", {{222}}, {"main 32781"}},
        {"PTZ panel key", {{32}}, {"ptz panel 32809"}},
        {"global alarm",
         {{24}, {24}},
         {"alarm off", "notice Golbal alarm close!", "alarm on", "notice Golbal alarm open!"}},
        {"22 opens the tree panel", {{22}}, {"main 10001"}},
        {"27 posts the information centre", {{27}}, {"post 1129"}},
        {"a lone digit does nothing", {D(4)}, {}},
    };
    for (const MainViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host and keyboard for each row, because PTZ mode, the modifier and the panel flags
        // outlast a key and would leak into the next row.
        RecordingHost host;
        host.selected = c.selected;
        host.layout = c.layout;
        host.first = c.first;
        CSerialKeyboard keyboard(&host);
        // A new keyboard has no context, and the keys of the main view would be dropped.
        keyboard.SetContext(kContextMainView, 1);
        EXPECT_EQ(Press(host, keyboard, c.keys), c.calls);
    }
}

TEST(SerialKeyboard, RulesThatDependOnTheClientsState)
{
    {
        SCOPED_TRACE("a camera that does not open keeps the selection");
        RecordingHost host;
        host.openOk = false;
        CSerialKeyboard keyboard(&host);
        keyboard.SetContext(kContextMainView, 1);
        // The missing select line is the point: the selection moves on only after the camera has
        // opened.
        EXPECT_EQ(Press(host, keyboard, {{20}, D(9), kEnter}), (Lines{"open 9 in 0"}));
    }
    {
        SCOPED_TRACE("32807 waits while the picture dialog is open");
        RecordingHost host;
        host.pictures = true;
        CSerialKeyboard keyboard(&host);
        keyboard.SetContext(kContextMainView, 1);
        // Only key 34 is held back; the grid keys on either side of it still send their commands.
        EXPECT_EQ(Press(host, keyboard, {{33}, {34}, {35}}), (Lines{"grid 32800", "grid 32808"}));
    }
    {
        SCOPED_TRACE("the tree panel steered by digits, closed by 22 again");
        RecordingHost host;
        CSerialKeyboard keyboard(&host);
        keyboard.SetContext(kContextMainView, 1);
        Press(host, keyboard, {{22}});
        // Plays the client having opened the panel, which the recording host does not do by
        // itself.
        host.treeVisible = true;
        host.calls.clear();
        // The digits are 0 in both frames; the 8 and the 5 are the parameters. The second 22 hides
        // the panel, since the keyboard opened it and it is visible.
        EXPECT_EQ(Press(host, keyboard, {D(0, 8), D(0, 5), {22}}), (Lines{"tree 8", "tree 5", "hide 22"}));
        // Closing the panel does not reset the modifier.
        EXPECT_EQ(keyboard.Modifier(), 22);
    }
    {
        SCOPED_TRACE("the information centre steered by digits, closed by 27 again");
        RecordingHost host;
        CSerialKeyboard keyboard(&host);
        keyboard.SetContext(kContextMainView, 1);
        // The first press marks the panel as opened by the keyboard; without it the later 27 would
        // open the panel instead of hiding it.
        Press(host, keyboard, {{27}});
        host.infoVisible = true;
        host.calls.clear();
        EXPECT_EQ(Press(host, keyboard, {D(0, 2), D(0, 8), D(0, 4), D(0, 6), D(0, 5), {27}}),
                  (Lines{"info 2", "info 8", "info 4", "info 6", "info 5", "hide 27"}));
        EXPECT_EQ(keyboard.Modifier(), 27);
        // Hidden by other means: the digits steer nothing.
        host.calls.clear();
        // The modifier is still 27 here, so it is the visibility check alone that stops the digit.
        EXPECT_EQ(Press(host, keyboard, {D(0, 8)}), Lines{});
    }
    {
        SCOPED_TRACE("an open System Prompt box gets enter as yes and the exit key as no");
        RecordingHost host;
        host.promptOpen = true;
        CSerialKeyboard keyboard(&host);
        keyboard.SetContext(kContextMainView, 1);
        // 6 is IDYES and 7 is IDNO. The prompt stays open in this host, so both keys meet it.
        EXPECT_EQ(Press(host, keyboard, {kEnter, {0xE1}}), (Lines{"prompt 6", "prompt 7"}));
        // The prompt took the Enter that would otherwise have switched the arrows to PTZ.
        EXPECT_FALSE(keyboard.PtzMode());
    }
    {
        SCOPED_TRACE("a grid with 36 windows ends the move after the last");
        RecordingHost host;
        // The host still shows 16 windows starting at 0, so place 35 lies outside the page and no
        // window is selected after the camera opens.
        host.selected = 35;
        CSerialKeyboard keyboard(&host);
        keyboard.SetContext(kContextMainView, 1);
        EXPECT_EQ(Press(host, keyboard, {{20}, D(5), kEnter}), (Lines{"open 5 in 35"}));
    }
}

// Follows the lock from the key that opens it to the first command after it is lifted, with the
// same keyboard throughout.
TEST(SerialKeyboard, LockPopupDigitsBackspaceAndEnter)
{
    RecordingHost host;
    CSerialKeyboard keyboard(&host);
    keyboard.SetContext(kContextMainView, 1);
    Press(host, keyboard, {{0xE0}});
    // 515 is WM_LBUTTONDBLCLK.
    EXPECT_EQ(host.calls, (Lines{"post 515", "post 1138"}));  // the double click, then the popup
    EXPECT_EQ(keyboard.LockState().keyState, 0xE0);
    EXPECT_EQ(keyboard.LockState().lockRequest, 1);
    // In the keys below, 19 is dropped while locked and opens no entry, so the 1 after it goes to
    // the popup as 49. The arrow and the exit key leave no line, backspace is 8, and Enter arrives
    // as IDOK, which is 1.
    host.calls.clear();
    // While locked: digits and backspace into the popup's edit, enter confirms, other keys do nothing.
    EXPECT_EQ(Press(host, keyboard, {D(4), D(2), kClear, {19}, D(1), {0xD0}, {0xE1}, kEnter}),
              (Lines{"popup key 52", "popup key 50", "popup key 8", "popup key 49", "popup command 1"}));
    EXPECT_EQ(keyboard.Modifier(), 0xE0);  // the lock screen clears it when the password is right
    // Done by hand here: Enter only passes IDOK to the popup and leaves the modifier alone.
    keyboard.LockState().keyState = 0;
    host.calls.clear();
    // Layout 4 is second in the table, hence 32771 + 1.
    EXPECT_EQ(Press(host, keyboard, {{19}, D(4), kEnter}), (Lines{"main 32772"}));
}

TEST(SerialKeyboard, ExitPromptOpensAndAnyKeyClosesIt)
{
    RecordingHost host;
    CSerialKeyboard keyboard(&host);
    keyboard.SetContext(kContextMainView, 1);
    Press(host, keyboard, {{0xE1}});
    // The popup message alone, without the double click the lock key posts first.
    EXPECT_EQ(host.calls, (Lines{"post 1138"}));
    EXPECT_EQ(keyboard.LockState().exitPromptPending, 1);
    // Tells the popup message of the exit prompt from that of the lock, which sets 1.
    EXPECT_EQ(keyboard.LockState().lockRequest, 0);
    // Key 19 itself closes the prompt, before any digit is typed. Layout 9 is fifth in the table
    // and gives 32775.
    host.calls.clear();
    // A layout key closes the prompt first, then acts.
    EXPECT_EQ(Press(host, keyboard, {{19}, D(9), kEnter}), (Lines{"close popup", "main 32775"}));
    EXPECT_EQ(keyboard.Modifier(), 0);
    EXPECT_EQ(keyboard.LockState().exitPromptPending, 0);
    // The exit key twice opens and closes it.
    host.calls.clear();
    // Works from a clean start, because the layout key above has reset the modifier.
    EXPECT_EQ(Press(host, keyboard, {{0xE1}, {0xE1}}), (Lines{"post 1138", "close popup"}));
    // The lock key during an exit prompt closes the prompt.
    host.calls.clear();
    // No second 1138 follows: the lock key is used up by closing the prompt, and the client is not
    // locked.
    EXPECT_EQ(Press(host, keyboard, {{0xE1}, {0xE0}}), (Lines{"post 1138", "post 515", "close popup"}));
}

TEST(SerialKeyboard, ContextDialogs)
{
    // Lines such as "focus 11" name the control's handle. The tab order row starts on 10: four
    // steps forward give 11, 12, 13 and, wrapping, 10; two steps back give 13 and 12. In the combo
    // row 38 and 40 are VK_UP and VK_DOWN, and the third key leaves no line because its parameter
    // is 5.
    struct Case {
        const char* name;
        int context;
        std::string controlClass;
        std::vector<Key> keys;
        Lines calls;
        // Leaves a system prompt open for the row. In a dialog both keys then answer yes, unlike
        // in the main view, and the dialog gets no command.
        bool prompt = false;
    } cases[] = {
        {"login: enter and cancel",
         kContextLogin,
         "Edit",
         {kEnter, {0xE1}},
         {"command 2301 to 9", "command 2302 to 9"}},
        {"dialog: enter and cancel",
         kContextDialog,
         "Edit",
         {kEnter, {0xE1}},
         {"command 1424 to 9", "command 1306 to 9"}},
        {"a prompt box takes both as yes", kContextLogin, "Edit", {kEnter, {0xE1}}, {"prompt 6", "prompt 6"}, true},
        {"tab order forwards and back, wrapping",
         kContextLogin,
         "Edit",
         {{0xD1}, {0xD3}, {0xD5}, {0xD7}, {0xD0}, {0xD2}},
         {"focus 11", "focus 12", "focus 13", "focus 10", "focus 13", "focus 12"}},
        {"combo arrows", kContextLogin, "ComboBox", {{0xD8}, {0xD9}, {0xD8, 5}}, {"key 38 to 10", "key 40 to 10"}},
        {"arrows on an edit do nothing", kContextLogin, "Edit", {{0xD8}}, {}},
        {"digits and backspace to an edit", kContextDialog, "Edit", {D(7), kClear}, {"key 55 to 10", "key 8 to 10"}},
        {"digits to a button do nothing", kContextDialog, "Button", {D(7), kClear}, {}},
        {"main-view keys do nothing here", kContextLogin, "Edit", {{19}, D(4), kEnter, {21}, D(1), kEnter, {222}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        host.controlClass = c.controlClass;
        host.promptOpen = c.prompt;
        CSerialKeyboard keyboard(&host);
        // Window 9 with four controls; the current index defaults to 0, so typed keys go to
        // control 10.
        keyboard.SetContext(c.context, 9, {10, 11, 12, 13});
        EXPECT_EQ(Press(host, keyboard, c.keys), c.calls);
    }
}

// The login window comes up with no current control: the first direction key picks the first or
// the last, and digits wait for one.
TEST(SerialKeyboard, NoCurrentControlUntilADirectionKey)
{
    // Enter needs no current control, since its command goes to window 9 itself. Digits are
    // dropped until a direction key has picked a control, and are not kept for it.
    struct Case {
        const char* name;
        std::vector<Key> keys;
        Lines calls;
    } cases[] = {
        {"forward picks the first", {{0xD3}, {0xD3}}, {"focus 10", "focus 11"}},
        {"back picks the last", {{0xD2}}, {"focus 13"}},
        {"digits and backspace wait", {D(4), kClear}, {}},
        {"then reach the picked edit", {{0xD1}, D(4)}, {"focus 10", "key 52 to 10"}},
        {"enter still logs in", {kEnter}, {"command 2301 to 9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        CSerialKeyboard keyboard(&host);
        keyboard.SetContext(kContextLogin, 9, {10, 11, 12, 13}, CSerialKeyboard::kNoControl);
        // No control reads as handle 0, which is why the controls here have other numbers.
        EXPECT_EQ(keyboard.CurrentControl(), 0u);
        EXPECT_EQ(Press(host, keyboard, c.keys), c.calls);
    }
}

// A key of the computer's keyboard ends the panel steering; the lock and the exit prompt stay.
TEST(SerialKeyboard, TheKeyboardHookClearsThePanelModifierOnly)
{
    // The modifier before and after the hook. Losing 0xE0 here would let the control keyboard work
    // the client behind the lock screen.
    const struct {
        int before;
        int after;
    } cases[] = {{0, 0}, {22, 0}, {27, 0}, {0xE0, 0xE0}, {0xE1, 0xE1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // No host is needed, as ClearModifier changes only the keyboard's own state.
        CSerialKeyboard keyboard;
        keyboard.LockState().keyState = c.before;
        keyboard.ClearModifier();
        EXPECT_EQ(keyboard.Modifier(), c.after);
    }
    // After the hook, digits no longer steer the tree the keyboard opened.
    RecordingHost host;
    // Visible from the start, so that the missing tree line at the end can only come from the
    // cleared modifier.
    host.treeVisible = true;
    CSerialKeyboard keyboard(&host);
    keyboard.SetContext(kContextMainView, 1);
    // The keyboard has not opened this panel itself yet, so 22 sends the open command rather than
    // hiding it, and sets the modifier to 22.
    Press(host, keyboard, {{22}});
    keyboard.ClearModifier();
    host.calls.clear();
    EXPECT_EQ(Press(host, keyboard, {D(0, 8)}), Lines{});
}

TEST(SerialKeyboard, ClickedControlBecomesCurrent)
{
    RecordingHost host;
    CSerialKeyboard keyboard(&host);
    keyboard.SetContext(kContextLogin, 9, {10, 11, 12, 13});
    // Control 12 is third in the list, so one step forward focuses 13; without the click it would
    // have been 11.
    keyboard.SetCurrentControl(12);
    EXPECT_EQ(Press(host, keyboard, {{0xD1}}), (Lines{"focus 13"}));
}

// The place passed in counts from 0 and the window returned from 1, so (6, 5, up) giving 3 means
// that window 3 is above window 6.
TEST(WindowNavigation, NamedCases)
{
    EXPECT_EQ(WindowNeighbour(8, 2, NavDirection::kRight), 1);    // right of window 3 is window 1
    EXPECT_EQ(WindowNeighbour(25, 19, NavDirection::kDown), 25);  // below window 20 is window 25
    EXPECT_EQ(WindowNeighbour(6, 5, NavDirection::kUp), 3);
    EXPECT_EQ(WindowNeighbour(13, 12, NavDirection::kLeft), 12);
    EXPECT_EQ(WindowNeighbour(20, 19, NavDirection::kDown), 2);
    // A single window has nowhere to go, and 0 says so.
    EXPECT_EQ(WindowNeighbour(1, 0, NavDirection::kDown), 0);
    // Places in a 16-window layout run from 0 to 15, so 16 is off the page and has no neighbour.
    EXPECT_EQ(WindowNeighbour(16, 16, NavDirection::kDown), 0);
}

TEST(WindowNavigation, SquareLayoutsWrapInRowsAndColumns)
{
    // These sides give the layouts 4, 9, 16, 25 and 36, where the neighbours can be worked out by
    // arithmetic instead of being listed.
    for (int side : {2, 3, 4, 5, 6}) {
        const int layout = side * side;
        SCOPED_TRACE(layout);
        for (int row = 0; row < side; ++row) {
            const int firstOfRow = row * side;
            const int lastOfRow = firstOfRow + side - 1;
            // With side 3, row 1 holds places 3 to 5: left of place 3 is window 6, and right of
            // place 5 is window 4.
            EXPECT_EQ(WindowNeighbour(layout, firstOfRow, NavDirection::kLeft), lastOfRow + 1);
            EXPECT_EQ(WindowNeighbour(layout, lastOfRow, NavDirection::kRight), firstOfRow + 1);
        }
        for (int column = 0; column < side; ++column) {
            // With side 3 and column 1 the bottom place is 7: up from place 1 gives window 8, and
            // down from place 7 gives window 2.
            const int bottom = (side - 1) * side + column;
            EXPECT_EQ(WindowNeighbour(layout, column, NavDirection::kUp), bottom + 1);
            EXPECT_EQ(WindowNeighbour(layout, bottom, NavDirection::kDown), column + 1);
        }
        // Every move and its opposite come back.
        for (int place = 0; place < layout; ++place) {
            // The result counts from 1, so it is reduced by 1 before it is used as a place again.
            // Place 2 of side 3 goes right to window 1, and left from place 0 returns window 3.
            const int right = WindowNeighbour(layout, place, NavDirection::kRight);
            EXPECT_EQ(WindowNeighbour(layout, right - 1, NavDirection::kLeft), place + 1);
        }
    }
}

// Checks the range only; which window each move reaches is pinned for a few places in NamedCases.
TEST(WindowNavigation, EveryTableEntryStaysOnThePage)
{
    // The layouts that are not squares, leaving out the single window, which has no neighbours.
    for (int layout : {6, 8, 13, 20}) {
        for (int place = 0; place < layout; ++place) {
            for (NavDirection d : {NavDirection::kLeft, NavDirection::kRight, NavDirection::kUp, NavDirection::kDown}) {
                const int n = WindowNeighbour(layout, place, d);
                // As 0 means no neighbour, this also requires every place to have one in all four
                // directions.
                EXPECT_GE(n, 1);
                // A larger result would make the arrow keys select a window beyond the page shown.
                EXPECT_LE(n, layout);
            }
        }
    }
}

}  // namespace
