#include "mapctrl/picfiledownload.h"

#include <cstring>

#include "base/log/clogger.h"

namespace {

const char kLogWriteFailed[] = "picture download: writing %s failed";
const char kLogTooLarge[] = "picture download: %s is over %lld bytes, not taken";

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
            std::remove(path_.c_str());
    }
}

int CPicFileDownload::Download(const char* path, const char* url)
{
    if (path == nullptr)
        return -2;
    {
        std::lock_guard<std::mutex> guard(lock_);
        file_ = std::fopen(path, "wb");
        if (file_ == nullptr)
            return -1;
        path_ = path;
        written_ = 0;
        done_ = false;
        result_ = -1;
    }
    doneEvent_.Wait(0);
    // A URL that cannot be sent whole is refused like one that cannot be started: the file made
    // for it goes, and with it any older picture at that path.
    if (url == nullptr || std::strlen(url) > HTTPFileProcessor::kMaxUrlLength || processor_->Start(url) < 0) {
        std::lock_guard<std::mutex> guard(lock_);
        done_ = true;
        std::fclose(file_);
        file_ = nullptr;
        std::remove(path_.c_str());
        return -2;
    }
    if (doneEvent_.Wait(waitMs_)) {
        std::lock_guard<std::mutex> guard(lock_);
        return result_;
    }
    // The worker is joined before the file goes, so it never writes to a closed file.
    processor_->stop();
    std::lock_guard<std::mutex> guard(lock_);
    if (done_)
        return result_;
    done_ = true;
    std::fclose(file_);
    file_ = nullptr;
    std::remove(path_.c_str());
    return -3;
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
            std::remove(path_.c_str());
    }
    doneEvent_.Set();
}
