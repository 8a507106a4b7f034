// The simulated picture server fetched with the map control's download: generated floor plans
// with their file name burnt in, pictures from a folder, and every fault its control lines set.
extern "C" {
#include <libavcodec/avcodec.h>
}

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/test/loopback_socket.h"
#include "base/test/temp_dir.h"
#include "mapctrl/picfiledownload.h"
#include "tools/simplatform/simpictures.h"
#include "tools/tests/childprocess.h"

namespace {

std::string FileBytes(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // string, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Width and height of a JPEG file's picture, 0 x 0 when it does not decode.
std::pair<int, int> JpegSize(const std::string& bytes)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::pair<int, int> size{0, 0};
    if (avcodec_open2(ctx, codec, nullptr) == 0) {
        // The packet only borrows the string's memory: no owning buffer is set, so av_packet_free
        // leaves the bytes alone. The cast is needed because the data field is not const.
        packet->data = reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data()));
        packet->size = static_cast<int>(bytes.size());
        // A JPEG stands alone, so one packet in and one frame out is enough; if either step fails
        // the size stays 0 x 0.
        if (avcodec_send_packet(ctx, packet) == 0 && avcodec_receive_frame(ctx, frame) == 0)
            size = {frame->width, frame->height};
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return size;
}

// Gives each test its own server and download folder. The server is not started in SetUp because
// the tests choose between generated pictures and a folder; StartServer has to come before Url and
// Fetch, which read the port from the server.
class SimPicturesTest : public testing::Test {
protected:
    void StartServer(const std::string& pictureDir = "")
    {
        SimPicturesConfig config;
        config.pictureDir = pictureDir;
        server_ = std::make_unique<CSimPictures>(config);
        std::string error;
        ASSERT_EQ(server_->Start(&error), 0) << error;
    }
    std::string Url(const std::string& name) const
    {
        return "http://127.0.0.1:" + std::to_string(server_->Port()) + "/maps/" + name;
    }
    // Downloads one picture and returns the download's own result code: the tests expect 0 for
    // success, -1 for a refused or missing picture and -3 for a time-out. The bytes are empty when
    // no file was left behind.
    int Fetch(const std::string& name, std::string* bytes, uint32_t waitMs = CPicFileDownload::kDefaultWaitMs)
    {
        const std::string path = dir_.path() + "/fetched.jpg";
        // The same path is used for every fetch, so a file left by an earlier one would otherwise
        // pass for the result of a failed download.
        std::filesystem::remove(path);
        CPicFileDownload download;
        download.SetWaitTimeout(waitMs);
        const int result = download.Download(path.c_str(), Url(name).c_str());
        *bytes = std::filesystem::exists(path) ? FileBytes(path) : "";
        return result;
    }

    TempDir dir_;
    std::unique_ptr<CSimPictures> server_;
};

TEST_F(SimPicturesTest, GeneratedFloorPlansShowTheirFileName)
{
    StartServer();
    std::string first, again, other;
    ASSERT_EQ(Fetch("floor2.jpg", &first), 0);
    ASSERT_EQ(Fetch("floor2.jpg", &again), 0);
    ASSERT_EQ(Fetch("campus.jpg", &other), 0);
    EXPECT_EQ(JpegSize(first), std::make_pair(640, 480));
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    // Three fetches make exactly three requests: nothing is retried, and the repeated name is
    // asked for again.
    ASSERT_EQ(server_->RequestLog().size(), 3u);
    // The request line carries the whole URL, not just the path.
    EXPECT_NE(server_->RequestLog()[0].find("GET " + Url("floor2.jpg") + " HTTP/1.1\r\n"), std::string::npos);
}

TEST_F(SimPicturesTest, PicturesComeFromTheFolderWhenOneIsGiven)
{
    TempDir pictures;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // server starts. Its content is no JPEG, which shows that the bytes pass through without being
    // decoded.
    std::ofstream(pictures.path() + "/site.jpg", std::ios::binary) << "picture bytes";
    StartServer(pictures.path());
    std::string bytes;
    EXPECT_EQ(Fetch("site.jpg", &bytes), 0);
    EXPECT_EQ(bytes, "picture bytes");
    EXPECT_EQ(Fetch("missing.jpg", &bytes), -1);
    EXPECT_EQ(bytes, "");
    // %2F is an encoded slash; decoded, the name would point to the folder above the pictures.
    EXPECT_EQ(Fetch("..%2Fsite.jpg", &bytes), -1);
}

