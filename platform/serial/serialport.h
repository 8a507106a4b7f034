// A serial port over termios and poll: opened by device path with the line settings, read with a
// bounded wait for what is queued, closed with DTR dropped and both directions flushed. Rates the
// termios table lacks (14400, 56000) go through the kernel's custom-rate setting. One owner thread
// opens, reads and closes; Write may be called by the same thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct termios;

namespace qel::serial {

enum class Parity { kNone, kOdd, kEven };
enum class StopBits { kOne, kOneAndHalf, kTwo };

struct SerialSettings {
    std::string device;  // "/dev/ttyS0", "/dev/ttyUSB0", a pseudo-terminal's slave
    int baudRate = 9600;
    Parity parity = Parity::kNone;
    int dataBits = 8;  // 5 to 8
    // 1.5 sets the two-stop-bit flag: a UART gives one and a half with 5 data bits.
    StopBits stopBits = StopBits::kOne;
};

// What Read gives besides a count.
inline constexpr int kPortGone = -1;  // the device went away (hang-up, read error); close it

class CSerialPort {
public:
    CSerialPort() = default;
    ~CSerialPort() { Close(); }
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens the device (closing any port open before) and applies the settings. False with a
    // reason in error (the device missing, not a terminal, a rate or setting it refuses); the
    // port is then closed.
    bool Open(const SerialSettings& settings, std::string* error);
    bool IsOpen() const { return fd_ >= 0; }
    // Waits up to waitMs for input, then reads at most count of the bytes queued. The number of
    // bytes read (0 when none came), or kPortGone.
    int Read(uint8_t* buffer, size_t count, int waitMs);
    // Writes all of data (waits while the output is full, at most waitMs in all); the bytes
    // written, or kPortGone.
    int Write(const uint8_t* data, size_t count, int waitMs = 1000);
    // Drops DTR, discards what is queued both ways and closes. Safe when closed.
    void Close();

private:
    int fd_ = -1;
};

// True when rate is one the port accepts: the termios table's rates and 14400, 56000.
bool IsSupportedRate(int rate);

// Puts the settings' raw mode, character size, parity, stop bits and (table) rate into tio, as
// Open applies them. (A pseudo-terminal keeps only the rate and the stop bits of these.)
void ComposeLineSettings(const SerialSettings& settings, struct termios* tio);

}  // namespace qel::serial
