// qel-play: the player library from a shell. Makes a device-like stream file, or plays a stream or
// record file through libOvelaPlayer.so into video surfaces with overlays, snapshots and recording,
// and prints what each window showed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "platform/playsdk/playm4.h"
#include "platform/playsdk/psdkport.h"
#include "platform/playsdk/reduzi.h"
#include "platform/playsdk/testclip.h"
#include "platform/stream/streamframe.h"
#include "platform/stream/streamreader.h"
#include "platform/surface/videosurface.h"
#include "player/ovelaplayer.h"

namespace {

// The player SDK port the clip plays on.
constexpr long kPort = 1;

// The defaults stand for every option the command line leaves out. A non-empty makeClip selects
// clip making. An empty osd, snapshot or record means that feature was not asked for.
struct Options {
    std::string makeClip;
    int frames = 50;
    int width = 352;
    int height = 288;
    int fps = 25;
    std::string file;
    int provider = OVELA_PROVIDER_PLAYCTRL;
    int windows = 1;
    std::string osd;
    bool alarm = false;
    bool sound = false;
    int rotation = 0;
    std::string snapshot;
    std::string record;
    int seconds = 30;
};

void usage()
{
    fprintf(stderr,
            "usage: qel-play --make-clip FILE [--frames N] [--width W] [--height H] [--fps F]\n"
            "       qel-play --file FILE [--provider 1|2] [--windows N] [--osd TEXT] [--alarm] [--sound]\n"
            "                [--rotate 0..3] [--snapshot FILE.jpg|FILE.bmp] [--record FILE] [--seconds S]\n");
}

// Walks the arguments once. The two lambdas share i by reference, so an option that takes a value
// also consumes the argument after it. It stops at the first argument that fails, and a true
// result also means that at least one of the two modes was named.
bool parse(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument whatever it looks like, even one that starts with dashes. It
        // fails only when the option is the last argument.
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                return false;
            }
            *out = argv[++i];
            return true;
        };
        auto number = [&](int* out) {
            std::string v;
            if (!value(&v)) {
                return false;
            }
            char* end = nullptr;
            long n = strtol(v.c_str(), &end, 10);
            // The whole text must be a number from 0 to 100000. An empty text leaves end at its
            // start, "25x" leaves it at the x, and a value too big for a long is clamped by
            // strtol, so the upper limit still refuses it.
            if (end == v.c_str() || *end != '\0' || n < 0 || n > 100000) {
                return false;
            }
            *out = static_cast<int>(n);
            return true;
        };
        bool ok = true;
        if (a == "--make-clip") {
            ok = value(&o->makeClip);
        } else if (a == "--frames") {
            ok = number(&o->frames);
        } else if (a == "--width") {
            ok = number(&o->width);
        } else if (a == "--height") {
            ok = number(&o->height);
        } else if (a == "--fps") {
            // Zero is refused here because makeClip divides by fps and takes a remainder with it.
            ok = number(&o->fps) && o->fps > 0;
        } else if (a == "--file") {
            ok = value(&o->file);
        } else if (a == "--provider") {
            ok = number(&o->provider);
        } else if (a == "--windows") {
            ok = number(&o->windows) && o->windows >= 1 && o->windows <= 36;
        } else if (a == "--osd") {
            ok = value(&o->osd);
        } else if (a == "--alarm") {
            o->alarm = true;
        } else if (a == "--sound") {
            o->sound = true;
        } else if (a == "--rotate") {
            ok = number(&o->rotation);
        } else if (a == "--snapshot") {
            ok = value(&o->snapshot);
        } else if (a == "--record") {
            ok = value(&o->record);
        } else if (a == "--seconds") {
            ok = number(&o->seconds);
        } else {
            ok = false;
        }
        if (!ok) {
            // Names the option itself, also when it was the option's value that was missing or out
            // of range.
            fprintf(stderr, "qel-play: bad argument %s\n", a.c_str());
            return false;
        }
    }
    return !o->makeClip.empty() || !o->file.empty();
}

