#include "mapctrl/picfiledownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/log/clogger.h"

namespace {

const char kLogWriteFailed[] = "picture download: writing %s failed";
const char kLogTooLarge[] = "picture download: %s is over %lld bytes, not taken";
const char kLogNotAPicture[] = "picture download: %s holds no picture the map can show, not kept";
const char kLogKeepFailed[] = "picture download: %s cannot take the downloaded picture: %s";

// Tells the temporary files of downloads in one process apart.
std::atomic<unsigned> temporaryCount{0};

}  // namespace

CPicFileDownload::CPicFileDownload() : processor_(std::make_unique<HTTPFileProcessor>(this, 1)) {}

CPicFileDownload::~CPicFileDownload()
{
    processor_->stop();
    std::lock_guard<std::mutex> guard(lock_);
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
        if (!done_)
            std::remove(temp_.c_str());
    }
}

int CPicFileDownload::OpenTemporary(const std::string& path)
{
    // The older file at the path goes first, as a file opened for writing would be emptied; a
    // folder there is no file to write.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return -1;
    ::unlink(path.c_str());
    // A short name of its own in the same folder (so the rename stays within one file system),
    // whatever the length of the picture's name.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name =
            folder + ".picture-download-" + std::to_string(::getpid()) + "-" + std::to_string(temporaryCount++);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        file_ = ::fdopen(fd, "wb");
        if (file_ == nullptr) {
            ::close(fd);
            ::unlink(name.c_str());
            return -1;
        }
        temp_ = name;
        return 0;
    }
    return -1;
}

int CPicFileDownload::Keep()
{
    if (check_ && !check_(temp_)) {
        QEL_LOG(LOG_WARNING, kLogNotAPicture, path_.c_str());
        std::remove(temp_.c_str());
        return -1;
    }
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
        QEL_LOG(LOG_WARNING, kLogKeepFailed, path_.c_str(), std::strerror(errno));
        std::remove(temp_.c_str());
        return -1;
    }
    return 0;
}

int CPicFileDownload::Download(const char* path, const char* url)
{
    if (path == nullptr)
        return -2;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (OpenTemporary(path) != 0)
            return -1;
        path_ = path;
        written_ = 0;
        done_ = false;
        result_ = -1;
    }
    doneEvent_.Wait(0);
    // A URL that cannot be sent whole is refused like one that cannot be started: the file made
    // for it goes (any older picture at that path went already).
    if (url == nullptr || std::strlen(url) > HTTPFileProcessor::kMaxUrlLength || processor_->Start(url) < 0) {
        std::lock_guard<std::mutex> guard(lock_);
        done_ = true;
        std::fclose(file_);
        file_ = nullptr;
        std::remove(temp_.c_str());
        return -2;
    }
    int result = -3;
    if (doneEvent_.Wait(waitMs_)) {
        std::lock_guard<std::mutex> guard(lock_);
        result = result_;
    } else {
        // The worker is joined before the file goes, so it never writes to a closed file.
        processor_->stop();
        std::lock_guard<std::mutex> guard(lock_);
        if (done_) {
            result = result_;
        } else {
            done_ = true;
            std::fclose(file_);
            file_ = nullptr;
            std::remove(temp_.c_str());
        }
    }
    // Once done, the worker touches the file no more: a complete body is checked and named here.
    return result == 0 ? Keep() : result;
}

int CPicFileDownload::onData(int, int, const char* data, int length, int64_t contentLength)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (file_ == nullptr || done_ || length <= 0)
        return 0;
    // Refused at the announcement when there is one, else once the body grows past the bound; the
    // download ends there and its file goes.
    if (contentLength > maxBytes_ || written_ + length > maxBytes_) {
        QEL_LOG(LOG_WARNING, kLogTooLarge, path_.c_str(), static_cast<long long>(maxBytes_));
        Finish(-1);
        return 0;
    }
    if (std::fwrite(data, 1, static_cast<size_t>(length), file_) != static_cast<size_t>(length)) {
        QEL_LOG(LOG_WARNING, kLogWriteFailed, path_.c_str());
        Finish(-1);
        return 0;
    }
    written_ += length;
    return 0;
}

int CPicFileDownload::onComplete(int, int)
{
    std::lock_guard<std::mutex> guard(lock_);
    // An empty picture is no picture: kept, it would never be fetched again.
    Finish(written_ > 0 ? 0 : -1);
    return 0;
}

int CPicFileDownload::onError(int, int, int)
{
    std::lock_guard<std::mutex> guard(lock_);
    Finish(-1);
    return 0;
}

void CPicFileDownload::Finish(int result)
{
    // Once signalled, a later callback (the server closing after a complete answer) changes
    // nothing: a completed picture is never deleted.
    if (done_)
        return;
    done_ = true;
    result_ = result;
    if (file_ != nullptr) {
        const bool flushed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!flushed && result_ == 0)
            result_ = -1;
        if (result_ != 0)
            std::remove(temp_.c_str());
    }
    doneEvent_.Set();
}
