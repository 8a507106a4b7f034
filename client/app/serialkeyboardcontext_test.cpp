// The picture library registers with the control keyboard as its further dialog (mode 3): the
// keys then act on its reason combo and remark edit, Enter and the cancel key reach its OK and
// Cancel, and a click on a field makes it the keyboard's current one. Offscreen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/pictures/picturemanagerdlg.h"
#include "client/serial/serialkeyboard.h"
#include "client/serial/serialkeyboardhost.h"

namespace {

class CommandHost : public ISerialKeyboardHost {
public:
    std::vector<std::pair<HWND, UINT>> commands;
    std::vector<HWND> focused;
    void PostCommand(HWND window, UINT command) override { commands.emplace_back(window, command); }
    void FocusControl(HWND control) override { focused.push_back(control); }
};

TEST(SerialKeyboardContexts, ThePictureLibraryIsTheFurtherDialog)
{
    CommandHost host;
    CSerialKeyboard keyboard(&host);
    keyboard.SetContext(kContextMainView, 1);
    CKeyboardContextSink sink(keyboard);
    KeyboardContextSink() = &sink;

    CPictureManagerDlg::Services services;
    services.saveRecord = [](const LOCAL_FILE_INFO&) { return 0; };
    services.translate = [](const std::string& text) { return text; };
    CPictureManagerDlg dialog(nullptr, services);
    ASSERT_TRUE(dialog.Create(IDD_PICTURE_MANAGER, nullptr));
    const HWND combo = dialog.ReasonCombo().GetSafeHwnd();
    const HWND remark = dialog.RemarkEdit().GetSafeHwnd();
    EXPECT_EQ(keyboard.Context(), kContextDialog);
    EXPECT_EQ(keyboard.ContextWindow(), dialog.GetSafeHwnd());
    EXPECT_EQ(keyboard.CurrentControl(), combo);

    // Down moves to the remark edit, a click back to the combo.
    KeyFrame down;
    down.code = 0xD1;
    keyboard.OnFrame(down);
    EXPECT_EQ(keyboard.CurrentControl(), remark);
    EXPECT_EQ(host.focused, std::vector<HWND>{remark});
    MSG click{};
    click.hwnd = combo;
    click.message = WM_LBUTTONDOWN;
    dialog.PreTranslateMessage(&click);
    EXPECT_EQ(keyboard.CurrentControl(), combo);

    // Enter and the cancel key: the dialog's OK and Cancel.
    KeyFrame enter;
    enter.code = 3;
    keyboard.OnFrame(enter);
    KeyFrame cancel;
    cancel.code = 0xE1;
    keyboard.OnFrame(cancel);
    const std::vector<std::pair<HWND, UINT>> expected = {{dialog.GetSafeHwnd(), 1424u}, {dialog.GetSafeHwnd(), 1306u}};
    EXPECT_EQ(host.commands, expected);

    KeyboardContextSink() = nullptr;
    dialog.DestroyWindow();
}

}  // namespace
