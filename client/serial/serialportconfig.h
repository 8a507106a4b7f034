// The control keyboard's port as the operator chose it in the serial port settings: kept in the
// [SerialPort] section of "Qel_Config.ini" (Port 1-8, BaudRate, Parity, DataBits, StopBits,
// Purpose) and read back when the settings open and when the keyboard handler starts. The port
// "COMn" is the device named by the key "COMn" of the same section, /dev/ttyS<n-1> by default.
#pragma once

#include <string>

#include "platform/serial/serialport.h"

inline constexpr const char* kSerialPurposeNone = "No Purpose";
inline constexpr const char* kSerialPurposeKeyboard = "Qel Keyboard";

struct SerialPortConfig {
    int port = 1;  // COM1 .. COM8
    int baudRate = 9600;
    std::string parity = "None";  // "None", "Odd", "Even"
    int dataBits = 8;
    std::string stopBits = "1";  // "1", "1.5", "2"
    std::string purpose = kSerialPurposeNone;
    std::string device;  // the device path of the port

    // Reads the section of fileName; a missing or unknown value keeps its default.
    static SerialPortConfig Load(const std::string& fileName);
    // Writes the six keys (the device path key is left as it is); false when the file could not
    // be written.
    bool Save(const std::string& fileName) const;
    bool IsKeyboard() const { return purpose == kSerialPurposeKeyboard; }
    qel::serial::SerialSettings Settings() const;
};

// The choices the settings offer, in their list order.
inline constexpr int kSerialRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                       19200, 38400, 56000, 57600, 115200, 230400, 460800};
inline constexpr const char* kSerialParities[] = {"None", "Odd", "Even"};
inline constexpr int kSerialDataBits[] = {8, 7, 6, 5};
inline constexpr const char* kSerialStopBits[] = {"1", "1.5", "2"};
inline constexpr const char* kSerialPurposes[] = {kSerialPurposeNone, kSerialPurposeKeyboard};
