// Shows the serial port settings offscreen (a kept choice preselected: COM2, 56000 baud, even
// parity, the keyboard purpose) and saves it as a PNG:
//   qel-serial-screenshot serial-settings FILE.png
// The program folder is a copy of the project's own language and interface sets.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/serial/serialportsetdlg.h"
#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "platform/ui/cwnd.h"
#include "ui/toolkit/toolkitskin.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    if (argc != 3 || std::string(argv[1]) != "serial-settings") {
        std::fprintf(stderr, "usage: qel-serial-screenshot serial-settings FILE.png\n");
        return 2;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "qel-serial-shot-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return 1;
    const std::string root = pattern + "/";
    std::filesystem::copy(QEL_CLIENT_RESOURCES, root, std::filesystem::copy_options::recursive);
    std::ofstream(root + "Qel_Config.ini") << "[Interface]\nLanguage=English\nSolution=Default\n"
                                              "[SerialPort]\nPort=2\nBaudRate=56000\nParity=Even\nDataBits=8\n"
                                              "StopBits=1\nPurpose=Qel Keyboard\n";
    CInitLanguage language;
    language.Init(root);
    language.SelectFromConfig();
    CClientConfig config;
    const ClientContext context(config, language);
    qel::toolkit::LoadToolkitSkin(root, "Interface\\Default");
    bool ok = false;
    {
        CSerialPortSetDlg dlg(context, nullptr, root + "Qel_Config.ini", [](const SerialPortConfig&) {});
        if (dlg.Create(IDD_SERIAL_PORT_SET, nullptr)) {
            dlg.ShowWindow(SW_SHOW);
            qel::ui::ProcessPendingMessages(50);
            ok = qel::ui::SaveWindowImage(&dlg, argv[2]);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    if (!ok) {
        std::fprintf(stderr, "qel-serial-screenshot: could not save %s\n", argv[2]);
        return 1;
    }
    return 0;
}
