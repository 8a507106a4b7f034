// A port's recording: the raw input written to a record file after the stream head (the input
// itself is written as it arrives, in PsdkPort::inputData).
#include <cstdio>
#include <string>

#include "base/log/clogger.h"
#include "platform/playsdk/psdkport.h"

bool PsdkPort::startRecord(const std::string& path)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!open_ || record_ != nullptr) {
        return false;
    }
    record_ = fopen(path.c_str(), "wb");
    if (record_ == nullptr) {
        QEL_LOG(LOG_WARNING, "playsdk: port %ld cannot create record file %s", port_, path.c_str());
        return false;
    }
    // A record file starts with the stream head so that it plays again as it was received, then
    // the input from a key frame on.
    if (!head_.empty() && fwrite(head_.data(), 1, head_.size(), record_) != head_.size()) {
        fclose(record_);
        record_ = nullptr;
        return false;
    }
    recordStart_.start();
    return true;
}

bool PsdkPort::stopRecord()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (record_ == nullptr) {
        return false;
    }
    bool ok = fclose(record_) == 0;
    record_ = nullptr;
    return ok;
}