// A file written piece by piece, every write checked.
class OutputFile {
public:
    // A failed fopen leaves file_ null. Callers must ask opened() before they call write() or
    // close(), as neither checks the pointer.
    explicit OutputFile(const std::string& path) : file_(fopen(path.c_str(), "wb")) {}
    ~OutputFile()
    {
        if (file_ != nullptr) {
            fclose(file_);
        }
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    bool opened() const { return file_ != nullptr; }
    bool write(const std::vector<uint8_t>& bytes)
    {
        // An empty vector counts as written without calling fwrite, since its data() may be null.
        return bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    }
    bool close()
    {
        // fwrite only fills a buffer, so a full disk may first show up here; that is why the
        // result matters. Clearing file_ keeps the destructor from closing the same stream again
        // on the normal path. On an early return the destructor does the closing.
        const bool ok = fclose(file_) == 0;
        file_ = nullptr;
        return ok;
    }

private:
    FILE* file_;
};

// Returns 2 for sizes or counts it refuses and 1 when writing or encoding fails. The file is
// opened only after the checks, so a refused request does not truncate an existing file.
int makeClip(const Options& o)
{
    if (o.width < 16 || o.height < 16 || (o.width & 1) || (o.height & 1) || o.frames < 1) {
        fprintf(stderr, "qel-play: the clip needs an even size of at least 16 x 16 and a frame\n");
        return 2;
    }
    if (o.width > OVELA_MAX_PICTURE_SIDE || o.height > OVELA_MAX_PICTURE_SIDE) {
        fprintf(stderr, "qel-play: %d x %d is larger than the player shows (at most %d x %d)\n", o.width, o.height,
                OVELA_MAX_PICTURE_SIDE, OVELA_MAX_PICTURE_SIDE);
        return 2;
    }
    qelstream::StreamHead head;
    head.videoCodec = qelstream::Codec::H264;
    head.width = static_cast<uint16_t>(o.width);
    head.height = static_cast<uint16_t>(o.height);
    head.frameRate = static_cast<uint16_t>(o.fps);
    // The wall clock is read once. The frames' times are worked out from this value and the frame
    // rate, so the speed of encoding does not affect them.
    head.startTimeMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    OutputFile out(o.makeClip);
    if (!out.opened() || !out.write(qelstream::EncodeStreamHead(head))) {
        fprintf(stderr, "qel-play: cannot write %s: %s\n", o.makeClip.c_str(), strerror(errno));
        return 1;
    }
    // A picture at a time, each unit written as it comes: a long clip needs no more memory than
    // a short one.
    uint64_t bytes = qelstream::kStreamHeadSize;
    // Counts units over all calls of writeUnits. It gives each frame its sequence number, its time
    // and its key flag, so it must grow only after a frame is written.
    size_t written = 0;
    // Takes whatever number of units the encoder hands back, none included, and wraps each one as
    // a stream frame of its own. False means the message has already been printed, and the caller
    // just returns 1.
    auto writeUnits = [&](const std::vector<std::vector<uint8_t>>& units) {
        for (const auto& unit : units) {
            if (unit.size() > qelstream::kMaxPayload) {
                fprintf(stderr, "qel-play: picture %zu takes %zu bytes, more than a stream frame holds (%u)\n",
                        written + 1, unit.size(), static_cast<unsigned>(qelstream::kMaxPayload));
                return false;
            }
            qelstream::FrameHeader h;
            h.kind = qelstream::FrameKind::Video;
            h.codec = qelstream::Codec::H264;
            // The flag follows the count and not the unit's content: at 25 fps units 0, 25 and 50
            // carry it. It is right only while the encoder puts its key pictures at the same
            // places, so change the two together.
            h.flags = written % static_cast<size_t>(o.fps) == 0 ? qelstream::kFlagKeyFrame : 0;
            h.sequence = static_cast<uint32_t>(written);
            // Multiplying before dividing keeps the rounding from adding up: at 30 fps units 1, 2
            // and 3 come 33, 66 and 100 ms after the start. The 64-bit cast keeps the product from
            // overflowing.
            h.timeMs = head.startTimeMs + static_cast<int64_t>(written) * 1000 / o.fps;
            h.format1 = head.width;
            h.format2 = head.height;
            const std::vector<uint8_t> frame =
                qelstream::EncodeFrame(h, unit.data(), static_cast<uint32_t>(unit.size()));
            if (!out.write(frame)) {
                fprintf(stderr, "qel-play: cannot write %s: %s\n", o.makeClip.c_str(), strerror(errno));
                return false;
            }
            bytes += frame.size();
            ++written;
        }
        return true;
    };
    try {
        H264ClipEncoder encoder(o.width, o.height, o.fps, false, o.fps);
        for (int i = 0; i < o.frames; ++i) {
            if (!writeUnits(encoder.encode(MakeCameraPicture(o.width, o.height, i)))) {
                return 1;
            }
        }
        // Units the encoder still holds after the last picture come out here. They continue the
        // same numbering, and without this step the end of the clip could be missing.
        if (!writeUnits(encoder.finish())) {
            return 1;
        }
    } catch (const std::exception& e) {
        fprintf(stderr, "qel-play: cannot encode the clip: %s\n", e.what());
        return 1;
    }
    // Closed by hand before the success line, so a failure to flush is reported and not lost in
    // the destructor.
    if (!out.close()) {
        fprintf(stderr, "qel-play: cannot write %s: %s\n", o.makeClip.c_str(), strerror(errno));
        return 1;
    }
    printf("qel-play: clip %s: %zu pictures %dx%d at %d fps, %llu bytes\n", o.makeClip.c_str(), written, o.width,
           o.height, o.fps, static_cast<unsigned long long>(bytes));
    return 0;
}

// The clip to play, read piece by piece: a regular file, every read checked.
class InputFile {
public:
    // An empty error when the file opened.
    explicit InputFile(const std::string& path)
    {
        // Opening a folder read-only succeeds on Linux, so the kind of file is checked afterwards.
        // fstat asks about the open descriptor, so the answer is for the very file that will be
        // read.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd_ < 0) {
            error_ = strerror(errno);
        } else if (fstat(fd_, &st) != 0) {
            error_ = strerror(errno);
        } else if (S_ISDIR(st.st_mode)) {
            error_ = "it is a folder";
        } else if (!S_ISREG(st.st_mode)) {
            error_ = "it is not a regular file";
        }
    }
    ~InputFile()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same descriptor a second time.
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    const std::string& error() const { return error_; }
    // Up to size bytes; 0 at the end, -1 on an error (then error() says which).
    ssize_t read(uint8_t* data, size_t size)
    {
        // A signal that interrupts the read before any data came gives EINTR. That is no failure,
        // so the read is simply tried again.
        for (;;) {
            const ssize_t got = ::read(fd_, data, size);
            if (got >= 0) {
                return got;
            }
            if (errno != EINTR) {
                error_ = strerror(errno);
                return -1;
            }
        }
    }

private:
    int fd_ = -1;
    std::string error_;
};

