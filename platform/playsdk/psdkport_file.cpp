// A port's played file: the reader thread that feeds the file into the source buffer, and the
// position in it.
#include <pthread.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/log/clogger.h"
#include "platform/playsdk/containerdemux.h"
#include "platform/playsdk/psdkport.h"

namespace {

// Well under the 256 KiB limit of spareChunk(), so the buffers of played chunks can be kept and
// filled again by later reads.
constexpr size_t kFileChunk = 64 * 1024;

// unique_ptr skips its deleter on null, so a failed fopen() never reaches fclose().
struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};

}  // namespace

// Called with lock_ held and returns with it held, but gives it up for the join, because the
// reader needs lock_ to see stopFile_ and leave. Port state may therefore have changed by the time
// this returns.
void PsdkPort::stopFileReader(std::unique_lock<std::mutex>& lock)
{
    stopFile_ = true;
    changed_.notify_all();
    if (fileThread_.joinable()) {
        std::thread thread = std::move(fileThread_);
        lock.unlock();
        thread.join();
        lock.lock();
    }
    // Cleared again so that the next reader does not quit at its first wait.
    stopFile_ = false;
}

bool PsdkPort::openFile(const std::string& path)
{
    std::unique_ptr<FILE, FileCloser> file(fopen(path.c_str(), "rb"));
    if (!file) {
        QEL_LOG(LOG_WARNING, "playsdk: cannot open record file %s", path.c_str());
        return false;
    }
    uint8_t head[kPsdkHeadSize] = {};
    size_t got = fread(head, 1, sizeof head, file.get());
    fseek(file.get(), 0, SEEK_END);
    long size = ftell(file.get());
    // A file shorter than a head counts as having none, and its bytes are all played as data.
    bool hasHead = got == sizeof head && IsStreamHead(head, sizeof head);
    if (!openStream(hasHead ? head : nullptr, hasHead ? sizeof head : 0, kPsdkDefaultSourceBuffer)) {
        return false;
    }
    PsdkFileRefCallback fileRef = nullptr;
    void* fileRefUser = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        playback_.filePath = path;
        // ftell() gives -1 on failure. The size is then 0, which makes playPos() report 0 and
        // setPlayPos() start from the first data byte.
        playback_.fileSize = size > 0 ? static_cast<uint64_t>(size) : 0;
        playback_.fileDataStart = hasHead ? sizeof head : 0;
        playback_.fileOffset = playback_.fileDataStart;
        playback_.fileDone = false;
        stopFile_ = false;
        fileThread_ = std::thread(&PsdkPort::fileLoop, this, path, playback_.fileDataStart);
        fileRef = fileRef_;
        fileRefUser = fileRefUser_;
    }
    if (fileRef != nullptr) {
        // The file is read as a stream: its index is ready at once.
        fileRef(port_, fileRefUser);
    }
    return true;
}

bool PsdkPort::closeFile()
{
    {
        std::unique_lock<std::mutex> lock(lock_);
        if (playback_.filePath.empty()) {
            return false;
        }
        stopFileReader(lock);
        playback_.filePath.clear();
    }
    closeStream();
    return true;
}

void PsdkPort::fileLoop(std::string path, uint64_t startOffset)
{
    pthread_setname_np(pthread_self(), "psdk-file");
    std::unique_ptr<FILE, FileCloser> file(fopen(path.c_str(), "rb"));
    if (!file || fseek(file.get(), static_cast<long>(startOffset), SEEK_SET) != 0) {
        std::lock_guard<std::mutex> guard(lock_);
        // Reported as the end of the file, so the decoding thread does not wait for chunks that
        // will not come.
        playback_.fileDone = true;
        changed_.notify_all();
        return;
    }
    std::vector<uint8_t> chunk(kFileChunk);
    for (;;) {
        size_t got = fread(chunk.data(), 1, chunk.size(), file.get());
        std::unique_lock<std::mutex> lock(lock_);
        if (got == 0) {
            // Chunks still queued are played first: decodeRun() looks at fileDone only once the
            // queue is empty.
            playback_.fileDone = true;
            changed_.notify_all();
            return;
        }
        // Waits for room in the source buffer: a file is read only as fast as it is decoded.
        changed_.wait(lock, [&] {
            // With a capacity of 200000 bytes, three full chunks (196608) fit and the fourth waits
            // until decodeRun() takes one.
            return stopFile_ || !open_ || playback_.source.queued + static_cast<long>(got) <= playback_.capacity;
        });
        if (stopFile_ || !open_) {
            return;
        }
        playback_.source.queue.push_back(takeChunk(chunk.data(), got));
        playback_.source.queued += static_cast<long>(got);
        playback_.fileOffset += got;
        changed_.notify_all();
    }
}

bool PsdkPort::setPlayPos(float position)
{
    std::string path;
    uint64_t offset = 0;
    {
        std::unique_lock<std::mutex> lock(lock_);
        // Written as a negated range so that NaN is refused too.
        if (playback_.filePath.empty() || !(position >= 0.0f && position <= 1.0f)) {
            return false;
        }
        // The old reader has to be gone before the queue is cleared, or it could still add a chunk
        // from the old position.
        stopFileReader(lock);
        playback_.source.clearQueue();
        const Playback& p = playback_;
        uint64_t span = p.fileSize > p.fileDataStart ? p.fileSize - p.fileDataStart : 0;
        // For 1000040 bytes with data from 40, position 0.25 gives 40 + 250000 = 250040. A float
        // product would lose single bytes in large files.
        offset = p.fileDataStart + static_cast<uint64_t>(static_cast<double>(span) * position);
        playback_.fileOffset = offset;
        playback_.fileDone = false;
        path = p.filePath;
        fileThread_ = std::thread(&PsdkPort::fileLoop, this, path, offset);
    }
    return true;
}

float PsdkPort::playPos() const
{
    std::lock_guard<std::mutex> guard(lock_);
    const Playback& p = playback_;
    if (p.filePath.empty() || p.fileSize <= p.fileDataStart) {
        return 0.0f;
    }
    // Bytes read but still queued are not played yet. With offset 131112, 65536 queued, data from
    // 40 and size 262184, 65536 of 262144 are done: 0.25. The min keeps the unsigned difference
    // from wrapping.
    uint64_t done = p.fileOffset - std::min<uint64_t>(p.fileOffset, static_cast<uint64_t>(playback_.source.queued));
    done = done > p.fileDataStart ? done - p.fileDataStart : 0;
    return static_cast<float>(static_cast<double>(done) / static_cast<double>(p.fileSize - p.fileDataStart));
}
