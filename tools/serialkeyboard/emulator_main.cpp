// qel-keyboard-emulator: a control keyboard on a pseudo-terminal, for tests and the demo. It
// prints the device path of the terminal's far side (the client's "COMn"), then turns each typed
// line into key frames (keyboardlines.h) until the input ends.
//   qel-keyboard-emulator [--config FILE] [--port N]
// --config writes the device as "COMn" (COM1 unless --port) with the purpose "Qel Keyboard" into
// the [SerialPort] section of FILE (a client's "Qel_Config.ini"), and "No Purpose" back at the end
// (the input's end, SIGTERM or SIGINT).
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/win/profile.h"
#include "tools/serialkeyboard/keyboardlines.h"

namespace {

void OnStop(int)
{
    // Nothing to do here: the interrupted read ends the input, and the settings are put back.
}

}  // namespace

int main(int argc, char** argv)
{
    // A stop (the demo ending, Ctrl-C) interrupts the read instead of ending the program at once.
    struct sigaction stop {};
    stop.sa_handler = OnStop;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    std::string config;
    int port = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--config" && i + 1 < argc) {
            config = argv[++i];
        } else if (arg == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else {
            std::cerr << "usage: qel-keyboard-emulator [--config FILE] [--port N]\n";
            return 2;
        }
    }
    if (port < 1 || port > 8) {
        std::cerr << "qel-keyboard-emulator: --port is 1 to 8\n";
        return 2;
    }
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("qel-keyboard-emulator: openpty");
        return 1;
    }
    // The slave stays open here as well, so that the terminal lives while the client reopens it.
    const std::string portKey = "COM" + std::to_string(port);
    if (!config.empty()) {
        const std::string portText = std::to_string(port);
        if (!WritePrivateProfileString("SerialPort", portKey.c_str(), name, config.c_str()) ||
            !WritePrivateProfileString("SerialPort", "Port", portText.c_str(), config.c_str()) ||
            !WritePrivateProfileString("SerialPort", "Purpose", "Qel Keyboard", config.c_str())) {
            std::cerr << "qel-keyboard-emulator: cannot write " << config << "\n";
            return 1;
        }
    }
    std::cout << "keyboard on " << name << " (" << portKey << ")" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<uint8_t> bytes;
        std::string error;
        if (!KeyboardLineBytes(line, bytes, &error)) {
            std::cout << error << std::endl;
            continue;
        }
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = write(master, bytes.data() + done, bytes.size() - done);
            if (put <= 0) {
                std::perror("qel-keyboard-emulator: write");
                return 1;
            }
            done += static_cast<size_t>(put);
        }
    }
    if (!config.empty())
        WritePrivateProfileString("SerialPort", "Purpose", "No Purpose", config.c_str());
    close(master);
    close(slave);
    return 0;
}
