/*
 * Loads, checks and saves the serial port choices, and turns them into the settings that open a
 * port. Load starts from the struct's defaults and replaces a field only when the stored value
 * passes its range or list check, so a damaged file still yields a usable configuration. Save
 * writes the same keys back as text, and Settings maps the text choices to the port layer's enums.
 */
#include "client/serial/serialportconfig.h"

#include <algorithm>
#include <iterator>

#include "platform/win/profile.h"

namespace {

constexpr const char* kSection = "SerialPort";

// Value is compared on the left, so a std::string matches a const char* entry by its characters,
// not by its address.
template <typename List, typename Value>
bool Listed(const List& list, const Value& value)
{
    return std::find_if(std::begin(list), std::end(list), [&](const auto& item) { return value == item; }) !=
           std::end(list);
}

std::string DeviceKey(int port)
{
    return "COM" + std::to_string(port);
}

}  // namespace

SerialPortConfig SerialPortConfig::Load(const std::string& fileName)
{
    using qel::profile::ReadString;
    SerialPortConfig config;
    const char* file = fileName.c_str();
    // A missing key returns the default passed in, which then passes the check. Port=9 fails it,
    // and port 1 stays.
    if (const int port = GetPrivateProfileInt(kSection, "Port", config.port, file); port >= 1 && port <= 8)
        config.port = port;
    // The rate must be in the list: 12345 is refused and 9600 stays.
    if (const int rate = GetPrivateProfileInt(kSection, "BaudRate", config.baudRate, file); Listed(kSerialRates, rate))
        config.baudRate = rate;
    if (const std::string parity = ReadString(fileName, kSection, "Parity"); Listed(kSerialParities, parity))
        config.parity = parity;
    if (const int bits = GetPrivateProfileInt(kSection, "DataBits", config.dataBits, file);
        Listed(kSerialDataBits, bits))
        config.dataBits = bits;
    if (const std::string stops = ReadString(fileName, kSection, "StopBits"); Listed(kSerialStopBits, stops))
        config.stopBits = stops;
    if (const std::string purpose = ReadString(fileName, kSection, "Purpose"); Listed(kSerialPurposes, purpose))
        config.purpose = purpose;
    // This must follow the port check, since the accepted port picks both key and fallback: port 3
    // reads "COM3", else /dev/ttyS2.
    config.device =
        ReadString(fileName, kSection, DeviceKey(config.port), "/dev/ttyS" + std::to_string(config.port - 1));
    return config;
}

bool SerialPortConfig::Save(const std::string& fileName) const
{
    const char* file = fileName.c_str();
    const std::string portText = std::to_string(port);
    const std::string rateText = std::to_string(baudRate);
    const std::string bitsText = std::to_string(dataBits);
    // The chain stops at the first failed write, so on false the earlier keys may already hold new
    // values.
    return WritePrivateProfileString(kSection, "Port", portText.c_str(), file) &&
           WritePrivateProfileString(kSection, "BaudRate", rateText.c_str(), file) &&
           WritePrivateProfileString(kSection, "Parity", parity.c_str(), file) &&
           WritePrivateProfileString(kSection, "DataBits", bitsText.c_str(), file) &&
           WritePrivateProfileString(kSection, "StopBits", stopBits.c_str(), file) &&
           WritePrivateProfileString(kSection, "Purpose", purpose.c_str(), file);
}

qel::serial::SerialSettings SerialPortConfig::Settings() const
{
    using qel::serial::Parity;
    using qel::serial::StopBits;
    qel::serial::SerialSettings settings;
    settings.device = device;
    settings.baudRate = baudRate;
    // Text other than "Odd" or "Even" gives no parity.
    settings.parity = parity == "Odd" ? Parity::kOdd : parity == "Even" ? Parity::kEven : Parity::kNone;
    settings.dataBits = dataBits;
    settings.stopBits = stopBits == "1.5" ? StopBits::kOneAndHalf : stopBits == "2" ? StopBits::kTwo : StopBits::kOne;
    return settings;
}
