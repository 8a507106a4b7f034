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

constexpr size_t kFileChunk = 64 * 1024;

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};

}  // namespace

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
    bool hasHead = got == sizeof head && IsStreamHead(head, sizeof head);
    if (!openStream(hasHead ? head : nullptr, hasHead ? sizeof head : 0, kPsdkDefaultSourceBuffer)) {
        return false;
    }
    PsdkFileRefCallback fileRef = nullptr;
    void* fileRefUser = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        filePath_ = path;
        fileSize_ = size > 0 ? static_cast<uint64_t>(size) : 0;
        fileDataStart_ = hasHead ? sizeof head : 0;
        fileOffset_ = fileDataStart_;
        fileDone_ = false;
        stopFile_ = false;
        fileThread_ = std::thread(&PsdkPort::fileLoop, this, path, fileDataStart_);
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
        if (filePath_.empty()) {
            return false;
        }
        stopFileReader(lock);
        filePath_.clear();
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
        fileDone_ = true;
        changed_.notify_all();
        return;
    }
    std::vector<uint8_t> chunk(kFileChunk);
    for (;;) {
        size_t got = fread(chunk.data(), 1, chunk.size(), file.get());
        std::unique_lock<std::mutex> lock(lock_);
        if (got == 0) {
            fileDone_ = true;
            changed_.notify_all();
            return;
        }
        // Waits for room in the source buffer: a file is read only as fast as it is decoded.
        changed_.wait(lock, [&] { return stopFile_ || !open_ || queued_ + static_cast<long>(got) <= capacity_; });
        if (stopFile_ || !open_) {
            return;
        }
        queue_.push_back(takeChunk(chunk.data(), got));
        queued_ += static_cast<long>(got);
        fileOffset_ += got;
        changed_.notify_all();
    }
}

bool PsdkPort::setPlayPos(float position)
{
    std::string path;
    uint64_t offset = 0;
    {
        std::unique_lock<std::mutex> lock(lock_);
        if (filePath_.empty() || !(position >= 0.0f && position <= 1.0f)) {
            return false;
        }
        stopFileReader(lock);
        queue_.clear();
        queued_ = 0;
        uint64_t span = fileSize_ > fileDataStart_ ? fileSize_ - fileDataStart_ : 0;
        offset = fileDataStart_ + static_cast<uint64_t>(static_cast<double>(span) * position);
        fileOffset_ = offset;
        fileDone_ = false;
        path = filePath_;
        fileThread_ = std::thread(&PsdkPort::fileLoop, this, path, offset);
    }
    return true;
}

float PsdkPort::playPos() const
{
    std::lock_guard<std::mutex> guard(lock_);
    if (filePath_.empty() || fileSize_ <= fileDataStart_) {
        return 0.0f;
    }
    uint64_t done = fileOffset_ - std::min<uint64_t>(fileOffset_, static_cast<uint64_t>(queued_));
    done = done > fileDataStart_ ? done - fileDataStart_ : 0;
    return static_cast<float>(static_cast<double>(done) / static_cast<double>(fileSize_ - fileDataStart_));
}
