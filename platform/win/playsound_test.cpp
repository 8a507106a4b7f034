/*
 * Tests the wave parser on files built in memory and the player on files in temporary folders.
 * Wave makes the input, so offsets and lengths can be worked out by hand. Most player tests use
 * the silent sink, which needs no sound card and keeps real time; they poll Playing or
 * FramesPlayed while the player's own thread runs. The last test asks for the real device and
 * watches standard error and the log through CapturedStderr and LogLines.
 */
#include "platform/win/playsound.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/log/clogger.h"
#include "platform/testing/tempdir.h"

namespace {

using qel::testing::TempDir;

// A PCM wave file: 16-bit mono at rate, frames of silence, with an extra chunk before "data".
std::string Wave(uint32_t rate, uint32_t frames, uint16_t channels = 1, uint16_t bits = 16)
{
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // Wave(8000, 100) has 100 * 1 * 2 = 200 bytes of samples.
    uint32_t dataBytes = frames * channels * (bits / 8);
    // The byte rate and the frame size are filled in for a well-formed header, but ParseWave
    // doesn't read them.
    std::string fmt = "fmt " + le32(16) + le16(/*PCM*/ 1) + le16(channels) + le32(rate) +
                      le32(rate * channels * bits / 8) + le16(static_cast<uint16_t>(channels * bits / 8)) + le16(bits);
    // The stated length is 3 but the chunk takes 4 bytes of body, so a parser that ignores the
    // padding would miss "data".
    std::string list = "LIST" + le32(3) + "abc" + std::string(1, '\0');  // odd length: padded
    std::string data = "data" + le32(dataBytes) + std::string(dataBytes, '\0');
    std::string body = "WAVE" + fmt + list + data;
    return "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
}

bool Parse(const std::string& bytes, qel::WaveFormat* f, size_t* off, size_t* len)
{
    return qel::ParseWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), f, off, len);
}

TEST(ParseWave, FindsFormatAndSamplesPastOtherChunks)
{
    qel::WaveFormat f;
    size_t off = 0, len = 0;
    std::string w = Wave(8000, 100);
    ASSERT_TRUE(Parse(w, &f, &off, &len));
    EXPECT_EQ(f.channels, 1);
    EXPECT_EQ(f.sampleRate, 8000u);
    EXPECT_EQ(f.bitsPerSample, 16);
    EXPECT_EQ(len, 200u);
    // The samples start at 12 + 24 + 12 + 8 = 56 (file header, "fmt ", "LIST", "data" header), and
    // 56 + 200 is the whole file of 256 bytes.
    EXPECT_EQ(off + len, w.size());
}

TEST(ParseWave, RefusesWhatItCanNotPlayAndCutsATruncatedDataChunk)
{
    qel::WaveFormat f;
    size_t off = 0, len = 0;
    std::string w = Wave(8000, 100);
    // Eleven bytes are one short of the RIFF/WAVE header.
    EXPECT_FALSE(Parse(w.substr(0, 11), &f, &off, &len));
    std::string notPcm = w;
    // Byte 20 is the low byte of the format tag: 12 bytes of file header and 8 of chunk header
    // come before it.
    notPcm[20] = 3;  // IEEE float
    EXPECT_FALSE(Parse(notPcm, &f, &off, &len));
    EXPECT_FALSE(Parse(Wave(8000, 10, 6), &f, &off, &len));      // six channels
    EXPECT_FALSE(Parse(Wave(8000, 10, 1, 24), &f, &off, &len));  // 24-bit
    EXPECT_FALSE(Parse(Wave(0, 10), &f, &off, &len));
    std::string cut = w.substr(0, w.size() - 51);  // half a frame less than 25 frames short
    ASSERT_TRUE(Parse(cut, &f, &off, &len));
    // The cut file has 256 - 51 = 205 bytes, which leaves 149 after offset 56; the odd byte is
    // dropped, leaving 74 frames.
    EXPECT_EQ(len, 148u);  // whole frames only
}

