/*
 * Runs a serial port on a non-blocking descriptor, with poll supplying the bounded waits. Open
 * checks the settings, opens the device, applies the flags from ComposeLineSettings and, for a
 * rate outside the termios table, sets the speed in a second step. Read and Write share fd_ with
 * it and turn a lost device into kPortGone, after which the owner calls Close. An fd_ of -1 is the
 * closed state that all of them test.
 */
#include "platform/serial/serialport.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "base/log/clogger.h"
#include "platform/serial/customrate.h"

namespace qel::serial {
namespace {

struct RateCode {
    int rate;
    speed_t code;
};

constexpr RateCode kRates[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// Rates the termios table lacks, set through the custom-rate call.
constexpr int kCustomRates[] = {14400, 56000};

// Null means that termios has no code for the rate; it may still be one of the custom rates.
const RateCode* TableRate(int rate)
{
    for (const RateCode& entry : kRates) {
        if (entry.rate == rate)
            return &entry;
    }
    return nullptr;
}

bool IsCustomRate(int rate)
{
    for (int custom : kCustomRates) {
        if (custom == rate)
            return true;
    }
    return false;
}

std::string Reason(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

}  // namespace

bool IsSupportedRate(int rate)
{
    return TableRate(rate) != nullptr || IsCustomRate(rate);
}

bool CSerialPort::Open(const SerialSettings& settings, std::string* error)
{
    Close();
    // The reason text is built from errno before this runs, so the calls made by Close cannot
    // change it.
    auto fail = [&](const std::string& reason) {
        if (error != nullptr)
            *error = reason;
        QEL_LOG(LOG_WARNING, "serial port %s: %s", settings.device.c_str(), reason.c_str());
        Close();
        return false;
    };
    // Rate and data bits are checked before the device is opened, so a refused value never touches
    // its line settings.
    if (!IsSupportedRate(settings.baudRate))
        return fail("the rate " + std::to_string(settings.baudRate) + " is not supported");
    if (settings.dataBits < 5 || settings.dataBits > 8)
        return fail(std::to_string(settings.dataBits) + " data bits are not supported");
    // O_NOCTTY keeps the port from becoming the process's controlling terminal; O_NONBLOCK keeps
    // the open from waiting for a carrier.
    fd_ = ::open(settings.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return fail(Reason("cannot open", errno));
    struct termios tio {};
    if (tcgetattr(fd_, &tio) != 0)
        return fail(Reason("not a serial port", errno));
    ComposeLineSettings(settings, &tio);
    if (tcsetattr(fd_, TCSANOW, &tio) != 0)
        return fail(Reason("the line settings are refused", errno));
    // This must follow tcsetattr: SetCustomRate reads the settings back from the terminal and
    // replaces only the speed.
    if (TableRate(settings.baudRate) == nullptr && !detail::SetCustomRate(fd_, settings.baudRate))
        return fail(Reason("the rate " + std::to_string(settings.baudRate) + " is refused", errno));
    // Drops bytes that were queued before the new settings took effect.
    tcflush(fd_, TCIOFLUSH);
    return true;
}

void ComposeLineSettings(const SerialSettings& settings, struct termios* out)
{
    struct termios& tio = *out;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // The size bits must be cleared first: cfmakeraw has set CS8, and or-ing a smaller size into
    // it would leave it at CS8.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // 7 data bits pick kSizes[2], which is CS7. A value out of range falls back to CS8, though
    // Open refuses it earlier.
    tio.c_cflag |= settings.dataBits >= 5 && settings.dataBits <= 8 ? kSizes[settings.dataBits - 5] : CS8;
    if (settings.parity != Parity::kNone) {
        tio.c_cflag |= PARENB;
        // PARENB alone means even parity; PARODD turns it to odd.
        if (settings.parity == Parity::kOdd)
            tio.c_cflag |= PARODD;
        tio.c_iflag |= INPCK;
    }
    if (settings.stopBits != StopBits::kOne)
        tio.c_cflag |= CSTOPB;
    // Without this the flow-control bytes 0x11 and 0x13 could be swallowed instead of delivered as
    // data.
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    // A custom rate leaves the speed in tio as it was.
    if (const RateCode* table = TableRate(settings.baudRate)) {
        cfsetispeed(&tio, table->code);
        cfsetospeed(&tio, table->code);
    }
}

int CSerialPort::Read(uint8_t* buffer, size_t count, int waitMs)
{
    if (fd_ < 0)
        return kPortGone;
    pollfd entry{fd_, POLLIN, 0};
    // poll takes a negative timeout as endless, so a negative waitMs becomes no wait.
    const int ready = ::poll(&entry, 1, waitMs < 0 ? 0 : waitMs);
    if (ready < 0)
        return errno == EINTR ? 0 : kPortGone;
    // A count of 0 must leave here, because a read of zero bytes returns 0 and would be taken
    // below for end of file.
    if (ready == 0 || count == 0)
        return 0;
    // POLLIN is tested before the hang-up flags, so input still queued is read before the port is
    // reported gone.
    if ((entry.revents & POLLIN) == 0)
        return (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ? kPortGone : 0;
    // At most what is queued: the read never blocks (the port is non-blocking).
    const ssize_t got = ::read(fd_, buffer, count);
    if (got > 0)
        return static_cast<int>(got);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    return kPortGone;  // end of file or an I/O error: the device went away
}

int CSerialPort::Write(const uint8_t* data, size_t count, int waitMs)
{
    if (fd_ < 0)
        return kPortGone;
    // One deadline covers the whole call, however many partial writes it takes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    size_t done = 0;
    while (done < count) {
        // The write comes before the time check, so even a waitMs of 0 gets one attempt.
        const ssize_t put = ::write(fd_, data + done, count - done);
        if (put > 0) {
            done += static_cast<size_t>(put);
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR)
            return kPortGone;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd entry{fd_, POLLOUT, 0};
        // An interrupted poll goes round again with the time left worked out anew from the
        // deadline.
        if (::poll(&entry, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return kPortGone;
    }
    // Less than count when the time ran out.
    return static_cast<int>(done);
}

void CSerialPort::Close()
{
    // Open, its failure path and the destructor all call Close, so a closed port must pass through
    // unharmed.
    if (fd_ < 0)
        return;
    // A pseudo-terminal has no modem lines: the call fails there and that is fine.
    int lines = TIOCM_DTR;
    (void)ioctl(fd_, TIOCMBIC, &lines);
    // Output still queued could otherwise make the close wait for it to drain.
    tcflush(fd_, TCIOFLUSH);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace qel::serial
