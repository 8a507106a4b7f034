// Shows the serial port settings offscreen (a kept choice preselected: COM2, 56000 baud, even
// parity, the keyboard purpose) and saves it as a PNG:
//   qel-serial-screenshot serial-settings FILE.png
// The program folder is a copy of the project's own language and interface sets.
#include <fstream>
#include <string>

#include "client/serial/serialportsetdlg.h"
#include "client/services/reviewshot.h"
#include "client/shell/clientcontext.h"

namespace {

bool SerialSettingsPicture(const std::string& file, const std::string& root)
{
    std::ofstream(root + "Qel_Config.ini", std::ios::app) << "[SerialPort]\nPort=2\nBaudRate=56000\nParity=Even\n"
                                                             "DataBits=8\nStopBits=1\nPurpose=Qel Keyboard\n";
    const ClientContext context(ProgramShellProviders());
    CSerialPortSetDlg dlg(context, nullptr, root + "Qel_Config.ini", [](const SerialPortConfig&) {});
    return dlg.Create(IDD_SERIAL_PORT_SET, nullptr) && qel::review::SaveShown(&dlg, file);
}

}  // namespace

int main(int argc, char** argv)
{
    return qel::review::RunShotProgram(argc, argv, "qel-serial-screenshot", "serial-settings",
                                       [](const std::string& name, const std::string& file, const std::string& root) {
                                           return name == "serial-settings" && SerialSettingsPicture(file, root);
                                       });
}