// Sets up the player and its windows, feeds the file, waits for the buffered pictures, then takes
// the snapshot and prints the counts. Returns 1 when the file can't be read, the snapshot fails or
// a window showed nothing.
int play(const Options& o)
{
    InputFile in(o.file);
    if (!in.error().empty()) {
        fprintf(stderr, "qel-play: cannot read %s: %s\n", o.file.c_str(), in.error().c_str());
        return 1;
    }
    // The first piece, for the stream head in front of the frames.
    std::vector<uint8_t> piece(4096);
    // pieceSize is the number of bytes in piece still to be fed. Zero means the end of the file
    // and -1 a failed read, and either one ends the feeding loop below.
    ssize_t pieceSize = in.read(piece.data(), piece.size());
    if (pieceSize < 0) {
        fprintf(stderr, "qel-play: cannot read %s: %s\n", o.file.c_str(), in.error().c_str());
        return 1;
    }
    // Comes after the checks on the file, so the early returns above need no cleanUp.
    COvelaPlayer::startUp();
    COvelaPlayer::setOSDImgTransparentColor(0x00FF00FF);
    int result = 0;
    {
        // The inner block exists for this object: its destructor must run before cleanUp below.
        COvelaPlayer player(kPort, static_cast<OvelaPlayerProvider>(o.provider));
        std::vector<OvelaHwnd> windows;
        // The conditional covers the whole "or": overlays are switched on when a text or the alarm
        // image was asked for.
        player.setOsdEnable(!o.osd.empty() || o.alarm ? 1 : 0);
        for (int i = 0; i < o.windows; ++i) {
            windows.push_back(VideoSurfaceRegistry::instance().create(352, 288));
            // A window the player refuses stays in the list. It is still reported and removed at
            // the end, and if it shows nothing the result becomes 1.
            int added = player.addWindow(windows.back());
            if (added != 0) {
                fprintf(stderr, "qel-play: addWindow failed (%d)\n", added);
            }
            if (!o.osd.empty()) {
                OSD_INFO_TXT text{};
                text.x = -1;
                text.y = -1;
                text.colour = 0x00FFFFFF;
                // Text longer than the field is cut, and the terminating zero is kept.
                snprintf(text.text, sizeof text.text, "%s", o.osd.c_str());
                text.font = 1;
                text.size = 8;
                text.transparent = 1;
                printf("qel-play: window %d text overlay %d\n", i + 1, player.setOSDTxt(windows.back(), &text, 0));
            }
            if (o.alarm) {
                OSD_INFO_IMG img{90, 5, 4, 0};
                printf("qel-play: window %d alarm overlay %d\n", i + 1, player.setOSDImg(windows.back(), &img, 1));
            }
        }
        player.setRotateAngle(static_cast<ROTATION>(o.rotation));
        qelstream::StreamHead head;
        // A file without a stream head skips this step and is fed as it is. The head is not cut
        // from piece, so its bytes also go to inputData with the first piece.
        if (qelstream::DecodeStreamHead(piece.data(), static_cast<size_t>(pieceSize), &head)) {
            player.setDecodeHead(reinterpret_cast<char*>(piece.data()), qelstream::kStreamHeadSize);
        }
        // The file is fed as fast as the player takes it, not as a camera sends it: its port
        // opens as a file stream, which keeps every picture (a live stream that falls behind
        // would go on from its newest key frame). The player opens the port on its first play.
        PsdkPort* sdk = nullptr;
        // The open mode and the port looked up must belong to the same provider. With any other
        // provider sdk stays null, and the wait below goes by the windows' counts alone.
        if (o.provider == OVELA_PROVIDER_REDUZI) {
            RDZ_SetStreamOpenMode(kPort, kPsdkStreamFile);
            sdk = PsdkFindPort(PsdkVendor::kMaker, kPort);
        } else if (o.provider == OVELA_PROVIDER_PLAYCTRL) {
            PlayM4_SetStreamOpenMode(kPort, kPsdkStreamFile);
            sdk = PsdkFindPort(PsdkVendor::kSecond, kPort);
        }
        // Zero means playing. After any other value nothing is fed, the wait below ends once the
        // counts are quiet, and the windows are still reported.
        int opened = player.play(0);
        printf("qel-play: play %d\n", opened);
        if (o.sound) {
            printf("qel-play: sound %d\n", player.openSound());
        }
        // Started before the first piece is fed, so the recording can begin with the start of the
        // file.
        if (!o.record.empty()) {
            printf("qel-play: record %d\n", player.startRecord(const_cast<char*>(o.record.c_str()), 0));
        }
        // One limit for feeding and waiting together. With --seconds 0 no piece is fed.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.seconds);
        // The pictures fed: the file's video frames the player took.
        qelstream::CStreamReader fed(qelstream::CStreamReader::Mode::Resync);
        // Counted by a second reader over the same bytes, to be compared later with the port's own
        // count of decoded pictures.
        uint64_t pictures = 0;
        while (opened == 0 && pieceSize > 0 && std::chrono::steady_clock::now() < deadline) {
            // A piece the player refuses is offered again whole after 5 ms. The counting reader
            // gets it only once it is accepted; otherwise each retry would count its frames again.
            if (player.inputData(reinterpret_cast<const char*>(piece.data()), static_cast<int>(pieceSize)) != 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            fed.Feed(piece.data(), static_cast<size_t>(pieceSize));
            // One piece can complete several frames or none, so the reader is emptied after each
            // piece.
            for (qelstream::FrameView frame; fed.Next(&frame) == qelstream::ReadResult::Frame;) {
                pictures += frame.header.kind == qelstream::FrameKind::Video ? 1 : 0;
            }
            pieceSize = in.read(piece.data(), piece.size());
            // The negative size also ends the loop. What was fed before the error is still played
            // out and reported.
            if (pieceSize < 0) {
                fprintf(stderr, "qel-play: cannot read %s: %s\n", o.file.c_str(), in.error().c_str());
                result = 1;
            }
        }
        // Let the buffered pictures play out: until the port has decoded every picture fed to it,
        // every window has shown one and the windows' counts have settled (the ring's last pictures
        // shown). Each of these is waited for as it happens, not for a time: on a busy machine the
        // whole program can stand still for seconds. A file whose last pictures do not decode (cut
        // or damaged) ends the wait once nothing has moved for kNoProgress.
        constexpr auto kNoProgress = std::chrono::seconds(10);
        constexpr auto kSettled = std::chrono::milliseconds(500);
        uint64_t lastDecoded = 0;
        std::vector<uint64_t> lastShown(windows.size(), 0);
        auto movedAt = std::chrono::steady_clock::now();
        // Looks at the counts every 50 ms. It ends at the deadline, after 10 s without any change,
        // or once everything is decoded and shown and the counts have been still for 500 ms.
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline || now - movedAt >= kNoProgress) {
                break;
            }
            const uint64_t decoded = sdk != nullptr ? sdk->decodedPictures() : 0;
            bool moved = decoded != lastDecoded;
            bool everyWindowShown = true;
            for (size_t i = 0; i < windows.size(); ++i) {
                // find is used without a null check, which holds because windows are removed only
                // in the last loop of this function.
                const uint64_t shown = VideoSurfaceRegistry::instance().find(windows[i])->publishedCount();
                moved = moved || shown != lastShown[i];
                everyWindowShown = everyWindowShown && shown > 0;
                lastShown[i] = shown;
            }
            lastDecoded = decoded;
            // Any change, in the port or in a single window, restarts both the settling time and
            // the no-progress time.
            if (moved) {
                movedAt = now;
            }
            const bool allDecoded = opened != 0 || sdk == nullptr || decoded >= pictures;
            // With 50 pictures fed and decoded and the last change seen at 12.0 s, the wait ends
            // at the first look from 12.5 s on. If one of two windows still shows 0, it goes on to
            // the deadline or to the 10 s limit.
            if (allDecoded && (opened != 0 || everyWindowShown) && now - movedAt >= kSettled) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (opened == 0 && sdk != nullptr && sdk->decodedPictures() < pictures) {
            // The settled exit needs every fed picture decoded, so a shortfall means one of the
            // other two exits was taken. The clock tells which.
            const bool late = std::chrono::steady_clock::now() >= deadline;
            fprintf(stderr, "qel-play: the port decoded %llu of the %llu pictures fed; %s\n",
                    static_cast<unsigned long long>(sdk->decodedPictures()), static_cast<unsigned long long>(pictures),
                    late ? "the time given (--seconds) ran out" : "the rest did not decode");
        }
        if (sdk != nullptr) {
            printf("qel-play: port decoded %llu pictures, dropped %llu\n",
                   static_cast<unsigned long long>(sdk->decodedPictures()),
                   static_cast<unsigned long long>(sdk->droppedPictures()));
        }
        if (!o.snapshot.empty()) {
            // Only a name ending in lower-case ".jpg" gives a JPEG; "a.JPG" gives a BMP. The
            // length test comes first because size() - 4 would wrap around on a shorter name.
            bool jpeg = o.snapshot.size() > 4 && o.snapshot.compare(o.snapshot.size() - 4, 4, ".jpg") == 0;
            int snapped =
                player.snapPicture(const_cast<char*>(o.snapshot.c_str()), jpeg ? OVELA_PIC_JPEG : OVELA_PIC_BMP);
            printf("qel-play: snapshot %s %d\n", o.snapshot.c_str(), snapped);
            // A good snapshot keeps an earlier failure in result.
            result = snapped == 0 ? result : 1;
        }
        if (!o.record.empty()) {
            // Recording is stopped before the file's size is read. A size of -1 means the file
            // could not be found or examined.
            player.stopRecord();
            struct stat st {};
            long size = stat(o.record.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
            printf("qel-play: recorded %s %ld bytes\n", o.record.c_str(), size);
        }
        for (size_t i = 0; i < windows.size(); ++i) {
            auto surface = VideoSurfaceRegistry::instance().find(windows[i]);
            auto frame = surface->latestFrame();
            // latestFrame may give null for a window that showed nothing, hence the tests; it then
            // prints 0x0 and "plain".
            printf("qel-play: window %zu showed %llu pictures %dx%d %s\n", i + 1,
                   static_cast<unsigned long long>(surface->publishedCount()), frame ? frame->width : 0,
                   frame ? frame->height : 0, frame && frame->format == VideoFrame::kRgb32 ? "composed" : "plain");
            if (surface->publishedCount() == 0) {
                result = 1;
            }
            VideoSurfaceRegistry::instance().remove(windows[i]);
        }
    }
    // The player is already gone here, as its block has ended.
    COvelaPlayer::cleanUp();
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, &o)) {
        usage();
        return 2;
    }
    // Must come before anything is printed to stdout. With line buffering each result line reaches
    // a pipe or log at once, not only when the program ends.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // When both modes are given, making the clip wins and --file is ignored.
    return o.makeClip.empty() ? play(o) : makeClip(o);
}