TEST_F(SimPicturesTest, ControlLinesSetTheFaults)
{
    StartServer();
    struct Case {
        std::vector<std::string> lines;
        int result;
    };
    // The cases run in this order on one server and build on each other: the second sets nothing
    // and succeeds only if the 404 was used up by the first, and the last puts the status back to
    // 200 after the 500 before it.
    const std::vector<Case> cases = {
        {{"picture-status 404"}, -1},
        {{}, 0},  // the status was for one request only
        {{"picture-framing close", "picture-pieces 1000"}, 0},
        {{"picture-framing chunked", "picture-pieces 333"}, 0},
        {{"picture-framing length", "picture-pieces 0", "picture-status 500 -1"}, -1},
        {{"picture-status 200 0", "picture-require-host on"}, 0},  // the download sends "Host"
    };
    // Fetched before any fault is set, so that each framing and piece size can be compared with an
    // undisturbed answer.
    std::string reference;
    ASSERT_EQ(Fetch("plan.jpg", &reference), 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        for (const std::string& line : cases[i].lines)
            ASSERT_TRUE(server_->Control(line)) << line;
        std::string bytes;
        EXPECT_EQ(Fetch("plan.jpg", &bytes), cases[i].result) << i;
        if (cases[i].result == 0)
            EXPECT_EQ(bytes, reference) << i;
    }
    // A known setting with an unknown value is refused, and so is an unknown setting.
    EXPECT_FALSE(server_->Control("picture-framing sideways"));
    EXPECT_FALSE(server_->Control("picture-unknown 1"));
}

TEST_F(SimPicturesTest, RequestWithoutHostGets400WhenRequired)
{
    StartServer();
    ASSERT_TRUE(server_->Control("picture-require-host on"));
    // A plain socket is used because the download class sends a Host header itself and could not
    // produce this request.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in sa = LoopbackAddress(server_->Port());
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)), 0);
    const std::string request = "GET /maps/a.jpg HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::string answer;
    char buffer[512];
    // TCP may deliver the head in several pieces, so reading goes on until the blank line that
    // ends it.
    while (answer.find("\r\n\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, 30000), 0);
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        // Zero means the server closed the connection before its head was complete, which fails
        // the test like an error does.
        ASSERT_GT(n, 0);
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(answer.rfind("HTTP/1.1 400 ", 0), 0u) << answer;
}

TEST_F(SimPicturesTest, SilentServerTimesTheDownloadOut)
{
    StartServer();
    ASSERT_TRUE(server_->Control("picture-silent on"));
    std::string bytes;
    // The 300 ms wait keeps the test short, and -3 tells a time-out from the -1 of a failed
    // answer.
    EXPECT_EQ(Fetch("quiet.jpg", &bytes, 300), -3);
    EXPECT_EQ(bytes, "");
}

TEST(SimPicturesProgram, ServesTheFolderOnThePortItPrintsAndTakesControlLines)
{
    TempDir pictures, local;
    std::ofstream(pictures.path() + "/campus.jpg", std::ios::binary) << "campus picture";
    ChildProcess sim;
    ASSERT_TRUE(sim.Start(QEL_SIMPLATFORM_PATH, {"--control", "--no-devices", "--picture-dir", pictures.path()}));
    std::string line;
    ASSERT_TRUE(sim.WaitForText("picture server listening on 127.0.0.1:", 60000, &line));
    const std::string url = "http://127.0.0.1:" + line.substr(line.find("127.0.0.1:") + 10) + "/maps/campus.jpg";
    const std::string path = local.path() + "/campus.jpg";
    {
        CPicFileDownload download;
        ASSERT_EQ(download.Download(path.c_str(), url.c_str()), 0);
        EXPECT_EQ(FileBytes(path), "campus picture");
    }
    ASSERT_TRUE(sim.WriteLine("picture-status 404"));
    // The program takes the line in its own time; without waiting for its confirmation the next
    // download could arrive before the fault is set.
    ASSERT_TRUE(sim.WaitForText("picture fault set: picture-status 404", 60000));
    CPicFileDownload download;
    EXPECT_EQ(download.Download(path.c_str(), url.c_str()), -1);
    // The first download left its picture at this path and nothing here removes it, so the failed
    // download itself must not leave the old file in place.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
