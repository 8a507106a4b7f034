// The serial port settings: the lists in their order, the kept choice preselected, Save writes
// the choice and hands it on, Exit keeps the file as it was.
#include "client/serial/serialportsetdlg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "client/services/bartestsupport.h"

namespace {

using qel::bars::testing::ProgramFolder;
using qel::bars::testing::ScreenshotPath;

// Reads the texts back from the control in list order, so the tests compare what the operator
// sees, not the tables behind it.
std::vector<std::string> Items(CSkinCbx& box)
{
    std::vector<std::string> items;
    for (int i = 0; i < box.GetCount(); ++i) {
        std::string text;
        box.GetLBText(i, text);
        items.push_back(text);
    }
    return items;
}

// Gives an empty text when nothing is selected, which then fails the comparison instead of reading
// position -1.
std::string Selected(CSkinCbx& box)
{
    std::string text;
    if (box.GetCurSel() >= 0)
        box.GetLBText(box.GetCurSel(), text);
    return text;
}

// The settings file holds only an [Interface] section here, so the preselected values are the
// defaults that Load supplies.
TEST(SerialPortSettings, ListsInTheirOrderAndDefaultsPreselected)
{
    ProgramFolder folder;
    std::vector<SerialPortConfig> applied;
    // Passing an apply function replaces the default one, so no keyboard handler is needed and
    // each call is recorded.
    CSerialPortSetDlg dlg(folder.Context(), nullptr, folder.Settings(),
                          [&](const SerialPortConfig& c) { applied.push_back(c); });
    // Create builds the window without a modal loop, so the test can go on to inspect the filled
    // lists.
    ASSERT_TRUE(dlg.Create(IDD_SERIAL_PORT_SET, nullptr));
    EXPECT_EQ(Items(dlg.Combo(IDC_SERIAL_PORT)),
              (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}));
    EXPECT_EQ(Items(dlg.Combo(IDC_SERIAL_BAUDRATE)),
              (std::vector<std::string>{"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400",
                                        "56000", "57600", "115200", "230400", "460800"}));
    EXPECT_EQ(Items(dlg.Combo(IDC_SERIAL_PARITY)), (std::vector<std::string>{"None", "Odd", "Even"}));
    EXPECT_EQ(Items(dlg.Combo(IDC_SERIAL_DATABITS)), (std::vector<std::string>{"8", "7", "6", "5"}));
    EXPECT_EQ(Items(dlg.Combo(IDC_SERIAL_STOPBITS)), (std::vector<std::string>{"1", "1.5", "2"}));
    EXPECT_EQ(Items(dlg.Combo(IDC_SERIAL_PURPOSE)), (std::vector<std::string>{"No Purpose", "Qel Keyboard"}));
    EXPECT_EQ(Selected(dlg.Combo(IDC_SERIAL_PORT)), "COM1");
    // 9600 stands at position 6, so this also shows that the default is selected by value and not
    // just as the first entry.
    EXPECT_EQ(Selected(dlg.Combo(IDC_SERIAL_BAUDRATE)), "9600");
    EXPECT_EQ(Selected(dlg.Combo(IDC_SERIAL_PURPOSE)), "No Purpose");
    dlg.ShowWindow(SW_SHOW);
    EXPECT_TRUE(qel::ui::SaveWindowImage(&dlg, ScreenshotPath("serial-settings")));
    // Opening and showing the dialog must not hand anything on; only Save does.
    EXPECT_TRUE(applied.empty());
}

TEST(SerialPortSettings, SaveKeepsTheChoiceAndHandsOnTheDeviceOfThePort)
{
    // Ties COM3 to a device path that no combo shows, so the path can reach the apply function
    // only through the file.
    ProgramFolder folder("[SerialPort]\nCOM3=/dev/pts/77\n");
    std::vector<SerialPortConfig> applied;
    {
        CSerialPortSetDlg dlg(folder.Context(), nullptr, folder.Settings(),
                              [&](const SerialPortConfig& c) { applied.push_back(c); });
        ASSERT_TRUE(dlg.Create(IDD_SERIAL_PORT_SET, nullptr));
        // Position 2 is COM3, because the list starts with COM1 at 0.
        dlg.Combo(IDC_SERIAL_PORT).SetCurSel(2);
        dlg.Combo(IDC_SERIAL_BAUDRATE).SetCurSel(10);  // 56000
        dlg.Combo(IDC_SERIAL_PARITY).SetCurSel(2);
        // Position 1 is 7, as the data bits run downwards from 8.
        dlg.Combo(IDC_SERIAL_DATABITS).SetCurSel(1);
        dlg.Combo(IDC_SERIAL_STOPBITS).SetCurSel(1);
        dlg.Combo(IDC_SERIAL_PURPOSE).SetCurSel(1);
        // SendMessage returns after the command is handled, so the file is written and the apply
        // function called before the checks below.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].device, "/dev/pts/77");
    EXPECT_EQ(applied[0].baudRate, 56000);
    EXPECT_TRUE(applied[0].IsKeyboard());
    std::ifstream file(folder.Settings());
    std::stringstream text;
    text << file.rdbuf();
    // The last entry checks that saving keeps the device line already in the section. The search
    // is for substrings, so the order of the lines does not matter.
    for (const char* line : {"Port=3", "BaudRate=56000", "Parity=Even", "DataBits=7", "StopBits=1.5",
                             "Purpose=Qel Keyboard", "COM3=/dev/pts/77"})
        EXPECT_NE(text.str().find(line), std::string::npos) << line;

    // Opened again, the kept choice is preselected; Exit changes nothing.
    CSerialPortSetDlg again(folder.Context(), nullptr, folder.Settings(),
                            [&](const SerialPortConfig& c) { applied.push_back(c); });
    ASSERT_TRUE(again.Create(IDD_SERIAL_PORT_SET, nullptr));
    EXPECT_EQ(Selected(again.Combo(IDC_SERIAL_PORT)), "COM3");
    EXPECT_EQ(Selected(again.Combo(IDC_SERIAL_STOPBITS)), "1.5");
    EXPECT_EQ(Selected(again.Combo(IDC_SERIAL_PURPOSE)), "Qel Keyboard");
    again.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    // The single entry is still the one from the first dialog.
    EXPECT_EQ(applied.size(), 1u);
}

// Works on Load alone, without a dialog. Each value in the file lies outside its list, such as
// port 9 where the combo ends at COM8, and each must fall back separately.
TEST(SerialPortConfig, UnknownValuesKeepTheirDefaultsAndTheDevicePathFollowsThePort)
{
    ProgramFolder folder("[SerialPort]\nPort=9\nBaudRate=12345\nParity=Mark\nDataBits=4\nStopBits=3\nPurpose=x\n");
    const SerialPortConfig config = SerialPortConfig::Load(folder.Settings());
    EXPECT_EQ(config.port, 1);
    EXPECT_EQ(config.baudRate, 9600);
    EXPECT_EQ(config.parity, "None");
    EXPECT_EQ(config.dataBits, 8);
    EXPECT_EQ(config.stopBits, "1");
    EXPECT_FALSE(config.IsKeyboard());
    // The path belongs to the fallback port 1, not to the 9 in the file.
    EXPECT_EQ(config.device, "/dev/ttyS0");
}

}  // namespace
