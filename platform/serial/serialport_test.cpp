// The serial port against a pseudo-terminal pair: the port opens the slave side, the test plays
// the far end on the master side.
#include "platform/serial/serialport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/serial/customrate.h"

namespace {

using qel::serial::CSerialPort;
using qel::serial::kPortGone;
using qel::serial::Parity;
using qel::serial::SerialSettings;
using qel::serial::StopBits;

// A pseudo-terminal pair; the slave is opened by the port under test through its path.
struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;
    // If openpty fails, path stays empty and both descriptors stay -1.
    Pty()
    {
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = name;
        // Keep the slave open so that the pair lives while the port opens and closes.
    }
    ~Pty() { CloseMaster(), CloseSlave(); }
    // Resetting to -1 lets a test close this end early without the destructor closing the
    // descriptor a second time.
    void CloseMaster()
    {
        if (master >= 0)
            close(master);
        master = -1;
    }
    void CloseSlave()
    {
        if (slave >= 0)
            close(slave);
        slave = -1;
    }
    // Returns void because ASSERT_EQ needs it; a failure leaves only this function, not the
    // calling test.
    void Send(const std::vector<uint8_t>& bytes) const
    {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
};

SerialSettings Settings(const std::string& path, int rate = 9600)
{
    SerialSettings settings;
    settings.device = path;
    settings.baudRate = rate;
    return settings;
}

// Reads until want bytes came (bounded by a generous number of 200 ms waits).
std::vector<uint8_t> ReadAll(CSerialPort& port, size_t want)
{
    std::vector<uint8_t> got;
    // Each Read takes up to 64 bytes, so the result can be longer than want; a comparison with the
    // expected bytes then shows the surplus.
    for (int tries = 0; tries < 150 && got.size() < want; ++tries) {  // at most 30 s
        uint8_t buffer[64];
        const int n = port.Read(buffer, sizeof buffer, 200);
        // kPortGone ends the loop, and the bytes collected so far are returned.
        if (n < 0)
            break;
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

// One row of a table: the settings to apply, then from size onwards the flags expected from them.
struct LineCase {
    const char* name;
    int rate;
    Parity parity;
    int dataBits;
    StopBits stopBits;
    tcflag_t size;
    bool parityOn, parityOdd, twoStops;
};

TEST(SerialPort, LineSettingsComposeTheTerminalFlags)
{
    const LineCase cases[] = {
        {"9600 8N1", 9600, Parity::kNone, 8, StopBits::kOne, CS8, false, false, false},
        {"110 7O2", 110, Parity::kOdd, 7, StopBits::kTwo, CS7, true, true, true},
        {"460800 6E1", 460800, Parity::kEven, 6, StopBits::kOne, CS6, true, false, false},
        {"1.5 stop bits set the two-stop flag", 1200, Parity::kNone, 5, StopBits::kOneAndHalf, CS5, false, false, true},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        SerialSettings settings = Settings("", c.rate);
        settings.parity = c.parity;
        settings.dataBits = c.dataBits;
        settings.stopBits = c.stopBits;
        // Starting from zeroed flags means that the size, parity and stop bits checked below were
        // set by ComposeLineSettings and not inherited from a terminal.
        struct termios tio {};
        qel::serial::ComposeLineSettings(settings, &tio);
        EXPECT_EQ(tio.c_cflag & CSIZE, c.size);
        EXPECT_EQ((tio.c_cflag & PARENB) != 0, c.parityOn);
        EXPECT_EQ((tio.c_cflag & PARODD) != 0, c.parityOdd);
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStops);
        EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
        // Raw mode: input is neither gathered into lines nor echoed.
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
    }
}

TEST(SerialPort, RatesAndStopBitsReachThePseudoTerminal)
{
    // Only the rate and the stop bits are compared here; the size and parity columns just fill the
    // row.
    const LineCase cases[] = {
        {"110 two stops", 110, Parity::kNone, 8, StopBits::kTwo, CS8, false, false, true},
        {"460800", 460800, Parity::kNone, 8, StopBits::kOne, CS8, false, false, false},
        {"14400 custom rate", 14400, Parity::kNone, 8, StopBits::kOne, CS8, false, false, false},
        {"56000 custom rate", 56000, Parity::kNone, 8, StopBits::kOneAndHalf, CS8, false, false, true},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pair for each case keeps the rate of one case from passing for that of the next.
        Pty pty;
        ASSERT_FALSE(pty.path.empty());
        SerialSettings settings = Settings(pty.path, c.rate);
        settings.stopBits = c.stopBits;
        CSerialPort port;
        std::string error;
        ASSERT_TRUE(port.Open(settings, &error)) << error;
        struct termios tio {};
        // Reading through the test's own slave descriptor shows what the terminal itself holds,
        // since both descriptors refer to the same device.
        ASSERT_EQ(tcgetattr(pty.slave, &tio), 0);
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStops);
        // CurrentRate gives the speed as a number, so 14400 and 56000, which have no termios code,
        // can be compared like the others.
        EXPECT_EQ(qel::serial::detail::CurrentRate(pty.slave), c.rate);
    }
}

TEST(SerialPort, ReadsWhatIsQueuedAndWritesToTheFarEnd)
{
    Pty pty;
    CSerialPort port;
    // A null error pointer is allowed: Open then reports a failure only by its result and the log.
    ASSERT_TRUE(port.Open(Settings(pty.path), nullptr));
    uint8_t buffer[8];
    EXPECT_EQ(port.Read(buffer, sizeof buffer, 0), 0);  // nothing queued yet
    // 0x13 and 0x11 are the XOFF and XON characters, which would go missing if software flow
    // control were left on.
    pty.Send({0xA8, 0x00, 0xFF, 0x13, 0x11});           // raw bytes: no line editing, no mapping
    EXPECT_EQ(ReadAll(port, 5), (std::vector<uint8_t>{0xA8, 0x00, 0xFF, 0x13, 0x11}));
    // At most count bytes are taken; the rest stays queued.
    pty.Send({1, 2, 3, 4, 5, 6});
    uint8_t four[4];
    int got = 0;
    // Any result but 0 ends the loop, so kPortGone stops it at once and fails the check below.
    for (int tries = 0; tries < 150 && got == 0; ++tries)  // at most 30 s
        got = port.Read(four, sizeof four, 200);
    EXPECT_EQ(got, 4);
    // The two bytes left over show that the short read discarded nothing.
    EXPECT_EQ(ReadAll(port, 2), (std::vector<uint8_t>{5, 6}));

    const uint8_t reply[] = {9, 8, 7};
    EXPECT_EQ(port.Write(reply, sizeof reply), 3);
    pollfd entry{pty.master, POLLIN, 0};
    // Waits for the bytes to cross to the master, so that the read below does not block if they
    // never come.
    ASSERT_EQ(poll(&entry, 1, 30000), 1);
    uint8_t echoed[3] = {};
    EXPECT_EQ(read(pty.master, echoed, sizeof echoed), 3);
    EXPECT_EQ(echoed[2], 7);
}

TEST(SerialPort, RefusedOpensSayWhy)
{
    // A working pair, so in the cases that use its path only the rate or the data bits can be the
    // cause of the refusal.
    Pty pty;
    struct Case {
        const char* name;
        // The cases fail at different steps of Open: the missing device at open, /dev/null at
        // tcgetattr, and the last two at the checks made before the device is opened.
        SerialSettings settings;
    } cases[] = {
        {"missing device", Settings("/nonexistent/ttyS9")},
        {"not a terminal", Settings("/dev/null")},
        {"rate outside the list", Settings(pty.path, 12345)},
        {"four data bits",
         [&] {
             SerialSettings s = Settings(pty.path);
             s.dataBits = 4;
             return s;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSerialPort port;
        std::string error;
        EXPECT_FALSE(port.Open(c.settings, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(port.IsOpen());
        uint8_t byte;
        // A refused open leaves the port closed, and Read answers kPortGone without touching the
        // buffer.
        EXPECT_EQ(port.Read(&byte, 1, 0), kPortGone);
    }
}

TEST(SerialPort, FarEndGoneIsReportedAndCloseIsSafe)
{
    Pty pty;
    CSerialPort port;
    ASSERT_TRUE(port.Open(Settings(pty.path), nullptr));
    // With the test's slave descriptor closed, the port holds the last one on that side; closing
    // the master then hangs the line up.
    pty.CloseSlave();
    pty.CloseMaster();
    uint8_t buffer[4];
    int result = 0;
    // A read of 0 only means that nothing has come yet, so the loop goes on until the hang-up
    // shows, as a poll flag or as end of file.
    for (int tries = 0; tries < 300 && result != kPortGone; ++tries)  // at most 30 s
        result = port.Read(buffer, sizeof buffer, 100);
    EXPECT_EQ(result, kPortGone);
    port.Close();
    // The second call finds fd_ at -1 and returns at once; the destructor makes a third.
    port.Close();
    EXPECT_FALSE(port.IsOpen());
}

}  // namespace
