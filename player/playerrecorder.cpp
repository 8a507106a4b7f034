#include "player/playerrecorder.h"

#include <cstdint>

#include "base/log/clogger.h"
#include "base/ov_api/ov_file.h"

int CPlayerRecorder::start(const std::string& file, long port)
{
    if (file_.recording()) {
        return -1;
    }
    OV_MakeFolderOf(file);
    if (!file_.start(file)) {
        QEL_LOG(LOG_WARNING, "player: port %ld cannot create record file %s", port, file.c_str());
        return -1;
    }
    return 0;
}

void CPlayerRecorder::stop()
{
    file_.stop();
}

void CPlayerRecorder::feed(const unsigned char* bytes, size_t len, const char* head, size_t headSize, long port)
{
    if (!file_.feed(bytes, len, reinterpret_cast<const uint8_t*>(head), headSize)) {
        QEL_LOG(LOG_WARNING, "player: port %ld record write failed, recording ends", port);
    }
}
