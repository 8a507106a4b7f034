#include "player/playerrecorder.h"

#include <sys/stat.h>

#include <cstdint>

#include "base/log/clogger.h"

namespace {

constexpr size_t kMaxPathWalk = 255;

}  // namespace

void MakePlayerFolders(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        return;
    }
    std::string walk = path.substr(0, kMaxPathWalk);
    for (size_t i = 1; i < walk.size(); ++i) {
        if (walk[i] != '/') {
            continue;
        }
        std::string prefix = walk.substr(0, i);
        if (stat(prefix.c_str(), &st) != 0 && mkdir(prefix.c_str(), 0755) != 0) {
            return;
        }
    }
}

int CPlayerRecorder::start(const std::string& file, long port)
{
    if (file_.recording()) {
        return -1;
    }
    MakePlayerFolders(file);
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