TEST(SoundPlayer, PlaysOnceInRealTimeIntoTheSilentSink)
{
    TempDir dir;
    std::string file = dir.Write("alarm.wav", Wave(8000, 800));  // 100 ms
    qel::CSoundPlayer player(false);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(player.Play(file, false));
    // Play sets the flag before it starts the thread, and the sound lasts 100 ms, so it is
    // expected to be still playing here.
    EXPECT_TRUE(player.Playing());
    // Polls every 5 ms and gives up after 6000 rounds, about 30 seconds, so a hanging player fails
    // the test instead of blocking it.
    for (int i = 0; i < 6000 && player.Playing(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(player.Playing());
    // The silent sink takes the sound at the card's pace: playing it cannot take less time.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    EXPECT_EQ(player.FramesPlayed(), 800u);
}

TEST(SoundPlayer, LoopsUntilStoppedAndRefusesFilesItCanNotPlay)
{
    TempDir dir;
    std::string file = dir.Write("loop.wav", Wave(8000, 160));  // 20 ms
    qel::CSoundPlayer player(false);
    ASSERT_TRUE(player.Play(file, true));
    // One pass is 160 frames, so 480 frames can only be reached if the sound starts over.
    for (int i = 0; i < 6000 && player.FramesPlayed() < 480; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(player.Playing());
    EXPECT_GE(player.FramesPlayed(), 480u);  // three times round
    player.Stop();
    EXPECT_FALSE(player.Playing());
    // The text is 10 bytes long, too short even for the 12-byte header.
    EXPECT_FALSE(player.Play(dir.Write("text.wav", "not a wave"), false));
    EXPECT_FALSE(player.Play(dir / "missing.wav", false));
    EXPECT_FALSE(player.Play(dir.path(), false));  // a folder: refused, no exception
    EXPECT_FALSE(player.Playing());
}

TEST(SoundPlayer, FindsARelativeNameInTheProgramFolder)
{
    TempDir home;
    home.Write("sound/alarm.wav", Wave(8000, 160));
    const char* saved = std::getenv("QEL_HOME");
    // The value is copied because the pointer from getenv may no longer be valid after setenv.
    const std::optional<std::string> kept = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("QEL_HOME", home.path().c_str(), 1);
    qel::CSoundPlayer player(false);
    // The results are only stored here and checked after the variable has been put back, so the
    // checks can't leave it changed for other tests.
    const bool relative = player.Play("sound/alarm.wav", false);
    const bool backslashes = player.Play("sound\\alarm.wav", false);
    const bool missing = player.Play("sound/missing.wav", false);
    player.Stop();
    if (kept)
        setenv("QEL_HOME", kept->c_str(), 1);
    else
        unsetenv("QEL_HOME");
    EXPECT_TRUE(relative);
    EXPECT_TRUE(backslashes);
    EXPECT_FALSE(missing);
}

}  // namespace

namespace {

// Records the lines that reach the process's logger.
class LogLines : public CLogHandler {
public:
    // The handler registers itself and its destructor takes it out again, so the logger isn't left
    // with a pointer to a dead object.
    LogLines() : CLogHandler(LOG_FINEST, false) { CLoggerSingleton::GetInstance()->getLogger()->addHandler(this); }
    ~LogLines() override { CLoggerSingleton::GetInstance()->getLogger()->removeHandler(this); }
    bool publish(const CLogRecord& record) override
    {
        // Lines can arrive from the player's thread while the test thread counts them.
        std::lock_guard<std::mutex> guard(lock);
        lines.push_back(record.message());
        return true;
    }
    // Counts the lines that contain text; a line that holds it twice still counts once.
    int Count(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(lock);
        int n = 0;
        for (const std::string& line : lines)
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    std::mutex lock;
    std::vector<std::string> lines;
};

// Standard error into a file while it lives.
class CapturedStderr {
public:
    explicit CapturedStderr(const std::string& path)
    {
        // Text buffered earlier is flushed first, so it goes to the real standard error and not
        // into the file.
        std::fflush(stderr);
        // The duplicate keeps the original target open, so the destructor can put it back.
        saved_ = ::dup(STDERR_FILENO);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~CapturedStderr()
    {
        // Flushed before the switch back, so that what was written during the capture ends up in
        // the file.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }

private:
    int saved_ = -1;
};

}  // namespace

// Alarm after alarm on a machine without a sound card: nothing on standard error, one log line.
TEST(SoundPlayer, WithoutASoundCardEverySoundIsQuietAndTheLogSaysSoOnce)
{
    TempDir dir;
    const std::string file = dir.Write("alarm.wav", Wave(8000, 80));  // 10 ms
    const std::string errors = dir / "stderr.txt";
    LogLines log;
    {
        // The player is declared after the capture and so destroyed first: its thread has ended
        // before standard error is restored, even when an ASSERT leaves the block early.
        CapturedStderr capture(errors);
        qel::CSoundPlayer player(true);
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(player.Play(file, false));
            for (int i = 0; i < 6000 && player.Playing(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_FALSE(player.Playing());
        }
    }
    // Read only after the block has closed, when the capture is flushed and complete.
    std::ifstream in(errors);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written.find("ALSA"), std::string::npos) << written;
    // At most one rather than exactly one: a machine with a sound card logs nothing, and the flag
    // behind the message lasts for the whole process.
    EXPECT_LE(log.Count("no sound output device"), 1) << "said once, whatever the count of sounds";
}
