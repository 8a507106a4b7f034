// CSerialPortSetDlg: the operator picks the control keyboard's serial port, its line settings and
// the port's purpose. The choice kept in "Qel_Config.ini" is preselected; Save writes it and hands
// it on (the keyboard handler starts again with it). Opened modally from the Others menu. UI
// thread only.
#pragma once

#include <functional>
#include <string>

#include "client/serial/serialportconfig.h"
#include "client/shell/clientcontext.h"
#include "client/skin/xpbutton.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincombo.h"

inline constexpr UINT IDD_SERIAL_PORT_SET = 250;
inline constexpr UINT IDC_SERIAL_PORT = 1107;
inline constexpr UINT IDC_SERIAL_BAUDRATE = 1108;
inline constexpr UINT IDC_SERIAL_PARITY = 1109;
inline constexpr UINT IDC_SERIAL_DATABITS = 1110;
inline constexpr UINT IDC_SERIAL_STOPBITS = 1111;
inline constexpr UINT IDC_SERIAL_PURPOSE = 1511;

class CSerialPortSetDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CSerialPortSetDlg)
    // What Save does with the choice after it is written.
    using Apply = std::function<void(const SerialPortConfig&)>;

    // context: the dialog's language and the keyboard handler; configFile: the settings file
    // ("Qel_Config.ini" of the program folder when empty); apply: restarts the context's keyboard
    // handler when empty.
    explicit CSerialPortSetDlg(const ClientContext& context, CWnd* parent = nullptr, std::string configFile = {},
                               Apply apply = {});
    static void RegisterTemplate();

    BOOL OnInitDialog() override;
    CSkinCbx& Combo(UINT id);
    // The choice the combos show.
    SerialPortConfig Chosen() const;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void OnSave();

    std::string configFile_;
    const ClientContext& context_;
    Apply apply_;
    CSkinCbx port_, rate_, parity_, dataBits_, stopBits_, purpose_;
    CWinXPButtonST saveButton_, exitButton_;
    CFont font_;
};
