// A port's recording: the raw input written to a record file after the stream head (the input
// itself is written as it arrives, in PsdkPort::inputData).
#include <string>

#include "base/log/clogger.h"
#include "platform/playsdk/psdkport.h"

bool PsdkPort::startRecord(const std::string& path)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!open_ || playback_.record.recording()) {
        return false;
    }
    if (!playback_.record.start(path)) {
        QEL_LOG(LOG_WARNING, "playsdk: port %ld cannot create record file %s", port_, path.c_str());
        return false;
    }
    // A record file starts with the stream head so that it plays again as it was received, then
    // the input from a key frame on.
    return playback_.record.writeHead(playback_.head.data(), playback_.head.size());
}

bool PsdkPort::stopRecord()
{
    std::lock_guard<std::mutex> guard(lock_);
    return playback_.record.stop();
}
