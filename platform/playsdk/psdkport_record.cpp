// A port's recording: the stream head, then what the port plays (PlayedRecord; each unit is handed
// over as it is played, in PsdkPort::notePlayed).
#include <string>

#include "base/log/clogger.h"
#include "platform/playsdk/psdkport.h"

bool PsdkPort::startRecord(const std::string& path)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!open_ || playback_.record.recording()) {
        return false;
    }
    // A record file starts with the stream head so that it plays again as it was received.
    if (!playback_.record.start(path, playback_.head)) {
        QEL_LOG(LOG_WARNING, "playsdk: port %ld cannot write record file %s", port_, path.c_str());
        return false;
    }
    return true;
}

bool PsdkPort::stopRecord()
{
    std::lock_guard<std::mutex> guard(lock_);
    return playback_.record.stop();
}
